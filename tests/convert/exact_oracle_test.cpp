// The oracle itself, on values whose answers are known by construction, so
// that a fault in it cannot hide one in the converters it judges.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "tests/kit/exact_oracle.h"

namespace {

// Patterns let the tests tell signed zeros apart and name a neighbouring value by adding or
// subtracting 1.
uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

TEST(ExactOracle, ExactExpansions) {
    // The digits are read as a fraction: the value is 0.DIGITS * 10^exponent. That is why 0.1 has
    // exponent 0 here.
    const kit::ExactDecimal tenth = kit::exact_decimal(0.1);
    EXPECT_EQ(tenth.digits, "1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(tenth.exponent, 0);
    const kit::ExactDecimal big = kit::exact_decimal(-1e22);
    EXPECT_TRUE(big.negative);
    EXPECT_EQ(big.digits, "1");
    // 10^22 is exact in binary64 and equals 0.1 * 10^23; its trailing zeros are not kept as
    // digits.
    EXPECT_EQ(big.exponent, 23);
    const kit::ExactDecimal tiny = kit::exact_decimal(DBL_TRUE_MIN);
    // The value is about 4.94e-324, which is 0.494e-323 in the fraction form.
    EXPECT_EQ(tiny.exponent, -323);
    EXPECT_EQ(tiny.digits.size(), 751u);   // 5^1074 has 751 digits
    EXPECT_EQ(tiny.digits.substr(0, 10), "4940656458");
    // Zero is represented by an empty digit string.
    EXPECT_EQ(kit::exact_decimal(0.0).digits, "");
    __float128 q = 1;
    q /= 1024;
    uint64_t w[2];
    std::memcpy(w, &q, 16);
    // 2^-10 is 5^10 / 10^10, so its digits are those of 5^10 = 9765625. The copy leaves the low
    // word in w[0], which is the order the call takes.
    EXPECT_EQ(kit::exact_decimal_quad(w[0], w[1]).digits, "9765625");
}

TEST(ExactOracle, RoundingOfDigits) {
    const kit::ExactDecimal x = kit::exact_decimal(0.125);   // 0.125: a tie at two digits
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::nearest_even).digits, "12");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::nearest_away).digits, "13");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::up).digits, "13");
    EXPECT_EQ(kit::round_significant(x, 2, kit::Round::down).digits, "12");
    // Asking for more digits than the value has pads with zeros, and rounding up adds nothing
    // because nothing was dropped.
    EXPECT_EQ(kit::round_significant(x, 5, kit::Round::up).digits, "12500");
    const kit::ExactDecimal n = kit::exact_decimal(-0.125);
    // Down means toward minus infinity, so for a negative value the magnitude grows from 12 to 13.
    EXPECT_EQ(kit::round_significant(n, 2, kit::Round::down).digits, "13");
    // The dropped digit 6 turns 9.999 into 10.00. The result keeps four digits, the exponent goes
    // from 1 to 2, and carried reports the change.
    const kit::Rounded c = kit::round_significant(kit::exact_decimal(9.9996), 4, kit::Round::nearest_even);
    EXPECT_EQ(c.digits, "1000");
    EXPECT_EQ(c.exponent, 2);
    EXPECT_TRUE(c.carried);
    // Place -2 is the hundredths. The value is far below one hundredth, yet rounding up must still
    // yield 0.01, which is 0.1 * 10^-1.
    const kit::Rounded unit = kit::round_at_place(kit::exact_decimal(0.00001), -2, kit::Round::up);
    EXPECT_EQ(unit.digits, "1");
    EXPECT_EQ(unit.exponent, -1);
    // At the units place 0.5 is a tie between 0 and 1: even picks 0 and sets the zero flag, while
    // away picks 1.
    EXPECT_TRUE(kit::round_at_place(kit::exact_decimal(0.5), 0, kit::Round::nearest_even).zero);
    EXPECT_FALSE(kit::round_at_place(kit::exact_decimal(0.5), 0, kit::Round::nearest_away).zero);
}

