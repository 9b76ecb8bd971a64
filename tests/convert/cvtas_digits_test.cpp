// The digit engine's documented cases, its texts and classes, hexadecimal
// mode and the fixed-mode boundaries, through the exported entries.

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/convert/cvtas_engine.h"
#include "tests/kit/child.h"
#include "tests/kit/exact_oracle.h"
#include "tests/kit/traps.h"

namespace {

using cvtas_test::Output;
using kit::Binary;

// Enables the round code, HEX and C_TEXTS, and the table tests both sides of that. HEX alone still
// gives decimal digits, C_TEXTS alone still gives "NaN" with class 0, and UP alone still rounds
// 0.125 to "12".
constexpr uint32_t EXT = 0x80000000u;
// The request is then for places after the point: frac says how many, and may be negative to round
// left of the point, while ndigits becomes an upper bound on the digits.
constexpr uint32_t FIXED = 0x2u;
// At least one digit survives the removal: -0.0 in five digits becomes "0", not an empty text.
constexpr uint32_t STRIP = 0x80u;
// The digits become hexadecimal and the exponent a power of two, with the first digit's top bit
// set. So 1.0 reads "800" with exponent 1, that is 0.8 hex (one half) times 2^1, and 0.1 reads
// "ccccd" with exponent -3.
constexpr uint32_t HEX = 0x800u;
constexpr uint32_t UPPER = 0x1000u;
// Changes the class code as well as the text: a NaN, class 0 without it, is told apart as 5 for
// quiet and 6 for signalling, negated when the sign bit is set.
constexpr uint32_t C_TEXTS = 0x2000u;
// Affects the digits and status but not the class: the smallest subnormal gives "0000" with status
// 11 and still reports class 2.
constexpr uint32_t SUB_ZERO = 0x10000000u;
// Needed for status 10 on a NaN and 12 on an infinity, which otherwise report 0. A zero result
// reports 11 with or without it.
constexpr uint32_t STATUS = 0x40000000u;
// A three-bit code at bit 22: 1, 2, 4 and 6 here. The lowest bit, ZERO, also switches the code on
// without EXT, so ZERO | UP is code 5 and rounds 0.125 up to "13".
constexpr uint32_t ZERO = 0x400000u, DOWN = 0x800000u, UP = 0x1000000u, AWAY = 0x1800000u;

// Copies the representation, so the sign of -0.0 reaches the engine intact.
uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}
// Goes through a 32-bit integer so that the upper half of the result is zero. The literal's type
// picks the overload: 0.1f must keep its suffix in a binary32 row.
uint64_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
// The low half comes first, matching both the byte order of x86 that the copy below relies on and
// the argument order of call_engine.
struct Quad {
    uint64_t low, high;
};
Quad bits_of(__float128 v) {
    Quad q;
    std::memcpy(&q, &v, 16);
    return q;
}

struct Case {
    const char *what;
    Binary fmt;
    // The value's bits; high matters for binary128 alone and is 0 in the narrower rows.
    uint64_t low, high;
    // Passed on in this order, and frac is 0 in the rows without FIXED.
    int nd, frac;
    uint32_t flags;
    const char *text;
    // The start is 1 for ordinary digits, leaving a place in front for a carry; it is 0 after a
    // carry, for zeros, for a lone rounded-up unit and for the NaN and infinity texts. The
    // exponent puts the point before the first digit (1.0 is "100" with exponent 1), but for those
    // texts it is their length. A negative class code marks a negative value, except -9, which
    // answers a request for no digits.
    int start, exponent, class_code, status;
};

// These must stay above the table: its binary128 rows read them during dynamic initialization,
// which runs in order of definition.
const Quad q_one = bits_of(static_cast<__float128>(1.0));
const Quad q_third = bits_of(static_cast<__float128>(1) / 3);
const Quad q_nan = {0, 0xFFFF800000000000ull};   // negative quiet NaN

