// What the IEEE arithmetic operations share: the math routine of each real
// kind under one name, tests on the bits that raise nothing, and the
// fence that keeps arithmetic on its side of a change of rounding mode.
#pragma once

#include <cmath>
#include <cstdint>

#include "intrinsics/real_bits.h"
#include "kestle/support.h"

// The C library's rintf and rint under names of our own: the compiler
// expands its built-in rint inline with an addition that rounds correctly
// only to nearest, and these must round in the current mode.
extern "C" float kestle_libm_rintf(float x) __asm__("rintf");
extern "C" double kestle_libm_rint(double x) __asm__("rint");

namespace kestle::ieee_ops {

using real::bits_of;
using real::layout;
using real::value_of;

// The compiler knows nothing of the rounding mode or the flags, and may
// move arithmetic across the calls that set or read them.  A value passed
// through here is computed before this point and used after it.
template <class T>
inline T fenced(T v) {
    __asm__ volatile("" : "+m"(v) : : "memory");
    return v;
}

template <class T>
inline bool is_nan(T x) {
    using L = layout<T>;
    return (bits_of(x) & L::magnitude_mask) > (typename L::bits{L::exponent_max} << L::fraction_bits);
}

template <class T>
inline bool sign_of(T x) {
    return (bits_of(x) & layout<T>::sign_bit) != 0;
}

template <class T>
inline T with_sign(T x, bool negative) {
    using L = layout<T>;
    return value_of<T>((bits_of(x) & L::magnitude_mask) | (negative ? L::sign_bit : 0));
}

template <class T>
inline T infinity(bool negative) {
    using L = layout<T>;
    return value_of<T>((typename L::bits{L::exponent_max} << L::fraction_bits) | (negative ? L::sign_bit : 0));
}

// The math routines of the three kinds.  REAL(16) is computed in binary128
// throughout.
inline float next_after(float x, float y) { return nextafterf(x, y); }
inline double next_after(double x, double y) { return nextafter(x, y); }
inline __float128 next_after(__float128 x, __float128 y) { return __nextafterq(x, y); }

inline float fused(float a, float b, float c) { return fmaf(a, b, c); }
inline double fused(double a, double b, double c) { return fma(a, b, c); }
inline __float128 fused(__float128 a, __float128 b, __float128 c) { return fmaq(a, b, c); }

inline float max_num(float x, float y) { return fmaxf(x, y); }
inline double max_num(double x, double y) { return fmax(x, y); }
inline __float128 max_num(__float128 x, __float128 y) { return fmaxq(x, y); }

inline float min_num(float x, float y) { return fminf(x, y); }
inline double min_num(double x, double y) { return fmin(x, y); }
inline __float128 min_num(__float128 x, __float128 y) { return fminq(x, y); }

inline float rem(float x, float y) { return remainderf(x, y); }
inline double rem(double x, double y) { return remainder(x, y); }
inline __float128 rem(__float128 x, __float128 y) { return __remainderq(x, y); }

inline float rint_of(float x) { return kestle_libm_rintf(x); }
inline double rint_of(double x) { return kestle_libm_rint(x); }
inline __float128 rint_of(__float128 x) { return __rintq(x); }

inline float scaled(float x, int32_t i) { return scalbnf(x, i); }
inline double scaled(double x, int32_t i) { return scalbn(x, i); }
inline __float128 scaled(__float128 x, int32_t i) { return __scalbnq(x, i); }

}  // namespace kestle::ieee_ops
