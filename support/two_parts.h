// Arithmetic on values carried as two parts, hi + lo: sums and products
// whose rounding errors are kept exactly (Knuth's and Dekker's), the steps
// that let the math library's additions round their results once.
#pragma once

#include "support/math_tables.h"

namespace kestle::math {

// x as the compiler must leave it: rounded, not fused into a neighbouring
// operation (the exactness of the steps below depends on it).
template <class T>
inline T held(T x) {
    __asm__("" : "+x"(x));
    return x;
}

template <class T>
[[gnu::always_inline]] inline two_parts<T> two_sum(T a, T b) {
    const T s = held(a + b);
    const T bb = held(s - a);
    return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a = 0).
template <class T>
[[gnu::always_inline]] inline two_parts<T> fast_two_sum(T a, T b) {
    const T s = held(a + b);
    return {s, b - (s - a)};
}

// a = hi + lo, each with half of the significand, |a| below K::split_limit.
template <class K>
[[gnu::always_inline]] inline two_parts<typename K::T> split(typename K::T a) {
    using T = typename K::T;
    const T t = held(K::splitter * a);
    const T hi = held(t - held(t - a));
    return {hi, a - hi};
}

// The same cut of a constant, at compile time.
template <class K>
constexpr two_parts<typename K::T> halves(typename K::T a) {
    const typename K::T t = K::splitter * a;
    const typename K::T hi = t - (t - a);
    return {hi, a - hi};
}

// a * b = p.hi + p.lo exactly (short of underflow), b given with its halves
// (unused where the processor fuses a multiply and an add).
template <class K>
[[gnu::always_inline]] inline two_parts<typename K::T> two_prod(typename K::T a, typename K::T b, two_parts<typename K::T> y) {
    using T = typename K::T;
    const T p = held(a * b);
    if constexpr (K::fused) {
        return {p, __builtin_fma(a, b, -p)};
    } else {
        const two_parts<T> x = split<K>(a);
        return {p, ((held(x.hi * y.hi) - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
    }
}

template <class K>
inline two_parts<typename K::T> two_prod(typename K::T a, typename K::T b) {
    return two_prod<K>(a, b, split<K>(b));
}

// n / d, both in two parts, rounded once (d.hi nonzero).
template <class K>
inline typename K::T quotient(two_parts<typename K::T> n, two_parts<typename K::T> d) {
    using T = typename K::T;
    const T q = n.hi / d.hi;
    if (!(K::abs(q) < K::split_limit)) {
        // Too large to cut in halves: the quotient of n scaled down, scaled
        // back up exactly (or overflowing as it must).
        if (!K::finite(q)) return q;
        const int s = K::split_shift;
        return K::scalbn(quotient<K>({K::scalbn(n.hi, -s), K::scalbn(n.lo, -s)}, d), s);
    }
    const two_parts<T> p = two_prod<K>(q, d.hi);
    return q + ((((n.hi - p.hi) - p.lo) + n.lo) - q * d.lo) / d.hi;
}

}  // namespace kestle::math