// Two rows traced. 9.9996 in four digits rounds up past 9999, so the text is "1000" from offset 0
// and the exponent grows from 1 to 2. In fixed mode 620 with frac -3 has no digit at the 10^3
// place, but exceeds half a unit there, so it becomes one unit: "1000" with exponent 4. Infinity
// rows ask for two digits and still get all eight letters, so ndigits does not bound the texts.
const Case cases[] = {
    {"0.1, 20 digits: the exact binary value", Binary::b64, bits_of(0.1), 0, 20, 0, 0, "10000000000000000555", 1, 0, 3, 0},
    {"1.0, 3 digits", Binary::b64, bits_of(1.0), 0, 3, 0, 0, "100", 1, 1, 3, 0},
    {"9.9996, 4 digits: carry to a new digit", Binary::b64, bits_of(9.9996), 0, 4, 0, 0, "1000", 0, 2, 3, 0},
    {"0.125 nearest-even", Binary::b64, bits_of(0.125), 0, 2, 0, 0, "12", 1, 0, 3, 0},
    {"0.125 nearest-away", Binary::b64, bits_of(0.125), 0, 2, 0, EXT | AWAY, "13", 1, 0, 3, 0},
    {"0.125 up", Binary::b64, bits_of(0.125), 0, 2, 0, EXT | UP, "13", 1, 0, 3, 0},
    {"0.125 toward zero", Binary::b64, bits_of(0.125), 0, 2, 0, EXT | ZERO, "12", 1, 0, 3, 0},
    {"-0.125 down", Binary::b64, bits_of(-0.125), 0, 2, 0, EXT | DOWN, "13", 1, 0, -3, 0},
    {"-0.125 up", Binary::b64, bits_of(-0.125), 0, 2, 0, EXT | UP, "12", 1, 0, -3, 0},
    {"1.0 up: exact, no extra unit", Binary::b64, bits_of(1.0), 0, 3, 0, EXT | UP, "100", 1, 1, 3, 0},
    {"12.0 down: exact, no unit less", Binary::b64, bits_of(12.0), 0, 3, 0, EXT | DOWN, "120", 1, 2, 3, 0},
    {"1.5 toward zero, 1 digit", Binary::b64, bits_of(1.5), 0, 1, 0, EXT | ZERO, "1", 1, 1, 3, 0},
    {"50 digits: 39 significant", Binary::b64, bits_of(0.1), 0, 50, 0, 0,
     "10000000000000000555111512312578270211800000000000", 1, 0, 3, 0},
    {"1/3, 39 digits", Binary::b64, bits_of(1.0 / 3), 0, 39, 0, 0, "333333333333333314829616256247390992939", 1, 0, 3, 0},
    {"largest binary64", Binary::b64, bits_of(DBL_MAX), 0, 17, 0, 0, "17976931348623157", 1, 309, 3, 0},
    {"smallest binary64", Binary::b64, 1, 0, 17, 0, 0, "49406564584124654", 1, -323, 2, 0},
    {"trailing zeros removed", Binary::b64, bits_of(1.0), 0, 5, 0, STRIP, "1", 1, 1, 3, 0},
    {"round code by 0x400000 alone", Binary::b64, bits_of(0.125), 0, 2, 0, ZERO | UP, "13", 1, 0, 3, 0},
    {"round code ignored without its enable", Binary::b64, bits_of(0.125), 0, 2, 0, UP, "12", 1, 0, 3, 0},
    // Fixed mode.
    {"fixed 0.05, frac 1: one unit", Binary::b64, bits_of(0.05), 0, 10, 1, FIXED, "1", 0, 0, 3, 0},
    {"fixed 0.05, frac 1, toward zero", Binary::b64, bits_of(0.05), 0, 10, 1, FIXED | EXT | ZERO, "00", 0, 1, 3, 11},
    {"fixed 0.00001, frac 2, up", Binary::b64, bits_of(0.00001), 0, 10, 2, FIXED | EXT | UP, "1", 0, -1, 3, 0},
    {"fixed 0.00001, frac 2, down", Binary::b64, bits_of(0.00001), 0, 10, 2, FIXED | EXT | DOWN, "000", 0, 1, 3, 11},
    {"fixed -0.00001, frac 2, down", Binary::b64, bits_of(-0.00001), 0, 10, 2, FIXED | EXT | DOWN, "1", 0, -1, -3, 0},
    {"fixed 0.5, frac 0, a tie to even zero", Binary::b64, bits_of(0.5), 0, 10, 0, FIXED, "0", 0, 1, 3, 11},
    {"fixed 0.5, frac 0, a tie away", Binary::b64, bits_of(0.5), 0, 10, 0, FIXED | EXT | AWAY, "1", 0, 1, 3, 0},
    {"fixed 1.5, frac 0", Binary::b64, bits_of(1.5), 0, 10, 0, FIXED, "2", 1, 1, 3, 0},
    {"fixed 12345.678, frac 10: ndigits bound", Binary::b64, bits_of(12345.678), 0, 10, 10, FIXED, "1234567800", 1, 5, 3, 0},
    {"fixed 999.6, frac 0, nd 3: carry", Binary::b64, bits_of(999.6), 0, 3, 0, FIXED, "100", 0, 4, 3, 0},
    {"fixed 99.96, frac 1: carry grows the count", Binary::b64, bits_of(99.96), 0, 10, 1, FIXED, "1000", 0, 3, 3, 0},
    {"fixed 12345.6, frac -2", Binary::b64, bits_of(12345.6), 0, 10, -2, FIXED, "12300", 1, 5, 3, 0},
    {"fixed 12345.6, frac -2, nd 4", Binary::b64, bits_of(12345.6), 0, 4, -2, FIXED, "1230", 1, 5, 3, 0},
    {"fixed 620, frac -3: one unit of 10^3", Binary::b64, bits_of(620.0), 0, 10, -3, FIXED, "1000", 0, 4, 3, 0},
    {"fixed 0.5, frac -2, up: below 1", Binary::b64, bits_of(0.5), 0, 10, -2, FIXED | EXT | UP, "1", 0, 3, 3, 0},
    {"fixed zero result: frac + 1 zeros", Binary::b64, bits_of(0.0), 0, 10, 3, FIXED, "0000", 0, 1, 1, 11},
    {"fixed zero result: at most ndigits", Binary::b64, bits_of(0.0), 0, 2, 3, FIXED, "00", 0, 1, 1, 11},
    // Zeros and texts.
    {"-0.0", Binary::b64, bits_of(-0.0), 0, 5, 0, 0, "00000", 0, 1, -1, 11},
    {"-0.0, zeros removed", Binary::b64, bits_of(-0.0), 0, 5, 0, STRIP, "0", 0, 1, -1, 11},
    {"subnormal as zero", Binary::b64, 1, 0, 4, 0, SUB_ZERO, "0000", 0, 1, 2, 11},
    {"NaN", Binary::b64, 0x7FF8000000000000ull, 0, 5, 0, 0, "NaN", 0, 3, 0, 0},
    {"NaN with status", Binary::b64, 0x7FF8000000000000ull, 0, 5, 0, STATUS, "NaN", 0, 3, 0, 10},
    {"negative quiet NaN, C texts", Binary::b64, 0xFFF8000000000000ull, 0, 5, 0, EXT | C_TEXTS, "nan", 0, 3, -5, 0},
    {"signalling NaN, C texts, upper", Binary::b64, 0x7FF0000000000001ull, 0, 5, 0, EXT | C_TEXTS | UPPER, "NAN", 0, 3, 6, 0},
    {"C texts need the enable", Binary::b64, 0xFFF8000000000000ull, 0, 5, 0, C_TEXTS, "NaN", 0, 3, 0, 0},
    {"+infinity with status", Binary::b64, 0x7FF0000000000000ull, 0, 2, 0, STATUS, "Infinity", 0, 8, 4, 12},
    {"-infinity, C texts", Binary::b64, 0xFFF0000000000000ull, 0, 2, 0, EXT | C_TEXTS, "infinity", 0, 8, -4, 0},
    {"infinity, C texts, upper", Binary::b64, 0x7FF0000000000000ull, 0, 2, 0, EXT | C_TEXTS | UPPER, "INFINITY", 0, 8, 4, 0},
    {"ndigits 0", Binary::b64, bits_of(1.0), 0, 0, 0, 0, "0", 0, 1, -9, 11},
    {"ndigits negative", Binary::b64, 0x7FF8000000000000ull, 0, -4, 0, STATUS, "0", 0, 1, -9, 11},
    // Hexadecimal mode.
    {"hex 1.0, 3 digits", Binary::b64, bits_of(1.0), 0, 3, 0, EXT | HEX, "800", 1, 1, 3, 0},
    {"hex 1.0, 14 digits, zeros removed", Binary::b64, bits_of(1.0), 0, 14, 0, EXT | HEX | STRIP, "8", 1, 1, 3, 0},
    {"hex 0.1, 5 digits, rounded", Binary::b64, bits_of(0.1), 0, 5, 0, EXT | HEX, "ccccd", 1, -3, 3, 0},
    {"hex 0.1, upper case", Binary::b64, bits_of(0.1), 0, 5, 0, EXT | HEX | UPPER, "CCCCD", 1, -3, 3, 0},
    {"hex 0.1, toward zero", Binary::b64, bits_of(0.1), 0, 5, 0, EXT | HEX | ZERO, "ccccc", 1, -3, 3, 0},
    {"hex 0.1, all 14 digits", Binary::b64, bits_of(0.1), 0, 16, 0, EXT | HEX, "ccccccccccccd000", 1, -3, 3, 0},
    {"hex carry out of the first digit", Binary::b64, 0x3FFFFFFFFFFFFFFFull, 0, 3, 0, EXT | HEX, "800", 0, 2, 3, 0},
    {"hex '9' steps to 'a'", Binary::b64, bits_of(0.5 + 0x9.8p-8), 0, 2, 0, EXT | HEX, "8a", 1, 0, 3, 0},
    {"hex smallest subnormal", Binary::b64, 1, 0, 2, 0, EXT | HEX, "80", 1, -1073, 2, 0},
    {"hex without its enable is decimal", Binary::b64, bits_of(1.0), 0, 3, 0, HEX, "100", 1, 1, 3, 0},
    // The other formats.
    {"binary32 0.1, 9 digits", Binary::b32, bits_of(0.1f), 0, 9, 0, 0, "100000001", 1, 0, 3, 0},
    {"binary32 largest", Binary::b32, bits_of(FLT_MAX), 0, 9, 0, 0, "340282347", 1, 39, 3, 0},
    {"binary32 smallest", Binary::b32, 1, 0, 3, 0, 0, "140", 1, -44, 2, 0},
    {"binary32 hex 1.0, 20 digits", Binary::b32, bits_of(1.0f), 0, 20, 0, EXT | HEX, "80000000000000000000", 1, 1, 3, 0},
    {"binary32 NaN", Binary::b32, 0xFFC00000u, 0, 3, 0, EXT | C_TEXTS, "nan", 0, 3, -5, 0},
    {"binary128 1.0", Binary::b128, q_one.low, q_one.high, 3, 0, 0, "100", 1, 1, 3, 0},
    {"binary128 1/3, 36 digits", Binary::b128, q_third.low, q_third.high, 36, 0, 0,
     "333333333333333333333333333333333317", 1, 0, 3, 0},
    {"binary128 hex 1/3, 30 digits", Binary::b128, q_third.low, q_third.high, 30, 0, EXT | HEX,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaa80", 1, -1, 3, 0},
    {"binary128 negative quiet NaN", Binary::b128, q_nan.low, q_nan.high, 3, 0, EXT | C_TEXTS, "nan", 0, 3, -5, 0},
};

// Whatever the thread's rounding mode: the engine's answers never follow it.
TEST(DigitEngine, DocumentedCases) {
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " under rounding mode " + std::to_string(mode));
            char buf[96];
            // The filler is no NUL, so the terminator checked at the end offset must have been
            // written by the engine.
            std::memset(buf, '#', sizeof buf);
            std::fesetround(mode);
            const Output o = cvtas_test::call_engine(c.fmt, c.low, c.high, c.nd, c.frac, c.flags, buf);
            // Restored before the checks, so that only the engine call runs under the changed
            // mode.
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(o.text, c.text);
            EXPECT_EQ(o.start, c.start);
            EXPECT_EQ(o.exponent, c.exponent);
            EXPECT_EQ(o.class_code, c.class_code);
            EXPECT_EQ(o.status, c.status);
            EXPECT_TRUE(o.returned_start);
            EXPECT_EQ(buf[o.end], '\0');
        }
    }
}

