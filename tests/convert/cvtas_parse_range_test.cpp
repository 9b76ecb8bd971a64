// The decimal-to-binary engine at the edges of each format: overflow and
// underflow under every rounding code, subnormals, the option that makes a
// subnormal result an underflow, and the texts on which rounding once went
// wrong (fast paths that ignored the rounding code, binary32 rounded twice,
// rounded powers of ten with no error bound, ties decided on the kept
// digits only), each under every rounding mode of the calling thread.

#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "tests/convert/cvtas_parse_call.h"
#include "tests/kit/child.h"
#include "tests/kit/exact_oracle.h"
#include "tests/kit/traps.h"

namespace {

using kit::Binary;

// Rounding code 0 means nearest-even only when this bit is present; a row with options 0 asks for
// ties away instead.
constexpr uint32_t X = CVTAS_IN_EXTENDED;
// Each table row is parsed under these four thread modes and must give the same bits and status,
// since the option word alone decides the rounding.
constexpr int fe_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// One text with the exact outcome wanted. For binary32 and binary64 the whole pattern, sign
// included, sits in low and high stays 0, because parse_n widens the smaller formats into low.
struct Case {
    Binary f;
    const char *text;
    uint32_t opts;
    uint64_t low, high;    // the bits wanted
    // In these tables 0 is a plain result, 8 a reported overflow and 9 a reported underflow; 8 and
    // 9 appear only in rows that ask for the report.
    int status;
};

// Parses each row with d and k left at 0 and compares bits and status. The end offset is not
// compared here.
void run(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        for (int fe : fe_modes) {
            std::fesetround(fe);
            const parse_test::Parsed got = parse_test::parse(c.f, c.text, c.opts);
            // Nearest is restored before the row text is built and the expectations run, so a
            // directed mode covers the engine call alone and does not leak into the oracle or a
            // later test.
            std::fesetround(FE_TONEAREST);
            const std::string row = std::string(c.text) + " " + parse_test::name_of(c.f) + " options " +
                                    std::to_string(c.opts) + " thread mode " + std::to_string(fe);
            EXPECT_EQ(got.low, c.low) << row;
            EXPECT_EQ(got.high, c.high) << row;
            EXPECT_EQ(got.status, c.status) << row;
        }
    }
}

// Each wanted pattern is also what the oracle says, so that the table
// itself is checked.
void agree_with_oracle(const Case *cases, size_t n) {
    // Only the bits are compared, as the oracle returns no status; the status column rests on the
    // table itself.
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        // The rounding code is the three-bit field at bits 22 to 24 of the options.
        unsigned code = (c.opts >> 22) & 7;
        // Code 0 without the extended bit is turned into 6, the oracle's code for ties away. Thus
        // 9007199254740993 with options 0 is expected to end in 1, while with X it ends in 0.
        if (code == 0 && !(c.opts & X)) code = 6;
        const kit::BinaryBits b = kit::binary_of_decimal(c.f, c.text, kit::round_of_code(code));
        // With this option 1E-310 is wanted as 0, although IEEE rounding gives a nonzero
        // subnormal, so such rows are checked by run alone.
        if (c.opts & CVTAS_IN_SUBNORMAL_UNDERFLOW) continue;   // no IEEE rounding: the engine's own rule
        EXPECT_EQ(b.low, c.low) << c.text;
        EXPECT_EQ(b.high, c.high) << c.text;
    }
}

