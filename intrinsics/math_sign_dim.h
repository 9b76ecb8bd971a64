// What the REAL(4) and REAL(8) specifics compute themselves, once for both
// kinds: ABS and CONJG by the sign bit, SIGN by comparison, DIM, and the
// square root by the processor's instruction.
#pragma once

#include <immintrin.h>

#include "intrinsics/real_bits.h"

namespace kestle::math {

// The sign bit cleared: no flag, a NaN keeps its payload.
template <class T>
T magnitude(T x) {
    return real::value_of<T>(real::bits_of(x) & real::layout<T>::magnitude_mask);
}

template <class T>
T flip_sign(T x) {
    return real::value_of<T>(real::bits_of(x) ^ real::layout<T>::sign_bit);
}

// |a| when b >= 0 by an ordered comparison, else -|a|: a NaN b gives -|a|,
// b = -0.0 gives |a|.
template <class T>
T sign_by_compare(T a, T b) {
    const T m = magnitude(a);
    return b >= T(0) ? m : flip_sign(m);
}

// x - y when x > y by an ordered comparison, else +0; the difference is
// computed either way, so its flags are raised either way.
template <class T>
T positive_difference(T x, T y) {
    T d = x - y;
    __asm__ volatile("" : "+x"(d));
    return x > y ? d : T(0);
}

inline float root(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }
inline double root(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x))); }

// Values kept from being fused or reordered: a product rounded on its own.
template <class T>
T rounded(T x) {
    __asm__("" : "+x"(x));
    return x;
}

}  // namespace kestle::math
