// Integers to text: Iw.m of signed values and unsigned values in radix 2 to
// 16, against exact GMP digits.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>

#include "kestle/cvt_int.h"
#include "tests/kit/cvt_field.h"
#include "tests/kit/int_oracle.h"

namespace {

// Checks the signed and unsigned output entries in two ways: tables of hand-written fields, and
// random values whose fields expected_field lays out from the digits of kit::digits_u64. Each
// check hands kit::expect_output the width, a lambda that runs the entry on a buffer, the status
// and the text. Table rows go through the 32-bit and the 64-bit entry alike, so their values have
// to fit 32 bits. A null text marks an argument error and differs from "", the result expected for
// width 0.
constexpr const char *untouched = nullptr;   // an argument error: nothing written

// The field the oracle expects: blanks, sign, zeros to m, the digits; or
// all '*' when that does not fit.
std::string expected_field(const std::string &digits, bool negative, bool plus, int w, int m) {
    // Taking the larger of the digit count and m keeps the subtraction from wrapping: "42" with m
    // 5 gets three zeros, with m 1 none. m is converted to size_t, so it must not be negative.
    std::string body = std::string(std::max<size_t>(digits.size(), m) - digits.size(), '0') + digits;
    // Empty digits with m 0 leave the body empty and take no plus even when one is asked for, so
    // the whole field is blank. With m 1 the same value becomes "0" and then "+0".
    if (negative) body = "-" + body;
    else if (plus && !(digits.empty() && m == 0)) body = "+" + body;
    // Sign and leading zeros count towards the width: -5 with m 3 is "-005" and needs four
    // columns. The test also has to come before the padding, where w - body.size() would wrap for
    // a body that is too long.
    if (body.size() > static_cast<size_t>(w)) return std::string(w, '*');
    return std::string(w - body.size(), ' ') + body;
}

struct IntCase {
    int64_t value;
    int w, m;
    uint32_t flags;
    const char *text;   // untouched for an argument error
    int32_t status;
};

// The last rows fix the order of the checks: w 0 returns first, then a negative w or m gives 6,
// then flags of 17 give 4. Rows such as 5 with w 2 and m 3 show that the zeros m asks for can
// overflow a field the bare digit would fit.
TEST(IntegerToText, FieldsSignsAndOverflow) {
    const IntCase cases[] = {
        {0, 5, 0, 16, "     ", 0},
        {0, 5, 1, 16, "   +0", 0},
        {0, 5, 1, 0, "    0", 0},
        {0, 3, 0, 0, "   ", 0},
        {INT32_MIN, 11, 1, 0, "-2147483648", 0},
        {INT32_MIN, 10, 1, 0, "**********", 2},
        {INT32_MAX, 10, 0, 16, "**********", 2},
        {INT32_MAX, 11, 0, 16, "+2147483647", 0},
        {-5, 2, 2, 0, "**", 2},
        {5, 2, 3, 0, "**", 2},
        {5, 3, 3, 0, "005", 0},
        {-5, 4, 3, 0, "-005", 0},
        {-5, 1, 0, 0, "*", 2},
        {42, 12, 0, 0, "          42", 0},
        {42, 6, 5, 16, "+00042", 0},
        {7, 4, 1, 15, "   7", 0},    // flags 1 to 15 are accepted and ignored
        {-123456789, 12, 12, 0, "************", 2},
        {-123456789, 13, 12, 0, "-000123456789", 0},
        {7, 0, -1, 99, "", 0},       // w 0 returns before any other check
        {7, -1, 0, 0, untouched, 6},
        {7, 3, -1, 0, untouched, 6},
        {7, 3, 0, 17, untouched, 4},
        {7, -1, 0, 17, untouched, 6},  // the width is checked before the flags
    };
    for (const IntCase &c : cases) {
        const std::string row = "I" + std::to_string(c.w) + "." + std::to_string(c.m) + " of " +
                                std::to_string(c.value) + " flags " + std::to_string(c.flags);
        kit::expect_output(c.w, [&](char *f) {
                         return cvt_integer_to_text(static_cast<int32_t>(c.value), c.w, c.m, c.flags, f);
                     },
                     c.status, c.text, row + " (32-bit)");
        kit::expect_output(c.w, [&](char *f) { return cvt_integer64_to_text(c.value, c.w, c.m, c.flags, f); },
                     c.status, c.text, row + " (64-bit)");
    }
}

// The magnitude of INT64_MIN, 2^63, does not fit int64_t, so an entry cannot simply negate it. It
// has 19 digits, so with the sign 20 columns are just enough and 19 give stars.
TEST(IntegerToText, SixtyFourBitExtremes) {
    kit::expect_output(20, [](char *f) { return cvt_integer64_to_text(INT64_MIN, 20, 1, 0, f); }, 0,
                 "-9223372036854775808", "INT64_MIN in 20");
    kit::expect_output(19, [](char *f) { return cvt_integer64_to_text(INT64_MIN, 19, 1, 0, f); }, 2,
                 "*******************", "INT64_MIN in 19");
    kit::expect_output(21, [](char *f) { return cvt_integer64_to_text(INT64_MAX, 21, 1, 16, f); }, 0,
                 " +9223372036854775807", "INT64_MAX with '+'");
}

// -12 with m 4000 needs 3998 zeros, two digits and a sign, 4001 characters in all, which leaves
// 999 blanks in front. Lengths like these would overrun a small fixed scratch buffer.
TEST(IntegerToText, WideFieldsAndLongZeroRuns) {
    const int w = 5000, m = 4000;
    kit::expect_output(w, [&](char *f) { return cvt_integer_to_text(-12, w, m, 0, f); }, 0,
                 expected_field("12", true, false, w, m).c_str(), "I5000.4000 of -12");
}

// Random values, widths and digit counts against GMP's digits.
TEST(IntegerToText, AgreesWithExactDigits) {
    // The fixed seed repeats the same values on every run, so a failing row can be reproduced.
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 20000; ++i) {
        // Spread the magnitudes over every digit count.
        const int64_t v = static_cast<int64_t>(rng()) >> (rng() % 64);
        // w runs from 1 to 24 and m from 0 to 23, independently, so m often exceeds w and
        // overflowing fields are drawn as well as fitting ones.
        const int w = 1 + static_cast<int>(rng() % 24), m = static_cast<int>(rng() % 24);
        const uint32_t flags = (rng() & 1) ? 16 : 0;
        // The negation is done in unsigned arithmetic because -v would overflow for INT64_MIN;
        // here that value gives 2^63.
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        const std::string want64 = expected_field(kit::digits_u64(magnitude, 10), v < 0, flags, w, m);
        const std::string row = std::to_string(v) + " w " + std::to_string(w) + " m " + std::to_string(m);
        // A leading '*' is enough to tell overflow, since a field that fits starts with a blank, a
        // sign or a digit. w is at least 1, so want64[0] exists.
        kit::expect_output(w, [&](char *f) { return cvt_integer64_to_text(v, w, m, flags, f); },
                     want64[0] == '*' ? 2 : 0, want64.c_str(), row);

        // The cast keeps the low 32 bits, which can change both size and sign: 2^31 becomes
        // INT32_MIN. Sign, magnitude and expected field are therefore worked out again from v32.
        const auto v32 = static_cast<int32_t>(v);
        const uint32_t mag32 = v32 < 0 ? 0u - static_cast<uint32_t>(v32) : static_cast<uint32_t>(v32);
        const std::string want32 = expected_field(kit::digits_u64(mag32, 10), v32 < 0, flags, w, m);
        kit::expect_output(w, [&](char *f) { return cvt_integer_to_text(v32, w, m, flags, f); },
                     want32[0] == '*' ? 2 : 0, want32.c_str(), row + " (32-bit)");
    }
}