TEST(ParseRange, RoundingThatWentWrong) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles: ties to even give 2^53, ties away
    // 2^53 + 2. 1.0000000596046448 lies about 2.5E-17 above 1 + 2^-24, the midpoint of two floats;
    // going through double would land on that midpoint and then fall to 1, where a single rounding
    // gives 0x3F800001. Likewise 0.99999999999999999 is 1 as a double, yet must round down to
    // 0x3F7FFFFF. The texts of 1 with many zeros are exact, so no direction may move them.
    const Case cases[] = {
        {Binary::b64, "0.1", CVTAS_IN_ROUND_DOWN, 0x3FB9999999999999ull, 0, 0},
        {Binary::b64, "0.1", CVTAS_IN_ROUND_UP, 0x3FB999999999999Aull, 0, 0},
        {Binary::b64, "-0.1", CVTAS_IN_ROUND_UP, 0xBFB9999999999999ull, 0, 0},
        {Binary::b64, "9007199254740993", CVTAS_IN_ROUND_AWAY, 0x4340000000000001ull, 0, 0},   // 2^53 + 2
        {Binary::b64, "9007199254740993", X, 0x4340000000000000ull, 0, 0},
        {Binary::b64, "9007199254740993", 0, 0x4340000000000001ull, 0, 0},   // code 0 without X: ties away
        {Binary::b32, "1.0000000596046448", X, 0x3F800001u, 0, 0},
        {Binary::b32, "0.99999999999999999", CVTAS_IN_ROUND_DOWN, 0x3F7FFFFFu, 0, 0},
        {Binary::b32, "0.99999999999999999", CVTAS_IN_ROUND_ZERO, 0x3F7FFFFFu, 0, 0},
        {Binary::b32, "0.99999999999999999", X, 0x3F800000u, 0, 0},
        {Binary::b32, "1.00000000000000000000000", CVTAS_IN_ROUND_DOWN, 0x3F800000u, 0, 0},
        {Binary::b64, "1.00000000000000000000000", CVTAS_IN_ROUND_DOWN, 0x3FF0000000000000ull, 0, 0},
        {Binary::b128, "1.00000000000000000000000", CVTAS_IN_ROUND_DOWN, 0, 0x3FFF000000000000ull, 0},
        {Binary::b128, "1.00000000000000000000000", CVTAS_IN_ROUND_UP, 0, 0x3FFF000000000000ull, 0},
        // The exact midpoint of 0x48078287F49C4A1E and ...4A1F, beyond 38 digits.
        {Binary::b64, "1000000000000000166382757549346148843520", CVTAS_IN_ROUND_AWAY, 0x48078287F49C4A1Full, 0, 0},
        {Binary::b64, "1000000000000000166382757549346148843520", X, 0x48078287F49C4A1Eull, 0, 0},
        {Binary::b64, "1000000000000000166382757549346148843520.000000000000000000001", X, 0x48078287F49C4A1Full, 0,
         0},
    };
    run(cases, std::size(cases));
    agree_with_oracle(cases, std::size(cases));
}

// Overflow is judged by the rounded result and not by the size of the text: status 8 goes with an
// infinity. Where the direction points back toward zero, the largest finite value comes out with
// status 0, so 1E309 rounded down gives max but -1E309 rounded down gives minus infinity.
TEST(ParseRange, Overflow) {
    // Binary64 patterns; neg is the sign bit, combined with the other two for negative results.
    constexpr uint64_t inf = 0x7FF0000000000000ull, max = 0x7FEFFFFFFFFFFFFFull, neg = 0x8000000000000000ull;
    constexpr uint32_t O = CVTAS_IN_REPORT_OVERFLOW;
    // The halfway point above max is 2^1024 - 2^970, about 1.7976931348623158079E308. The text
    // ending in 053 lies just below it and gives max; the one ending in 054 lies just above and
    // gives infinity. The 309-digit integer is max itself, so rounding up must leave it alone and
    // report nothing. For binary32 the halfway point is near 3.40282357E38, between 3.4028235E38
    // and 3.4028236E38.
    const Case cases[] = {
        {Binary::b64, "1E309", X, inf, 0, 0},
        {Binary::b64, "1E309", X | O, inf, 0, 8},
        {Binary::b64, "-1E309", X | O, inf | neg, 0, 8},
        {Binary::b64, "1E309", CVTAS_IN_ROUND_ZERO | O, max, 0, 0},   // toward zero: no overflow
        {Binary::b64, "-1E309", CVTAS_IN_ROUND_ZERO | O, max | neg, 0, 0},
        {Binary::b64, "1E309", CVTAS_IN_ROUND_DOWN | O, max, 0, 0},
        {Binary::b64, "-1E309", CVTAS_IN_ROUND_DOWN | O, inf | neg, 0, 8},
        {Binary::b64, "1E309", CVTAS_IN_ROUND_UP | O, inf, 0, 8},
        {Binary::b64, "-1E309", CVTAS_IN_ROUND_UP | O, max | neg, 0, 0},
        {Binary::b64, "1E309", CVTAS_IN_ROUND_AWAY | O, inf, 0, 8},
        {Binary::b64, "1E1000000", X | O, inf, 0, 8},
        {Binary::b64, "1E1000000", CVTAS_IN_ROUND_ZERO | O, max, 0, 0},
        {Binary::b64, "0E1000000", X | O, 0, 0, 0},
        // The largest value, the halfway point above it and just beyond.
        {Binary::b64, "1.7976931348623157E308", X | O, max, 0, 0},
        {Binary::b64, "1.797693134862315807937289714053E308", X | O, max, 0, 0},
        {Binary::b64, "1.797693134862315807937289714054E308", X | O, inf, 0, 8},
        {Binary::b64, "1.797693134862315807937289714054E308", CVTAS_IN_ROUND_DOWN | O, max, 0, 0},
        {Binary::b64, "1.7976931348623157082E308", CVTAS_IN_ROUND_UP | O, inf, 0, 8},
        {Binary::b64, "1.7976931348623157081E308", CVTAS_IN_ROUND_UP | O, max, 0, 0},
        {Binary::b64, "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368", CVTAS_IN_ROUND_UP | O, max, 0, 0},
        {Binary::b32, "3.4028235E38", X | O, 0x7F7FFFFFu, 0, 0},
        {Binary::b32, "3.4028236E38", X | O, 0x7F800000u, 0, 8},
        {Binary::b32, "3.4028235677973366E38", CVTAS_IN_ROUND_ZERO | O, 0x7F7FFFFFu, 0, 0},
        {Binary::b32, "1E39", X | O, 0x7F800000u, 0, 8},
        {Binary::b128, "1.18973149535723176508575932662800702E4932", X | O, 0xFFFFFFFFFFFFFFFFull, 0x7FFEFFFFFFFFFFFFull, 0},
        {Binary::b128, "1.18973149535723176508575932662800713E4932", X | O, 0, 0x7FFF000000000000ull, 8},
        {Binary::b128, "1E4933", CVTAS_IN_ROUND_ZERO | O, 0xFFFFFFFFFFFFFFFFull, 0x7FFEFFFFFFFFFFFFull, 0},
    };
    run(cases, std::size(cases));
    agree_with_oracle(cases, std::size(cases));
}

