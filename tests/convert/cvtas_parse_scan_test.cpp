// The scanner of the decimal-to-binary engine: what each option does to a
// text, where the end pointer stands and what status comes back, in all
// three members.  Values are judged by the exact oracle from the plain
// decimal (or hexadecimal) text they stand for.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "tests/convert/cvtas_parse_call.h"
#include "tests/kit/exact_oracle.h"

namespace {

using namespace std::string_view_literals;
using kit::Binary;

constexpr uint32_t X = CVTAS_IN_EXTENDED;   // rounding code 0 is nearest-even
constexpr long whole = -1;                  // the end pointer after the last character

struct Case {
    std::string_view text;
    uint32_t opts;
    int d, k;
    const char *value;   // a text the oracle reads (base 16 after "0x"), or +0, -0, inf, -inf, nan, +nan
    int status;
    long end;
};

constexpr Binary formats[] = {Binary::b32, Binary::b64, Binary::b128};

struct Layout {
    int frac_bits, exp_bits;
};
Layout layout(Binary f) {
    return f == Binary::b32 ? Layout{23, 8} : f == Binary::b64 ? Layout{52, 11} : Layout{112, 15};
}

kit::BinaryBits special(Binary f, std::string_view v) {
    using u128 = unsigned __int128;
    const Layout L = layout(f);
    const u128 sign = static_cast<u128>(1) << (L.frac_bits + L.exp_bits);
    const u128 inf = static_cast<u128>((1u << L.exp_bits) - 1) << L.frac_bits;
    const u128 quiet = inf | (static_cast<u128>(1) << (L.frac_bits - 1));
    u128 r = 0;
    if (v == "-0") r = sign;
    else if (v == "inf") r = inf;
    else if (v == "-inf") r = inf | sign;
    else if (v == "nan") r = quiet | sign;   // the default NaN has its sign bit set
    else if (v == "+nan") r = quiet;
    return {static_cast<uint64_t>(r), static_cast<uint64_t>(r >> 64)};
}

kit::BinaryBits expected(Binary f, const char *v, uint32_t opts) {
    const std::string_view s = v;
    if (s == "+0" || s == "-0" || s == "inf" || s == "-inf" || s == "nan" || s == "+nan") return special(f, s);
    unsigned code = (opts >> 22) & 7;
    if (code == 0 && !(opts & X)) code = 6;
    const bool hex = s.find("0x") != std::string_view::npos;
    return kit::binary_of_decimal(f, v, kit::round_of_code(code), hex ? 16 : 10);
}

void run(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        for (Binary f : formats) {
            const parse_test::Parsed got = parse_test::parse(f, c.text, c.opts, c.d, c.k);
            const kit::BinaryBits want = expected(f, c.value, c.opts);
            const long end = c.end == whole ? static_cast<long>(c.text.size()) : c.end;
            const std::string row = "'" + std::string(c.text) + "' options 0x" + [&] {
                char b[16];
                std::snprintf(b, sizeof b, "%x", c.opts);
                return std::string(b);
            }() + " d " + std::to_string(c.d) + " k " + std::to_string(c.k) + " " + parse_test::name_of(f);
            EXPECT_EQ(got.low, want.low) << row << ": value, want " << c.value;
            EXPECT_EQ(got.high, want.high) << row << ": value, want " << c.value;
            EXPECT_EQ(got.status, c.status) << row;
            EXPECT_EQ(got.end, end) << row;
        }
    }
}

