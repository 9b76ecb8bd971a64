// The oracle itself, on values whose answers are known by construction, so
// that a fault in it cannot hide one in the converters it judges.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "tests/kit/mpfr_oracle.h"

namespace {

// Comparing bit patterns tells -0 from +0 and lets a test name the neighbouring double by adding
// or subtracting 1.
uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

TEST(MpfrOracle, ExactExpansions) {
    const kit::ExactDecimal tenth = kit::exact_decimal(0.1);
    // The digits stand after the decimal point: the value is 0.DIGITS * 10^exponent, so 0.1 has
    // exponent 0.
    EXPECT_EQ(tenth.digits, "1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(tenth.exponent, 0);
    const kit::ExactDecimal big = kit::exact_decimal(-1e22);
    EXPECT_TRUE(big.negative);
    // Trailing zeros are dropped, so 1e22, which a double holds exactly, is 0.1 * 10^23.
    EXPECT_EQ(big.digits, "1");
    EXPECT_EQ(big.exponent, 23);
    const kit::ExactDecimal tiny = kit::exact_decimal(DBL_TRUE_MIN);
    // 2^-1074 is 5^1074 / 10^1074, and 751 digits less 1074 places gives -323.
    EXPECT_EQ(tiny.exponent, -323);
    EXPECT_EQ(tiny.digits.size(), 751u);   // 5^1074 has 751 digits
    EXPECT_EQ(tiny.digits.substr(0, 10), "4940656458");
    // Zero has no significant digits, so its digit string is empty.
    EXPECT_EQ(kit::exact_decimal(0.0).digits, "");
    __float128 q = 1;
    q /= 1024;
    uint64_t w[2];
    // The low word comes first in memory and is the first argument; 1/1024 is 0.0009765625.
    std::memcpy(w, &q, 16);
    EXPECT_EQ(kit::exact_decimal_quad(w[0], w[1]).digits, "9765625");
}

TEST(MpfrOracle, RoundingOfDigits) {
    const kit::ExactDecimal x = kit::exact_decimal(0.125);   // 0.125: a tie at two digits
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::nearest_even).digits, "12");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::nearest_away).digits, "13");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::up).digits, "13");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::down).digits, "12");
    // A request for more digits than the expansion has is filled up with zeros.
    EXPECT_EQ(kit::round_significant(x, 5, kit::Round::up).digits, "12500");
    const kit::ExactDecimal n = kit::exact_decimal(-0.125);
    // Down means toward minus infinity, so the magnitude of a negative number grows: -0.125
    // becomes -0.13.
    EXPECT_EQ(kit::round_significant(n, 2, kit::Round::down).digits, "13");
    // 9.9996 at four digits rounds up through all the nines to 10.00, so the digits become 1000
    // and the exponent moves from 1 to 2.
    const kit::Rounded c = kit::round_significant(kit::exact_decimal(9.9996), 4, kit::Round::nearest_even);
    EXPECT_EQ(c.digits, "1000");
    EXPECT_EQ(c.exponent, 2);
    EXPECT_TRUE(c.carried);
    // Place -2 is the hundredths: rounding 0.00001 up gives 0.01, which is 0.1 * 10^-1, although
    // the number has no digit of its own that high.
    const kit::Rounded unit = kit::round_at_place(kit::exact_decimal(0.00001), -2, kit::Round::up);
    EXPECT_EQ(unit.digits, "1");
    EXPECT_EQ(unit.exponent, -1);
    // One half at the units place is a tie between 0 and 1: the even choice is zero, the other is
    // not.
    EXPECT_TRUE(kit::round_at_place(kit::exact_decimal(0.5), 0, kit::Round::nearest_even).zero);
    EXPECT_FALSE(kit::round_at_place(kit::exact_decimal(0.5), 0, kit::Round::nearest_away).zero);
}

