// 10 to a power: REAL(16) exp10, and 10 to a complex power in the three
// complex kinds (COMPLEX(4) computed in REAL(8) and rounded once per part).
//
// 10^x = e^(x ln 10) with x ln 10 held as hi + lo (ln 10 in two parts, the
// product's rounding error kept): e^hi (1 + lo).  Whole powers that the
// format holds are exact, from a table.  The complex form scales 10^x by
// cos and sin of y ln 10 taken in degrees (y times ln 10 * 180/pi in two
// parts) by the degree kernels; with an infinity or a NaN in either part it
// is cexp of z ln 10, so that the special values are cexp's.

#include <array>
#include <cstdint>

#include "kestle/math.h"
#include "support/export_alias.h"
#include "support/degree_kernels.h"

namespace {

using kestle::math::double_kind;
using kestle::math::quad_kind;
using kestle::math::real;
using kestle::math::two_parts;

template <class K>
constexpr std::array<real<K>, K::exact_powers> whole_powers = [] {
    std::array<real<K>, K::exact_powers> p{};
    real<K> v = 1;
    for (real<K> &e : p) {
        e = v;
        v *= 10;
    }
    return p;
}();

// 10^x for finite x, in two parts: e^hi and e^hi lo, with x ln 10 = hi + lo.
template <class K>
two_parts<real<K>> ten_to(real<K> x) {
    using T = real<K>;
    if (x >= 0 && x < K::exact_powers) {
        const int n = static_cast<int>(x);
        if (static_cast<T>(n) == x) return {whole_powers<K>[n], 0};
    }
    // Far outside the range the product would overflow on its own; clamped,
    // e^hi overflows or underflows with the right flags.
    if (x > K::ten_limit) x = K::ten_limit;
    else if (x < -K::ten_limit) x = -K::ten_limit;
    two_parts<T> a = kestle::math::two_prod<K>(x, K::ln10.hi);
    a.lo += x * K::ln10.lo;
    const T e = K::exp(a.hi);
    if (e == 0) return {kestle::math::underflow<K>(), 0};
    if (!(e < K::max)) return {e, 0};
    return {e, e * a.lo};
}

template <class K>
real<K> exp10_of(real<K> x) {
    if (!K::finite(x)) return K::exp(x);   // +Inf, +0, or the NaN
    const two_parts<real<K>> t = ten_to<K>(x);
    return t.hi + t.lo;
}

// a * b, both in two parts, rounded once.
template <class K>
real<K> product(two_parts<real<K>> a, two_parts<real<K>> b) {
    return a.hi * b.hi + (a.hi * b.lo + a.lo * b.hi);
}

template <class K>
typename K::C cexp10_of(typename K::C z) {
    using T = real<K>;
    using namespace kestle::math;
    T x = __real__ z;
    const T y = __imag__ z;
    typename K::C w;
    if (!K::finite(x) || !K::finite(y)) {
        __real__ w = x * K::ln10.hi;
        __imag__ w = y * K::ln10.hi;
        return K::cexp(w);
    }
    if (y == 0) {
        __real__ w = exp10_of<K>(x);
        __imag__ w = y;
        return w;
    }
    // The angle y ln 10 in degrees, in two parts; past the reach of the
    // exact reduction its place is long lost and any angle of the size
    // will do.
    two_parts<T> t = two_prod<K>(y, K::ln10_deg.hi);
    t.lo += y * K::ln10_deg.lo;
    if (!(K::abs(t.hi) < K::direct_limit)) t = {K::fmod(K::finite(t.hi) ? t.hi : y, 360), 0};
    const reduced<K> r = reduce<K>(t.hi);
    const sin_cos<K> v = sin_cos_degrees<K>(r, t.lo);
    // 10^x may overflow where 10^x times a small sine or cosine does not:
    // such x is split into whole steps of ten_limit/2, applied last.
    const T step = K::ten_limit / 2;
    int steps = 0;
    while (x > step && steps < 3) {
        x -= step;
        ++steps;
    }
    const two_parts<T> m = ten_to<K>(x);
    T re = product<K>(m, v.cos), im = product<K>(m, v.sin);
    if (steps) {
        const T big = exp10_of<K>(step);
        for (int i = 0; i < steps; ++i) {
            re *= big;
            im *= big;
        }
    }
    __real__ w = re;
    __imag__ w = im;
    return w;
}

}  // namespace

__float128 __exp10q(__float128 x) { return exp10_of<quad_kind>(x); }

double _Complex cexp10(double _Complex z) { return cexp10_of<double_kind>(z); }

float _Complex cexp10f(float _Complex z) {
    const double _Complex w = cexp10_of<double_kind>(z);
    float _Complex r;
    __real__ r = static_cast<float>(__real__ w);
    __imag__ r = static_cast<float>(__imag__ w);
    return r;
}

__complex128 __cexp10q(__complex128 z) { return cexp10_of<quad_kind>(z); }

KESTLE_EXPORT_BOUND(__exp10q)
KESTLE_EXPORT_BOUND(cexp10)
KESTLE_EXPORT_BOUND(cexp10f)
KESTLE_EXPORT_BOUND(__cexp10q)
