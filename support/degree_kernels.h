// sin and cos of angles in degrees, to about twice the format's precision
// before the one rounding of the result: the angle is reduced exactly to
// within 45 of a multiple of 90, split into a whole degree n (|n| <= 45)
// and a rest f (|f| <= 1/2, possibly itself in two parts), and
//   sin(n + f) = sin n cos f + cos n sin f,  cos(n + f) = cos n cos f - sin n sin f
// with sin n and cos n from a table in two parts and the short Taylor
// series of f in radians; the products and sums that carry the value keep
// their rounding errors.
#pragma once

#include <cstdint>
#include <iterator>

#include "support/math_kinds.h"
#include "support/two_parts.h"

namespace kestle::math {

template <class K>
using real = typename K::T;

// x = r + 90 * quadrant (mod 360), |r| <= 45.
template <class K>
struct reduced {
    real<K> r;
    unsigned quadrant;
};

// x finite.  The conversion to an integer raises inexact only when x has a
// fraction, and then the function's value is irrational anyway.
template <class K>
reduced<K> reduce(real<K> x) {
    using T = real<K>;
    T y = x;
    if (!(K::abs(y) < K::direct_limit)) y = K::fmod(y, 360);
    const int64_t whole = static_cast<int64_t>(y);
    int64_t k = whole / 90;
    // Both terms are multiples of y's last place and the sum is below 90 in
    // magnitude: exact.
    T r = static_cast<T>(whole - 90 * k) + (y - static_cast<T>(whole));
    if (r > 45) {
        r -= 90;
        ++k;
    } else if (r < -45) {
        r += 90;
        --k;
    }
    return {r, static_cast<unsigned>(k) & 3u};
}

// The pieces of r + r_lo degrees (|r| <= 45, r_lo far below r's last
// place) that its sine and cosine are made of.
template <class K>
struct angle {
    two_parts<real<K>> sin_n, cos_n;   // of the whole degree n
    two_parts<real<K>> p;              // the rest f in radians
    real<K> sin_rest, cos_less_one;    // sin p - p.hi, cos p - 1
    bool whole = false;                // f = 0: the table's values, exact
    bool tiny = false;                 // n = 0 and sin p = p, cos p = 1

    explicit angle(real<K> r, real<K> r_lo = 0) {
        using T = real<K>;
        int n = static_cast<int>(r);   // inexact only with a fraction, as above
        T f = r - static_cast<T>(n);
        if (f > T(0.5)) {
            f -= 1;
            ++n;
        } else if (f < T(-0.5)) {
            f += 1;
            --n;
        }
        const whole_degree<T> &w = K::whole_degrees[n < 0 ? -n : n];
        sin_n = n < 0 ? two_parts<T>{-w.sin.hi, -w.sin.lo} : w.sin;
        cos_n = w.cos;
        sin_rest = cos_less_one = 0;
        if (f == 0 && r_lo == 0) {
            p = {0, 0};
            whole = true;
            return;
        }
        if (n == 0 && K::abs(f) < K::tiny_angle) {
            // In radians the angle would fall below the normal range, where
            // the parts lose their exactness: the product is taken scaled up
            // and rounded once more on the way down (sin p = p there).
            const two_parts<T> u = two_prod<K>(K::scalbn(f, K::tiny_scale), K::pi_180.hi);
            p = {K::scalbn(u.hi + (u.lo + K::scalbn(f, K::tiny_scale) * K::pi_180.lo), -K::tiny_scale), 0};
            tiny = true;
            return;
        }
        p = two_prod<K>(f, K::pi_180.hi);
        p.lo += f * K::pi_180.lo + r_lo * K::pi_180.hi;
        const T z = p.hi * p.hi;
        T s_series = 0, c_series = 0;
        for (int k = static_cast<int>(std::size(K::taylor.sin)); k-- > 0;) {
            s_series = s_series * z + K::taylor.sin[k];
            c_series = c_series * z + K::taylor.cos[k];
        }
        sin_rest = p.lo + p.hi * z * s_series;
        cos_less_one = z * c_series - p.hi * p.lo;
    }

    // a cos p + b sin p = a.hi + b.hi p.hi + (the small terms), in two parts.
    two_parts<real<K>> rotate(two_parts<real<K>> a, two_parts<real<K>> b) const {
        using T = real<K>;
        if (whole) return a;   // the table's value, with no flag
        const two_parts<T> bp = two_prod<K>(b.hi, p.hi);
        const two_parts<T> s = two_sum(a.hi, bp.hi);
        const T rest = s.lo + bp.lo + a.lo + a.hi * cos_less_one + b.hi * sin_rest + b.lo * p.hi;
        return fast_two_sum(s.hi, rest);
    }
    two_parts<real<K>> sin() const { return tiny ? p : rotate(sin_n, cos_n); }
    two_parts<real<K>> cos() const { return tiny ? two_parts<real<K>>{1, 0} : rotate(cos_n, {-sin_n.hi, -sin_n.lo}); }
};

template <class K>
two_parts<real<K>> negated(two_parts<real<K>> a) {
    return {-a.hi, -a.lo};
}

// sin and cos of x degrees (x finite, reduced), in two parts; each alone
// raises no flag for an exact value.  At the multiples of 90 the zeros are
// +0 here and given their signs by the callers.
template <class K>
two_parts<real<K>> sin_degrees(const reduced<K> &a, real<K> r_lo = 0) {
    const angle<K> k(a.r, r_lo);
    switch (a.quadrant) {
    case 0: return k.sin();
    case 1: return k.cos();
    case 2: return negated<K>(k.sin());
    default: return negated<K>(k.cos());
    }
}

template <class K>
two_parts<real<K>> cos_degrees(const reduced<K> &a, real<K> r_lo = 0) {
    const angle<K> k(a.r, r_lo);
    switch (a.quadrant) {
    case 0: return k.cos();
    case 1: return negated<K>(k.sin());
    case 2: return negated<K>(k.cos());
    default: return k.sin();
    }
}

template <class K>
struct sin_cos {
    two_parts<real<K>> sin, cos;
};

template <class K>
sin_cos<K> sin_cos_degrees(const reduced<K> &a, real<K> r_lo = 0) {
    const angle<K> k(a.r, r_lo);
    const two_parts<real<K>> s = k.sin(), c = k.cos();
    switch (a.quadrant) {
    case 0: return {s, c};
    case 1: return {c, negated<K>(s)};
    case 2: return {negated<K>(s), negated<K>(c)};
    default: return {negated<K>(c), s};
    }
}

}  // namespace kestle::math
