// The IEEE arithmetic module procedures: the mixed-kind forms of
// NEXT_AFTER, REM, SCALB, COPY_SIGN and UNORDERED, and NEXT_UP, NEXT_DOWN,
// LOGB and IEEE_REAL of every kind.

#include <cstdint>
#include <type_traits>

#include "intrinsics/ieee_arith.h"
#include "kestle/ieee.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::ieee_ops;

// Kinds are ranked by size, so float with double gives double and either of them with __float128
// gives __float128. Each value of both operand kinds can be held exactly in the result, which the
// comparisons and remainders below rely on.
template <class T, class U>
using wider = std::conditional_t<(sizeof(T) > sizeof(U)), T, U>;

// y converted to kind T: widenings are exact, narrowings round in the
// current mode.
template <class T, class U>
T convert(U y) {
    // The same-kind test has to come first: with T and U both __float128 the next branch would
    // take the value through double and lose its low bits.
    if constexpr (std::is_same_v<T, U>) {
        return y;
    } else if constexpr (std::is_same_v<T, __float128>) {
        __float128 r;
        // The step through double loses nothing, since y is a float or a double here.
        __dtoq(&r, static_cast<double>(y));
        return r;
    } else if constexpr (std::is_same_v<U, __float128>) {
        // Quad goes to float in one rounding. By way of double it could round twice: to nearest, 1
        // + 2^-24 + 2^-60 becomes 1 + 2^-24 in double and then, as a tie, 1.0 in float, where the
        // direct result is 1 + 2^-23.
        if constexpr (std::is_same_v<T, float>) return __qtof(&y);
        else return __qtod(&y);
    } else {
        return static_cast<T>(y);
    }
}

// The direction comes from comparing x and y exactly in the wider kind: y
// rounded to x's kind first could land on x itself and stop the step.
// Equal values and NaNs go to the same-kind routine, with y converted.
template <class T, class U>
T next_after_mixed(T x, U y) {
    using W = wider<T, U>;
    if (!is_nan(x) && !is_nan(y)) {
        // With x = 1.0f and y = 1 + 2^-40, y as a float would be 1.0f and x would stay put;
        // compared as doubles y is larger, and the result is 1 + 2^-23.
        const W wx = convert<W>(x), wy = convert<W>(y);
        // The infinity serves only as a direction: the routine moves x by one neighbour, however
        // far away y lies.
        if (wy > wx) return next_after(x, infinity<T>(false));
        if (wy < wx) return next_after(x, infinity<T>(true));
    }
    // When the two compare equal, the narrowing of y is exact. The call still matters for zeros:
    // +0 towards -0 gives y, that is -0.
    return next_after(x, convert<T>(y));
}

// The neighbour by the bits: no overflow for the step from the largest
// finite value to the infinity, no underflow for a subnormal neighbour.
// A NaN comes back quiet, invalid signaling for a signaling one.
template <class T>
T next_toward(T x, bool up) {
    using L = layout<T>;
    using B = typename L::bits;
    // NaNs leave here because the steps below would count their payload up or down as if it were a
    // magnitude.
    if (is_nan(x)) return x + x;
    const B b = bits_of(x);
    const B magnitude = b & L::magnitude_mask;
    const bool negative = (b & L::sign_bit) != 0;
    // Both zeros go to the smallest subnormal with the sign of the direction. The general step
    // would fail on them: +0 going down would wrap to all one bits, which is a NaN.
    if (magnitude == 0) return value_of<T>(B{1} | (up ? B{0} : L::sign_bit));
    // An infinity stepped outwards stays as it is, as adding 1 to its bits would make a NaN.
    // Stepped inwards it falls through, and subtracting 1 gives the largest finite value.
    if (magnitude == (B{L::exponent_max} << L::fraction_bits) && negative != up) return x;
    // Adding 1 to the bits moves away from zero, subtracting 1 towards it, and a carry out of the
    // fraction runs into the exponent correctly. Going up, 1.0f (0x3F800000) becomes 0x3F800001,
    // while -1.0f (0xBF800000) becomes 0xBF7FFFFF, nearer to zero.
    return value_of<T>(negative != up ? b + 1 : b - 1);
}

template <class T, class U>
wider<T, U> rem_mixed(T x, U y) {
    using W = wider<T, U>;
    // Both widenings are exact, so the remainder is that of the operands as given. The quotient is
    // rounded to the nearest integer, not cut off: 5.0f and 3.0 give -1.0, not 2.0.
    return rem(convert<W>(x), convert<W>(y));
}

// An INTEGER(8) exponent beyond 32 bits is held at the 32-bit limit of its
// sign: far beyond every kind's range, so the result (an infinity or zero
// with its flags) is that of the true power of two.
template <class I>
int32_t exponent_arg(I i) {
    // Only the 8-byte integers need the limits. A plain cast would keep the low 32 bits:
    // 4294967296 would become 0 and leave x unscaled.
    if constexpr (sizeof(I) > sizeof(int32_t)) {
        if (i > INT32_MAX) return INT32_MAX;
        if (i < INT32_MIN) return INT32_MIN;
    }
    return static_cast<int32_t>(i);
}