TEST(ParseScan, ExponentsAndSigns) {
    const Case cases[] = {
        {"1.5E", X, 0, 0, "1.5", 0, whole},                // a bare letter is exponent 0
        {"1.5E", X | CVTAS_IN_END_VALID, 0, 0, "1.5", 0, 3},
        {"1.5E+", X, 0, 0, "+0", 3, whole},                // a sign needs a digit
        {"1.5E+", X | CVTAS_IN_END_VALID, 0, 0, "+0", 3, 3},
        {"-1.5E-", X, 0, 0, "+0", 3, whole},
        {"1.5E+2-", X, 0, 0, "150", 0, 6},                 // the second sign ends the exponent
        {"1.5E+2-", X | CVTAS_IN_WHOLE_TEXT, 0, 0, "+0", 3, 6},
        {"1.5E+2-", X | CVTAS_IN_END_VALID, 0, 0, "150", 0, 6},
        {"1.5-3", X, 0, 0, "0.0015", 0, whole},            // a sign starts the exponent
        {"1.5+3", X, 0, 0, "1500", 0, whole},
        {"1.5-", X, 0, 0, "+0", 3, whole},
        {"1.5-", X | CVTAS_IN_END_VALID, 0, 0, "+0", 3, 3},
        {"1.5-3", X | CVTAS_IN_SIGN_ENDS, 0, 0, "1.5", 0, 3},
        {"1.5D3", X, 0, 0, "1500", 0, whole},
        {"1.5d3", X, 0, 0, "1500", 0, whole},
        {"2Q7", X, 0, 0, "2e7", 0, whole},
        {"2q-7", X, 0, 0, "2e-7", 0, whole},
        {"1.5D3", X | CVTAS_IN_ONLY_E, 0, 0, "1.5", 0, 3},
        {"2Q7", X | CVTAS_IN_ONLY_E, 0, 0, "2", 0, 1},
        {"1.5e3", X | CVTAS_IN_ONLY_E, 0, 0, "1500", 0, whole},
        {"1.5P3", X, 0, 0, "1.5", 0, 3},                   // P only after a hexadecimal significand
        {"1E0000001", X, 0, 0, "10", 0, whole},            // leading exponent zeros are not significant
        {"1E999999", X, 0, 0, "1e999999", 0, whole},
        {"1E1000000", X, 0, 0, "inf", 0, whole},           // seven significant exponent digits
        {"1E1000000", X | CVTAS_IN_REPORT_OVERFLOW, 0, 0, "inf", 8, whole},
        {"0.0000001E1000000", X, 0, 0, "inf", 0, whole},
        {"1E-1000000", X | CVTAS_IN_REPORT_UNDERFLOW, 0, 0, "+0", 9, whole},
        {"-1E-1000000", X | CVTAS_IN_REPORT_UNDERFLOW, 0, 0, "-0", 9, whole},
        {"0E1000000", X, 0, 0, "+0", 0, whole},            // a zero significand ignores its exponent
        {"0E+", X, 0, 0, "+0", 0, whole},
        {"E5", X, 0, 0, "+0", 0, whole},
        {"1.5E3.", X, 0, 0, "1500", 0, 5},                 // a decimal character ends the exponent
        {"1.5E3", X | CVTAS_IN_WHOLE_TEXT, 0, 0, "1500", 0, whole},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, ImpliedDecimalsAndScaleFactor) {
    const Case cases[] = {
        {"123", X, 2, 0, "1.23", 0, whole},
        {"1.23", X, 2, 0, "1.23", 0, whole},               // a decimal character overrides d
        {"123", X, -2, 0, "12300", 0, whole},
        {"123", X, 0, 2, "1.23", 0, whole},
        {"123", X, 2, 2, "0.0123", 0, whole},
        {"1.23E0", X, 0, 2, "1.23", 0, whole},             // k only without an exponent ...
        {"1.23E0", X | CVTAS_IN_SCALE_ALWAYS, 0, 2, "0.0123", 0, whole},   // ... unless asked
        {"1.23E1", X, 3, 2, "12.3", 0, whole},
        {"123E1", X, 2, 0, "12.3", 0, whole},              // d applies with an exponent too
        {"1.23", X, 0, -3, "1230", 0, whole},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, BlanksAndSkippedCharacters) {
    const Case cases[] = {
        {"1 5", X, 0, 0, "1", 0, 1},                       // a blank ends the number ...
        {"1 5", X | CVTAS_IN_BLANK_ZERO, 0, 0, "105", 0, whole},   // ... or is a zero ...
        {"1 5", X | CVTAS_IN_SKIP_BLANK, 0, 0, "15", 0, whole},    // ... or is skipped
        {"1 5", X | CVTAS_IN_SKIP_BLANK | CVTAS_IN_BLANK_ZERO, 0, 0, "15", 0, whole},
        {"1E5 ", X | CVTAS_IN_BLANK_ZERO, 0, 0, "1e50", 0, whole},
        {"1E5 ", X | CVTAS_IN_SKIP_BLANK, 0, 0, "1e5", 0, whole},
        {"1.5  ", X | CVTAS_IN_BLANK_ZERO | CVTAS_IN_WHOLE_TEXT, 0, 0, "1.5", 0, whole},
        {"  12", X | CVTAS_IN_BLANK_ZERO, 0, 2, "0.12", 0, whole},
        {"1.5.3", X | CVTAS_IN_SKIP_PERIOD, 0, 0, "153", 0, whole},   // even the decimal character
        {"1.5.3", X, 0, 0, "1.5", 0, 3},
        {"1,000.5", X | CVTAS_IN_SKIP_COMMA, 0, 0, "1000.5", 0, whole},
        {"3,25", X | CVTAS_IN_SKIP_COMMA | CVTAS_IN_DECIMAL_COMMA, 0, 0, "325", 0, whole},
        {"1_000_000", X | CVTAS_IN_SKIP_UNDERSCORE, 0, 0, "1000000", 0, whole},
        {"1_000", X, 0, 0, "1", 0, 1},
        {"1\t5", X | CVTAS_IN_SKIP_TAB, 0, 0, "15", 0, whole},
        {"1E\t5", X | CVTAS_IN_SKIP_TAB, 0, 0, "1e5", 0, whole},
        {"1E_5", X | CVTAS_IN_SKIP_UNDERSCORE, 0, 0, "1e5", 0, whole},
        {" \t\n\v\f\r-2.5", X | CVTAS_IN_LEADING_SPACE, 0, 0, "-2.5", 0, whole},
        {" 2.5", X, 0, 0, "+0", 0, 0},                     // no leading blanks taken
        {" 2.5", X | CVTAS_IN_WHOLE_TEXT, 0, 0, "+0", 3, 0},
        {"   ", X | CVTAS_IN_LEADING_SPACE, 0, 0, "+0", 0, whole},
        {"   ", X | CVTAS_IN_LEADING_SPACE | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "+0", 3, whole},
        {"  -", X | CVTAS_IN_LEADING_SPACE | CVTAS_IN_END_VALID, 0, 0, "+0", 0, 2},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, DecimalCharacter) {
    const Case cases[] = {
        {"3,25", X | CVTAS_IN_DECIMAL_COMMA, 0, 0, "3.25", 0, whole},
        {"3.25", X | CVTAS_IN_DECIMAL_COMMA, 0, 0, "3", 0, 1},
        {"3,25", X, 0, 0, "3", 0, 1},
        {"1.2.3", X, 0, 0, "1.2", 0, 3},                   // one decimal character
        {".5", X, 0, 0, "0.5", 0, whole},
        {"5.", X, 0, 0, "5", 0, whole},
        {".", X, 0, 0, "+0", 0, whole},
        {".", X | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "+0", 3, whole},
        {"-.0", X, 0, 0, "-0", 0, whole},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, ZerosAndSigns) {
    const Case cases[] = {
        {"-0", X, 0, 0, "-0", 0, whole},
        {"-0.000", X, 0, 0, "-0", 0, whole},
        {"+0", X, 0, 0, "+0", 0, whole},
        {"-", X, 0, 0, "+0", 0, whole},                    // no digit: no signed zero
        {"-", X | CVTAS_IN_END_VALID, 0, 0, "+0", 0, 0},
        {"-0", X | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "-0", 3, whole},
        {"0.0E5", X | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "+0", 3, whole},
        {"-0.001", X | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "-0.001", 0, whole},
        {"000123.4500", X, 0, 0, "123.45", 0, whole},
        {"+-5", X, 0, 0, "+0", 0, whole},                  // the second sign starts an exponent
        {"1.5x", X, 0, 0, "1.5", 0, 3},
        {"1.5x", X | CVTAS_IN_WHOLE_TEXT, 0, 0, "+0", 3, 3},
        {"1.5\0x"sv, X | CVTAS_IN_WHOLE_TEXT, 0, 0, "1.5", 0, 3},   // a NUL ends the text
        {"1.5\0x"sv, CVTAS_IN_WHOLE_TEXT, 0, 0, "+0", 3, 3},
        // 1, 39 zeros, 1: the last digit lies beyond those kept, but counts.
        {"10000000000000000000000000000000000000001", X | CVTAS_IN_ROUND_UP, 0, 0,
         "10000000000000000000000000000000000000001", 0, whole},
    };
    run(cases, std::size(cases));
}

// Zeros in the shapes of the plainest texts, read a word at a time or one
// character at a time: the sign of the text, whatever the exponent or the
// rounding direction, and the no-nonzero-digit check.
TEST(ParseScan, PlainZeros) {
    constexpr uint32_t W = X | CVTAS_IN_WHOLE_TEXT;
    const Case cases[] = {
        {"0", W, 0, 0, "+0", 0, whole},
        {"-0", W, 0, 0, "-0", 0, whole},
        {"+00000000", W, 0, 0, "+0", 0, whole},
        {"-0000000000000", W, 0, 0, "-0", 0, whole},
        {"-0.0", W, 0, 0, "-0", 0, whole},
        {"0.000000", W, 2, 3, "+0", 0, whole},
        {"-0.0000000000000000e+123", W, 0, 0, "-0", 0, whole},
        {"-000000000000000000000000", W, 0, 0, "-0", 0, whole},   // more zeros than a word holds
        {"0e5", W, 0, 0, "+0", 0, whole},
        {"-0E-0005", W, 0, 0, "-0", 0, whole},
        {"-0.0d9999", W, 0, 0, "-0", 0, whole},
        {"-0.0q+1", W | CVTAS_IN_ONLY_E, 0, 0, "+0", 3, 4},
        {"-0.0-3", W, 0, 0, "-0", 0, whole},
        {"-0.0", W | CVTAS_IN_ROUND_DOWN, 0, 0, "-0", 0, whole},
        {"0.0", W | CVTAS_IN_ROUND_DOWN, 0, 0, "+0", 0, whole},
        {"-0e-3", W | CVTAS_IN_ROUND_UP, 0, 0, "-0", 0, whole},
        {"0", CVTAS_IN_ROUND_AWAY | CVTAS_IN_WHOLE_TEXT, 0, 0, "+0", 0, whole},
        {"-0e10", W | CVTAS_IN_ROUND_ZERO, 0, 0, "-0", 0, whole},
        {"-0.0E1", W | CVTAS_IN_NEED_NONZERO, 0, 0, "-0", 3, whole},
        {"0", X | CVTAS_IN_NEED_NONZERO, 0, 0, "+0", 0, whole},   // the check needs the whole text
        {"0.e", W, 0, 0, "+0", 0, whole},
        {"-.0", W, 0, 0, "-0", 0, whole},
    };
    run(cases, std::size(cases));
}

// Texts of the usual shapes around the lengths at which digits are read
// eight at a time: the decimal character at each place of a word, digits
// running past a word, signs and exponents of every length.
TEST(ParseScan, PlainTexts) {
    const Case cases[] = {
        {"1234567.5E0", X, 0, 0, "1234567.5", 0, whole},
        {"1234567.E1", X, 0, 0, "12345670", 0, whole},
        {"123456.75E-2", X, 0, 0, "1234.5675", 0, whole},
        {"1.2345678E3", X, 0, 0, "1234.5678", 0, whole},
        {"1.234567E3", X, 0, 0, "1234.567", 0, whole},
        {"12.3456789E2", X, 0, 0, "1234.56789", 0, whole},
        {"1.E5", X, 0, 0, "1e5", 0, whole},
        {"-1.5E-0005", X, 0, 0, "-1.5e-5", 0, whole},
        {"+1.5e+12", X, 0, 0, "1.5e12", 0, whole},
        {"0.5E-3", X, 0, 0, "0.0005", 0, whole},
        {"00000001.5", X, 0, 0, "1.5", 0, whole},
        {"0.000000012345", X, 0, 0, "1.2345e-8", 0, whole},
        {"1234567890123456789", X, 0, 0, "1234567890123456789", 0, whole},
        {"12345678901234567890", X, 0, 0, "12345678901234567890", 0, whole},
        {"1234567890.123456789", X, 0, 0, "1234567890.123456789", 0, whole},
        {"9007199254740993.0", X, 0, 0, "9007199254740993", 0, whole},
        {"9007199254740993.0", CVTAS_IN_ROUND_AWAY, 0, 0, "9007199254740993", 0, whole},
        {"4.9406564584124654E-324", X, 0, 0, "4.9406564584124654E-324", 0, whole},
        {"1.7976931348623157E308", X, 0, 0, "1.7976931348623157E308", 0, whole},
        {"1.5E", X, 0, 0, "1.5", 0, whole},
        {"1.5E-", X, 0, 0, "+0", 3, whole},
        {"1.25E-1", CVTAS_IN_ROUND_UP, 0, 0, "0.125", 0, whole},
        {"1.25E-1", CVTAS_IN_ROUND_DOWN, 0, 0, "0.125", 0, whole},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, Hexadecimal) {
    constexpr uint32_t H = X | CVTAS_IN_HEX;
    const Case cases[] = {
        {"0x1.8p1", H, 0, 0, "3", 0, whole},
        {"-0X10P-4", H, 0, 0, "-1", 0, whole},
        {"+0x.8p1", H, 0, 0, "1", 0, whole},
        {"0xAbCdEfp0", H, 0, 0, "11259375", 0, whole},
        {"0x0p0", H, 0, 0, "+0", 0, whole},
        {"-0x0.0p0", H, 0, 0, "-0", 0, whole},
        {"0x00.01p4", H, 0, 0, "0.0625", 0, whole},
        {"0x1.8", H, 0, 0, "+0", 3, whole},                // a P exponent is needed
        {"0x1p", H, 0, 0, "+0", 3, whole},                 // with a digit
        {"0x1p+", H, 0, 0, "+0", 3, whole},
        {"0x", H, 0, 0, "+0", 3, whole},                   // the 0 of 0x is no digit
        {"0xp1", H, 0, 0, "+0", 3, whole},
        {"00x1", H, 0, 0, "+0", 0, 2},                     // two zeros: the x ends the number
        {"0.x1", H, 0, 0, "+0", 0, 2},
        {"1x1", H, 0, 0, "1", 0, 1},
        {"0x1p1", X, 0, 0, "+0", 0, 1},                    // not without the option
        {"0x1 p1", H | CVTAS_IN_SKIP_BLANK, 0, 0, "+0", 3, 3},   // blanks end a hexadecimal number
        {"0x1p1-2", H, 0, 0, "2", 0, 5},
        {"0x1p1 ", H | CVTAS_IN_BLANK_ZERO, 0, 0, "2", 0, 5},
        {"0x1.8p1", H, 0, 3, "3", 0, whole},               // d does not apply; k only with 0x400
        {"0x1.8p1", H | CVTAS_IN_SCALE_ALWAYS, 0, 1, "1.5", 0, whole},
        {"0x1,8p1", H | CVTAS_IN_DECIMAL_COMMA, 0, 0, "3", 0, whole},
        {"0x1_8p0", H | CVTAS_IN_SKIP_UNDERSCORE, 0, 0, "24", 0, whole},
        {"0x1p-1074", H, 0, 0, "0x1p-1074", 0, whole},
        {"0x1.000000000000000000000000000000000001p0", H | CVTAS_IN_ROUND_UP, 0, 0,
         "0x1.000000000000000000000000000000000001p0", 0, whole},
        {"0x1.fffffffffffffffffffffffffffffffffffp0", H, 0, 0, "0x1.fffffffffffffffffffffffffffffffffffp0", 0,
         whole},
        {"0x1p99999", H, 0, 0, "inf", 0, whole},
        {"0x1p-99999", H | CVTAS_IN_REPORT_UNDERFLOW, 0, 0, "+0", 9, whole},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, InfinityWords) {
    constexpr uint32_t W = X | CVTAS_IN_WORDS;
    const Case cases[] = {
        {"inf", W, 0, 0, "inf", 0, whole},
        {"+Infinity", W, 0, 0, "inf", 0, whole},
        {"-INF", W, 0, 0, "-inf", 0, whole},
        {"INFIN", W, 0, 0, "+0", 0, 0},                    // neither INF nor INFINITY
        {"INFI", W, 0, 0, "+0", 0, 0},
        {"-INFI", W, 0, 0, "+0", 0, 1},
        {"INFINITY5", W, 0, 0, "inf", 0, 8},
        {"INFx", W, 0, 0, "inf", 0, 3},
        {"INF", W | CVTAS_IN_REPORT_SPECIAL, 0, 0, "inf", 12, whole},
        {"INFx", W | CVTAS_IN_REPORT_SPECIAL | CVTAS_IN_WHOLE_TEXT, 0, 0, "inf", 15, 3},
        {"INF  ", W | CVTAS_IN_WHOLE_TEXT, 0, 0, "inf", 3, 3},
        {"INF  ", W | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_SKIP_BLANK, 0, 0, "inf", 0, whole},
        {"INF  ", W | CVTAS_IN_END_VALID | CVTAS_IN_SKIP_BLANK, 0, 0, "inf", 0, 3},
        // The no-nonzero-digit check runs after the word too; the value stays.
        {"INF", W | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_NEED_NONZERO, 0, 0, "inf", 3, whole},
        {"inf", X, 0, 0, "+0", 0, 0},                      // not without the option
        {"0inf", W, 0, 0, "+0", 0, 1},                     // no digit may come first
        {".inf", W, 0, 0, "+0", 0, 1},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, NanWords) {
    constexpr uint32_t W = X | CVTAS_IN_WORDS;
    const Case cases[] = {
        {"NaN", W, 0, 0, "nan", 0, whole},                 // the default NaN: sign bit set
        {"+NaN", W, 0, 0, "nan", 0, whole},
        {"+NAN(x1)", W, 0, 0, "+nan", 0, whole},           // a tagged + NaN clears the sign
        {"-NAN(x1)", W, 0, 0, "nan", 0, whole},
        {"NAN(x1)", W, 0, 0, "nan", 0, whole},
        {"NAN()", W, 0, 0, "nan", 0, whole},
        {"NAN (ab_9)", W, 0, 0, "nan", 0, whole},          // the blank belongs to the tag
        {"NAN(x 1)", W, 0, 0, "nan", 0, 3},
        {"NAN(ab", W, 0, 0, "nan", 0, 3},
        {"NAN((a))", W, 0, 0, "nan", 0, 3},
        {"+NAN(ab", W, 0, 0, "nan", 0, 4},
        {"+NAN(x1)", CVTAS_IN_WORDS, 0, 0, "nan", 0, 4},   // tags only with the extended bit
        {"+NAN(x1)", CVTAS_IN_WORDS | CVTAS_IN_WHOLE_TEXT, 0, 0, "nan", 3, 4},
        {"NAN(x 1)", W | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_REPORT_SPECIAL, 0, 0, "nan", 11, 3},
        {"NAN", W | CVTAS_IN_REPORT_SPECIAL, 0, 0, "nan", 10, whole},
        {"NAN  ", W | CVTAS_IN_WHOLE_TEXT, 0, 0, "nan", 3, 3},
        {"NAN(q)  ", W | CVTAS_IN_WHOLE_TEXT | CVTAS_IN_SKIP_BLANK | CVTAS_IN_END_VALID, 0, 0, "nan", 0, whole},
        {"NAN\0junk"sv, W | CVTAS_IN_WHOLE_TEXT, 0, 0, "nan", 0, 3},   // a NUL ends the text
        {"NAN\0junk"sv, CVTAS_IN_WORDS | CVTAS_IN_WHOLE_TEXT, 0, 0, "nan", 3, 3},
        {"NA", W, 0, 0, "+0", 0, 0},
        {"nan", X, 0, 0, "+0", 0, 0},
    };
    run(cases, std::size(cases));
}

TEST(ParseScan, LengthBelowOne) {
    const char *text = "1.5";
    for (int32_t len : {0, -1, -100}) {
        for (Binary f : formats) {
            const parse_test::Parsed got = parse_test::parse_n(f, text, len, X);
            EXPECT_EQ(got.status, 6) << len << " " << parse_test::name_of(f);
            EXPECT_EQ(got.low | got.high, 0u) << len << " " << parse_test::name_of(f);
            EXPECT_EQ(got.end, 0) << len << " " << parse_test::name_of(f);
        }
    }
}

// The variadic decimal character wins over the comma option; end and status may be null.
TEST(ParseScan, VariadicDecimalCharacter) {
    char *end = nullptr;
    int32_t st = -1;
    EXPECT_EQ(cvtas_a_to_t("3;25", 4, X | CVTAS_IN_DECIMAL_ARG, 0, 0, &end, &st, ';'), 3.25);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(cvtas_a_to_t("3,25", 4, X | CVTAS_IN_DECIMAL_ARG | CVTAS_IN_DECIMAL_COMMA, 0, 0, &end, &st, '.'), 3.0);
    EXPECT_EQ(cvtas_a_to_s("3;25", 4, X | CVTAS_IN_DECIMAL_ARG, 0, 0, nullptr, nullptr, ';'), 3.25f);
    const cvtas_quad_bits q = cvtas_a_to_x("3;25", 4, X | CVTAS_IN_DECIMAL_ARG, 0, 0, nullptr, nullptr, ';');
    const kit::BinaryBits want = kit::binary_of_decimal(Binary::b128, "3.25", kit::Round::nearest_even);
    EXPECT_EQ(q.low, want.low);
    EXPECT_EQ(q.high, want.high);
    EXPECT_EQ(cvtas_a_to_t("1.5", 3, X, 0, 0, nullptr, nullptr), 1.5);
}

TEST(ParseScan, NanTagScanners) {
    struct TagCase {
        std::string_view text;
        int32_t length;
        int64_t count;
    };
    const TagCase cases[] = {
        {"(x1)", 4, 4},       {"()", 2, 2},           {" (ab_9)", 7, 7},   {"\t\n(Q)rest", 9, 5},
        {"(x 1)", 5, 0},      {"(ab", 3, 0},          {"((a))", 5, 0},     {"x(1)", 4, 0},
        {"(x1)", 3, 0},       {"(x\0)"sv, 4, 0},      {"", 0, 0},          {"(a)", -1, 0},
    };
    for (const TagCase &c : cases) {
        const cvtas_nan_t_result t = cvtas__nan_t(c.text.data(), c.length);
        EXPECT_EQ(t.count, c.count) << "'" << c.text << "'";
        uint64_t tb;
        std::memcpy(&tb, &t.value, 8);
        EXPECT_EQ(tb, 0xFFF8000000000000ull);
        const cvtas_nan_s_result s = cvtas__nan_s(c.text.data(), c.length);
        EXPECT_EQ(s.count, c.count);
        uint32_t sb;
        std::memcpy(&sb, &s.value, 4);
        EXPECT_EQ(sb, 0xFFC00000u);
        const cvtas_nan_x_result x = cvtas__nan_x(c.text.data(), c.length);
        EXPECT_EQ(x.count, c.count);
        EXPECT_EQ(x.value.high, 0xFFFF800000000000ull);
        EXPECT_EQ(x.value.low, 0u);
    }
    EXPECT_EQ(cvtas__nan_t(nullptr, 5).count, 0);
}

}  // namespace
