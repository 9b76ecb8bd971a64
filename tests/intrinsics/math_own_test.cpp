// The specifics that compute their results themselves: square roots,
// products, ATAN2D of REAL(4) and REAL(8), SIGN, DIM, ABS, the parts and
// conjugates of complex values, and the integer powers.  Values against
// libquadmath's binary128 functions for REAL(4) and REAL(8) results and
// against the exact oracle for REAL(16) results.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "kestle/math.h"
#include "tests/support/math_samples.h"
#include "tests/kit/exact_oracle.h"

namespace {

using namespace mathtest;
using quadtest::quad;

// Checks entry points by value, by bit pattern and by the floating-point exception flags they
// raise. Most tests pair a table of hand-picked edge cases or single values with sample or seeded
// random arguments measured against a more precise reference. Results are mostly compared as hex
// text, because == takes -0 for +0 and finds a NaN unequal to itself. Calls wrapped in effects_of
// also have their flags compared, with none standing for no flag raised. The by-address and
// by-value forms of an entry are held to the same bits.
constexpr int none = 0;

// Turns binary128 radians into degrees for the ATAN2D references; its rounding error is far below
// an ulp of REAL(8).
const __float128 q_180_pi = 180 / M_PIq;

TEST(MathOwn, SquareRootsAreCorrectlyRounded) {
    // Rounding the binary128 root (113 >= 2 * 53 + 2 bits) once more is a
    // correct rounding.
    for (float x : arguments_of<float>(51, 400)) {
        // The same rule covers REAL(4) amply, since 2 * 24 + 2 = 50 bits would do.
        const float got = for_r_sqrt_a(&x);
        const float want = static_cast<float>(sqrtq(x));
        ASSERT_EQ(hex(got), hex(want)) << hex(x);
    }
    for (double x : arguments_of<double>(52, 400)) {
        const double got = for_d_sqrt_a(&x);
        const double want = static_cast<double>(sqrtq(x));
        ASSERT_EQ(hex(got), hex(want)) << hex(x);
        // The REAL(8) root rounded to REAL(4), not the REAL(4) root of x.
        ASSERT_EQ(hex(for_r_dsqrt_a(&x)), hex(static_cast<float>(want))) << hex(x);
    }
    const double two = 2.0;
    EXPECT_EQ(for_r_dsqrt_a(&two), static_cast<float>(static_cast<double>(sqrtq(2))));
    const float minus_one = -1.0f, minus_zero = -0.0f;
    // The NaN check runs inside the measured call, so value and flags belong to the same
    // evaluation. The flags must be FE_INVALID and nothing else.
    EXPECT_EQ(effects_of([&] { EXPECT_TRUE(std::isnan(for_r_sqrt_a(&minus_one))); }).flags, FE_INVALID);
    // IEEE 754 defines the root of -0 as -0, which == could not tell from +0.
    EXPECT_EQ(hex(for_r_sqrt_a(&minus_zero)), hex(-0.0f));
}

// A product of two 24-bit significands needs at most 48 bits and fits REAL(8)'s 53; two 53-bit
// ones need at most 106 and fit REAL(16)'s 113. The operands must therefore be widened before the
// multiplication, and the distance from the exact product must be 0.
TEST(MathOwn, ProductsAreExact) {
    const float f = 0.1f;
    const double d = for_d_prod_a(&f, &f);
    EXPECT_EQ(kit::quad_ulps(d, kit::product(f, f)), 0);
    // 0.1f is slightly more than 0.1, so its exact square is about 0.0100000003 and must not come
    // out as the neat 0.01.
    EXPECT_NE(d, 0.01);
    const double g = 0.1;
    __float128 q;
    for_q_prod_a(&q, &g, &g);
    EXPECT_EQ(kit::quad_ulps(q, kit::product(g, g)), 0);
    EXPECT_FALSE(q == static_cast<__float128>(0.01Q));

    std::mt19937_64 rng(53);
    for (int i = 0; i < 2000; ++i) {
        const float x = random4(rng, 60), y = random4(rng, 60);
        double r8 = 0;
        // An exact product raises no FE_INEXACT. Multiplying in the narrow kind and widening
        // afterwards would raise it and lose the low bits.
        EXPECT_EQ(effects_of([&] { r8 = for_d_prod_a(&x, &y); }).flags, none);
        ASSERT_EQ(kit::quad_ulps(r8, kit::product(x, y)), 0) << hex(x) << " " << hex(y);
        const double u = random8(rng, 500), v = random8(rng, 500);
        EXPECT_EQ(effects_of([&] { for_q_prod_a(&q, &u, &v); }).flags, none);
        ASSERT_EQ(kit::quad_ulps(q, kit::product(u, v)), 0) << hex(u) << " " << hex(v);
    }
}

TEST(MathOwn, Atan2InDegrees) {
    struct Case {
        double y, x, want;
    };
    // Arguments are in the order y, x. The angles must be hit exactly, although pi/2 and the
    // conversion factor are both inexact in binary. With x negative, the sign of a zero y chooses
    // between 180 and -180.
    const Case cases[] = {{1, 0, 90}, {0, -1, 180}, {1, 1, 45}, {-1, 0, -90}, {-0.0, -1, -180}, {0, 1, 0}};
    for (const Case &c : cases) {
        const float fy = static_cast<float>(c.y), fx = static_cast<float>(c.x);
        EXPECT_EQ(for_r_atan2d_a(&fy, &fx), static_cast<float>(c.want)) << c.y << ", " << c.x;
        EXPECT_EQ(for_d_atan2d_a(&c.y, &c.x), c.want) << c.y << ", " << c.x;
    }
    // The by-value forms give the same bits.  REAL(4) is within half an
    // ulp of the true angle (the REAL(8) angle rounded once); REAL(8) within
    // two: atan2's own rounding, the leading product's and the sum's.
    std::mt19937_64 rng(54);
    // Only the largest error of each kind is kept, so the bounds are checked once after the loop
    // and the figures can be printed.
    double worst4 = 0, worst8 = 0;
    for (int i = 0; i < 20000; ++i) {
        const double y = random8(rng, 30), x = random8(rng, 30);
        const double got = for_d_atan2d_a(&y, &x);
        ASSERT_EQ(hex(got), hex(for_d_atan2d_v(y, x)));
        worst8 = std::max(worst8, ulps(got, atan2q(y, x) * q_180_pi));
        const float fy = random4(rng, 30), fx = random4(rng, 30);
        const float got4 = for_r_atan2d_a(&fy, &fx);
        ASSERT_EQ(hex(got4), hex(for_r_atan2d_v(fy, fx)));
        worst4 = std::max(worst4, ulps(got4, atan2q(fy, fx) * q_180_pi));
    }
    // The small allowance covers the error already in the REAL(8) angle before it is rounded. Two
    // REAL(8) ulps are 2 / 2**29, about 4e-9, of a REAL(4) ulp, well under 1e-6.
    EXPECT_LE(worst4, 0.5 + 1e-6);
    EXPECT_LE(worst8, 2.0);
    printf("atan2d worst error: REAL(4) %.3f ulp, REAL(8) %.3f ulp\n", worst4, worst8);
}

TEST(MathOwn, SignOfRealFourAndEightComparesWithZero) {
    struct Case {
        double a, b, want;
    };
    const double nan = NAN;
    // The wanted values follow the test b >= 0: |a| when it holds, -|a| otherwise. Thus -0 counts
    // as positive, since -0 >= 0 is true, and a NaN of either sign gives -|a|, since the
    // comparison is false.
    const Case cases[] = {{3, -0.0, 3}, {3, -1, -3}, {3, nan, -3}, {3, -nan, -3},     {-0.0, 1, 0},
                          {-3, 0, 3},   {3, -INFINITY, -3},      {-INFINITY, 2, INFINITY}};
    for (const Case &c : cases) {
        const float a = static_cast<float>(c.a), b = static_cast<float>(c.b);
        EXPECT_EQ(hex(for_r_sign_a(&a, &b)), hex(static_cast<float>(c.want))) << c.a << ", " << c.b;
        EXPECT_EQ(hex(for_d_sign_a(&c.a, &c.b)), hex(c.want)) << c.a << ", " << c.b;
    }
    // The magnitude keeps a NaN's payload.
    const double payload = bits_as<double>(0xFFF8000000012345ull), minus_one = -1;
    // The payload already has its sign bit set, so taking the magnitude and negating it again must
    // give back the identical 64 bits.
    EXPECT_EQ(hex(for_d_sign_a(&payload, &minus_one)), hex(payload));
}

TEST(MathOwn, SignOfRealSixteenTakesTheSignBit) {
    struct Case {
        __float128 a, b, want;
    };
    const __float128 nan = quadtest::q_qnan;
    // Here the sign bit of b decides, unlike in the smaller kinds: -0 gives -3, and a NaN gives 3
    // or -3 by its own sign.
    const Case cases[] = {{3, -0.0Q, -3}, {3, 0, 3}, {-0.0Q, 1, 0}, {3, -nan, -3}, {3, nan, 3}, {-3, 2, 3}, {-3, -2, -3}};
    for (const Case &c : cases) {
        __float128 r;
        // An ordered comparison with a NaN would raise FE_INVALID, so the absence of flags also
        // shows that b is not compared that way.
        EXPECT_EQ(effects_of([&] { for_q_sign_a(&r, &c.a, &c.b); }).flags, none);
        EXPECT_EQ(hex(r), hex(c.want)) << hex(c.a) << ", " << hex(c.b);
    }
}

TEST(MathOwn, PositiveDifference) {
    struct Case {
        double x, y, want;
        int flags;
    };
    const double nan = NAN;
    // A NaN operand makes the ordered comparison false and raises FE_INVALID, so the result is 0
    // and not a NaN. For two equal infinities the flag comes from the subtraction, and the result
    // is still 0. The pair -0, 0 must give +0.
    const Case cases[] = {{5, 3, 2, none},
                          {3, 5, 0, none},
                          {2, 2, 0, none},
                          {nan, 1, 0, FE_INVALID},
                          {1, nan, 0, FE_INVALID},
                          {-0.0, 0, 0, none},
                          {-INFINITY, -INFINITY, 0, FE_INVALID},
                          {0.75, -0.25, 1, none}};
    for (const Case &c : cases) {
        const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
        // DIM cannot return a negative number, so -1 shows up if no result is stored.
        float r4 = -1;
        EXPECT_EQ(effects_of([&] { r4 = for_r_dim_a(&x, &y); }).flags, c.flags) << c.x << ", " << c.y;
        EXPECT_EQ(hex(r4), hex(static_cast<float>(c.want))) << c.x << ", " << c.y;
        double r8 = -1;
        EXPECT_EQ(effects_of([&] { r8 = for_d_dim_a(&c.x, &c.y); }).flags, c.flags) << c.x << ", " << c.y;
        EXPECT_EQ(hex(r8), hex(c.want)) << c.x << ", " << c.y;
    }
    // The difference is computed even when the result is +0: its flags stay.
    const float low = -FLT_MAX, high = FLT_MAX;
    float r = -1;
    // -FLT_MAX - FLT_MAX overflows to -infinity, which accounts for both flags, while the result
    // is +0 because the first operand is not the greater.
    EXPECT_EQ(effects_of([&] { r = for_r_dim_a(&low, &high); }).flags, FE_OVERFLOW | FE_INEXACT);
    EXPECT_EQ(hex(r), hex(0.0f));
}

TEST(MathOwn, PositiveDifferenceOfRealSixteen) {
    const __float128 one = 1, two = 2, three = 3, nan = quadtest::q_qnan;
    __float128 r;
    // The filler makes bytes that the call leaves unwritten visible to the memcmp, which accepts
    // only +0 with all 16 bytes stored.
    memset(&r, 0x55, sizeof r);
    for_q_dim_a(&r, &one, &two);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(memcmp(&r, zeros, 16), 0);
    for_q_dim_a(&r, &three, &one);
    EXPECT_TRUE(r == 2);
    // Equal arguments give a - b, which is -0 when rounding downward.
    fesetround(FE_DOWNWARD);
    for_q_dim_a(&r, &three, &three);
    // The rounding mode outlives the call, so it is put back before the comparisons and the tests
    // that follow.
    fesetround(FE_TONEAREST);
    EXPECT_EQ(hex(r), hex(-0.0Q));
    for_q_dim_a(&r, &three, &three);
    EXPECT_EQ(hex(r), hex(0.0Q));
    // Unordered operands are not "less": the difference, a NaN.
    for_q_dim_a(&r, &nan, &one);
    // REAL(4) and REAL(8) return 0 for the same operands; callers cannot assume one NaN rule for
    // the three kinds.
    EXPECT_TRUE(isnanq(r));
    for_q_dim_a(&r, &one, &nan);
    EXPECT_TRUE(isnanq(r));
}

TEST(MathOwn, AbsoluteValueAndConjugateWorkOnTheSignBit) {
    // The first pattern has the quiet bit clear. Arithmetic on it would set that bit and raise
    // FE_INVALID, so only a pure sign-bit operation passes the checks below.
    const float zeros4[] = {-0.0f}, nans4[] = {bits_as<float>(0xFFA00001u) /* signaling */, bits_as<float>(0xFFC12345u)};
    for (float x : zeros4) EXPECT_EQ(hex(for_r_abs_a(&x)), hex(0.0f));
    for (float x : nans4) {
        float r = 0;
        EXPECT_EQ(effects_of([&] { r = for_r_abs_a(&x); }).flags, none);
        // Only bit 31 may change: 0xFFA00001 becomes 0x7FA00001 and stays signaling.
        EXPECT_EQ(bits_as<uint32_t>(r), bits_as<uint32_t>(x) & 0x7FFFFFFFu);
        EXPECT_EQ(hex(for_r_fabs_a(&x)), hex(r));
    }
    const double nan8 = bits_as<double>(0xFFF4000000000001ull), minus_zero = -0.0;
    EXPECT_EQ(bits_as<uint64_t>(for_d_abs_a(&nan8)), 0x7FF4000000000001ull);
    EXPECT_EQ(hex(for_d_fabs_a(&minus_zero)), hex(0.0));

    // CONJG of (1, 0) is (1, -0); of a signaling NaN part the same NaN with
    // its sign flipped; no flag in any kind.
    float _Complex c4;
    // The parts are stored one by one because complex arithmetic on signed zeros and NaNs could
    // change their bits.
    __real__ c4 = 1;
    __imag__ c4 = 0;
    float _Complex r4;
    EXPECT_EQ(effects_of([&] { for_c_conjg_a(&r4, &c4); }).flags, none);
    EXPECT_EQ(hex(__real__ r4), hex(1.0f));
    EXPECT_EQ(hex(__imag__ r4), hex(-0.0f));
    __imag__ c4 = nans4[0];
    for_c_conjg_a(&r4, &c4);
    EXPECT_EQ(bits_as<uint32_t>(__imag__ r4), 0x7FA00001u);

    double _Complex c8, r8;
    __real__ c8 = 1;
    __imag__ c8 = 0;
    EXPECT_EQ(effects_of([&] { for_cd_conjg_a(&r8, &c8); }).flags, none);
    EXPECT_EQ(hex(__real__ r8), hex(1.0));
    EXPECT_EQ(hex(__imag__ r8), hex(-0.0));
    __imag__ c8 = nan8;
    for_cd_conjg_a(&r8, &c8);
    EXPECT_EQ(bits_as<uint64_t>(__imag__ r8), 0x7FF4000000000001ull);

    __complex128 c16, r16, v16;
    __real__ c16 = 1;
    __imag__ c16 = 0;
    EXPECT_EQ(effects_of([&] { for_cq_conjg_a(&r16, &c16); }).flags, none);
    EXPECT_EQ(effects_of([&] { v16 = for_cq_conjg_v(c16); }).flags, none);
    EXPECT_EQ(hex(__real__ r16), hex(1.0Q));
    EXPECT_EQ(hex(__imag__ r16), hex(-0.0Q));
    EXPECT_EQ(hex(v16), hex(r16));
    __imag__ c16 = quadtest::q_snan;
    EXPECT_EQ(effects_of([&] { for_cq_conjg_a(&r16, &c16); }).flags, none);
    EXPECT_EQ(hex(__imag__ r16), hex(-quadtest::q_snan));
    // In place, as compiled code may call it.
    for_cq_conjg_a(&c16, &c16);
    // The input was the same as for the call that filled r16, so writing over the argument must
    // not disturb either part.
    EXPECT_EQ(hex(c16), hex(r16));
}

TEST(MathOwn, ConjugateByValueReturnsTheResultAddressItWasGiven) {
    // The hidden result address arrives first and comes back in the return
    // register; calling through this type reads that register.
    using raw = void *(*)(void *, __complex128);
    // Fetching the symbol as a plain address lets it be called through a type that spells out the
    // hidden argument. This relies on the calling convention returning a __complex128 in memory.
    const raw call = reinterpret_cast<raw>(dlsym(RTLD_DEFAULT, "for_cq_conjg_v"));
    ASSERT_NE(call, nullptr);
    // Room for two 16-byte parts, aligned as a __complex128 must be, since the callee may store
    // with aligned instructions.
    alignas(16) unsigned char result[32];
    __complex128 z;
    __real__ z = 3;
    __imag__ z = 4;
    EXPECT_EQ(call(result, z), static_cast<void *>(result));
    __complex128 r;
    memcpy(&r, result, sizeof r);
    EXPECT_TRUE(__real__ r == 3 && __imag__ r == -4);
}

TEST(MathOwn, PartsAreTheStoredBits) {
    // One signaling and one quiet NaN with payloads: a part that went through arithmetic or a
    // conversion would lose the signaling state or raise a flag.
    const float f_payload = bits_as<float>(0x7FA00001u), g_payload = bits_as<float>(0xFFC54321u);
    float _Complex c4;
    __real__ c4 = f_payload;
    __imag__ c4 = g_payload;
    float r = 0;
    EXPECT_EQ(effects_of([&] { r = for_r_creal_v(c4); }).flags, none);
    EXPECT_EQ(hex(r), hex(f_payload));
    EXPECT_EQ(hex(for_r_creal_a(&c4)), hex(f_payload));
    EXPECT_EQ(hex(for_r_cimag_a(&c4)), hex(g_payload));

    double _Complex c8;
    __real__ c8 = bits_as<double>(0x7FF4000000000001ull);
    __imag__ c8 = bits_as<double>(0xFFF8000000054321ull);
    EXPECT_EQ(hex(for_d_cdimag_a(&c8)), hex(__imag__ c8));

    __complex128 c16;
    __real__ c16 = quadtest::q_snan;
    __imag__ c16 = quad(0xFFFF800000000000ull, 0x54321);
    __float128 a;
    // In this entry the value form concerns only the result; the complex argument still goes by
    // address.
    EXPECT_EQ(effects_of([&] { a = for_q_cqreal_v(&c16); }).flags, none);
    EXPECT_EQ(hex(a), hex(quadtest::q_snan));
    for_q_cqreal_a(&a, &c16);
    EXPECT_EQ(hex(a), hex(quadtest::q_snan));
    EXPECT_EQ(effects_of([&] { a = for_q_cqimag_v(&c16); }).flags, none);
    EXPECT_EQ(hex(a), hex(__imag__ c16));
    for_q_cqimag_a(&a, &c16);
    EXPECT_EQ(hex(a), hex(__imag__ c16));
}

TEST(MathOwn, ComplexSixteenAbsoluteValueHasAZeroImaginaryPart) {
    __complex128 z, r;
    __real__ z = 3;
    __imag__ z = -4;
    // The result is a whole complex number. The filler proves that the second 16 bytes are written
    // too, and they must be +0.
    memset(&r, 0x55, sizeof r);
    for_cq_abs_a(&r, &z);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(hex(__real__ r), hex(5.0Q));
    EXPECT_EQ(memcmp(reinterpret_cast<unsigned char *>(&r) + 16, zeros, 16), 0);
}

TEST(MathOwn, RealFourIntegerPowerUsesTheExactExponent) {
    struct Case {
        float x;
        int32_t n;
        float want;
    };
    // 16777217 is 2**24 + 1, which REAL(4) cannot hold: it would round to the even 16777216 and
    // turn (-1)**n from -1 into 1. The powers of 2 reach the smallest subnormal at -149 and
    // overflow at 128. INT_MIN is even and has no positive INTEGER(4) counterpart.
    const Case cases[] = {{-1, 3, -1},           {-1, 16777217, -1},    {-1, 16777216, 1},   {-1, -16777217, -1},
                          {2, -149, FLT_TRUE_MIN}, {2, 127, 0x1p127f},  {2, 128, INFINITY}, {-1, INT_MIN, 1},
                          {-1, INT_MAX, -1},      {0.5f, INT_MAX, 0}, {1, INT_MIN, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(hex(for_r_ipow_a(&c.x, &c.n)), hex(c.want)) << c.x << "**" << c.n;
        EXPECT_EQ(hex(for_r_ipow_v(c.x, c.n)), hex(c.want)) << c.x << "**" << c.n;
    }
    // Within REAL(4)'s exact range the exponent is powf's; beyond, the true
    // power (to within an ulp: the REAL(8) power rounded once).
    std::mt19937_64 rng(55);
    double worst = 0;
    for (int i = 0; i < 4000; ++i) {
        // Odd rounds take x a few ulps above 1, so that some huge exponents still give finite
        // powers: one ulp above 1 raised to 2**28 is about e**32.
        const float x = i % 2 ? 1 + static_cast<float>(rng() % 1000) * 0x1p-23f : random4(rng, 4);
        const int32_t n = static_cast<int32_t>(rng());
        const float got = for_r_ipow_a(&x, &n);
        ASSERT_EQ(hex(got), hex(for_r_ipow_v(x, n)));
        // Up to 2**24 in magnitude the exponent converts to REAL(4) exactly, and the result must
        // then match powf bit for bit.
        if (n >= -(1 << 24) && n <= (1 << 24)) ASSERT_EQ(hex(got), hex(powf(x, static_cast<float>(n))));
        else worst = std::max(worst, ulps(got, powq(x, n)));
    }
    EXPECT_LE(worst, 1.0);
}

TEST(MathOwn, RealEightIntegerPowerPassesTheExponentExactly) {
    const double two = 2, minus_one = -1;
    // REAL(8) holds each INTEGER(4) exactly, so parity survives: INT_MAX is odd and must give -1
    // for a base of -1.
    const int32_t most_negative = INT_MIN, odd = INT_MAX;
    EXPECT_EQ(hex(for_d_ipow_a(&two, &most_negative)), hex(0.0));
    EXPECT_EQ(for_d_ipow_a(&minus_one, &odd), -1);
    EXPECT_EQ(for_d_ipow_v(-1, INT_MAX - 2), -1);
}

TEST(MathOwn, RealSixteenIntegerEightPower) {
    struct Case {
        __float128 x;
        int64_t n;
        __float128 want;
    };
    // 4294967296 is 2**32, whose low 32 bits are zero; an exponent cut to INTEGER(4) would give
    // 2**0 = 1 instead of infinity. 2**16383 is the largest power of two that REAL(16) can hold.
    const Case cases[] = {{2, 4294967296ll, quadtest::q_inf}, {1, -4294967297ll, 1},   {-1, 4294967297ll, -1},
                          {2, -4294967296ll, 0},             {2, 16383, 0x1p16383Q}, {-2, 3, -8}};
    for (const Case &c : cases) {
        __float128 a, v;
        for_q_kpow_a(&a, &c.x, &c.n);
        for_q_kpow_av(&v, &c.x, c.n);
        EXPECT_EQ(hex(a), hex(c.want)) << hex(c.x) << "**" << c.n;
        EXPECT_EQ(hex(v), hex(a));
    }
    // In the INTEGER(4) range the INTEGER(4) power; beyond it powq.
    const int64_t ns[] = {3, -3, 0, INT32_MAX, INT32_MIN, 1ll << 40, -(1ll << 40) - 1, INT64_MIN, INT64_MAX};
    for (__float128 x : arguments_of<__float128>(56, 20))
        for (int64_t n : ns) {
            __float128 k, i;
            const Effects ek = effects_of([&] { for_q_kpow_a(&k, &x, &n); });
            if (n >= INT32_MIN && n <= INT32_MAX) {
                const int32_t n4 = static_cast<int32_t>(n);
                const Effects ei = effects_of([&] { for_q_ipow_a(&i, &x, &n4); });
                ASSERT_EQ(hex(k), hex(i)) << hex(x) << "**" << n;
                // The flags and other recorded effects must agree as well as the value.
                ASSERT_EQ(ek, ei);
            } else {
                // The conversion is exact, as 113 bits hold any INTEGER(8), so the odd exponents
                // in the list keep their parity.
                ASSERT_EQ(hex(k), hex(powq(x, static_cast<__float128>(n)))) << hex(x) << "**" << n;
            }
        }
}

TEST(MathOwn, ComplexSixteenIntegerPowersAreCpowWithARealExponent) {
    const std::vector<__float128> parts = arguments_of<__float128>(57, 6);
    const int64_t ns[] = {0, 1, 2, -1, 3, -7, INT32_MAX, INT32_MIN, 1ll << 40, INT64_MIN};
    std::mt19937_64 rng(58);
    for (int i = 0; i < 300; ++i) {
        __complex128 z;
        __real__ z = parts[rng() % parts.size()];
        __imag__ z = parts[rng() % parts.size()];
        for (int64_t n : ns) {
            __complex128 w;
            __real__ w = static_cast<__float128>(n);
            // The exponent's imaginary part is +0, and the general complex power is run in full.
            // Repeated multiplication would round differently and fail the bitwise comparison.
            __imag__ w = 0;
            const __complex128 want = __cpowq(z, w);
            __complex128 got;
            for_cq_kpow_av(&got, &z, n);
            ASSERT_EQ(hex(got), hex(want)) << hex(z) << "**" << n;
            if (n >= INT32_MIN && n <= INT32_MAX) {
                // Within the INTEGER(4) range the narrower entry must reproduce the same reference
                // bits, so both integer kinds agree with each other too.
                for_cq_ipow_av(&got, &z, static_cast<int32_t>(n));
                ASSERT_EQ(hex(got), hex(want)) << hex(z) << "**" << n;
            }
        }
    }
}

}  // namespace