template <class T, class U>
T copy_sign(T x, U y) {
    // Only the sign bit of y is used, so y needs no conversion, and a zero or a NaN passes on its
    // sign like any other value.
    return with_sign(x, sign_of(y));
}

template <class T>
T logb_of(T x, int32_t (*exponent)(T)) {
    // A NaN has to be caught before the finite test, or it would reach the last return and come
    // out as +infinity.
    if (is_nan(x)) return x;
    if ((bits_of(x) & layout<T>::magnitude_mask) == 0) {
        // The infinity returned for a zero is put together from bits and raises nothing, so the
        // divide-by-zero flag is set by hand.
        const int32_t flag = kestle::ieee::flag_divide_by_zero, on = -1;
        __for_ieee_set_flag_(&flag, &on);
        return infinity<T>(true);
    }
    // EXPONENT counts from a fraction in [0.5, 1), one more than the power of two wanted: 8.0 is
    // 0.5 * 2^4, so 4 - 1 gives 3.
    if (kestle::real::is_finite(x)) return static_cast<T>(exponent(x) - 1);
    // Infinities of either sign end here, and both give +infinity.
    return infinity<T>(false);
}

template <class T, class U>
int32_t unordered(T x, U y) {
    // The result is a Fortran logical, -1 for true. Each operand is tested on the bits of its own
    // kind, so nothing is converted and a quiet or signaling NaN raises no flag.
    return is_nan(x) || is_nan(y) ? -1 : 0;
}

}  // namespace

// The result has the kind of x, the first kind in the suffix; y only gives the direction.
float ieee_arithmetic_mp_for_ieee_next_after_k48_(const float *x, const double *y) { return next_after_mixed(*x, *y); }
float ieee_arithmetic_mp_for_ieee_next_after_k416_(const float *x, const __float128 *y) {
    return next_after_mixed(*x, *y);
}
double ieee_arithmetic_mp_for_ieee_next_after_k84_(const double *x, const float *y) { return next_after_mixed(*x, *y); }
double ieee_arithmetic_mp_for_ieee_next_after_k816_(const double *x, const __float128 *y) {
    return next_after_mixed(*x, *y);
}
// Quad results go out through the pointer. The operands are read before the store, so result may
// point to the same variable as x.
void ieee_arithmetic_mp_for_ieee_next_after_k164_(__float128 *result, const __float128 *x, const float *y) {
    *result = next_after_mixed(*x, *y);
}
void ieee_arithmetic_mp_for_ieee_next_after_k168_(__float128 *result, const __float128 *x, const double *y) {
    *result = next_after_mixed(*x, *y);
}

float ieee_arithmetic_mp_for_ieee_next_up_k4_(const float *x) { return next_toward(*x, true); }
double ieee_arithmetic_mp_for_ieee_next_up_k8_(const double *x) { return next_toward(*x, true); }
void ieee_arithmetic_mp_for_ieee_next_up_k16_(__float128 *result, const __float128 *x) {
    *result = next_toward(*x, true);
}
float ieee_arithmetic_mp_for_ieee_next_down_k4_(const float *x) { return next_toward(*x, false); }
double ieee_arithmetic_mp_for_ieee_next_down_k8_(const double *x) { return next_toward(*x, false); }
void ieee_arithmetic_mp_for_ieee_next_down_k16_(__float128 *result, const __float128 *x) {
    *result = next_toward(*x, false);
}

// Unlike the mixed NEXT_AFTER, the result has the wider of the two kinds, whichever operand brings
// it.
double ieee_arithmetic_mp_for_ieee_rem_k48_(const float *x, const double *y) { return rem_mixed(*x, *y); }
double ieee_arithmetic_mp_for_ieee_rem_k84_(const double *x, const float *y) { return rem_mixed(*x, *y); }
void ieee_arithmetic_mp_for_ieee_rem_k416_(__float128 *result, const float *x, const __float128 *y) {
    *result = rem_mixed(*x, *y);
}
void ieee_arithmetic_mp_for_ieee_rem_k164_(__float128 *result, const __float128 *x, const float *y) {
    *result = rem_mixed(*x, *y);
}
void ieee_arithmetic_mp_for_ieee_rem_k816_(__float128 *result, const double *x, const __float128 *y) {
    *result = rem_mixed(*x, *y);
}
void ieee_arithmetic_mp_for_ieee_rem_k168_(__float128 *result, const __float128 *x, const double *y) {
    *result = rem_mixed(*x, *y);
}

