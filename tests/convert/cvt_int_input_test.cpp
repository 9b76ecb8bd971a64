// Text to integers: I input of signed values and unsigned values in radix 2
// to 16, the options word, range limits, and the values the unit layer reads
// out of environment variables.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <span>
#include <string>

#include "kestle/cvt_int.h"
#include "tests/kit/cvt_field.h"
#include "tests/kit/int_oracle.h"

namespace {

// Runs the text-to-integer conversions on small fields and compares both the returned status and
// the stored result with tables or with GMP's exact values. The read helpers preset the result to
// this pattern, so a conversion that leaves it unwritten shows up, and bring the four conversions
// to one Read. Tables hold the chosen edge cases; the random tests build a text and its exact
// value side by side, from fixed seeds so that a failure repeats. The statuses expected are 0 for
// success, 3 for a bad character, 4 for the options, 5 for the radix, 6 for the length and 8 for
// the range.
constexpr int64_t garbage = 0x5A5A5A5A;   // the result before the call

// One shape for every width and signedness, so the checks can share code; 64-bit unsigned results
// pass through value as a bit pattern.
struct Read {
    int32_t status;
    int64_t value;
};

// A len of -2 means the length of the text itself. The negative lengths under test must therefore
// be other numbers, such as -1 or INT_MIN.
Read read32(const std::string &text, uint32_t options, int len = -2) {
    const kit::InField f(text);
    int32_t r = static_cast<int32_t>(garbage);
    const int32_t status = cvt_text_to_integer(f.data(), len == -2 ? f.len() : len, options, &r);
    return {status, r};
}

Read read64(const std::string &text, uint32_t options, int len = -2) {
    const kit::InField f(text);
    int64_t r = garbage;
    const int32_t status = cvt_text_to_integer64(f.data(), len == -2 ? f.len() : len, options, &r);
    return {status, r};
}

// UINT64_MAX comes back as -1 in Read, so callers cast the value to uint64_t before they compare
// it.
Read read_unsigned64(const std::string &text, int radix, uint32_t options) {
    const kit::InField f(text);
    uint64_t r = garbage;
    const int32_t status = cvt_text_to_unsigned64(f.data(), f.len(), radix, options, &r);
    return {status, static_cast<int64_t>(r)};
}

// Widening from uint32_t fills with zeros, so 4294967295 stays positive in Read.
Read read_unsigned32(const std::string &text, int radix, uint32_t options) {
    const kit::InField f(text);
    uint32_t r = static_cast<uint32_t>(garbage);
    const int32_t status = cvt_text_to_unsigned(f.data(), f.len(), radix, options, &r);
    return {status, r};
}

struct Case {
    const char *text;
    uint32_t options;
    int32_t status;
    int64_t value;   // 0 whenever the status is not 0
};

// Default arguments are no part of a function's type, so read32 and read64 cannot be passed where
// expect_reads wants two parameters; these two can.
Read as32(const std::string &text, uint32_t options) { return read32(text, options); }
Read as64(const std::string &text, uint32_t options) { return read64(text, options); }

// The checks are EXPECT, not ASSERT, so one failing row does not hide those after it; row names
// the case in the message.
void expect_reads(std::span<const Case> cases, Read (*read)(const std::string &, uint32_t),
                  const char *which) {
    for (const Case &c : cases) {
        const std::string row = std::string("'") + c.text + "' options " + std::to_string(c.options) + which;
        const Read r = read(c.text, c.options);
        EXPECT_EQ(r.status, c.status) << row;
        EXPECT_EQ(r.value, c.value) << row;
    }
}

TEST(TextToInteger, SyntaxAndOptions) {
    const Case cases[] = {
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"  -", 0, 0, 0},             // a sign alone reads as 0
        {"+", 0, 0, 0},
        {"42", 0, 0, 42},
        {"  -42", 0, 0, -42},
        {"- 42", 0, 0, -42},          // blanks after the sign are skipped
        {"+007", 0, 0, 7},
        {" 1 2", 2, 0, 12},           // BN
        {" 1 2", 64, 0, 102},         // BZ
        {" 1 2", 66, 0, 102},         // BZ wins over BN
        {" 1 2", 0, 3, 0},
        {"12 ", 0, 3, 0},             // trailing blanks need BN or BZ
        {"12 ", 64, 0, 120},
        {"12 ", 2, 0, 12},
        {"1A", 0, 3, 0},
        {"1.0", 2, 3, 0},
        {"1,0", 2, 3, 0},
        {"1-", 2, 3, 0},
        {"--1", 2, 3, 0},
        {"1_000", 0, 3, 0},
        {"1_000", 16, 0, 1000},
        {"\t7", 0, 3, 0},
        {"\t7", 1, 0, 7},
        {"-\t7\t", 1, 0, -7},
        {"7\t", 0, 3, 0},
        {"7", 0x2000, 0, 7},          // accepted, no effect
        {"7", 0x2053, 0, 7},
        {"7", 4, 4, 0},
        {"7", 8, 4, 0},
        {"7", 0x80000000u, 4, 0},
        {"7", 0x4000, 4, 0},
    };
    // One table serves both widths because no value in it goes beyond 32 bits. A row near a limit
    // belongs in RangeLimits, which has a table for each width.
    expect_reads(cases, as32, "");
    expect_reads(cases, as64, " (64-bit)");
}

