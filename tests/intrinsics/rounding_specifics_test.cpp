// AINT, ANINT and NINT of REAL(4) and REAL(8) in both families, and
// EXPONENT and FRACTION: signs of zeros, the exact halfway rule under every
// rounding mode, and the low bits of NINT.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kestle/intrinsics.h"

namespace {

constexpr int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// The same value with the same sign: a zero's sign counts, NaNs match NaNs.
template <class T>
bool same(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // -0.0 == 0.0 holds, so the sign bit is needed to tell the two zeros apart.
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST(Aint, MaskFormsGivePlusZeroBelowOneTheOthersKeepTheSign) {
    struct Case {
        float x;
        float by_mask, keeping_sign;
    };
    // 8388607.5 is 2^23 - 0.5, the largest REAL(4) value that still has a fraction, and 1e-40 is
    // subnormal. The two expected columns differ only for -0.5 and -0.0.
    const Case cases[] = {
        {-0.5f, 0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f}, {-2.7f, -2.0f, -2.0f}, {2.7f, 2.0f, 2.0f},
        {1e-40f, 0.0f, 0.0f}, {8388607.5f, 8388607.0f, 8388607.0f},     {-INFINITY, -INFINITY, -INFINITY},
        {3e38f, 3e38f, 3e38f},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same(for_r_int_a(&c.x), c.by_mask)) << c.x;
        EXPECT_TRUE(same(for_r_int_v(c.x), c.by_mask)) << c.x;
        EXPECT_TRUE(same(r_int(&c.x), c.keeping_sign)) << c.x;
        EXPECT_TRUE(same(r_int_val(c.x), c.keeping_sign)) << c.x;
        const double d = c.x;
        EXPECT_TRUE(same(for_d_int_a(&d), static_cast<double>(c.by_mask))) << c.x;
        EXPECT_TRUE(same(for_d_int_v(d), static_cast<double>(c.by_mask))) << c.x;
        EXPECT_TRUE(same(d_int(&d), static_cast<double>(c.keeping_sign))) << c.x;
        EXPECT_TRUE(same(d_int_val(d), static_cast<double>(c.keeping_sign))) << c.x;
    }
    // 2^52 - 0.5 is the largest REAL(8) value with a fraction. for_r_dint_a takes REAL(8) and
    // returns REAL(4), so 1.0e300 overflows to infinity, and -0.75 gives plus zero.
    const double half_below = 4503599627370495.5, big = 1.0e300, tiny = -0.75;
    EXPECT_EQ(for_d_int_a(&half_below), 4503599627370495.0);
    EXPECT_TRUE(same(for_r_dint_a(&big), INFINITY));
    EXPECT_TRUE(same(for_r_dint_a(&tiny), 0.0f));
    const float nan = NAN;
    EXPECT_TRUE(std::isnan(for_r_int_a(&nan)));
}

TEST(Aint, RandomArgumentsAgreeWithTruncExceptForTheSignOfZero) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20000; ++i) {
        const double m = static_cast<double>(rng() >> 11) * 0x1p-53;   // [0, 1)
        const double x = std::ldexp(m, static_cast<int>(rng() % 130) - 60) * ((rng() & 1) ? -1 : 1);
        // A truncated value of either zero is expected as plus zero: -0.4 gives 0.0, not -0.0.
        const double want = std::trunc(x) == 0 ? 0.0 : std::trunc(x);
        ASSERT_TRUE(same(for_d_int_v(x), want)) << x;
        const float f = static_cast<float>(x);
        // The narrowed value is truncated afresh: 0.99999999999 becomes 1.0f, so 1 is expected
        // rather than 0.
        const float fwant = std::trunc(f) == 0 ? 0.0f : std::trunc(f);
        ASSERT_TRUE(same(for_r_int_v(f), fwant)) << f;
    }
}

