// The two precisions the math library's additions compute in, as one set
// of operations each, so that every function is written once: REAL(8)
// (REAL(4) results are REAL(8) ones rounded once) and REAL(16).
#pragma once

#include <quadmath.h>

#include <cmath>

#include "support/libm_complex.h"
#include "support/math_tables.h"
#include "support/quad_bits.h"

namespace kestle::math {

// 1/k!, rounded once (k! is exact in both formats for the k used).
template <class T>
constexpr T inverse_factorial(int k) {
    T f = 1;
    for (int i = 2; i <= k; ++i) f *= i;
    return 1 / f;
}

// The Taylor coefficients of (sin p - p) / p^3 and (cos p - 1) / p^2 in
// powers of p^2, alternating in sign, as far as an angle of half a degree
// (p^2 < 7.7e-5) needs them.
template <class T, int N>
struct series {
    T sin[N], cos[N];
    constexpr series() : sin(), cos() {
        for (int k = 0; k < N; ++k) {
            const T sign = k % 2 ? 1 : -1;
            sin[k] = sign * inverse_factorial<T>(2 * k + 3);
            cos[k] = sign * inverse_factorial<T>(2 * k + 2);
        }
    }
};

struct double_kind {
    using T = double;
    using C = double _Complex;
    static T sin(T x) { return ::sin(x); }
    static T cos(T x) { return ::cos(x); }
    static T tan(T x) { return ::tan(x); }
    static T asin(T x) { return ::asin(x); }
    static T acos(T x) { return ::acos(x); }
    static T atan2(T y, T x) { return ::atan2(y, x); }
    static T exp(T x) { return ::exp(x); }
    static C cexp(C z) { return ::cexp(z); }
    static T fmod(T a, T b) { return ::fmod(a, b); }
    static T scalbn(T x, int n) { return ::scalbn(x, n); }
    static int ilogb(T x) { return ::ilogb(x); }
    static T abs(T x) { return __builtin_fabs(x); }
    static T copysign(T x, T s) { return __builtin_copysign(x, s); }
    static bool signbit(T x) { return __builtin_signbit(x) != 0; }
    static bool finite(T x) { return __builtin_isfinite(x); }
    static constexpr T max = __DBL_MAX__;
    static constexpr bool fused = false;   // products' errors by halves, not by fma

    static constexpr two_parts<T> pi_180 = pi_180_double, deg = deg_double, ln10 = ln10_double,
                                  ln10_deg = ln10_deg_double;
    static constexpr const whole_degree<T> *whole_degrees = whole_degrees_double;
    static constexpr series<T, 3> taylor{};

    // Veltkamp's splitter 2^27 + 1 cuts a value into two halves whose
    // products are exact; beyond the limit the cut would overflow.
    static constexpr T splitter = 0x1p27 + 1;
    static constexpr T split_limit = 0x1p995;
    static constexpr int split_shift = 64;   // brings any finite value below the limit
    // Below this magnitude an angle's whole part fits an int64_t and its
    // reduction by 90 is exact without fmod.
    static constexpr T direct_limit = 0x1p50;
    // Angles below this are handled scaled by 2^tiny_scale.
    static constexpr T tiny_angle = 0x1p-900;
    static constexpr int tiny_scale = 960;
    // 10^x overflows above and underflows to zero below -ten_limit.
    static constexpr T ten_limit = 400;
    static constexpr int exact_powers = 23;   // 10^0 .. 10^22
};

// REAL(8) on a processor with fused multiply-add, in code compiled for it.
struct double_fused_kind : double_kind {
    static constexpr bool fused = true;
};

struct quad_kind {
    using T = __float128;
    using C = __complex128;
    static T sin(T x) { return sinq(x); }
    static T cos(T x) { return cosq(x); }
    static T tan(T x) { return tanq(x); }
    static T asin(T x) { return asinq(x); }
    static T acos(T x) { return acosq(x); }
    static T atan2(T y, T x) { return atan2q(y, x); }
    static T exp(T x) { return expq(x); }
    static C cexp(C z) { return cexpq(z); }
    static T fmod(T a, T b) { return fmodq(a, b); }
    static T scalbn(T x, int n) { return scalbnq(x, n); }
    static int ilogb(T x) { return ilogbq(x); }
#if defined(__clang__)
    static T abs(T x) { return fabsq(x); }
    static T copysign(T x, T s) { return copysignq(x, s); }
#else
    static T abs(T x) { return __builtin_fabsq(x); }
    static T copysign(T x, T s) { return __builtin_copysignq(x, s); }
#endif
    static bool signbit(T x) { return (quad::bits_of(x).high & quad::sign_bit) != 0; }
    static bool finite(T x) { return (quad::bits_of(x).high & quad::exponent_mask) != quad::exponent_mask; }
    static constexpr T max = FLT128_MAX;
    static constexpr bool fused = false;

    static constexpr two_parts<T> pi_180 = pi_180_quad, deg = deg_quad, ln10 = ln10_quad, ln10_deg = ln10_deg_quad;
    static constexpr const whole_degree<T> *whole_degrees = whole_degrees_quad;
    static constexpr series<T, 6> taylor{};

    static constexpr T splitter = 0x1p57Q + 1;
    static constexpr T split_limit = 0x1p16000Q;
    static constexpr int split_shift = 400;
    static constexpr T direct_limit = 0x1p50Q;
    static constexpr T tiny_angle = 0x1p-16000Q;
    static constexpr int tiny_scale = 16000;
    static constexpr T ten_limit = 5000;
    static constexpr int exact_powers = 49;   // 10^0 .. 10^48 (5^48 < 2^113)
};

// A division by zero at run time: +-Inf with divide-by-zero raised.
template <class K>
typename K::T pole(bool negative) {
    typename K::T zero = 0;
    __asm__ volatile("" : "+m"(zero));
    return (negative ? -1 : 1) / zero;
}

// +0 from an underflow at run time, with underflow and inexact raised
// (libquadmath's expq returns its zeros far below the range without them).
template <class K>
typename K::T underflow() {
    typename K::T tiny = K::scalbn(1, -K::tiny_scale);
    __asm__ volatile("" : "+m"(tiny));
    return tiny * tiny * tiny;
}

}  // namespace kestle::math