TEST(MpfrOracle, DecimalToBinary) {
    using kit::Binary;
    using kit::Round;
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "0.1", Round::nearest_even).low, bits_of(0.1));
    // The double nearest 0.1 lies slightly above it, so rounding down gives the one before. For
    // -0.1 the nearest double already lies below, and down keeps it.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "0.1", Round::down).low, bits_of(0.1) - 1);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "-0.1", Round::down).low, bits_of(-0.1));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e23", Round::nearest_even).low, bits_of(1e23));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "4.9e-324", Round::nearest_even).low, 1u);
    // Far below the smallest subnormal, a directed mode still has to return that subnormal, while
    // nearest gives zero.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e-400", Round::up).low, 1u);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e-400", Round::nearest_even).low, 0u);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e400", Round::nearest_even).low, bits_of(HUGE_VAL));
    // Overflow goes to infinity under nearest, but rounding toward zero stops at the largest
    // finite value.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e400", Round::toward_zero).low, bits_of(DBL_MAX));
    // 2^53 + 1 lies halfway between two binary64 values.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "9007199254740993", Round::nearest_even).low, bits_of(0x1p53));
    // Doubles are 2 apart from 2^53 on, so the candidates are 2^53 and 2^53 + 2; the even rule
    // keeps the first.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "9007199254740993", Round::nearest_away).low, bits_of(0x1p53 + 2));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b32, "1", Round::nearest_even).low, 0x3F800000u);
    // The smallest single is about 1.4e-45, and 1e-45 is more than half of it, so it rounds up to
    // pattern 1.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b32, "1e-45", Round::nearest_even).low, 1u);
    const kit::BinaryBits q = kit::binary_of_decimal(Binary::b128, "1", Round::nearest_even);
    EXPECT_EQ(q.high, 0x3FFF000000000000ull);
    EXPECT_EQ(q.low, 0u);
}

// Ties away from zero among the subnormals, below the smallest one and at the
// top of the range: the halfway points themselves, from exact expansions.
TEST(MpfrOracle, DecimalToBinaryTiesAway) {
    using kit::Binary;
    using kit::Round;
    struct Case {
        Binary format;
        // Both BinaryBits fields are written low word first, as {0, one128} for the binary128
        // value 1 shows.
        kit::BinaryBits below;     // the halfway point above this value
        Round mode;
        kit::BinaryBits want;
    };
    const uint64_t max64 = bits_of(DBL_MAX), inf64 = bits_of(HUGE_VAL);
    const uint64_t one128 = 0x3FFF000000000000ull;
    // Odd and even patterns are both needed: above 1 the two nearest modes agree on 2, while above
    // 2 the even rule stays and the other goes to 3. The largest subnormal must carry into the
    // smallest normal, and DBL_MAX, whose significand is odd, goes to infinity under both nearest
    // modes.
    const Case cases[] = {
        {Binary::b64, {0, 0}, Round::nearest_even, {0, 0}},
        {Binary::b64, {0, 0}, Round::nearest_away, {1, 0}},
        {Binary::b64, {0, 0}, Round::up, {1, 0}},
        {Binary::b64, {0, 0}, Round::toward_zero, {0, 0}},
        {Binary::b64, {1, 0}, Round::nearest_even, {2, 0}},
        {Binary::b64, {1, 0}, Round::nearest_away, {2, 0}},
        {Binary::b64, {2, 0}, Round::nearest_even, {2, 0}},
        {Binary::b64, {2, 0}, Round::nearest_away, {3, 0}},
        {Binary::b64, {0x000FFFFFFFFFFFFFull, 0}, Round::nearest_away, {0x0010000000000000ull, 0}},
        {Binary::b64, {max64, 0}, Round::nearest_even, {inf64, 0}},
        {Binary::b64, {max64, 0}, Round::nearest_away, {inf64, 0}},
        {Binary::b64, {max64, 0}, Round::toward_zero, {max64, 0}},
        {Binary::b64, {max64 - 1, 0}, Round::nearest_even, {max64 - 1, 0}},
        {Binary::b64, {max64 - 1, 0}, Round::nearest_away, {max64, 0}},
        {Binary::b32, {0x3F800000u, 0}, Round::nearest_even, {0x3F800000u, 0}},
        {Binary::b32, {0x3F800000u, 0}, Round::nearest_away, {0x3F800001u, 0}},
        {Binary::b32, {0, 0}, Round::nearest_away, {1, 0}},
        {Binary::b128, {0, one128}, Round::nearest_even, {0, one128}},
        {Binary::b128, {0, one128}, Round::nearest_away, {1, one128}},
        {Binary::b128, {0, 0}, Round::nearest_away, {1, 0}},
    };
    for (const Case &c : cases) {
        // The text has to hold every digit of the midpoint; a single one lost would turn the tie
        // into an ordinary rounding and the two nearest modes could no longer be told apart.
        const std::string text = kit::text_of(kit::midpoint_above(c.format, c.below.low, c.below.high));
        const kit::BinaryBits b = kit::binary_of_decimal(c.format, text.c_str(), c.mode);
        // The text is cut to 40 characters because midpoints among the subnormals run to hundreds
        // of digits.
        EXPECT_EQ(b.low, c.want.low) << kit::round_name(c.mode) << " " << text.substr(0, 40);
        EXPECT_EQ(b.high, c.want.high) << kit::round_name(c.mode) << " " << text.substr(0, 40);
    }
}

}  // namespace
