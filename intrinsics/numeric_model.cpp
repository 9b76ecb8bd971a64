// The numeric-model functions that take a real value apart: RRSPACING,
// SPACING, SET_EXPONENT, NEAREST, SCALE, EXPONENT and FRACTION of the
// three real kinds.  The model is the standard's: a nonzero finite x is
// f * 2^e with 0.5 <= |f| < 1, with p significand bits.  An infinity or a
// NaN has no model value: RRSPACING, SPACING, SET_EXPONENT and FRACTION
// give a NaN for it (the NaN itself, quieted), EXPONENT the largest
// INTEGER(4).

#include <climits>
#include <cmath>
#include <cstdint>

#include "intrinsics/real_bits.h"
#include "kestle/intrinsics.h"
#include "kestle/support.h"

namespace {

using namespace kestle::real;

template <class T>
bool is_zero(T x) {
    return (bits_of(x) & layout<T>::magnitude_mask) == 0;
}

// |f| * 2^p: x's fraction under the biased exponent of 2^(p-1).
template <class T>
T rrspacing(T x) {
    using L = layout<T>;
    using B = typename L::bits;
    if (is_zero(x)) return 0;
    if (!is_finite(x)) return not_a_number(x);
    return value_of<T>(normal_fraction(x) | (B{L::bias + L::p - 1} << L::fraction_bits));
}

// 2^(e-p), never below the smallest normal value.
template <class T>
T spacing(T x) {
    using L = layout<T>;
    using B = typename L::bits;
    if (!is_finite(x)) return not_a_number(x);
    const int e = exponent_field(x);
    return value_of<T>(B{e > L::p - 1 ? static_cast<unsigned>(e - (L::p - 1)) : 1u} << L::fraction_bits);
}

// f * 2^i.  A result below the normal range is truncated for REAL(4) and
// rounded by the scaling routine for the wider kinds.
template <class T>
T set_exponent(T x, int32_t i) {
    using L = layout<T>;
    using B = typename L::bits;
    const B sign = bits_of(x) & L::sign_bit;
    if (is_zero(x)) return x;
    if (!is_finite(x)) return not_a_number(x);
    const int64_t biased = int64_t{i} + L::bias - 1;
    if (biased >= L::exponent_max) return value_of<T>(sign | (B{L::exponent_max} << L::fraction_bits));
    const B m = normal_fraction(x);
    if (biased > 0) return value_of<T>(sign | (static_cast<B>(biased) << L::fraction_bits) | m);
    if constexpr (sizeof(T) == 4) {
        const int64_t shift = -126 - int64_t{i};
        const B f = (B{1} << 22) + (m >> 1);
        return value_of<T>(sign | (shift >= 23 ? 0 : f >> shift));
    } else {
        // 1.m * 2^(1 - bias), scaled down to 1.m * 2^(i - 1).
        const T v = value_of<T>(sign | (B{1} << L::fraction_bits) | m);
        if constexpr (sizeof(T) == 8) return ldexp(v, i + L::bias - 2);
        else return __ldexpq(v, i + L::bias - 2);
    }
}

// The position of the highest set bit of a nonzero value.
template <class B>
int top_bit(B v) {
    int k = 0;
    while ((v >>= 1) != 0) ++k;
    return k;
}

template <class T>
int32_t exponent(T x) {
    using L = layout<T>;
    if (!is_finite(x)) return INT32_MAX;
    if (is_zero(x)) return 0;
    const int e = exponent_field(x);
    if (e != 0) return e - L::bias + 1;
    return top_bit(bits_of(x) & L::fraction_mask) - L::fraction_bits + 2 - L::bias;
}

template <class T>
T fraction(T x) {
    using L = layout<T>;
    using B = typename L::bits;
    if (!is_finite(x)) return not_a_number(x);
    if (is_zero(x)) return x;
    return value_of<T>((bits_of(x) & L::sign_bit) | (B{L::bias - 1} << L::fraction_bits) | normal_fraction(x));
}

template <class T>
bool sign_of(T s) {
    return (bits_of(s) & layout<T>::sign_bit) != 0;
}

}  // namespace

float for_rrspacing4_v(float x) { return rrspacing(x); }
double for_rrspacing8_v(double x) { return rrspacing(x); }
__float128 for_rrspacing16_v(__float128 x) { return rrspacing(x); }
void for_rrspacing16_a(__float128 *result, const __float128 *x) { *result = rrspacing(*x); }

float for_spacing4_v(float x) { return spacing(x); }
double for_spacing8_v(double x) { return spacing(x); }
__float128 for_spacing16_v(__float128 x) { return spacing(x); }
void for_spacing16_a(__float128 *result, const __float128 *x) { *result = spacing(*x); }

float for_setexp4_v(float x, int32_t i) { return set_exponent(x, i); }
double for_setexp8_v(double x, int32_t i) { return set_exponent(x, i); }
__float128 for_setexp16_v(__float128 x, int32_t i) { return set_exponent(x, i); }
void for_setexp16_a(__float128 *result, const __float128 *x, const int32_t *i) { *result = set_exponent(*x, *i); }

// Toward the infinity of s's sign: +0 steps up, -0 down.
float for_nearest4_v(float x, float s) { return nextafterf(x, sign_of(s) ? -INFINITY : INFINITY); }
double for_nearest8_v(double x, double s) { return nextafter(x, sign_of(s) ? -INFINITY : INFINITY); }
__float128 for_nearest16_v(__float128 x, __float128 s) {
    const __float128 inf = value_of<__float128>(layout<__float128>::magnitude_mask & ~layout<__float128>::fraction_mask);
    return __nextafterq(x, sign_of(s) ? -inf : inf);
}
void for_nearest16_a(__float128 *result, const __float128 *x, const __float128 *s) {
    *result = for_nearest16_v(*x, *s);
}

// REAL(4) scales in REAL(8), so that only the final narrowing rounds.
float for_scale4_v(float x, int32_t i) { return static_cast<float>(ldexp(static_cast<double>(x), i)); }
double for_scale8_v(double x, int32_t i) { return ldexp(x, i); }
__float128 for_scale16_v(__float128 x, int32_t i) { return __ldexpq(x, i); }
void for_scale16_a(__float128 *result, const __float128 *x, const int32_t *i) { *result = __ldexpq(*x, *i); }

int32_t for_exponent4_v(float x) { return exponent(x); }
int32_t for_exponent8_v(double x) { return exponent(x); }
int32_t for_exponent16_v(__float128 x) { return exponent(x); }
int32_t for_exponent16_a(const __float128 *x) { return exponent(*x); }

float for_fraction4_v(float x) { return fraction(x); }
double for_fraction8_v(double x) { return fraction(x); }
__float128 for_fraction16_v(__float128 x) { return fraction(x); }
void for_fraction16_a(__float128 *result, const __float128 *x) { *result = fraction(*x); }