// Long requests: 39 significant digits, then zeros, within the room the
// caller gives (ndigits + 2) and not a byte beyond.
TEST(DigitEngine, LongRequestsPadWithinTheirRoom) {
    struct Long {
        int nd, frac;
        uint32_t flags;
        // Counted from the digits really delivered: 100 - 39 = 61 in the first request.
        size_t zeros;      // trailing zeros after the 39 digits
    };
    // 0.1 has exponent 0, so fixed mode delivers frac digits, at most nd. The second request stops
    // at frac 60 and the third at nd 60, each leaving 60 - 39 = 21 zeros.
    const Long requests[] = {{100, 0, 0, 61}, {100, 60, FIXED, 21}, {60, 200, FIXED, 21}};
    for (const Long &r : requests) {
        SCOPED_TRACE(std::to_string(r.nd) + " digits, frac " + std::to_string(r.frac));
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        const Output o = cvtas_test::call_engine(Binary::b64, bits_of(0.1), 0, r.nd, r.frac, r.flags, buf);
        EXPECT_EQ(o.text, "100000000000000005551115123125782702118" + std::string(r.zeros, '0'));
        EXPECT_EQ(o.exponent, 0);
        // With the digits starting at offset 1, nd of them end at offset nd and the NUL takes nd +
        // 1, so this is the first byte outside the room.
        EXPECT_EQ(buf[r.nd + 2], '#');
    }
}

