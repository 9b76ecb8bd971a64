// AINT, ANINT and NINT of REAL(4) and REAL(8).  The two families differ in
// method and, for a few arguments, in result: the for_ forms truncate by a
// bit mask (giving +0.0 for -1 < x < 0) and round to nearest through the
// magnitude (halves away from zero, +0.0 for -0.0); the forms without the
// prefix truncate with the C library (keeping the sign) and round to
// nearest by adding and subtracting 2^23 or 2^52 (keeping the sign).  Both
// roundings are exact in every rounding mode.  NINT is lround's value cut
// to the result's width.

#include <cmath>
#include <cstdint>

#include "intrinsics/real_bits.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::real;

// x truncated toward zero by clearing its fraction bits; |x| < 1 gives +0.
template <class T>
T aint_by_mask(T x) {
    using L = layout<T>;
    const int e = exponent_field(x) - L::bias;
    if (e < 0) return 0;
    if (e >= L::fraction_bits) return x;
    return value_of<T>(bits_of(x) & ~(L::fraction_mask >> e));
}

// 2^(p-1): every value of that magnitude or more is whole.
template <class T>
constexpr T whole_from = static_cast<T>(typename layout<T>::bits{1} << layout<T>::fraction_bits);

// The nearest whole number to a >= 0, halves up, exactly in every rounding
// mode: the fraction dropped by truncation is exact, and so is t + 1.
template <class T>
T nearest_of_magnitude(T a) {
    if (!(a < whole_from<T>)) return a;
    const T t = aint_by_mask(a);
    return a - t >= T(0.5) ? t + 1 : t;
}

// ANINT through the magnitude: x >= 0 (an ordered test, true for -0.0)
// gives the nearest whole number of x, x < 0 its negation; a NaN comes
// back quieted with its sign flipped.
double anint_through_magnitude(double x) {
    if (x >= 0) return nearest_of_magnitude(x);
    if (x < 0) return -nearest_of_magnitude(-x);
    return -(0.5 - x);
}

// ANINT by adding and subtracting 2^(p-1), with the sign of x.  The sum
// rounds in the current mode to a whole number within one of a; d, exact,
// says which way to correct.  Magnitudes of 2^(p-1) or more are whole
// already, and infinities and NaNs come back as they are.
template <class T>
T anint_keeping_sign(T x) {
    using L = layout<T>;
    const auto sign = bits_of(x) & L::sign_bit;
    const T a = value_of<T>(bits_of(x) & L::magnitude_mask);
    if (!(a < whole_from<T>)) return x;
    T r = (a + whole_from<T>) - whole_from<T>;
    const T d = r - a;
    if (d > T(0.5)) r = r - 1;
    else if (d <= T(-0.5)) r = r + 1;
    return value_of<T>((bits_of(r) & L::magnitude_mask) | sign);
}

// lround's value (the nearest integer, halves away from zero, as 64 bits)
// from the bits, without its call and without inexact: with e the unbiased
// exponent, the significand m shifted right by (p - 1 - e) after adding
// half of its last kept unit.  Magnitudes of 2^63 or more, infinities and
// NaNs take the processor's conversion (invalid, the indefinite value), as
// the C library's lround does.
template <class T>
int64_t lround_of(T x) {
    using L = layout<T>;
    const auto b = bits_of(x);
    const int e = exponent_field(x) - L::bias;
    if (e < -1) return 0;
    if (e >= 63) return static_cast<int64_t>(x);
    const auto m = static_cast<uint64_t>((b & L::fraction_mask) | (typename L::bits{1} << L::fraction_bits));
    const uint64_t r = e < L::fraction_bits ? (m + (uint64_t{1} << (L::fraction_bits - 1 - e))) >> (L::fraction_bits - e)
                                            : m << (e - L::fraction_bits);
    return static_cast<int64_t>((b & L::sign_bit) != 0 ? 0 - r : r);
}

}  // namespace

float for_r_int_a(const float *x) { return aint_by_mask(*x); }
float for_r_int_v(float x) { return aint_by_mask(x); }
double for_d_int_a(const double *x) { return aint_by_mask(*x); }
double for_d_int_v(double x) { return aint_by_mask(x); }
float for_r_dint_a(const double *x) { return static_cast<float>(aint_by_mask(*x)); }
float r_int(const float *x) { return truncf(*x); }
float r_int_val(float x) { return truncf(x); }
double d_int(const double *x) { return trunc(*x); }
double d_int_val(double x) { return trunc(x); }

float for_r_nint_a(const float *x) { return static_cast<float>(anint_through_magnitude(*x)); }
float for_r_nint_v(float x) { return static_cast<float>(anint_through_magnitude(x)); }
float for_r_dnint_a(const double *x) { return static_cast<float>(anint_through_magnitude(*x)); }
double for_d_nint_a(const double *x) { return anint_through_magnitude(*x); }
double for_d_nint_v(double x) { return anint_through_magnitude(x); }
float r_nint(const float *x) { return anint_keeping_sign(*x); }
float f_lanint_val(float x) { return anint_keeping_sign(x); }
double d_nint(const double *x) { return anint_keeping_sign(*x); }
double f_ldnint_val(double x) { return anint_keeping_sign(x); }

// NINT keeps the low bits of lround's 64-bit result, unsaturated.
int8_t b_nint(const float *x) { return static_cast<int8_t>(lround_of(*x)); }
int16_t h_nint(const float *x) { return static_cast<int16_t>(lround_of(*x)); }
int32_t i_nint(const float *x) { return static_cast<int32_t>(lround_of(*x)); }
int64_t k_nint(const float *x) { return lround_of(*x); }
int8_t b_dnnt(const double *x) { return static_cast<int8_t>(lround_of(*x)); }
int16_t h_dnnt(const double *x) { return static_cast<int16_t>(lround_of(*x)); }
int32_t i_dnnt(const double *x) { return static_cast<int32_t>(lround_of(*x)); }
int64_t k_dnnt(const double *x) { return lround_of(*x); }