TEST(TextToInteger, RangeLimits) {
    // The limits are lopsided: 2147483648 is out of range but -2147483648 is not. The 40-character
    // row shows that significant digits count, not length. 18446744073709551616 is 2^64, which
    // would wrap to 0 in 64 bits and pass for a valid value if the overflow were missed.
    const Case cases32[] = {
        {"2147483647", 0, 0, INT32_MAX},
        {"2147483648", 0, 8, 0},
        {"-2147483648", 0, 0, INT32_MIN},
        {"-2147483649", 0, 8, 0},
        {"0000000000000000000000000000002147483647", 0, 0, INT32_MAX},
        {"18446744073709551615", 0, 8, 0},
        {"-18446744073709551616", 0, 8, 0},
        {"99999999999999999999999999999", 2, 8, 0},
    };
    expect_reads(cases32, as32, "");
    const Case cases64[] = {
        {"9223372036854775807", 0, 0, INT64_MAX},
        {"9223372036854775808", 0, 8, 0},
        {"-9223372036854775808", 0, 0, INT64_MIN},
        {"-9223372036854775809", 0, 8, 0},
        {"18446744073709551615", 0, 8, 0},
        {"18446744073709551616", 0, 8, 0},   // beyond the 64-bit accumulator
        {"-0", 0, 0, 0},
    };
    expect_reads(cases64, as64, " (64-bit)");
}

TEST(TextToInteger, ArgumentChecksAndFieldBounds) {
    // Even a refused length must leave 0 in the result, not the preset pattern.
    EXPECT_EQ(read32("5", 0, -1).status, 6);
    EXPECT_EQ(read32("5", 0, -1).value, 0);
    EXPECT_EQ(read32("5", 4, -1).status, 6);   // the length is checked before the options
    EXPECT_EQ(read64("5", 0, INT_MIN).status, 6);
    // Only len characters are read: what follows the field is not part of it.
    const std::string text = "12345";
    int32_t r = 0;
    EXPECT_EQ(cvt_text_to_integer(text.data(), 2, 0, &r), 0);
    EXPECT_EQ(r, 12);
    // With length 0 the text pointer may be null. r still holds 12 from the call above, so the 0
    // after it proves that the result was written.
    EXPECT_EQ(cvt_text_to_integer(nullptr, 0, 0, &r), 0);
    EXPECT_EQ(r, 0);
}

// The numbers of the I/O size variables, read as the unit layer reads them:
// the whole value with blanks ignored; anything else is an error status.
TEST(TextToInteger, EnvironmentStyleValues) {
    // 2147467264 lies 16383 below INT32_MAX and must still fit. A negative number is read like any
    // other, so -5 is a success here and a caller that needs a positive size has to test for it.
    const Case cases[] = {
        {"64 000", 2, 0, 64000},
        {"2147467264", 2, 0, 2147467264},
        {"-5", 2, 0, -5},
        {"abc", 2, 3, 0},
        {"12k", 2, 3, 0},
        {"0x10", 2, 3, 0},
        {"1e3", 2, 3, 0},
        {"99999999999", 2, 8, 0},
        {"", 2, 0, 0},
    };
    expect_reads(cases, as32, "");
    // Once the value has overflowed, the many digits that follow must not bring the status back to
    // 0.
    const std::string long_value(300, '7');
    EXPECT_EQ(read32(long_value, 2).status, 8);
}