// Status 9 needs a nonzero text whose result is zero, and that zero keeps the sign of the text. A
// direction pointing away from zero gives the smallest subnormal instead, with status 0.
TEST(ParseRange, UnderflowAndSubnormals) {
    constexpr uint64_t neg = 0x8000000000000000ull;
    // U asks for status 9, while S replaces a subnormal result and reports nothing by itself:
    // 1E-310 with S but not U is 0 with status 0.
    constexpr uint32_t U = CVTAS_IN_REPORT_UNDERFLOW, S = CVTAS_IN_SUBNORMAL_UNDERFLOW;
    // With S the test comes after rounding. 2.2250738585072013E-308 is about 0.8E-324 below the
    // smallest normal, less than half the spacing of 4.94E-324, so it rounds up to that normal and
    // is kept; the text ending in 2011 is about 2.8E-324 below, rounds to a subnormal and becomes
    // 0. Rounding away from zero under S gives the smallest subnormal, whatever the size of the
    // subnormal replaced: 1E-310 rounded up has the bits 1.
    const Case cases[] = {
        {Binary::b64, "1E-400", X, 0, 0, 0},
        {Binary::b64, "1E-400", X | U, 0, 0, 9},
        {Binary::b64, "-1E-400", X | U, neg, 0, 9},
        {Binary::b64, "1E-400", CVTAS_IN_ROUND_UP | U, 1, 0, 0},   // the smallest subnormal, no status
        {Binary::b64, "-1E-400", CVTAS_IN_ROUND_DOWN | U, neg | 1, 0, 0},
        {Binary::b64, "-1E-400", CVTAS_IN_ROUND_UP | U, neg, 0, 9},
        {Binary::b64, "1E-1000000", CVTAS_IN_ROUND_UP | U, 1, 0, 0},
        {Binary::b64, "2.4703282292062328E-324", X | U, 1, 0, 0},   // just above half the smallest subnormal
        {Binary::b64, "2.4703282292062327E-324", X | U, 0, 0, 9},
        {Binary::b64, "2.4703282292062327E-324", CVTAS_IN_ROUND_UP | U, 1, 0, 0},
        {Binary::b64, "4.9406564584124654E-324", X | U, 1, 0, 0},
        {Binary::b64, "2.2250738585072009E-308", X | U, 0x000FFFFFFFFFFFFFull, 0, 0},   // the largest subnormal
        {Binary::b64, "2.2250738585072014E-308", X | U, 0x0010000000000000ull, 0, 0},   // the smallest normal
        // A subnormal result taken as an underflow.
        {Binary::b64, "1E-310", X | S | U, 0, 0, 9},
        {Binary::b64, "1E-310", X | S, 0, 0, 0},
        {Binary::b64, "-1E-310", X | S | U, neg, 0, 9},
        {Binary::b64, "1E-310", CVTAS_IN_ROUND_UP | S | U, 1, 0, 0},
        {Binary::b64, "-1E-310", CVTAS_IN_ROUND_DOWN | S | U, neg | 1, 0, 0},
        {Binary::b64, "2.2250738585072014E-308", X | S | U, 0x0010000000000000ull, 0, 0},
        {Binary::b64, "2.2250738585072013E-308", X | S | U, 0x0010000000000000ull, 0, 0},   // rounds up to it
        {Binary::b64, "2.2250738585072011E-308", X | S | U, 0, 0, 9},
        {Binary::b32, "1.4E-45", X | U, 1, 0, 0},
        {Binary::b32, "7.0E-46", X | U, 0, 0, 9},
        {Binary::b32, "7.1E-46", X | U, 1, 0, 0},
        {Binary::b32, "1E-40", X | S | U, 0, 0, 9},
        {Binary::b32, "1.17549435E-38", X | S | U, 0x00800000u, 0, 0},
        {Binary::b128, "6.4751751194380251109244389582276465525E-4966", X | U, 1, 0, 0},
        {Binary::b128, "3.2E-4966", X | U, 0, 0, 9},
        {Binary::b128, "3.2E-4966", CVTAS_IN_ROUND_UP | U, 1, 0, 0},
        {Binary::b128, "1E-4940", X | S | U, 0, 0, 9},
    };
    run(cases, std::size(cases));
    agree_with_oracle(cases, std::size(cases));
}