TEST(ExactOracle, DecimalToBinary) {
    using kit::Binary;
    using kit::Round;
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "0.1", Round::nearest_even).low, bits_of(0.1));
    // The binary64 nearest to 0.1 lies slightly above it, so rounding down gives the pattern one
    // lower. For -0.1 the same direction leads away from zero and lands on the nearest value
    // itself.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "0.1", Round::down).low, bits_of(0.1) - 1);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "-0.1", Round::down).low, bits_of(-0.1));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e23", Round::nearest_even).low, bits_of(1e23));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "4.9e-324", Round::nearest_even).low, 1u);
    // A nonzero text below the smallest subnormal must not vanish when rounding up: it becomes
    // that subnormal, while nearest gives zero.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e-400", Round::up).low, 1u);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e-400", Round::nearest_even).low, 0u);
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e400", Round::nearest_even).low, bits_of(HUGE_VAL));
    // Past the top of the range, nearest gives infinity, but rounding toward zero stops at the
    // largest finite value.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "1e400", Round::toward_zero).low, bits_of(DBL_MAX));
    // 2^53 + 1 lies halfway between two binary64 values.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "9007199254740993", Round::nearest_even).low, bits_of(0x1p53));
    // The neighbours are 2^53 and 2^53 + 2. The even rule keeps the lower one and the away rule
    // takes the upper.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b64, "9007199254740993", Round::nearest_away).low, bits_of(0x1p53 + 2));
    EXPECT_EQ(kit::binary_of_decimal(Binary::b32, "1", Round::nearest_even).low, 0x3F800000u);
    // The smallest binary32 is about 1.4e-45, so 1e-45 is roughly 0.7 of it and rounds up to one
    // unit.
    EXPECT_EQ(kit::binary_of_decimal(Binary::b32, "1e-45", Round::nearest_even).low, 1u);
    const kit::BinaryBits q = kit::binary_of_decimal(Binary::b128, "1", Round::nearest_even);
    // A binary128 one has a zero fraction and the biased exponent 0x3FFF at the top of the high
    // word.
    EXPECT_EQ(q.high, 0x3FFF000000000000ull);
    EXPECT_EQ(q.low, 0u);
}

// Ties away from zero among the subnormals, below the smallest one and at the
// top of the range: the halfway points themselves, from exact expansions.
TEST(ExactOracle, DecimalToBinaryTiesAway) {
    using kit::Binary;
    using kit::Round;
    struct Case {
        Binary format;
        // These pairs are written low word first, the reverse of the high, low order in Reading
        // further down.
        kit::BinaryBits below;     // the halfway point above this value
        Round mode;
        kit::BinaryBits want;
    };
    const uint64_t max64 = bits_of(DBL_MAX), inf64 = bits_of(HUGE_VAL);
    const uint64_t one128 = 0x3FFF000000000000ull;
    // An even pattern and an odd one behave differently under nearest_even: the tie above 2 stays
    // at 2, but the tie above 1 also goes to 2. DBL_MAX has an odd pattern, so its tie overflows,
    // whereas the tie above its lower neighbour stays put. Crossing from the largest subnormal to
    // the smallest normal is a plain increment of the pattern.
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
        // The midpoint's full expansion is passed on as text. Cutting it short would leave a value
        // below the tie, and the two nearest modes would then agree.
        const std::string text = kit::text_of(kit::midpoint_above(c.format, c.below.low, c.below.high));
        const kit::BinaryBits b = kit::binary_of_decimal(c.format, text.c_str(), c.mode);
        // The text of a midpoint can run to hundreds of digits, so the message shows its first 40
        // characters.
        EXPECT_EQ(b.low, c.want.low) << kit::round_name(c.mode) << " " << text.substr(0, 40);
        EXPECT_EQ(b.high, c.want.high) << kit::round_name(c.mode) << " " << text.substr(0, 40);
    }
}

using kit::Binary;
using kit::Round;

// Short names keep the tables below readable. D and U follow the number line, so on negative
// values D enlarges the magnitude and U shrinks it; Z shrinks it for either sign.
constexpr Round N = Round::nearest_even, Z = Round::toward_zero, D = Round::down, U = Round::up,
                A = Round::nearest_away;

