// sin and cos of angles in degrees, to about twice the format's precision
// before the one rounding of the result: the angle is reduced exactly to a
// quadrant, a whole degree n (|n| <= 45) and a rest f (|f| <= 1/2, possibly
// itself in two parts), and
//   sin(n + f) = sin n cos f + cos n sin f,  cos(n + f) = cos n cos f - sin n sin f
// with sin n and cos n from a table in two parts and the short Taylor
// series of f in radians; the products and sums that carry the value keep
// their rounding errors.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "support/math_kinds.h"
#include "support/two_parts.h"

namespace kestle::math {

template <class K>
using real = typename K::T;

// x = 90 quadrant + n + f (mod 360), |n| <= 45, |f| <= 1/2.
template <class K>
struct reduced {
    int n;
    real<K> f;
    unsigned quadrant;
    bool zero() const { return n == 0 && f == 0; }
};

// x finite.  Every step is exact; the conversion to an integer raises
// inexact only when x has a fraction, and then the function's value is
// irrational anyway.
template <class K>
[[gnu::always_inline]] inline reduced<K> reduce(real<K> x) {
    using T = real<K>;
    T y = x;
    if (!(K::abs(y) < K::direct_limit)) y = K::fmod(y, 360);
    int64_t whole = static_cast<int64_t>(y);
    T f = y - static_cast<T>(whole);
    if (f > T(0.5)) {
        f -= 1;
        ++whole;
    } else if (f < T(-0.5)) {
        f += 1;
        --whole;
    }
    int64_t k = whole / 90;
    int n = static_cast<int>(whole - 90 * k);
    if (n > 45) {
        n -= 90;
        ++k;
    } else if (n < -45) {
        n += 90;
        --k;
    }
    return {n, f, static_cast<unsigned>(k) & 3u};
}

// The table's high parts cut in halves, for exact products.
template <class K>
struct whole_degree_halves {
    two_parts<real<K>> sin, cos;
};

template <class K>
constexpr std::array<whole_degree_halves<K>, 46> halves_table = [] {
    std::array<whole_degree_halves<K>, 46> t{};
    for (int n = 0; n < 46; ++n)
        t[n] = {halves<K>(K::whole_degrees[n].sin.hi), halves<K>(K::whole_degrees[n].cos.hi)};
    return t;
}();

template <class K>
constexpr two_parts<real<K>> pi_180_halves = halves<K>(K::pi_180.hi);

// A table value with its halves, signed.
template <class K>
struct entry {
    two_parts<real<K>> v, h;
    entry operator-() const { return {{-v.hi, -v.lo}, {-h.hi, -h.lo}}; }
};

// The pieces of a reduced angle (and an extra r_lo far below a degree)
// that its sine and cosine are made of.
template <class K>
struct angle {
    entry<K> sin_n, cos_n;            // of the whole degree n
    two_parts<real<K>> p;             // the rest f + r_lo in radians
    real<K> sin_rest, cos_less_one;   // sin p - p.hi, cos p - 1
    bool whole = false;               // f = 0: the table's values, exact
    bool tiny = false;                // n = 0 and sin p = p, cos p = 1

    [[gnu::always_inline]] explicit angle(const reduced<K> &a, real<K> r_lo = 0) {
        using T = real<K>;
        const int m = a.n < 0 ? -a.n : a.n;
        const entry<K> s{K::whole_degrees[m].sin, halves_table<K>[m].sin};
        sin_n = a.n < 0 ? -s : s;
        cos_n = {K::whole_degrees[m].cos, halves_table<K>[m].cos};
        sin_rest = cos_less_one = 0;
        const T f = a.f;
        if (f == 0 && r_lo == 0) {
            p = {0, 0};
            whole = true;
            return;
        }
        if (a.n == 0 && K::abs(f) < K::tiny_angle && r_lo == 0) {
            // In radians the angle would fall below the normal range, where
            // the parts lose their exactness: the product is taken scaled up
            // and rounded once more on the way down (sin p = p there).
            const T g = K::scalbn(f, K::tiny_scale);
            const two_parts<T> u = two_prod<K>(g, K::pi_180.hi, pi_180_halves<K>);
            p = {K::scalbn(u.hi + (u.lo + g * K::pi_180.lo), -K::tiny_scale), 0};
            tiny = true;
            return;
        }
        p = two_prod<K>(f, K::pi_180.hi, pi_180_halves<K>);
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
    [[gnu::always_inline]] two_parts<real<K>> rotate(const entry<K> &a, const entry<K> &b) const {
        using T = real<K>;
        if (whole) return a.v;   // the table's value, with no flag
        const two_parts<T> bp = two_prod<K>(p.hi, b.v.hi, b.h);
        const two_parts<T> s = two_sum(a.v.hi, bp.hi);
        const T rest = s.lo + bp.lo + a.v.lo + a.v.hi * cos_less_one + b.v.hi * sin_rest + b.v.lo * p.hi;
        return fast_two_sum(s.hi, rest);
    }
    two_parts<real<K>> sin() const { return tiny ? p : rotate(sin_n, cos_n); }
    two_parts<real<K>> cos() const { return tiny ? two_parts<real<K>>{1, 0} : rotate(cos_n, -sin_n); }
};

template <class K>
two_parts<real<K>> negated(two_parts<real<K>> a) {
    return {-a.hi, -a.lo};
}

// sin and cos of a reduced angle, in two parts; each alone raises no flag
// for an exact value.  At the multiples of 90 the zeros are +0 here and
// given their signs by the callers.
template <class K>
[[gnu::always_inline]] inline two_parts<real<K>> sin_degrees(const reduced<K> &a) {
    const angle<K> k(a);
    switch (a.quadrant) {
    case 0: return k.sin();
    case 1: return k.cos();
    case 2: return negated<K>(k.sin());
    default: return negated<K>(k.cos());
    }
}

template <class K>
[[gnu::always_inline]] inline two_parts<real<K>> cos_degrees(const reduced<K> &a) {
    const angle<K> k(a);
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
    const angle<K> k(a, r_lo);
    const two_parts<real<K>> s = k.sin(), c = k.cos();
    switch (a.quadrant) {
    case 0: return {s, c};
    case 1: return {c, negated<K>(s)};
    case 2: return {negated<K>(s), negated<K>(c)};
    default: return {negated<K>(c), s};
    }
}

}  // namespace kestle::math
