// Trigonometry in degrees, and the inverse functions in degrees, of REAL(8)
// and REAL(16); the REAL(4) forms are the REAL(8) ones rounded once.
//
// sind and cosd are the kernels' values rounded once; tand and cotd their
// quotient, rounded once.  The only angles with rational values (0, +-1/2,
// +-1) are whole multiples of 30 and 45: the kernels give sines and cosines
// of them exactly, tand and cotd are +-1 at 45 by a test.
// The inverse functions start from the C library's (or libquadmath's)
// radians turned into degrees, a few units in the last place off, and take
// one Newton step on the kernels' sine and cosine, which leaves them
// within a rounding of the true angle.

#include "kestle/math.h"
#include "support/degree_kernels.h"
#include "support/export_alias.h"

namespace {

using namespace kestle::math;

// cot r for r so small that its radians are below the normal range (where
// they lose bits): (180/pi) / r, overflowing when it must.
template <class K>
[[gnu::always_inline]] inline real<K> near_pole(real<K> r) {
    return quotient<K>(K::deg, {r, 0});
}

// At r = 0 the values are exact: sind's zero has x's sign, cosd's is +0;
// tand and cotd are the quotients of the two, poles included.
template <class K>
[[gnu::always_inline]] inline real<K> sind_of(real<K> x) {
    if (!K::finite(x)) return K::sin(x);
    const reduced<K> a = reduce<K>(x);
    if (a.zero() && (a.quadrant & 1) == 0) return K::copysign(0, x);
    return sin_degrees<K>(a).hi;
}

template <class K>
[[gnu::always_inline]] inline real<K> cosd_of(real<K> x) {
    if (!K::finite(x)) return K::cos(x);
    const reduced<K> a = reduce<K>(x);
    if (a.zero() && (a.quadrant & 1) != 0) return 0;
    return cos_degrees<K>(a).hi;
}

template <class K>
[[gnu::always_inline]] inline real<K> tand_of(real<K> x) {
    if (!K::finite(x)) return K::tan(x);
    const reduced<K> a = reduce<K>(x);
    if (a.zero()) {
        if (a.quadrant & 1) return pole<K>(a.quadrant == 3);   // sind is -1 at 270
        return K::copysign(0, (a.quadrant == 2) != K::signbit(x) ? -1 : 1);
    }
    if (a.f == 0 && (a.n == 45 || a.n == -45)) return ((a.quadrant & 1) != 0) == (a.n < 0) ? 1 : -1;
    if ((a.quadrant & 1) != 0 && a.n == 0 && K::abs(a.f) < K::tiny_angle) return -near_pole<K>(a.f);
    const sin_cos<K> v = sin_cos_degrees<K>(a);
    return quotient<K>(v.sin, v.cos);
}

template <class K>
[[gnu::always_inline]] inline real<K> cotd_of(real<K> x) {
    if (!K::finite(x)) return K::tan(x);
    const reduced<K> a = reduce<K>(x);
    if (a.zero()) {
        if (a.quadrant & 1) return K::copysign(0, a.quadrant == 3 ? -1 : 1);
        return pole<K>((a.quadrant == 2) != K::signbit(x));
    }
    if (a.f == 0 && (a.n == 45 || a.n == -45)) return ((a.quadrant & 1) != 0) == (a.n < 0) ? 1 : -1;
    if ((a.quadrant & 1) == 0 && a.n == 0 && K::abs(a.f) < K::tiny_angle) return near_pole<K>(a.f);
    const sin_cos<K> v = sin_cos_degrees<K>(a);
    return quotient<K>(v.cos, v.sin);
}

// Radians a in degrees, a few units in the last place off: the start of
// the Newton steps (and exact for the special angles atan2 gives exactly).
template <class K>
[[gnu::always_inline]] inline real<K> rough_degrees(real<K> a) {
    if (a == 0 || a != a) return a;
    const two_parts<real<K>> p = two_prod<K>(a, K::deg.hi);
    return p.hi + (p.lo + a * K::deg.lo);
}

template <class K>
[[gnu::always_inline]] inline sin_cos<K> sin_cos_at(real<K> t) {
    return sin_cos_degrees<K>(reduce<K>(t));
}

// The value's difference from x, g = v - x, with v in two parts and close
// to x: v.hi - x is exact.
template <class K>
[[gnu::always_inline]] inline real<K> excess(two_parts<real<K>> v, real<K> x) {
    return (v.hi - x) + v.lo;
}

// One Newton step from t on f(t) = 0 with f's derivative per degree df:
// df = 0 only at an exact start.
template <class K>
[[gnu::always_inline]] inline real<K> newton(real<K> t, real<K> f, real<K> df) {
    if (f == 0 || df == 0) return t;
    return t - f / df;
}

template <class K>
[[gnu::always_inline]] inline real<K> asind_of(real<K> x) {
    const real<K> a = K::asin(x);
    if (!K::finite(a) || a == 0) return rough_degrees<K>(a);
    const real<K> t = rough_degrees<K>(a);
    const sin_cos<K> v = sin_cos_at<K>(t);
    return newton<K>(t, excess<K>(v.sin, x), v.cos.hi * K::pi_180.hi);
}

template <class K>
[[gnu::always_inline]] inline real<K> acosd_of(real<K> x) {
    const real<K> a = K::acos(x);
    if (!K::finite(a) || a == 0) return rough_degrees<K>(a);
    const real<K> t = rough_degrees<K>(a);
    const sin_cos<K> v = sin_cos_at<K>(t);
    return newton<K>(t, excess<K>(v.cos, x), -v.sin.hi * K::pi_180.hi);
}

// The angle of (x, y) in degrees: the Newton step on x sin t - y cos t,
// with x and y scaled together below 1 so that nothing overflows.
template <class K>
[[gnu::always_inline]] inline real<K> atan2d_of(real<K> y, real<K> x) {
    using T = real<K>;
    const T a = K::atan2(y, x);
    if (!K::finite(x) || !K::finite(y) || x == 0 || y == 0 || !K::finite(a)) return rough_degrees<K>(a);
    const T t = rough_degrees<K>(a);
    const int e = std::max(K::ilogb(x), K::ilogb(y)) + 1;
    const T xs = K::scalbn(x, -e), ys = K::scalbn(y, -e);
    const sin_cos<K> v = sin_cos_at<K>(t);
    const two_parts<T> xsin = two_prod<K>(xs, v.sin.hi), ycos = two_prod<K>(ys, v.cos.hi);
    const T f = (xsin.hi - ycos.hi) + ((xsin.lo - ycos.lo) + (xs * v.sin.lo - ys * v.cos.lo));
    const T df = (xs * v.cos.hi + ys * v.sin.hi) * K::pi_180.hi;
    return newton<K>(t, f, df);
}

template <class K>
[[gnu::always_inline]] inline real<K> atand_of(real<K> x) {
    return atan2d_of<K>(x, 1);
}

}  // namespace

