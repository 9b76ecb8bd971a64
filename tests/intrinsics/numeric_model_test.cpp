// The numeric-model functions of the three kinds: the standard's model
// values computed exactly with GMP rationals and rounded by the kit's
// oracle, the edge cases of each function, and the REAL(16) by-address
// forms against the by-value ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "kestle/intrinsics.h"
#include "tests/intrinsics/model_oracle.h"

namespace {

using namespace modeltest;

// Each kind's entries, and random finite nonzero values of it (normal and
// subnormal).
template <class T>
struct Entries;
// Compares the numeric-model entries of the three real kinds with exact rational arithmetic.
// Entries maps a kind to its by-value functions, so one template can run the same checks for each
// kind. random_value supplies a finite nonzero argument, exact and model_exponent turn it into a
// rational and its exponent, and rounded turns the expected rational back into a value whose bits
// are compared. Separate tests fix the edge cases, infinities and NaNs, and hold the REAL(16)
// by-address entries to the by-value ones checked here.
template <>
struct Entries<float> {
    static constexpr auto rrspacing = for_rrspacing4_v;
    static constexpr auto spacing = for_spacing4_v;
    static constexpr auto setexp = for_setexp4_v;
    static constexpr auto scale = for_scale4_v;
    static constexpr auto fraction = for_fraction4_v;
    static constexpr auto exponent = for_exponent4_v;
};
template <>
struct Entries<double> {
    static constexpr auto rrspacing = for_rrspacing8_v;
    static constexpr auto spacing = for_spacing8_v;
    static constexpr auto setexp = for_setexp8_v;
    static constexpr auto scale = for_scale8_v;
    static constexpr auto fraction = for_fraction8_v;
    static constexpr auto exponent = for_exponent8_v;
};
template <>
struct Entries<__float128> {
    static constexpr auto rrspacing = for_rrspacing16_v;
    static constexpr auto spacing = for_spacing16_v;
    static constexpr auto setexp = for_setexp16_v;
    static constexpr auto scale = for_scale16_v;
    static constexpr auto fraction = for_fraction16_v;
    static constexpr auto exponent = for_exponent16_v;
};

template <class T>
T random_value(std::mt19937_64 &rng) {
    using F = Format<T>;
    const int total = static_cast<int>(sizeof(T) * 8);
    uint64_t low = rng(), high = rng();
    // Bits beyond the width of T are cleared, so the halves describe just the value.
    if (total == 32) low &= 0xFFFFFFFFu, high = 0;
    if (total <= 64) high = 0;
    T x = from_halves<T>(low, high);
    // A quarter subnormal, the rest with any exponent below the maximum.
    const long e = rng() % 4 == 0 ? 0 : 1 + static_cast<long>(rng() % (F::exponent_max - 1));
    uint64_t l, h;
    halves(x, l, h);
    // The position of the exponent field within its 64-bit word: 23 for REAL(4), 52 for REAL(8),
    // and 112 - 64 = 48 in the high word for REAL(16).
    const int shift = F::p - 1 - (total == 128 ? 64 : 0);
    uint64_t &word = total == 128 ? h : l;
    const uint64_t field = static_cast<uint64_t>(F::exponent_max) << shift;
    // Replaces the exponent and keeps the random sign and fraction. The field stays below its
    // maximum, so no infinity or NaN arises, which exact could not represent.
    word = (word & ~field) | (static_cast<uint64_t>(e) << shift);
    x = from_halves<T>(l, h);
    // A zero exponent field with a zero fraction is zero, for which the loop in model_exponent
    // would not end; 1 takes its place.
    return exact(x) == 0 ? T(1) : x;
}

template <class T>
bool same_bits(T a, T b) {
    // Comparing bit patterns tells -0 from +0 and lets identical NaNs match.
    return hex_bits(a) == hex_bits(b);
}

template <class T>
void check_against_the_model(uint64_t seed) {
    using F = Format<T>;
    using E = Entries<T>;
    std::mt19937_64 rng(seed);
    const mpq_class smallest_normal = power_of_two(1 - F::bias);
    for (int n = 0; n < 300; ++n) {
        const T x = random_value<T>(rng);
        const mpq_class v = exact(x);
        const long e = model_exponent(v);
        const char *kind = sizeof(T) == 4 ? "REAL(4)" : sizeof(T) == 8 ? "REAL(8)" : "REAL(16)";
        const auto near = kit::Round::nearest_even;

        // For 1.0 in REAL(4), e is 1 because 1 = 0.5 * 2**1, so the expected value is 2**(24 - 1)
        // = 2**23.
        ASSERT_TRUE(same_bits(E::rrspacing(x), rounded<T>(abs(v) * power_of_two(F::p - e), near)))
            << kind << " RRSPACING " << hex_bits(x);
        mpq_class spacing = power_of_two(e - F::p);
        // SPACING does not go below the smallest normal number, even where the model's own spacing
        // is smaller.
        if (spacing < smallest_normal) spacing = smallest_normal;
        ASSERT_TRUE(same_bits(E::spacing(x), rounded<T>(spacing, near))) << kind << " SPACING " << hex_bits(x);
        ASSERT_TRUE(same_bits(E::fraction(x), rounded<T>(v * power_of_two(-e), near)))
            << kind << " FRACTION " << hex_bits(x);
        ASSERT_EQ(E::exponent(x), e) << kind << " EXPONENT " << hex_bits(x);

        // I over the whole range of results: normal, subnormal, zero and
        // infinity; subnormal results round as ldexp does, but REAL(4)
        // SET_EXPONENT truncates.
        const int32_t i = static_cast<int32_t>(rng() % (2 * F::bias + 4 * F::p)) - F::bias - 2 * F::p;
        // Swaps the exponent e for i and leaves the fraction alone. For REAL(4), i runs from -175
        // to 174, past both ends of the finite range.
        const mpq_class with_exponent = v * power_of_two(i - e);
        const bool tiny = abs(with_exponent) < smallest_normal;
        const kit::Round setexp_mode = sizeof(T) == 4 && tiny ? kit::Round::toward_zero : near;
        ASSERT_TRUE(same_bits(E::setexp(x, i), rounded<T>(with_exponent, setexp_mode)))
            << kind << " SET_EXPONENT " << hex_bits(x) << ", " << i;
        // Taking e off puts the exponent of the scaled result within 4 of i, so SCALE meets the
        // same overflow and underflow regions whatever the size of x.
        const int32_t j = i - static_cast<int32_t>(e) + static_cast<int32_t>(rng() % 9) - 4;
        ASSERT_TRUE(same_bits(E::scale(x, j), rounded<T>(v * power_of_two(j), near)))
            << kind << " SCALE " << hex_bits(x) << ", " << j;
    }
}

TEST(NumericModel, RandomArgumentsAgreeWithTheExactModel) {
    // Fixed seeds make a failing argument come up again on the next run.
    check_against_the_model<float>(41);
    check_against_the_model<double>(42);
    check_against_the_model<__float128>(43);
}

TEST(NumericModel, EdgeCases) {
    EXPECT_EQ(for_rrspacing4_v(1.0f), 0x1p23f);
    EXPECT_EQ(for_rrspacing8_v(1.0), 0x1p52);
    // 2**112 is built as a REAL(16) product of two powers of two, which is exact.
    EXPECT_TRUE(for_rrspacing16_v(1) == __float128(0x1p60) * __float128(0x1p52));
    // 3 is 0.75 * 2**2, so the value is 3 * 2**(53 - 2), the same as 1.5 * 2**52.
    EXPECT_EQ(for_rrspacing8_v(-3.0), 1.5 * 0x1p52);
    EXPECT_EQ(for_rrspacing4_v(0x1p-149f), 0x1p23f);
    EXPECT_TRUE(std::signbit(for_rrspacing4_v(-0.0f)) == false && for_rrspacing4_v(-0.0f) == 0);
    EXPECT_EQ(for_spacing4_v(1.0f), 0x1p-23f);
    EXPECT_EQ(for_spacing4_v(0.0f), 0x1p-126f);
    // Here e is -103 and the model spacing would be 2**-127, just under the smallest normal, so
    // the lower limit applies.
    EXPECT_EQ(for_spacing4_v(0x1p-104f), 0x1p-126f);
    // The direction comes from the sign bit: -0 steps down and +0 steps up.
    EXPECT_EQ(for_nearest4_v(1.0f, -0.0f), nextafterf(1.0f, 0.0f));
    EXPECT_EQ(for_nearest4_v(1.0f, 0.0f), nextafterf(1.0f, 2.0f));
    EXPECT_EQ(for_nearest8_v(-0.0, 1.0), 0x1p-1074);
    EXPECT_EQ(for_setexp8_v(3.0, 1), 1.5);
    EXPECT_EQ(for_setexp8_v(-3.0, 0), -0.75);
    EXPECT_EQ(for_setexp4_v(1.0f, -127), 0x1p-128f);
    EXPECT_TRUE(for_setexp4_v(1.0f, -200) == 0 && !std::signbit(for_setexp4_v(1.0f, -200)));
    EXPECT_EQ(for_setexp4_v(1.0f, 200), INFINITY);
    // Extreme exponents must saturate to infinity or zero; a wrapped integer sum would give some
    // ordinary number.
    EXPECT_EQ(for_setexp4_v(-1.0f, INT32_MAX), -INFINITY);
    EXPECT_EQ(for_setexp8_v(1.0, INT32_MIN), 0.0);
    // A subnormal argument has to be normalized first: its fraction is 0.75, and exponent 1 makes
    // that 1.5.
    EXPECT_EQ(for_setexp8_v(3 * 0x1p-1074, 1), 1.5);
    EXPECT_TRUE(std::signbit(for_setexp8_v(-0.0, 5)));
    EXPECT_EQ(for_exponent16_v(static_cast<__float128>(INFINITY)), 2147483647);
    EXPECT_EQ(for_exponent16_v(-static_cast<__float128>(INFINITY)), 2147483647);
    EXPECT_TRUE(for_fraction16_v(8) == 0.5);
}

// An infinity or a NaN has no model value: a NaN comes back (that NaN,
// quieted), an infinity gives a NaN; EXPONENT gives the largest INTEGER(4).
TEST(NumericModel, InfinitiesAndNaNsGiveNaNs) {
    const float snan = std::numeric_limits<float>::signaling_NaN();
    for (float x : {INFINITY, -INFINITY, NAN, snan}) {
        EXPECT_TRUE(std::isnan(for_rrspacing4_v(x))) << x;
        EXPECT_TRUE(std::isnan(for_spacing4_v(x))) << x;
        EXPECT_TRUE(std::isnan(for_setexp4_v(x, 3))) << x;
        EXPECT_TRUE(std::isnan(for_fraction4_v(x))) << x;
        EXPECT_EQ(for_exponent4_v(x), 2147483647) << x;
        // The REAL(4) value is widened for these calls, and that conversion quiets a signaling
        // NaN. Only the REAL(4) entries above receive one.
        EXPECT_TRUE(std::isnan(for_rrspacing8_v(x))) << x;
        EXPECT_TRUE(std::isnan(for_spacing8_v(x))) << x;
        EXPECT_TRUE(std::isnan(for_setexp8_v(x, 3))) << x;
        const __float128 q = x;
        // Narrowing keeps a NaN a NaN and cannot make one from an infinity or a number, so the
        // REAL(8) test is enough.
        EXPECT_TRUE(std::isnan(static_cast<double>(for_spacing16_v(q))));
        EXPECT_TRUE(std::isnan(static_cast<double>(for_rrspacing16_v(q))));
        EXPECT_TRUE(std::isnan(static_cast<double>(for_setexp16_v(q, 3))));
        EXPECT_TRUE(std::isnan(static_cast<double>(for_fraction16_v(q))));
    }
    // A quiet NaN keeps its payload.
    const double payload = from_halves<double>(0x7FF8000000012345ull, 0);
    EXPECT_EQ(hex_bits(for_spacing8_v(payload)), hex_bits(payload));
}

TEST(NumericModel, Real16ByAddressAgreesWithByValue) {
    std::mt19937_64 rng(16);
    for (int n = 0; n < 200; ++n) {
        const __float128 x = random_value<__float128>(rng);
        const __float128 s = (rng() & 1) ? -1 : 1;
        // From -20000 to 19999, wide enough to take REAL(16) results past both overflow and
        // underflow.
        const int32_t i = static_cast<int32_t>(rng() % 40000) - 20000;
        __float128 r;
        for_rrspacing16_a(&r, &x);
        ASSERT_EQ(hex_bits(r), hex_bits(for_rrspacing16_v(x)));
        for_spacing16_a(&r, &x);
        ASSERT_EQ(hex_bits(r), hex_bits(for_spacing16_v(x)));
        for_setexp16_a(&r, &x, &i);
        ASSERT_EQ(hex_bits(r), hex_bits(for_setexp16_v(x, i)));
        for_scale16_a(&r, &x, &i);
        ASSERT_EQ(hex_bits(r), hex_bits(for_scale16_v(x, i)));
        for_nearest16_a(&r, &x, &s);
        ASSERT_EQ(hex_bits(r), hex_bits(for_nearest16_v(x, s)));
        for_fraction16_a(&r, &x);
        ASSERT_EQ(hex_bits(r), hex_bits(for_fraction16_v(x)));
        ASSERT_EQ(for_exponent16_a(&x), for_exponent16_v(x));
        // NEAREST steps one unit in the last place: the next bit pattern.
        const __float128 up = 1;
        uint64_t lo, hi, nlo, nhi;
        halves(x < 0 ? -x : x, lo, hi);
        halves(for_nearest16_v(x < 0 ? -x : x, up), nlo, nhi);
        // For positive finite values, bit patterns read as 128-bit integers rise with the value,
        // so one step up adds 1. When the low half is all ones it wraps to 0 and carries into the
        // high half. The magnitude of x is used because stepping a negative value up would lower
        // its pattern.
        ASSERT_EQ(nlo, lo + 1 == 0 ? 0 : lo + 1);
        ASSERT_EQ(nhi, lo + 1 == 0 ? hi + 1 : hi);
    }
}

}  // namespace