TEST(Anint, AddAndSubtractFormsKeepTheSignInEveryMode) {
    struct Case {
        float x, want;
    };
    // Halfway cases go away from zero whatever the mode: 2.5 gives 3 and -2.5 gives -3.
    // 0.49999997f is the largest REAL(4) value below one half; simply adding 0.5 in REAL(4) would
    // round to 1.0 in the nearest mode and give 1 instead of 0.
    const Case cases[] = {
        {2.5f, 3.0f},  {-2.5f, -3.0f}, {3.5f, 4.0f},    {0.49999997f, 0.0f}, {-0.0f, -0.0f},
        {0.0f, 0.0f},  {-0.3f, -0.0f}, {0.5f, 1.0f},    {8388607.5f, 8388608.0f}, {-8388607.0f, -8388607.0f},
        {1e30f, 1e30f}, {-INFINITY, -INFINITY},
    };
    for (int mode : modes) {
        fesetround(mode);
        for (const Case &c : cases) {
            EXPECT_TRUE(same(r_nint(&c.x), c.want)) << c.x << " mode " << mode;
            EXPECT_TRUE(same(f_lanint_val(c.x), c.want)) << c.x << " mode " << mode;
            const double d = c.x;
            EXPECT_TRUE(same(d_nint(&d), static_cast<double>(c.want))) << c.x << " mode " << mode;
            EXPECT_TRUE(same(f_ldnint_val(d), static_cast<double>(c.want))) << c.x << " mode " << mode;
        }
        // The REAL(8) counterparts: the largest value below one half, and 2^52 + 1, where adding
        // 0.5 makes a tie that would round to the even 4503599627370498.
        const double near_half = 0.49999999999999994, odd = 4503599627370497.0;
        EXPECT_TRUE(same(d_nint(&near_half), 0.0)) << mode;
        EXPECT_EQ(f_ldnint_val(odd), odd) << mode;
    }
    // The rounding mode outlives the test. EXPECT failures do not leave the function, so this
    // restore is still reached after one.
    fesetround(FE_TONEAREST);
}

TEST(Anint, MagnitudeFormsGivePlusZeroForMinusZeroAndAreExactInEveryMode) {
    struct Case {
        double x, want;
    };
    // Minus zero itself loses its sign here, but -0.3 still rounds to -0.0.
    const Case cases[] = {
        {-0.0, 0.0},
        {-0.3, -0.0},
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.49999999999999994, 0.0},
        {4503599627370497.0, 4503599627370497.0},
        {-4503599627370497.0, -4503599627370497.0},
        {4503599627370495.5, 4503599627370496.0},
        {INFINITY, INFINITY},
        {-INFINITY, -INFINITY},
    };
    for (int mode : modes) {
        fesetround(mode);
        for (const Case &c : cases) {
            feclearexcept(FE_ALL_EXCEPT);
            EXPECT_TRUE(same(for_d_nint_a(&c.x), c.want)) << c.x << " mode " << mode;
            EXPECT_TRUE(same(for_d_nint_v(c.x), c.want)) << c.x << " mode " << mode;
            EXPECT_EQ(fetestexcept(FE_INVALID), 0) << c.x;
        }
        const float minus_zero = -0.0f, minus = -0.3f, half = 2.5f;
        EXPECT_TRUE(same(for_r_nint_a(&minus_zero), 0.0f));
        EXPECT_TRUE(same(for_r_nint_a(&minus), -0.0f));
        EXPECT_TRUE(same(for_r_nint_v(half), 3.0f));
        const double d = -2.5;
        EXPECT_TRUE(same(for_r_dnint_a(&d), -3.0f));
    }
    fesetround(FE_TONEAREST);
    const double nan = NAN;
    EXPECT_TRUE(std::isnan(for_d_nint_a(&nan)));
}

TEST(Anint, RandomArgumentsInEveryModeAgreeWithRound) {
    std::mt19937_64 rng(81);
    std::vector<double> xs;
    for (int i = 0; i < 5000; ++i) {
        const double m = static_cast<double>(rng() >> 11) * 0x1p-53;   // [0, 1)
        const double x = std::ldexp(m, static_cast<int>(rng() % 60) - 4) * ((rng() & 1) ? -1 : 1);
        xs.push_back(x);
        // From 2^52 up the sum is itself rounded to an integer, so only smaller magnitudes give
        // true halfway cases.
        xs.push_back(std::floor(x) + 0.5);   // halfway cases
    }
    for (int mode : modes) {
        for (double x : xs) {
            fesetround(mode);
            const double by_magnitude = for_d_nint_v(x), keeping_sign = f_ldnint_val(x);
            // This conversion runs under the tested mode, so f may differ between modes; the
            // expected values below use the same f.
            const float f = static_cast<float>(x);
            const float single = f_lanint_val(f), single_magnitude = for_r_nint_v(f);
            // Back to nearest before the assertions: a failing ASSERT returns at once and would
            // otherwise leave the mode set for later tests.
            fesetround(FE_TONEAREST);
            ASSERT_TRUE(same(keeping_sign, std::round(x))) << x << " mode " << mode;
            ASSERT_TRUE(same(by_magnitude, x == 0 ? 0.0 : std::round(x))) << x << " mode " << mode;
            ASSERT_TRUE(same(single, std::round(f))) << f << " mode " << mode;
            ASSERT_TRUE(same(single_magnitude, f == 0 ? 0.0f : std::round(f))) << f << " mode " << mode;
        }
    }
}