// The REAL(8) forms in code for processors with fused multiply-add, taken
// when the processor has it (both give the same correctly rounded values
// but in the rarest near-halfway cases).
#define KESTLE_DEGREES_FUSED(name)                                                           \
    __attribute__((target("fma"))) double name##_fused(double x) { return name##_of<double_fused_kind>(x); } \
    double name##_by_halves(double x) { return name##_of<double_kind>(x); }
namespace {
KESTLE_DEGREES_FUSED(sind)
KESTLE_DEGREES_FUSED(cosd)
KESTLE_DEGREES_FUSED(tand)
KESTLE_DEGREES_FUSED(cotd)
KESTLE_DEGREES_FUSED(asind)
KESTLE_DEGREES_FUSED(acosd)
KESTLE_DEGREES_FUSED(atand)

bool fused() { return __builtin_cpu_supports("fma"); }
}  // namespace
#undef KESTLE_DEGREES_FUSED

double sind(double x) { return fused() ? sind_fused(x) : sind_by_halves(x); }
double cosd(double x) { return fused() ? cosd_fused(x) : cosd_by_halves(x); }
double tand(double x) { return fused() ? tand_fused(x) : tand_by_halves(x); }
double cotd(double x) { return fused() ? cotd_fused(x) : cotd_by_halves(x); }
double asind(double x) { return fused() ? asind_fused(x) : asind_by_halves(x); }
double acosd(double x) { return fused() ? acosd_fused(x) : acosd_by_halves(x); }
double atand(double x) { return fused() ? atand_fused(x) : atand_by_halves(x); }

float sindf(float x) { return static_cast<float>(sind(x)); }
float cosdf(float x) { return static_cast<float>(cosd(x)); }
float tandf(float x) { return static_cast<float>(tand(x)); }
float cotdf(float x) { return static_cast<float>(cotd(x)); }
float asindf(float x) { return static_cast<float>(asind(x)); }
float acosdf(float x) { return static_cast<float>(acosd(x)); }
float atandf(float x) { return static_cast<float>(atand(x)); }

__float128 __sindq(__float128 x) { return sind_of<quad_kind>(x); }
__float128 __cosdq(__float128 x) { return cosd_of<quad_kind>(x); }
__float128 __tandq(__float128 x) { return tand_of<quad_kind>(x); }
__float128 __cotdq(__float128 x) { return cotd_of<quad_kind>(x); }
__float128 __asindq(__float128 x) { return asind_of<quad_kind>(x); }
__float128 __acosdq(__float128 x) { return acosd_of<quad_kind>(x); }
__float128 __atandq(__float128 x) { return atand_of<quad_kind>(x); }
__float128 __atand2q(__float128 y, __float128 x) { return atan2d_of<quad_kind>(y, x); }

KESTLE_EXPORT_BOUND(sind)
KESTLE_EXPORT_BOUND(cosd)
KESTLE_EXPORT_BOUND(tand)
KESTLE_EXPORT_BOUND(cotd)
KESTLE_EXPORT_BOUND(asind)
KESTLE_EXPORT_BOUND(acosd)
KESTLE_EXPORT_BOUND(atand)
KESTLE_EXPORT_BOUND(sindf)
KESTLE_EXPORT_BOUND(cosdf)
KESTLE_EXPORT_BOUND(tandf)
KESTLE_EXPORT_BOUND(cotdf)
KESTLE_EXPORT_BOUND(asindf)
KESTLE_EXPORT_BOUND(acosdf)
KESTLE_EXPORT_BOUND(atandf)
KESTLE_EXPORT_BOUND(__sindq)
KESTLE_EXPORT_BOUND(__cosdq)
KESTLE_EXPORT_BOUND(__tandq)
KESTLE_EXPORT_BOUND(__cotdq)
KESTLE_EXPORT_BOUND(__asindq)
KESTLE_EXPORT_BOUND(__acosdq)
KESTLE_EXPORT_BOUND(__atandq)
KESTLE_EXPORT_BOUND(__atand2q)
