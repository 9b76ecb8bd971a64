// REAL(16) conversions: integer truncation with its flags and indefinite
// value, exact widenings and rounded narrowings against the exact oracle.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "kestle/core.h"
#include "kestle/support.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/exact_oracle.h"
#include "tests/support/quad_samples.h"

namespace {

using namespace quadtest;

// Checks the conversions between REAL(16) and the integers, float, double and long double. Integer
// results come from tables worked out by hand, with the floating-point flags cleared before a call
// and read after it; conversions to and from double are compared with the exact decimal oracle of
// the kit. Operands are built from their bits: two_to(31) puts 16383 + 31 into the exponent field
// above the 48 fraction bits of the high word. Flags and rounding mode outlive a call, so a test
// that depends on them sets them first.
__float128 two_to(int n) { return quad(static_cast<uint64_t>(16383 + n) << 48); }

TEST(QuadToInteger, TruncatesAndFlagsAsTheProcessorDoes) {
    struct Case {
        const char *what;
        __float128 x;
        int64_t i32, i64;   // __qtoi, __qtoj results
        int flags32, flags64;
    };
    // The indefinite values are also ordinary results, so only the flag tells the two apart: -2^31
    // gives min32 with no flag, 2^31 gives the same min32 with FE_INVALID.
    const int64_t min32 = INT32_MIN;
    const int64_t min64 = INT64_MIN;
    // The range is judged after truncation. -2^31 - 0.5 truncates to -2^31, which fits, and is
    // merely inexact; -2^31 - 1 is already whole and does not fit, so it is invalid. An invalid
    // conversion does not raise FE_INEXACT as well.
    const Case cases[] = {
        {"-2.9", __float128(-29) / 10, -2, -2, FE_INEXACT, FE_INEXACT},
        {"2.5", __float128(5) / 2, 2, 2, FE_INEXACT, FE_INEXACT},
        {"-0.5", __float128(-1) / 2, 0, 0, FE_INEXACT, FE_INEXACT},
        {"-0", quad(1ull << 63), 0, 0, 0, 0},
        {"2^31 - 1", two_to(31) - 1, INT32_MAX, INT32_MAX, 0, 0},
        {"2^31 - 0.5", two_to(31) - __float128(1) / 2, INT32_MAX, INT32_MAX, FE_INEXACT, FE_INEXACT},
        {"2^31", two_to(31), min32, 2147483648ll, FE_INVALID, 0},
        {"-2^31", -two_to(31), min32, min32, 0, 0},
        {"-2^31 - 0.5", -two_to(31) - __float128(1) / 2, min32, min32, FE_INEXACT, FE_INEXACT},
        {"-2^31 - 1", -two_to(31) - 1, min32, -2147483649ll, FE_INVALID, 0},
        {"2^63 - 1", two_to(63) - 1, min32, INT64_MAX, FE_INVALID, 0},
        {"2^63", two_to(63), min32, min64, FE_INVALID, FE_INVALID},
        {"-2^63", -two_to(63), min32, min64, FE_INVALID, 0},
        {"-2^63 - 0.5", -two_to(63) - __float128(1) / 2, min32, min64, FE_INVALID, FE_INEXACT},
        {"-2^63 - 1", -two_to(63) - 1, min32, min64, FE_INVALID, FE_INVALID},
        {"+Inf", q_inf, min32, min64, FE_INVALID, FE_INVALID},
        {"-Inf", -q_inf, min32, min64, FE_INVALID, FE_INVALID},
        {"NaN", q_qnan, min32, min64, FE_INVALID, FE_INVALID},
        {"-NaN", -q_qnan, min32, min64, FE_INVALID, FE_INVALID},
        {"min subnormal", q_min_sub, 0, 0, FE_INEXACT, FE_INEXACT},
    };
    for (const Case &c : cases) {
        // The second argument must change neither the result nor the flags, so both values run
        // against the same row.
        for (int32_t mode : {0, 1}) {
            feclearexcept(FE_ALL_EXCEPT);
            EXPECT_EQ(__qtoi(&c.x, mode), c.i32) << "__qtoi " << c.what;
            EXPECT_EQ(flags(), c.flags32) << "__qtoi " << c.what;
            // The flags are sticky: without a second clearing, those of __qtoi would be counted
            // against __qtoj.
            feclearexcept(FE_ALL_EXCEPT);
            EXPECT_EQ(__qtoj(&c.x, mode), c.i64) << "__qtoj " << c.what;
            EXPECT_EQ(flags(), c.flags64) << "__qtoj " << c.what;
        }
    }
}

TEST(QuadToInteger, UnsignedRange) {
    struct Case {
        const char *what;
        __float128 x;
        uint64_t value;
        int flags;
    };
    // Bit 63 alone is both the indefinite value and the valid result for 2^63, so again the flag
    // decides. -0.75 truncates to 0 and is in range, while -1 is not.
    const uint64_t indefinite = 1ull << 63;
    const Case cases[] = {
        {"2^64 - 1", two_to(64) - 1, UINT64_MAX, 0},
        {"2^64 - 0.5", two_to(64) - __float128(1) / 2, UINT64_MAX, FE_INEXACT},
        {"2^63", two_to(63), 1ull << 63, 0},
        {"-0.75", __float128(-3) / 4, 0, FE_INEXACT},
        {"2^64", two_to(64), indefinite, FE_INVALID},
        {"-1", -1, indefinite, FE_INVALID},
        {"NaN", q_qnan, indefinite, FE_INVALID},
    };
    for (const Case &c : cases) {
        feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(__qtok(&c.x, 0), c.value) << c.what;
        EXPECT_EQ(flags(), c.flags) << c.what;
    }
}

TEST(QuadToInteger, AnEnabledInvalidTrapIsTakenAsByTheProcessor) {
    // The conversion has to die of SIGFPE, and the enabled trap must not reach later tests, so
    // both stay in a child process. 2^40 is too large for 32 bits and so raises the invalid
    // exception.
    const auto r = kit::run_child([] {
        uint32_t w = kestle::fpe::trap_invalid;
        for_set_fpe_(&w);
        const __float128 big = two_to(40);
        printf("%d", static_cast<int>(__qtoi(&big, 0)));
    });
    EXPECT_TRUE(r.signaled && r.signal == SIGFPE) << describe(r);
}

TEST(QuadFromInteger, Exact) {
    __float128 r;
    __itoq(&r, INT32_MIN);
    EXPECT_EQ(hex(r), hex(-two_to(31)));
    __jtoq(&r, INT64_MAX);
    // 2^63 - 1 needs 63 significant bits, more than a double holds, so a conversion that went
    // through double would be caught here.
    const kit::BinaryBits expected = kit::binary_of_decimal(kit::Binary::b128, "9223372036854775807",
                                                            kit::Round::nearest_even);
    EXPECT_EQ(bits(r), (Bits{expected.low, expected.high}));
    __jtoq(&r, INT64_MIN);
    EXPECT_EQ(hex(r), hex(-two_to(63)));
}

TEST(QuadNarrowing, OverflowAndUnderflowOfFloat) {
    // 1e4000 is finite as binary128 but far above the largest float, so the infinity comes from
    // the narrowing and not from the operand.
    const kit::BinaryBits e4000 = kit::binary_of_decimal(kit::Binary::b128, "1e4000", kit::Round::nearest_even);
    const __float128 huge = quad(e4000.high, e4000.low);
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(__qtof(&huge), INFINITY);
    EXPECT_EQ(flags(), FE_OVERFLOW | FE_INEXACT);
    // 2^-160 lies below half of the smallest float subnormal, 2^-149, so rounding to nearest gives
    // zero.
    const __float128 tiny = two_to(-160);
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(__qtof(&tiny), 0.0f);
    EXPECT_EQ(flags(), FE_UNDERFLOW | FE_INEXACT);
}

// The point halfway between d and its neighbour above, exactly.
__float128 midpoint_above(double d) {
    // DBL_MAX has no finite neighbour above. Doubles there are 2^971 apart, so half a step is
    // 2^970.
    if (d == DBL_MAX) return static_cast<__float128>(d) + two_to(970);
    const double next = nextafter(d, INFINITY);
    // The subtraction and the halving are done in binary128, since half the smallest subnormal
    // step, 2^-1075, does not exist as a double. For 1.0 the result is 1 + 2^-53.
    return static_cast<__float128>(d) + (static_cast<__float128>(next) - static_cast<__float128>(d)) / 2;
}

TEST(QuadNarrowing, HalfwayBetweenDoublesRoundsAsEachModeSays) {
    std::mt19937_64 rng(8118);
    std::vector<__float128> halfway;
    const double fixed[] = {1.0, 0.1, DBL_MIN, 4.9406564584124654e-324, DBL_MAX / 2, 3.0};
    for (double d : fixed) {
        halfway.push_back(midpoint_above(d));
        halfway.push_back(-midpoint_above(d));
    }
    for (int i = 0; i < 300; ++i) {
        // The sign bit is cleared so that midpoint_above steps away from zero; the sign is put
        // back by the lowest bit, which makes odd significands positive and even ones negative.
        uint64_t b = rng() & ~(1ull << 63);
        double d;
        memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) continue;
        halfway.push_back((b & 1) ? midpoint_above(d) : -midpoint_above(d));
    }
    halfway.push_back(midpoint_above(DBL_MAX));   // the overflow threshold