// A program that traps the inexact exception: the engine must neither trap
// nor answer differently (it leaves the processor's arithmetic alone then).
TEST(ParseRange, InexactTrapEnabled) {
    struct Text {
        Binary f;
        const char *text;
        uint32_t opts;
    };
    const Text texts[] = {
        {Binary::b64, "0.1", X},          {Binary::b64, "3.14159", X},   {Binary::b64, "1.23456E-7", X},
        {Binary::b64, "-2.5E10", X},      {Binary::b64, "0.1", CVTAS_IN_ROUND_DOWN},
        {Binary::b32, "0.1", X},          {Binary::b128, "0.1", X},
    };
    // Filled before the trap is enabled, so the oracle's own arithmetic never runs with inexact
    // unmasked; the child reads it by reference.
    kit::BinaryBits want[std::size(texts)];
    for (size_t i = 0; i < std::size(texts); ++i) {
        // Code 0 needs no turning into 6 here, because each text has either X or a nonzero
        // rounding code.
        unsigned code = (texts[i].opts >> 22) & 7;
        want[i] = kit::binary_of_decimal(texts[i].f, texts[i].text, kit::round_of_code(code));
    }
    for (int fe : fe_modes) {
        // A child per thread mode: a trap would end the child and not the test program, and the
        // changed floating-point state disappears with it, so nothing is restored.
        const kit::ChildResult r = kit::run_child([&] {
            std::fesetround(fe);
            // Clearing a mask bit enables its trap. Changing the value just read keeps the
            // rounding direction that fesetround has set in the same register.
            kit::fpu::set_mxcsr(kit::fpu::mxcsr() & ~0x1000u);   // inexact unmasked
            for (size_t i = 0; i < std::size(texts); ++i) {
                const parse_test::Parsed got = parse_test::parse(texts[i].f, texts[i].text, texts[i].opts);
                // The exit code carries the mismatch to the parent, where a failed expectation in
                // the child would not count. It names the row: 14 is index 4, 0.1 rounded down.
                if (got.low != want[i].low || got.high != want[i].high) std::_Exit(10 + static_cast<int>(i));
            }
        });
        EXPECT_TRUE(r.exited && r.status == 0) << "thread mode " << fe << ": " << describe(r);
    }
}

}  // namespace