struct Reading {
    Binary format;
    const char *text;
    Round mode;
    // The high word comes first, as a binary128 pattern is written, and is 0 in the narrower
    // formats' rows.
    uint64_t high, low;   // binary32 and binary64: low only
};

void expect_readings(const Reading *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Reading &c = cases[i];
        // The base is taken from the text itself. The prefix is searched for rather than expected
        // at the start because a minus sign may stand before it.
        const bool hex = std::strstr(c.text, "0x") || std::strstr(c.text, "0X");
        const kit::BinaryBits b = kit::binary_of_decimal(c.format, c.text, c.mode, hex ? 16 : 10);
        // Both words are compared for the narrower formats too, so a stray bit in the unused high
        // word fails the case.
        EXPECT_EQ(b.high, c.high) << c.text << " " << kit::round_name(c.mode) << " format " << int(c.format);
        EXPECT_EQ(b.low, c.low) << c.text << " " << kit::round_name(c.mode) << " format " << int(c.format);
    }
}

// 0.1 lies between two neighbours in every format: above the lower one by
// more than half a unit, so nearest goes up.
TEST(ExactOracle, TenthInEveryFormatAndMode) {
    // The binary digits of 0.1 repeat, so the part cut off is 0.8 of a unit in binary32 (hex
    // CCC...) and 0.6 in binary64 and binary128 (hex 999...). Five modes therefore give just two
    // patterns per format. Negating the text sets the sign bit and exchanges the results of D and
    // U.
    const Reading cases[] = {
        {Binary::b32, "0.1", N, 0, 0x3DCCCCCD},  {Binary::b32, "0.1", Z, 0, 0x3DCCCCCC},
        {Binary::b32, "0.1", D, 0, 0x3DCCCCCC},  {Binary::b32, "0.1", U, 0, 0x3DCCCCCD},
        {Binary::b32, "0.1", A, 0, 0x3DCCCCCD},  {Binary::b32, "-0.1", N, 0, 0xBDCCCCCD},
        {Binary::b32, "-0.1", Z, 0, 0xBDCCCCCC}, {Binary::b32, "-0.1", D, 0, 0xBDCCCCCD},
        {Binary::b32, "-0.1", U, 0, 0xBDCCCCCC}, {Binary::b32, "-0.1", A, 0, 0xBDCCCCCD},
        {Binary::b64, "0.1", N, 0, 0x3FB999999999999A},  {Binary::b64, "0.1", Z, 0, 0x3FB9999999999999},
        {Binary::b64, "0.1", D, 0, 0x3FB9999999999999},  {Binary::b64, "0.1", U, 0, 0x3FB999999999999A},
        {Binary::b64, "0.1", A, 0, 0x3FB999999999999A},  {Binary::b64, "-0.1", N, 0, 0xBFB999999999999A},
        {Binary::b64, "-0.1", Z, 0, 0xBFB9999999999999}, {Binary::b64, "-0.1", D, 0, 0xBFB999999999999A},
        {Binary::b64, "-0.1", U, 0, 0xBFB9999999999999}, {Binary::b64, "-0.1", A, 0, 0xBFB999999999999A},
        {Binary::b128, "0.1", N, 0x3FFB999999999999, 0x999999999999999A},
        {Binary::b128, "0.1", Z, 0x3FFB999999999999, 0x9999999999999999},
        {Binary::b128, "0.1", D, 0x3FFB999999999999, 0x9999999999999999},
        {Binary::b128, "0.1", U, 0x3FFB999999999999, 0x999999999999999A},
        {Binary::b128, "0.1", A, 0x3FFB999999999999, 0x999999999999999A},
        {Binary::b128, "-0.1", N, 0xBFFB999999999999, 0x999999999999999A},
        {Binary::b128, "-0.1", Z, 0xBFFB999999999999, 0x9999999999999999},
        {Binary::b128, "-0.1", D, 0xBFFB999999999999, 0x999999999999999A},
        {Binary::b128, "-0.1", U, 0xBFFB999999999999, 0x9999999999999999},
        {Binary::b128, "-0.1", A, 0xBFFB999999999999, 0x999999999999999A},
    };
    expect_readings(cases, std::size(cases));

    // And the exact values of the nearest ones.
    EXPECT_EQ(kit::exact_decimal(Binary::b32, 0x3DCCCCCD).digits, "100000001490116119384765625");
    EXPECT_EQ(kit::exact_decimal(Binary::b64, 0x3FB999999999999A).digits,
              "1000000000000000055511151231257827021181583404541015625");
    // The call takes the low word before the high one, the reverse of the rows above.
    const kit::ExactDecimal q = kit::exact_decimal(Binary::b128, 0x999999999999999A, 0x3FFB999999999999);
    EXPECT_EQ(q.digits, "10000000000000000000000000000000000481482486096808963263994485646231829634525412"
                        "05384704880998469889163970947265625");
    EXPECT_EQ(q.exponent, 0);
}