    const kit::Round rounds[] = {kit::Round::nearest_even, kit::Round::down, kit::Round::up, kit::Round::toward_zero};
    // The index m pairs the oracle's rounding with the fesetround constant, so both arrays must
    // keep the same order.
    for (size_t m = 0; m < 4; ++m) {
        for (__float128 h : halfway) {
            const Bits hb = bits(h);
            const std::string text = kit::text_of(kit::exact_decimal_quad(hb.low, hb.high));
            const kit::BinaryBits expected = kit::binary_of_decimal(kit::Binary::b64, text.c_str(), rounds[m]);
            fesetround(rounding_modes[m]);
            const double got = __qtod(&h);
            // Nearest rounding returns before anything else runs, so the oracle and the test
            // output never work under a directed mode.
            fesetround(FE_TONEAREST);
            uint64_t gb;
            memcpy(&gb, &got, sizeof gb);
            ASSERT_EQ(gb, expected.low) << text << " under " << kit::round_name(rounds[m]);
        }
    }
}

TEST(QuadWidening, DoublesAndLongDoublesExactly) {
    std::mt19937_64 rng(4343);
    for (int i = 0; i < 300; ++i) {
        uint64_t b = rng();
        double d;
        memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) continue;
        __float128 q;
        __dtoq(&q, d);
        // Sign, digits and exponent of the exact decimal expansions are compared, so no rounding
        // can hide a wrong bit.
        const kit::ExactDecimal want = kit::exact_decimal(d);
        const Bits qb = bits(q);
        const kit::ExactDecimal got = kit::exact_decimal_quad(qb.low, qb.high);
        ASSERT_EQ(got.negative, want.negative) << d;
        ASSERT_EQ(got.digits, want.digits) << d;
        ASSERT_EQ(got.exponent, want.exponent) << d;
        ASSERT_EQ(__qtod(&q), d);
    }
    // Long doubles, subnormal ones too: the round trip keeps every bit.
    for (int i = 0; i < 1000; ++i) {
        long double x;
        unsigned char raw[16] = {};
        const uint64_t mantissa = rng();
        // The remainder stays below 0x7FFF, which keeps out the exponent of infinities and NaNs;
        // zero remains possible and gives the subnormals.
        const uint16_t sign_exp = static_cast<uint16_t>(rng() % 0x7FFF) | (rng() & 0x8000);
        memcpy(raw, &mantissa, 8);
        memcpy(raw + 8, &sign_exp, 2);
        // Byte 7 is the top byte of the little-endian significand. A nonzero exponent with this
        // bit clear would be an invalid encoding.
        if ((sign_exp & 0x7FFF) != 0) raw[7] |= 0x80;   // the explicit integer bit of a normal value
        else raw[7] &= 0x7F;
        memcpy(&x, raw, sizeof x);
        __float128 q;
        feclearexcept(FE_ALL_EXCEPT);
        __ltoq(&q, x);
        const long double back = __qtol(&q);
        // The 64 significant bits fit into the 113 of binary128 and the exponent range is covered,
        // so neither direction may round.
        EXPECT_EQ(flags(), 0);
        // Only ten of the sixteen bytes carry the value; the rest is padding and may differ.
        ASSERT_EQ(memcmp(&back, &x, 10), 0) << static_cast<double>(x);
    }
}

}  // namespace