TEST(Nint, LowBitsOfTheNearestIntegerWithoutSaturation) {
    const float big = 3.0e9f, h = 40000.0f, half = -2.5f, byte = 300.4f;
    // Results wrap rather than saturate: 3000000000 - 2^32 = -1294967296, 40000 - 2^16 = -25536
    // and 300 - 2^8 = 44.
    EXPECT_EQ(i_nint(&big), -1294967296);
    EXPECT_EQ(h_nint(&h), -25536);
    EXPECT_EQ(b_nint(&byte), 44);
    EXPECT_EQ(i_nint(&half), -3);
    EXPECT_EQ(k_nint(&big), 3000000000);
    const double dbig = 5.0e9, dh = 40000.5, dhalf = 2.5;
    EXPECT_EQ(i_dnnt(&dbig), static_cast<int32_t>(static_cast<uint32_t>(5000000000ull)));
    EXPECT_EQ(h_dnnt(&dh), -25535);
    EXPECT_EQ(b_dnnt(&dhalf), 3);
    // Random arguments, halfway cases, huge values and NaNs: lround's value
    // cut to each width.
    std::mt19937_64 rng(6);
    // 0x1p62 + 0x1p10 is the next double after 2^62. For NaN, the infinities and 2^63 the C
    // standard leaves lround's value open, so the entries are held to what the C library returns.
    std::vector<double> xs = {NAN, INFINITY, -INFINITY, 0x1p63, -0x1p63, 0x1p62 + 0x1p10, -0.5, 0.5, -0.0};
    for (int i = 0; i < 4000; ++i) {
        // A 53-bit integer is scaled by powers from 2^20 down to 2^-99, so magnitudes reach almost
        // 2^73, past the 64-bit range, and fall far below one half.
        const double x = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 120) + 20) * ((rng() & 1) ? -1 : 1);
        xs.push_back(x);
        xs.push_back(std::floor(x) + 0.5);
    }
    for (double x : xs) {
        const long want = lround(x);
        ASSERT_EQ(k_dnnt(&x), want) << x;
        ASSERT_EQ(i_dnnt(&x), static_cast<int32_t>(want)) << x;
        ASSERT_EQ(h_dnnt(&x), static_cast<int16_t>(want)) << x;
        ASSERT_EQ(b_dnnt(&x), static_cast<int8_t>(want)) << x;
        const float f = static_cast<float>(x);
        // The REAL(4) forms need their own expectation: 2.49999999 narrows to 2.5f and rounds to
        // 3, where the double rounds to 2.
        const long fwant = lroundf(f);
        ASSERT_EQ(k_nint(&f), fwant) << f;
        ASSERT_EQ(i_nint(&f), static_cast<int32_t>(fwant)) << f;
        ASSERT_EQ(h_nint(&f), static_cast<int16_t>(fwant)) << f;
        ASSERT_EQ(b_nint(&f), static_cast<int8_t>(fwant)) << f;
    }
}

TEST(ExponentFraction, ModelExponentAndFraction) {
    struct Case {
        double x;
        int32_t e;
        double f;
    };
    // Each nonzero x equals f * 2^e with the magnitude of f in [0.5, 1): 8.0 is 0.5 * 2^4.
    // Subnormals are normalised too, so 0x1p-1074 gives 0.5 and -1073; zeros give exponent 0 and
    // keep their sign.
    const Case cases[] = {
        {0.0, 0, 0.0},        {-0.0, 0, -0.0},     {1.0, 1, 0.5},  {0.75, 0, 0.75}, {8.0, 4, 0.5},
        {-3.0, 2, -0.75},     {0x1p-1074, -1073, 0.5}, {0x1.8p-1030, -1029, 0.75},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(for_exponent8_v(c.x), c.e) << c.x;
        EXPECT_TRUE(same(for_fraction8_v(c.x), c.f)) << c.x;
    }
    const float fcases[] = {0.0f, 1.0f, 0.75f, 0x1p-149f, 0x1.4p-140f, -6.0f, 3e38f};
    for (float x : fcases) {
        int e = 0;
        const float f = frexpf(x, &e);
        EXPECT_EQ(for_exponent4_v(x), e) << x;
        EXPECT_TRUE(same(for_fraction4_v(x), f)) << x;
    }
    // Infinities and NaNs get their own loop because frexpf would return an infinity unchanged,
    // whereas here the fraction is NaN and the exponent is the largest 32-bit integer.
    for (double special : {INFINITY, -INFINITY, NAN}) {
        EXPECT_EQ(for_exponent4_v(static_cast<float>(special)), 2147483647);
        EXPECT_EQ(for_exponent8_v(special), 2147483647);
        EXPECT_TRUE(std::isnan(for_fraction8_v(special))) << special;
        EXPECT_TRUE(std::isnan(for_fraction4_v(static_cast<float>(special)))) << special;
    }
}

}  // namespace