// Random decorated digit strings against GMP's value of the bare digits.
TEST(TextToInteger, AgreesWithExactValues) {
    std::mt19937_64 rng(4242);
    const char *const decor[] = {"", " ", "  ", "_", "\t"};
    for (int i = 0; i < 20000; ++i) {
        // BZ (64) is left out on purpose: blanks then never count as zeros, and the bare digits
        // give the exact value whatever separators stand between them.
        const uint32_t options = (rng() & 1 ? 2 : 0) | (rng() & 1 ? 16 : 0) | (rng() & 1 ? 1 : 0);
        std::string digits, text(rng() % 3, ' ');
        const int sign = static_cast<int>(rng() % 3);
        if (sign) text += sign == 1 ? "+" : "-";
        // Nineteen nines are still below 2^64, yet they exceed INT64_MAX, so range errors occur in
        // both widths.
        const int n = 1 + static_cast<int>(rng() % 19);   // never past the 64-bit accumulator
        bool bad = false;
        for (int k = 0; k < n; ++k) {
            const char d = static_cast<char>('0' + rng() % 10);
            digits += d;
            text += d;
            // Separators go only between digits; blanks after the last digit are left to
            // FieldsOfEveryWidthAgreeWithExactValues.
            if (k + 1 < n && rng() % 4 == 0) {
                const std::string sep = decor[rng() % 5];
                text += sep;
                // The first character speaks for the whole separator, since each entry of decor
                // repeats a single one. For the empty entry sep[0] is the null character, which
                // matches no test.
                bad |= (sep[0] == ' ' && !(options & 2)) || (sep[0] == '_' && !(options & 16)) ||
                       (sep[0] == '\t' && !(options & 1));
            }
        }
        kit::Mpz z;
        mpz_set_str(z.get(), digits.c_str(), 10);
        if (sign == 2) mpz_neg(z.get(), z.get());
        const Read r32 = read32(text, options), r64 = read64(text, options);
        const std::string row = "'" + text + "' options " + std::to_string(options);
        // A bad character outranks the range: the status is 3 even when the digits already exceed
        // 32 bits.
        if (bad) {
            EXPECT_EQ(r32.status, 3) << row;
            EXPECT_EQ(r64.status, 3) << row;
            continue;
        }
        const bool fits32 = mpz_cmp_si(z.get(), INT32_MIN) >= 0 && mpz_cmp_si(z.get(), INT32_MAX) <= 0;
        // This stands for the int64_t range only where long has 64 bits, as on 64-bit Linux.
        const bool fits64 = mpz_fits_slong_p(z.get());
        EXPECT_EQ(r32.status, fits32 ? 0 : 8) << row;
        EXPECT_EQ(r32.value, fits32 ? mpz_get_si(z.get()) : 0) << row;
        EXPECT_EQ(r64.status, fits64 ? 0 : 8) << row;
        EXPECT_EQ(r64.value, fits64 ? mpz_get_si(z.get()) : 0) << row;
    }
}

struct UnsignedCase {
    const char *text;
    int radix;
    uint32_t options;
    int32_t status;
    uint64_t value;
};

TEST(TextToUnsigned, RadicesAndChecks) {
    // Signs are refused here, even a plus. Values follow the radix: "12" in radix 3 is 1 * 3 + 2 =
    // 5, and "1 01" in radix 2 is 1001 = 9 when the blank is a zero but 101 = 5 when it is
    // skipped.
    const UnsignedCase cases[] = {
        {"+5", 10, 0, 3, 0},
        {"-5", 10, 0, 3, 0},
        {"ff", 16, 0, 0, 255},
        {"Ff", 16, 0, 0, 255},
        {"g", 16, 0, 3, 0},
        {"8", 8, 0, 3, 0},
        {"77", 8, 0, 0, 63},
        {"12", 3, 0, 0, 5},
        {"3", 3, 0, 3, 0},
        {"  101", 2, 0, 0, 5},
        {"1 01", 2, 64, 0, 9},
        {"1 01", 2, 2, 0, 5},
        {"1 01", 2, 0, 3, 0},
        {"5", 0, 0, 5, 0},
        {"5", 1, 0, 5, 0},
        {"5", 17, 0, 5, 0},
        {"", 17, 0, 5, 0},       // the radix is checked before an empty field reads as 0
        {"", 16, 0, 0, 0},
        {"5", 17, 4, 4, 0},      // options before the radix
        {"4294967295", 10, 0, 0, 4294967295u},
        {"FFFFFFFFFFFFFFFF", 16, 0, 0, UINT64_MAX},
        {"10000000000000000", 16, 0, 8, 0},
    };
    for (const UnsignedCase &c : cases) {
        const std::string row = std::string("'") + c.text + "' radix " + std::to_string(c.radix);
        const Read r = read_unsigned64(c.text, c.radix, c.options);
        EXPECT_EQ(r.status, c.status) << row;
        EXPECT_EQ(static_cast<uint64_t>(r.value), c.value) << row;
        const Read r32 = read_unsigned32(c.text, c.radix, c.options);
        // The 32-bit expectation is derived from the 64-bit row: sixteen F digits succeed there
        // but must give status 8 and 0 here. Error rows hold the value 0, so they count as fitting
        // and keep their own status.
        const bool fits = c.value <= UINT32_MAX;
        EXPECT_EQ(r32.status, c.status == 0 && !fits ? 8 : c.status) << row << " (32-bit)";
        EXPECT_EQ(static_cast<uint64_t>(r32.value), fits ? c.value : 0) << row << " (32-bit)";
    }
    uint32_t r = 1;
    EXPECT_EQ(cvt_text_to_unsigned("1", -1, 10, 0, &r), 6);
    EXPECT_EQ(r, 0u);
}