// The two ends of binary64, to the 17 digits that tell every binary64 value
// apart: both round down under nearest, so only the directions away from
// zero take the next digit.
TEST(ExactOracle, SeventeenDigitsOfTheEndsOfBinary64) {
    const kit::ExactDecimal top = kit::exact_decimal(DBL_MAX);
    EXPECT_EQ(top.digits, "17976931348623157081452742373170435679807056752584499659891747680315726078002853"
                          "87605895586327668781715404589535143824642343213268894641827684675467035375169860"
                          "49910576551282076245490090389328944075868508455133942304583236903222948165808559"
                          "332123348274797826204144723168738177180919299881250404026184124858368");
    // DBL_MAX is an integer of 309 digits, so the exponent in the fraction form equals its length.
    EXPECT_EQ(top.exponent, 309);
    struct Case {
        double value;
        Round mode;
        const char *digits;
        long exponent;
    };
    // The first digit dropped is 4 for the smallest value and 0 for the largest, hence nearest
    // leaves the 17 digits alone. The negative rows show that the direction that takes the next
    // digit changes with the sign.
    const Case cases[] = {
        {DBL_TRUE_MIN, Round::nearest_even, "49406564584124654", -323},
        {DBL_TRUE_MIN, Round::toward_zero, "49406564584124654", -323},
        {DBL_TRUE_MIN, Round::down, "49406564584124654", -323},
        {DBL_TRUE_MIN, Round::up, "49406564584124655", -323},
        {DBL_TRUE_MIN, Round::nearest_away, "49406564584124654", -323},
        {-DBL_TRUE_MIN, Round::down, "49406564584124655", -323},
        {-DBL_TRUE_MIN, Round::up, "49406564584124654", -323},
        {DBL_MAX, Round::nearest_even, "17976931348623157", 309},
        {DBL_MAX, Round::toward_zero, "17976931348623157", 309},
        {DBL_MAX, Round::down, "17976931348623157", 309},
        {DBL_MAX, Round::up, "17976931348623158", 309},
        {DBL_MAX, Round::nearest_away, "17976931348623157", 309},
        {-DBL_MAX, Round::down, "17976931348623158", 309},
        {-DBL_MAX, Round::up, "17976931348623157", 309},
    };
    for (const Case &c : cases) {
        const kit::Rounded r = kit::round_significant(kit::exact_decimal(c.value), 17, c.mode);
        EXPECT_EQ(r.digits, c.digits) << c.value << " " << kit::round_name(c.mode);
        EXPECT_EQ(r.exponent, c.exponent) << c.value << " " << kit::round_name(c.mode);
        // Nonzero digits are dropped in each row, so no result is exact, and adding one to a last
        // digit of 4 or 7 cannot ripple into a new leading digit.
        EXPECT_FALSE(r.exact);
        EXPECT_FALSE(r.carried);
    }
}