struct UnsignedCase {
    uint64_t value;
    int w, radix, m;
    const char *text;
    int32_t status;
};

// Radix 3 shows the digits by hand: 35 is 27 + 0 + 2*3 + 2, so "1022". Radix 1 and 17 give 5, but
// a negative width with radix 17 gives 6, so the width is checked before the radix.
TEST(UnsignedToText, RadicesAndArgumentChecks) {
    const UnsignedCase cases[] = {
        {255, 4, 16, 1, "  FF", 0},
        {255, 8, 2, 1, "11111111", 0},
        {255, 7, 2, 1, "*******", 2},
        {8, 3, 8, 3, "010", 0},
        {35, 4, 3, 0, "1022", 0},
        {0, 3, 10, 0, "   ", 0},
        {0, 3, 7, 2, " 00", 0},
        {4294967295u, 10, 10, 1, "4294967295", 0},
        {255, 4, 1, 1, untouched, 5},
        {255, 4, 17, 1, untouched, 5},
        {255, 0, 17, -3, "", 0},   // w 0 before the radix and m
        {255, -2, 17, 1, untouched, 6},
        {255, 4, 16, -1, untouched, 6},
    };
    for (const UnsignedCase &c : cases) {
        const std::string row = std::to_string(c.value) + " radix " + std::to_string(c.radix) + " w " +
                                std::to_string(c.w) + " m " + std::to_string(c.m);
        kit::expect_output(c.w, [&](char *f) {
                         return cvt_unsigned_to_text(static_cast<uint32_t>(c.value), c.w, c.radix, c.m, f);
                     },
                     c.status, c.text, row);
        kit::expect_output(c.w, [&](char *f) { return cvt_unsigned64_to_text(c.value, c.w, c.radix, c.m, f); },
                     c.status, c.text, row + " (64-bit)");
    }
    // The largest value in the smallest radix has the longest digit string the entry can need
    // without extra zeros, 64 characters, and it fills the field exactly.
    kit::expect_output(64, [](char *f) { return cvt_unsigned64_to_text(UINT64_MAX, 64, 2, 1, f); }, 0,
                 std::string(64, '1').c_str(), "all ones in binary");
}

TEST(UnsignedToText, AgreesWithExactDigitsInEveryRadix) {
    std::mt19937_64 rng(77);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t v = rng() >> (rng() % 64);
        const int radix = 2 + static_cast<int>(rng() % 15);
        // Widths reach 70, beyond the 64 digits a binary value can have, so even the longest digit
        // strings are also seen with blanks before them.
        const int w = 1 + static_cast<int>(rng() % 70), m = static_cast<int>(rng() % 40);
        const std::string want = expected_field(kit::digits_u64(v, radix), false, false, w, m);
        const std::string row = std::to_string(v) + " radix " + std::to_string(radix) + " w " +
                                std::to_string(w) + " m " + std::to_string(m);
        kit::expect_output(w, [&](char *f) { return cvt_unsigned64_to_text(v, w, radix, m, f); },
                     want[0] == '*' ? 2 : 0, want.c_str(), row);
        const auto v32 = static_cast<uint32_t>(v);
        const std::string want32 = expected_field(kit::digits_u64(v32, radix), false, false, w, m);
        kit::expect_output(w, [&](char *f) { return cvt_unsigned_to_text(v32, w, radix, m, f); },
                     want32[0] == '*' ? 2 : 0, want32.c_str(), row + " (32-bit)");
    }
}

}  // namespace