// Values in every radix read back from GMP's digits, including ones just
// past 64 bits.
TEST(TextToUnsigned, AgreesWithExactValuesInEveryRadix) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 20000; ++i) {
        const int radix = 2 + static_cast<int>(rng() % 15);
        kit::Mpz z;
        // The random shift spreads the low word over all bit lengths, so short numbers are tried
        // too. The high word is 0 five times in six, otherwise 1 or 2, which puts the value
        // between 2^64 and just under 3 * 2^64.
        const uint64_t parts[2] = {rng() >> (rng() % 64), (rng() % 4 == 0) ? rng() % 3 : 0};
        // The -1 says that the least significant word comes first, so parts[1] counts multiples of
        // 2^64.
        mpz_import(z.get(), 2, -1, sizeof(uint64_t), 0, 0, parts);
        std::string text = kit::Mpz::digits(z.get(), radix);
        if (text.empty()) text = "0";
        // Half of the texts are put in lower case, because letter digits must read the same in
        // both. The cast is needed since tolower is undefined for a negative char.
        if (rng() & 1)
            for (char &c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const Read r = read_unsigned64(text, radix, 0);
        const bool fits = parts[1] == 0;
        EXPECT_EQ(r.status, fits ? 0 : 8) << text << " radix " << radix;
        EXPECT_EQ(static_cast<uint64_t>(r.value), fits ? parts[0] : 0) << text << " radix " << radix;
    }
}

// Fields as I editing reads them, of every width from 1 to 24: the number
// right-justified after any run of blanks, or left-justified before one
// (which BN skips, BZ reads as zeros, and nothing else accepts).
TEST(TextToInteger, FieldsOfEveryWidthAgreeWithExactValues) {
    std::mt19937_64 rng(7331);
    for (int i = 0; i < 20000; ++i) {
        const int w = 1 + static_cast<int>(rng() % 24);
        // At most 19 digits, so the digits alone stay within 64 bits, and never more than the
        // field can hold.
        const int n = 1 + static_cast<int>(rng() % std::min(w, 19));
        std::string digits;
        for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + rng() % 10);
        const int sign = static_cast<int>(rng() % 3);
        std::string number = (sign == 0 ? "" : sign == 1 ? "+" : "-") + digits;
        // With w 3, "-123" becomes "123". The sign is therefore taken from number below, not from
        // the sign variable, which would still say minus.
        if (static_cast<int>(number.size()) > w) number.erase(0, 1);   // no room for the sign
        const bool negative = number[0] == '-';
        const int pad = w - static_cast<int>(number.size());
        const bool left = pad > 0 && rng() % 4 == 0;
        const std::string text = left ? number + std::string(pad, ' ') : std::string(pad, ' ') + number;
        const uint32_t options = rng() % 3 == 0 ? 0 : rng() % 2 == 0 ? 2 : 64;

        kit::Mpz z;
        // Under BZ the blanks after a left-justified number are low zeros: "-5" in a field of 4 is
        // -500. The padded value can reach 24 digits and so also tests overflow past 64 bits.
        mpz_set_str(z.get(), (digits + (left && options == 64 ? std::string(pad, '0') : "")).c_str(), 10);
        if (negative) mpz_neg(z.get(), z.get());
        // Blanks before a number are accepted under all three options, so only the left-justified
        // form can be bad.
        const bool bad = left && options == 0;
        const bool fits32 = mpz_cmp_si(z.get(), INT32_MIN) >= 0 && mpz_cmp_si(z.get(), INT32_MAX) <= 0;
        const bool fits64 = mpz_fits_slong_p(z.get());
        const Read r32 = read32(text, options), r64 = read64(text, options);
        const std::string row = "'" + text + "' options " + std::to_string(options);
        EXPECT_EQ(r32.status, bad ? 3 : fits32 ? 0 : 8) << row;
        EXPECT_EQ(r32.value, !bad && fits32 ? mpz_get_si(z.get()) : 0) << row;
        EXPECT_EQ(r64.status, bad ? 3 : fits64 ? 0 : 8) << row;
        EXPECT_EQ(r64.value, !bad && fits64 ? mpz_get_si(z.get()) : 0) << row;
    }
}

}  // namespace