float ieee_arithmetic_mp_for_ieee_scalb_k41_(const float *x, const int8_t *i) { return scaled(*x, exponent_arg(*i)); }
float ieee_arithmetic_mp_for_ieee_scalb_k42_(const float *x, const int16_t *i) { return scaled(*x, exponent_arg(*i)); }
// Of the three integer sizes taken here, only this 8-byte one can reach the limits in
// exponent_arg.
float ieee_arithmetic_mp_for_ieee_scalb_k48_(const float *x, const int64_t *i) { return scaled(*x, exponent_arg(*i)); }
double ieee_arithmetic_mp_for_ieee_scalb_k81_(const double *x, const int8_t *i) { return scaled(*x, exponent_arg(*i)); }
double ieee_arithmetic_mp_for_ieee_scalb_k82_(const double *x, const int16_t *i) {
    return scaled(*x, exponent_arg(*i));
}
double ieee_arithmetic_mp_for_ieee_scalb_k88_(const double *x, const int64_t *i) {
    return scaled(*x, exponent_arg(*i));
}
void ieee_arithmetic_mp_for_ieee_scalb_k161_(__float128 *result, const __float128 *x, const int8_t *i) {
    *result = scaled(*x, exponent_arg(*i));
}
void ieee_arithmetic_mp_for_ieee_scalb_k162_(__float128 *result, const __float128 *x, const int16_t *i) {
    *result = scaled(*x, exponent_arg(*i));
}
void ieee_arithmetic_mp_for_ieee_scalb_k168_(__float128 *result, const __float128 *x, const int64_t *i) {
    *result = scaled(*x, exponent_arg(*i));
}

float ieee_arithmetic_mp_for_ieee_copy_sign_k4_(const float *x, const float *y) { return copy_sign(*x, *y); }
double ieee_arithmetic_mp_for_ieee_copy_sign_k8_(const double *x, const double *y) { return copy_sign(*x, *y); }
void ieee_arithmetic_mp_for_ieee_copy_sign_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = copy_sign(*x, *y);
}
float ieee_arithmetic_mp_for_ieee_copy_sign_k48_(const float *x, const double *y) { return copy_sign(*x, *y); }
float ieee_arithmetic_mp_for_ieee_copy_sign_k416_(const float *x, const __float128 *y) { return copy_sign(*x, *y); }
double ieee_arithmetic_mp_for_ieee_copy_sign_k84_(const double *x, const float *y) { return copy_sign(*x, *y); }
double ieee_arithmetic_mp_for_ieee_copy_sign_k816_(const double *x, const __float128 *y) { return copy_sign(*x, *y); }
void ieee_arithmetic_mp_for_ieee_copy_sign_k164_(__float128 *result, const __float128 *x, const float *y) {
    *result = copy_sign(*x, *y);
}
void ieee_arithmetic_mp_for_ieee_copy_sign_k168_(__float128 *result, const __float128 *x, const double *y) {
    *result = copy_sign(*x, *y);
}

// T is deduced from both the value and the exponent function, so a function of another kind does
// not compile.
float ieee_arithmetic_mp_for_ieee_logb_k4_(const float *x) { return logb_of(*x, for_exponent4_v); }
double ieee_arithmetic_mp_for_ieee_logb_k8_(const double *x) { return logb_of(*x, for_exponent8_v); }
void ieee_arithmetic_mp_for_ieee_logb_k16_(__float128 *result, const __float128 *x) {
    *result = logb_of(*x, for_exponent16_v);
}

// A float holds 24 significant bits, so larger integers may round: 16777217 becomes 16777216 when
// rounding to nearest. A double is exact up to 2^53 in magnitude, and quad, with 113 bits, for
// every INTEGER(8).
float ieee_arithmetic_mp_for_ieee_real_i_k4_(const int64_t *i) { return static_cast<float>(*i); }
double ieee_arithmetic_mp_for_ieee_real_i_k8_(const int64_t *i) { return static_cast<double>(*i); }
void ieee_arithmetic_mp_for_ieee_real_i_k16_(__float128 *result, const int64_t *i) { __jtoq(result, *i); }
float ieee_arithmetic_mp_for_ieee_real_r16_k4_(const __float128 *x) { return __qtof(x); }
double ieee_arithmetic_mp_for_ieee_real_r16_k8_(const __float128 *x) { return __qtod(x); }
void ieee_arithmetic_mp_for_ieee_real_r16_k16_(__float128 *result, const __float128 *x) { *result = *x; }

int32_t ieee_arithmetic_mp_for_ieee_unordered_k4_(const float *x, const float *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k8_(const double *x, const double *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k16_(const __float128 *x, const __float128 *y) {
    return unordered(*x, *y);
}
int32_t ieee_arithmetic_mp_for_ieee_unordered_k48_(const float *x, const double *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k416_(const float *x, const __float128 *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k84_(const double *x, const float *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k816_(const double *x, const __float128 *y) {
    return unordered(*x, *y);
}
int32_t ieee_arithmetic_mp_for_ieee_unordered_k164_(const __float128 *x, const float *y) { return unordered(*x, *y); }
int32_t ieee_arithmetic_mp_for_ieee_unordered_k168_(const __float128 *x, const double *y) {
    return unordered(*x, *y);
}
