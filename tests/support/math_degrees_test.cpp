// Trigonometry in degrees of the three kinds: the angles with rational
// values exactly and without inexact, the signs of the zeros and poles, and
// the error elsewhere: REAL(4) and REAL(8) against libquadmath on angles
// reduced exactly in binary128, REAL(16) against the exact oracle.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kestle/math.h"
#include "tests/support/math_samples.h"
#include "tests/kit/exact_oracle.h"

namespace {

using namespace mathtest;

// The values index fn_names and Kind<T>::fns, so the three orders must agree. Loops also rely on
// the order: sin_d to cot_d are the functions that take an angle, asin_d to atan_d those that
// return one.
enum Fn { sin_d, cos_d, tan_d, cot_d, asin_d, acos_d, atan_d };
const char *const fn_names[] = {"sind", "cosd", "tand", "cotd", "asind", "acosd", "atand"};

template <class T>
using Unary = T (*)(T);

// The primary template has no body, so a use with a type other than the three kinds below fails to
// compile.
template <class T>
struct Kind;
template <>
struct Kind<float> {
    static constexpr const char *name = "REAL(4)";
    static constexpr Unary<float> fns[] = {sindf, cosdf, tandf, cotdf, asindf, acosdf, atandf};
    // 360 * 46000 is 16560000, below 2^24 = 16777216, so adding a whole number of degrees such as
    // 225 is still exact in REAL(4). A larger count of turns could round the angle to a neighbour
    // and make the expected value wrong.
    static constexpr float large_turns = 46000;   // 360 k + 90 stays whole
};
template <>
struct Kind<double> {
    static constexpr const char *name = "REAL(8)";
    static constexpr Unary<double> fns[] = {sind, cosd, tand, cotd, asind, acosd, atand};
    // 360 * 2^44 lies between 2^52 and 2^53, where doubles are spaced by 1, so the whole degrees
    // added to it are kept.
    static constexpr double large_turns = 0x1p44;   // beyond 2^50: reduced by fmod
};
template <>
struct Kind<__float128> {
    static constexpr const char *name = "REAL(16)";
    static constexpr Unary<__float128> fns[] = {__sindq, __cosdq, __tandq, __cotdq, __asindq, __acosdq, __atandq};
    // 360 * 2^100 is below 2^109, well inside the 113 bits of binary128, so whole degrees survive
    // the sum here too.
    static constexpr __float128 large_turns = 0x1p100Q;
};

struct Exact {
    Fn fn;
    __float128 x;   // in whole turns of 360 when `turns`
    __float128 want;
    bool turns = false;
};

// Arguments whose values are 0, +-1/2 or +-1 (or the inverse angles).
const Exact exact_cases[] = {
    {sin_d, 30, 0.5},    {sin_d, -30, -0.5},  {sin_d, 150, 0.5},   {sin_d, 210, -0.5},  {sin_d, -330, 0.5},
    {sin_d, 390, 0.5},   {sin_d, 90, 1},      {sin_d, 270, -1},    {sin_d, -90, -1},    {sin_d, 30, 0.5, true},
    {sin_d, 90, 1, true}, {cos_d, 60, 0.5},   {cos_d, -60, 0.5},   {cos_d, 120, -0.5},  {cos_d, 300, 0.5},
    {cos_d, 0, 1},       {cos_d, 180, -1},    {cos_d, 60, 0.5, true}, {tan_d, 45, 1},   {tan_d, -45, -1},
    {tan_d, 135, -1},    {tan_d, 225, 1},     {tan_d, 45, 1, true}, {cot_d, 45, 1},    {cot_d, -45, -1},
    {cot_d, 135, -1},    {cot_d, 315, -1},    {cot_d, 225, 1, true},
};
// Kept apart from exact_cases because these arguments are not angles: no turns are added to them.
const Exact inverse_cases[] = {
    {asin_d, 1, 90},   {asin_d, -1, -90}, {asin_d, 0.5, 30}, {asin_d, -0.5, -30}, {acos_d, -1, 180},
    {acos_d, 1, 0},    {acos_d, 0, 90},   {acos_d, 0.5, 60}, {acos_d, -0.5, 120}, {atan_d, 1, 45},
    {atan_d, -1, -45}, {atan_d, quadtest::q_inf, 90},        {atan_d, -quadtest::q_inf, -90},
};

// With `turns` set, x is an offset in degrees from a large multiple of 360: 30 becomes 16560030 in
// REAL(4). The function must then give the value it has at 30.
template <class T>
T argument(const Exact &c) {
    return c.turns ? static_cast<T>(360 * Kind<T>::large_turns + c.x) : static_cast<T>(c.x);
}

// Results are compared as bits, so acosd(1) must be +0 and not -0. The flags must be empty for the
// direct functions, which rules out inexact: a result reached through a rounded product with
// pi/180 would fail even if it came out right.
template <class T>
void expect_exact_values() {
    for (const Exact &c : exact_cases) {
        const T x = argument<T>(c);
        T got = 0;
        // The argument is computed before this call, and effects_of clears the flags first, so
        // what is read belongs to the function alone.
        const Effects e = effects_of([&] { got = Kind<T>::fns[c.fn](x); });
        EXPECT_EQ(hex(got), hex(static_cast<T>(c.want))) << Kind<T>::name << " " << fn_names[c.fn] << "(" << hex(x) << ")";
        EXPECT_EQ(e.flags, 0) << Kind<T>::name << " " << fn_names[c.fn] << "(" << hex(x) << ")";
    }
    for (const Exact &c : inverse_cases) {
        const T x = static_cast<T>(c.x);
        EXPECT_EQ(hex(Kind<T>::fns[c.fn](x)), hex(static_cast<T>(c.want))) << Kind<T>::name << " " << fn_names[c.fn] << "(" << hex(x) << ")";
    }
}

TEST(MathDegrees, RationalValuesAreExactInEveryKind) {
    expect_exact_values<float>();
    expect_exact_values<double>();
    expect_exact_values<__float128>();
    EXPECT_EQ(hex(__atand2q(1, 1)), hex(45.0Q));
    EXPECT_EQ(hex(__atand2q(1, -1)), hex(135.0Q));
    EXPECT_EQ(hex(__atand2q(-1, -1)), hex(-135.0Q));
    // With y zero and x negative the sign of the zero picks the side of the cut: +0 gives 180, -0
    // gives -180.
    EXPECT_EQ(hex(__atand2q(0, -1)), hex(180.0Q));
    EXPECT_EQ(hex(__atand2q(-0.0Q, -1)), hex(-180.0Q));
    EXPECT_EQ(hex(__atand2q(1, 0)), hex(90.0Q));
    EXPECT_EQ(hex(__atand2q(quadtest::q_inf, quadtest::q_inf)), hex(45.0Q));
}

// Double is enough for the three kinds: x is a small whole number of degrees, and a zero or an
// infinity keeps its sign when converted to T.
struct Edge {
    Fn fn;
    double x;
    double want;   // a zero or an infinity, with its sign
    bool turns = false;
};

// Zeros keep the sign of sind(x) / cosd(x) and cosd(x) / sind(x), whose
// exact zeros are sind's with x's sign and cosd's +0; poles are the
// infinities of those quotients, with divide-by-zero.
const Edge edges[] = {
    {sin_d, 0, 0},          {sin_d, -0.0, -0.0},     {sin_d, 180, 0},          {sin_d, -180, -0.0},
    {sin_d, 360, 0},        {sin_d, -360, -0.0},     {sin_d, 0, 0, true},      {cos_d, 90, 0},
    {cos_d, -90, 0},        {cos_d, 270, 0},         {cos_d, 90, 0, true},     {tan_d, 0, 0},
    {tan_d, -0.0, -0.0},    {tan_d, 180, -0.0},      {tan_d, -180, 0},         {tan_d, 360, 0},
    {tan_d, 90, INFINITY},  {tan_d, -90, -INFINITY}, {tan_d, 270, -INFINITY},  {tan_d, 450, INFINITY},
    {tan_d, 90, INFINITY, true}, {cot_d, 0, INFINITY}, {cot_d, -0.0, -INFINITY}, {cot_d, 180, -INFINITY},
    {cot_d, -180, INFINITY}, {cot_d, 360, INFINITY}, {cot_d, 90, 0},           {cot_d, 270, -0.0},
    {cot_d, -90, -0.0},     {cot_d, 0, INFINITY, true},
};

// Checks bits and flags of each edge. As an example of the quotient rule, tand(180) is +0 / -1 =
// -0, and tand(270) is -1 / +0 = -infinity.
template <class T>
void expect_edges() {
    for (const Edge &c : edges) {
        const T x = c.turns ? static_cast<T>(360 * Kind<T>::large_turns + c.x) : static_cast<T>(c.x);
        T got = 1;
        const Effects e = effects_of([&] { got = Kind<T>::fns[c.fn](x); });
        const std::string where = std::string(Kind<T>::name) + " " + fn_names[c.fn] + "(" + hex(x) + ")";
        EXPECT_EQ(hex(got), hex(static_cast<T>(c.want))) << where;
        // The comparison is for equality, so a pole may raise divide-by-zero and nothing beside
        // it, and a zero must raise nothing, not even inexact.
        EXPECT_EQ(e.flags, std::isinf(c.want) ? FE_DIVBYZERO : 0) << where;
    }
}

TEST(MathDegrees, ZerosAndPolesHaveTheirSignsAndFlags) {
    expect_edges<float>();
    expect_edges<double>();
    expect_edges<__float128>();
}

template <class T>
void expect_nonfinite_like_radians() {
    const T cases[] = {static_cast<T>(INFINITY), static_cast<T>(-INFINITY), static_cast<T>(NAN)};
    for (T x : cases)
        for (int f = sin_d; f <= cot_d; ++f) {
            T got = 0;
            const Effects e = effects_of([&] { got = Kind<T>::fns[f](x); });
            EXPECT_TRUE(got != got) << Kind<T>::name << " " << fn_names[f];
            // x == x is false for a NaN alone: an infinite angle must raise invalid, while a quiet
            // NaN passes through without a flag.
            EXPECT_EQ(e.flags, x == x ? FE_INVALID : 0) << Kind<T>::name << " " << fn_names[f];
        }
    T got = 0;
    // 2 lies outside the domain [-1, 1] of the arcsine.
    EXPECT_EQ(effects_of([&] { got = Kind<T>::fns[asin_d](2); }).flags, FE_INVALID);
    EXPECT_TRUE(got != got);
}

TEST(MathDegrees, InfinitiesAndNaNsGiveNaNs) {
    expect_nonfinite_like_radians<float>();
    expect_nonfinite_like_radians<double>();
    expect_nonfinite_like_radians<__float128>();
}

// The binary128 reference of a REAL(4) or REAL(8) argument: reduced
// exactly (fmodq, then by the nearest multiple of 90), then in radians.
__float128 reference(Fn fn, __float128 x) {
    const __float128 pi_180 = M_PIq / 180;
    switch (fn) {
    case asin_d: return asinq(x) * (180 / M_PIq);
    case acos_d: return acosq(x) * (180 / M_PIq);
    case atan_d: return atanq(x) * (180 / M_PIq);
    default: break;
    }
    // y keeps the sign of x and lies within (-360, 360), so k runs from -4 to 4 and r covers -45
    // to 45 degrees, in radians.
    const __float128 y = fmodq(x, 360);
    const __float128 k = roundq(y / 90);
    const __float128 r = (y - 90 * k) * pi_180;
    // Adding 4 before the remainder keeps the quadrant index within 0 to 3 for negative k. For x =
    // -100, k is -1, r is -10 degrees and q is 3, so the sine is -cos(-10 degrees), about -0.985.
    const int q = static_cast<int>(fmodq(k + 4, 4));
    const __float128 s = sinq(r), c = cosq(r);
    const __float128 sine[] = {s, c, -s, -c}, cosine[] = {c, -s, -c, s};
    switch (fn) {
    case sin_d: return sine[q];
    case cos_d: return cosine[q];
    case tan_d: return sine[q] / cosine[q];
    default: return cosine[q] / sine[q];
    }
}

// Random angles: within a turn, within a million degrees, anywhere, and
// tiny; the inverse functions within their domains.
template <class T>
std::vector<T> random_angles(Fn fn, uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<T> v;
    for (int i = 0; i < count; ++i) {
        // The draw has 53 random bits in every kind. Narrowed to REAL(4) the largest draws round
        // up to 1, which asind and acosd still accept.
        const T unit = static_cast<T>(static_cast<double>(rng() >> 11) * 0x1p-53);   // [0, 1)
        const T sign = rng() % 2 ? 1 : -1;
        T x;
        switch (fn) {
        case asin_d:
        case acos_d: x = sign * unit; break;
        case atan_d: x = random_of<T>(rng, 40); break;
        default:
            switch (i % 4) {
            case 0: x = sign * 360 * unit; break;
            case 1: x = sign * 1e6f * unit; break;
            case 2: x = random_of<T>(rng, 0); break;
            default: x = random_of<T>(rng, 0) * static_cast<T>(1e-30f); break;
            }
        }
        // x == x drops a NaN and x - x == 0 an infinity, so the vector can hold fewer than count
        // values. Zeros from underflow in the tiny case stay in.
        if (x == x && x - x == 0) v.push_back(x);
    }
    return v;
}

template <class T>
void expect_within_an_ulp(uint64_t seed, int count) {
    for (int f = sin_d; f <= atan_d; ++f) {
        double worst = 0;
        T worst_x = 0;
        for (T x : random_angles<T>(static_cast<Fn>(f), seed + f, count)) {
            // The reference has no rule for these signs: at 90 its tangent is 1 / -0 = -infinity
            // where the edge table wants +infinity, and ulps would report an infinite error.
            if (f <= cot_d && fmodq(x, 90) == 0) continue;   // the signed zeros and poles: above
            const double e = ulps(Kind<T>::fns[f](x), reference(static_cast<Fn>(f), x));
            // ulps returns infinity when one side is a NaN or an infinity and the other does not
            // match, so such a mismatch also ends up as the worst error.
            if (e > worst) worst = e, worst_x = x;
        }
        EXPECT_LE(worst, 1.0) << Kind<T>::name << " " << fn_names[f] << "(" << hex(worst_x) << ")";
        printf("%s %s: worst error %.3f ulp\n", Kind<T>::name, fn_names[f], worst);
    }
}

TEST(MathDegrees, RealFourAndEightAreWithinAnUlp) {
    expect_within_an_ulp<float>(61, 20000);
    expect_within_an_ulp<double>(62, 20000);
}

// Stands in for reference() in REAL(16): libquadmath works in the same precision as the results
// under test, so its own rounding would be counted as their error.
kit::Wide oracle(Fn fn, __float128 x) {
    switch (fn) {
    case sin_d: return kit::sin_degrees(x);
    case cos_d: return kit::cos_degrees(x);
    case tan_d: return kit::tan_degrees(x);
    case cot_d: return kit::cot_degrees(x);
    case asin_d: return kit::asin_degrees(x);
    case acos_d: return kit::acos_degrees(x);
    default: return kit::atan_degrees(x);
    }
}

TEST(MathDegrees, RealSixteenIsWithinAnUlp) {
    for (int f = sin_d; f <= atan_d; ++f) {
        double worst = 0;
        __float128 worst_x = 0;
        for (__float128 x : random_angles<__float128>(static_cast<Fn>(f), 63 + f, 400)) {
            if (f <= cot_d && fmodq(x, 90) == 0) continue;
            const double e = kit::quad_ulps(Kind<__float128>::fns[f](x), oracle(static_cast<Fn>(f), x));
            if (e > worst) worst = e, worst_x = x;
        }
        EXPECT_LE(worst, 1.0) << fn_names[f] << "(" << hex(worst_x) << ")";
        printf("REAL(16) %s: worst error %.3f ulp\n", fn_names[f], worst);
    }
    std::mt19937_64 rng(70);
    double worst = 0;
    for (int i = 0; i < 400; ++i) {
        // y is drawn before x, so a fixed seed gives the same pairs on each run. Both signs of x
        // and y matter here, since they choose the quadrant.
        const __float128 y = quadtest::random_quad(rng, 30), x = quadtest::random_quad(rng, 30);
        worst = std::max(worst, kit::quad_ulps(__atand2q(y, x), kit::atan2_degrees(y, x)));
    }
    EXPECT_LE(worst, 1.0);
    printf("REAL(16) atand2: worst error %.3f ulp\n", worst);
}

}  // namespace