// Exact ties: 2^53 + 1 between 2^53 and 2^53 + 2, and binary32 subnormals
// halfway between multiples of the smallest one (below it, halfway to zero),
// written as decimals and as hexadecimal; then texts far beyond either end.
TEST(ExactOracle, TiesAndTheEndsOfTheRange) {
    // The smallest binary32 is 2^-149, so this is half a unit, a tie between 0 and 1. Every digit
    // matters: a shortened text would no longer be a tie.
    const char *half_unit = "0.700649232162408535461864791644958065640130970938257885878534141944895541342930"
                            "300743319094181060791015625e-45";   // 2^-150
    // One and a half units, between 1 and 2: both nearest rules give 2, so this case alone cannot
    // tell them apart.
    const char *three_halves = "0.2101947696487225606385594374934874196920392912814773657635602425834686624028"
                               "790902229957282543182373046875e-44";   // 3 * 2^-150
    // Two and a half units, between 2 and 3: the even rule goes down to 2 and the away rule up to
    // 3, which separates them.
    const char *five_halves = "0.35032461608120426773093239582247903282006548546912894293926707097244777067146"
                              "51503716595470905303955078125e-44";   // 5 * 2^-150
    // The hexadecimal rows repeat some of these ties: 0x1.8p-149 is the one and a half units
    // above, and -0X1P-150 is minus half a unit, which keeps its sign even when it rounds to zero.
    // -0x10p-4 is -16 / 16 = -1, a significand with more than one digit before the point.
    // Exponents of 99999 lie outside even binary128, so there the sign and the mode alone decide
    // between zero, the smallest value, the largest finite one and infinity.
    const Reading cases[] = {
        {Binary::b64, "9007199254740993", N, 0, 0x4340000000000000},
        {Binary::b64, "9007199254740993", Z, 0, 0x4340000000000000},
        {Binary::b64, "9007199254740993", D, 0, 0x4340000000000000},
        {Binary::b64, "9007199254740993", U, 0, 0x4340000000000001},
        {Binary::b64, "9007199254740993", A, 0, 0x4340000000000001},
        {Binary::b64, "-9007199254740993", N, 0, 0xC340000000000000},
        {Binary::b64, "-9007199254740993", D, 0, 0xC340000000000001},
        {Binary::b64, "-9007199254740993", U, 0, 0xC340000000000000},
        {Binary::b32, half_unit, N, 0, 0},
        {Binary::b32, half_unit, Z, 0, 0},
        {Binary::b32, half_unit, U, 0, 1},
        {Binary::b32, half_unit, A, 0, 1},
        {Binary::b32, three_halves, N, 0, 2},
        {Binary::b32, three_halves, Z, 0, 1},
        {Binary::b32, three_halves, D, 0, 1},
        {Binary::b32, three_halves, U, 0, 2},
        {Binary::b32, three_halves, A, 0, 2},
        {Binary::b32, five_halves, N, 0, 2},
        {Binary::b32, five_halves, Z, 0, 2},
        {Binary::b32, five_halves, U, 0, 3},
        {Binary::b32, five_halves, A, 0, 3},
        {Binary::b32, "0x1.8p-149", N, 0, 2},
        {Binary::b32, "0x1.8p-149", Z, 0, 1},
        {Binary::b32, "-0X1P-150", A, 0, 0x80000001},
        {Binary::b32, "-0X1P-150", N, 0, 0x80000000},
        {Binary::b32, "0x1.fffffep127", N, 0, 0x7F7FFFFF},
        {Binary::b32, "0x1.ffffffp127", N, 0, 0x7F800000},   // halfway to 2^128
        {Binary::b32, "0x1.ffffffp127", Z, 0, 0x7F7FFFFF},
        {Binary::b64, "-0x10p-4", N, 0, 0xBFF0000000000000},
        {Binary::b64, "1e99999", N, 0, 0x7FF0000000000000},
        {Binary::b64, "1e99999", Z, 0, 0x7FEFFFFFFFFFFFFF},
        {Binary::b64, "-1e99999", U, 0, 0xFFEFFFFFFFFFFFFF},
        {Binary::b64, "-1e99999", D, 0, 0xFFF0000000000000},
        {Binary::b64, "-1e-99999", N, 0, 0x8000000000000000},
        {Binary::b64, "-1e-99999", D, 0, 0x8000000000000001},
        {Binary::b64, "1e-99999", U, 0, 1},
        {Binary::b128, "1e99999", N, 0x7FFF000000000000, 0},
        {Binary::b128, "1e-99999", U, 0, 1},
        {Binary::b128, "-0", N, 0x8000000000000000, 0},
    };
    expect_readings(cases, std::size(cases));
}

}  // namespace