TEST(DigitEngine, OptionalOutParametersMayBeNull) {
    char buf[32];
    int32_t exponent = 0, class_code = 0;
    // Start, end and status are the null ones. The carry in 9.9996 moves the text to the very
    // front of the buffer, so the returned address must equal buf, the only report of the start
    // left here.
    const char *r = cvtas_t_to_a(4, 0, 0, buf, nullptr, nullptr, &exponent, &class_code, nullptr, 9.9996);
    EXPECT_STREQ(r, "1000");
    EXPECT_EQ(r, buf);
    EXPECT_EQ(exponent, 2);
    EXPECT_EQ(class_code, 3);
}

// The binary128 member takes its value as bits: the same magnitudes must give
// the same digits as the narrower members wherever those are exact.
TEST(DigitEngine, FormatsAgreeOnSharedValues) {
    // The suffixed literals are binary32 values widened exactly, so they take part in all three
    // formats.
    const double values[] = {1.0, 0.1f, 12345.5, 1e-30f, 3.0e38f, 0.375, 7.0e-45};
    for (double v : values) {
        for (int nd : {1, 7, 17, 30}) {
            SCOPED_TRACE(std::to_string(v) + " nd " + std::to_string(nd));
            char b32[64], b64[64], b128[64];
            // Widening binary64 to binary128 is exact, so both calls get the same number and must
            // agree even at 30 digits.
            const Quad q = bits_of(static_cast<__float128>(v));
            const Output x = cvtas_test::call_engine(Binary::b128, q.low, q.high, nd, 0, 0, b128);
            const Output t = cvtas_test::call_engine(Binary::b64, bits_of(v), 0, nd, 0, 0, b64);
            EXPECT_EQ(t.text, x.text);
            EXPECT_EQ(t.exponent, x.exponent);
            // Only values that survive the round trip through binary32 are compared there; 7.0e-45
            // does not, since binary32 is too coarse near its smallest subnormal.
            if (static_cast<double>(static_cast<float>(v)) == v) {
                const Output s = cvtas_test::call_engine(Binary::b32, bits_of(static_cast<float>(v)), 0, nd, 0, 0, b32);
                EXPECT_EQ(s.text, x.text);
                EXPECT_EQ(s.exponent, x.exponent);
            }
        }
    }
}

}  // namespace

namespace {

// A program that traps the inexact exception: writing a number must neither
// trap nor give other digits.
TEST(CvtasDigits, InexactTrapEnabled) {
    const double values[] = {0.1, 3.14159, 1.23456e-7, -2.5e10, 12345.6789, 1e22, 5e-324};
    // Run in a child because an unmasked exception raises SIGFPE, which would otherwise end the
    // whole test program.
    const kit::ChildResult r = kit::run_child([&] {
        for (size_t i = 0; i < std::size(values); ++i) {
            // Worked out before the trap is enabled, so the oracle's own arithmetic cannot set it
            // off.
            const kit::Rounded want = kit::round_significant(kit::exact_decimal(values[i]), 10,
                                                             kit::Round::nearest_even);
            // Clearing the mask bit in MXCSR makes an inexact SSE operation trap instead of just
            // setting a flag.
            kit::fpu::set_mxcsr(kit::fpu::mxcsr() & ~0x1000u);   // inexact unmasked
            char buf[16];
            int32_t start = 0, end = 0, exponent = 0, cls = 0, status = 0;
            const char *digits = cvtas_t_to_a(10, 0, 0, buf, &start, &end, &exponent, &cls, &status, values[i]);
            // Masked again before the comparison, which keeps the trap window to the engine call.
            kit::fpu::set_mxcsr(kit::fpu::mxcsr() | 0x1000u);
            // The exit code names the value that failed: 12 stands for index 2, 1.23456e-7.
            if (std::string(digits) != want.digits || exponent != want.exponent) std::_Exit(10 + static_cast<int>(i));
        }
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

}  // namespace
