// Raw data to and from B, O and Z text: little-endian byte strings of any
// length against GMP's digits of the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kestle/cvt_int.h"
#include "tests/kit/cvt_field.h"
#include "tests/kit/int_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char *untouched = nullptr;

struct OutCase {
    Bytes data;
    int w, radix, m;
    const char *text;
    int32_t status;
};

TEST(DataToText, DigitsZerosAndOverflow) {
    const OutCase cases[] = {
        {{0xFF}, 3, 8, 1, "377", 0},
        {{0xFF}, 4, 16, 1, "  FF", 0},
        {{0x00, 0x01}, 2, 16, 1, "**", 2},
        {{0x00, 0x01}, 3, 16, 0, "100", 0},
        {{0x0F, 0x00}, 1, 16, 1, "F", 0},       // zero digits that do not fit are dropped
        {{0x0F, 0x00}, 1, 10, 1, untouched, 2}, // a radix with no raw form
        {{0x00, 0x00}, 2, 16, 4, "00", 0},      // m beyond the field is no overflow
        {{0x00, 0x00}, 4, 2, 0, "    ", 0},
        {{0x05}, 6, 2, 5, " 00101", 0},
        {{0x00, 0x80}, 6, 8, 0, "100000", 0},  // the top digit from the leftover bit
        {{0xFF, 0xFF, 0xFF, 0xFF}, 11, 8, 1, "37777777777", 0},
        {{0x01}, 0, 99, -1, "", 0},             // w 0 first
        {{0x01}, -1, 16, 1, untouched, 6},
        {{0x01}, 4, 16, -1, untouched, 6},
        {{0x01}, 4, 1, 1, untouched, 5},
        {{0x01}, 4, 17, 1, untouched, 5},
    };
    for (const OutCase &c : cases) {
        const std::string row = "radix " + std::to_string(c.radix) + " w " + std::to_string(c.w) +
                                " m " + std::to_string(c.m) + " first byte " + std::to_string(c.data[0]);
        const auto n = static_cast<int32_t>(c.data.size());
        kit::expect_output(
            c.w, [&](char *f) { return cvt_data_to_text(c.data.data(), c.w, n, c.radix, c.m, f); }, c.status,
            c.text, row);
        kit::expect_output(
            c.w, [&](char *f) { return cvt_data64_to_text(c.data.data(), c.w, n, c.radix, c.m, f); },
            c.status, c.text, row + " (data64)");
    }
    const uint8_t byte = 1;
    kit::OutField f(4);
    EXPECT_EQ(cvt_data_to_text(&byte, 4, 0, 16, 1, f.data()), 6);
    EXPECT_TRUE(f.untouched());
}

std::string expected_field(const std::string &digits, int w, int m) {
    if (digits.size() > static_cast<size_t>(w)) return std::string(w, '*');
    const size_t shown = std::min<size_t>(std::max<size_t>(digits.size(), m), w);
    return std::string(w - shown, ' ') + std::string(shown - digits.size(), '0') + digits;
}

Bytes random_bytes(std::mt19937_64 &rng, size_t max_len) {
    Bytes b(1 + rng() % max_len);
    for (uint8_t &x : b) x = static_cast<uint8_t>(rng());
    // Often leave high zero bytes, and sometimes a zero value.
    const size_t zero_top = rng() % (b.size() + 1);
    std::fill(b.end() - static_cast<long>(zero_top), b.end(), 0);
    return b;
}

TEST(DataToText, AgreesWithExactDigits) {
    std::mt19937_64 rng(31337);
    const int radices[] = {2, 8, 16};
    for (int i = 0; i < 20000; ++i) {
        const Bytes b = random_bytes(rng, 20);
        const int radix = radices[rng() % 3];
        const std::string digits = kit::digits_bytes(b, radix);
        const int w = 1 + static_cast<int>(rng() % (digits.size() + 8));
        const int m = static_cast<int>(rng() % (digits.size() + 8));
        kit::OutField f(w);
        const int32_t status =
            cvt_data_to_text(b.data(), w, static_cast<int32_t>(b.size()), radix, m, f.data());
        const std::string want = expected_field(digits, w, m);
        ASSERT_EQ(status, want[0] == '*' ? 2 : 0) << digits << " w " << w << " m " << m;
        ASSERT_EQ(f.text(), want) << "radix " << radix << " m " << m;
        ASSERT_TRUE(f.guards_intact());
    }
}

struct InCase {
    const char *text;
    int nbytes, radix;
    uint32_t options;
    int32_t status;
    Bytes bytes;   // the destination afterwards
};

TEST(TextToData, SyntaxRangeAndPartialResults) {
    const InCase cases[] = {
        {" 1F", 1, 16, 0, 3, {0x1F}},            // a blank is an error, after the digits right of it
        {" 1F", 1, 16, 2, 0, {0x1F}},
        {"1 F", 2, 16, 64, 0, {0x0F, 0x01}},
        {"1F ", 2, 16, 64, 0, {0xF0, 0x01}},     // BZ: a trailing blank is a low zero digit
        {"1FF", 1, 16, 0, 8, {0xFF}},            // the completed low byte stays
        {"0001", 1, 16, 0, 0, {0x01}},           // leading zeros beyond the destination
        {"000000000000000001", 1, 2, 0, 0, {0x01}},
        {"377", 1, 8, 0, 0, {0xFF}},
        {"777", 1, 8, 0, 8, {0xFF}},
        {"400", 1, 8, 0, 8, {0x00}},
        {"1_0", 1, 16, 16, 0, {0x10}},
        {"1_0", 1, 16, 0, 3, {0x00}},
        {"\t10", 1, 16, 1, 0, {0x10}},
        {"\t10", 1, 16, 0, 3, {0x00}},
        {"   ", 2, 16, 0, 0, {0x00, 0x00}},
        {" \t ", 2, 16, 1, 0, {0x00, 0x00}},
        {" \t ", 2, 16, 0, 3, {0x00, 0x00}},
        {"g1", 2, 16, 0, 3, {0x00, 0x00}},     // an unfinished byte is not stored
        {"21", 1, 2, 0, 3, {0x00}},
        {"8", 1, 8, 0, 3, {0x00}},
        {"1\n", 1, 16, 0, 3, {0x00}},            // a line feed is no digit
        {"-1", 1, 16, 0, 3, {0x00}},
        {"12", 4, 16, 83, 0, {0x12, 0, 0, 0}},   // options up to 83 are accepted
        {"12", 4, 16, 84, 4, {0, 0, 0, 0}},
        {"12", 4, 16, 0x2000, 4, {0, 0, 0, 0}},
        {"12", 1, 10, 0, 5, {0x00}},
        {"12", 1, 4, 0, 5, {0x00}},
        {"", 2, 99, 999, 0, {0x00, 0x00}},       // len 0 before every check
        {"ABCDEF0123456789", 8, 16, 0, 0, {0x89, 0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB}},
    };
    for (const InCase &c : cases) {
        const std::string row = std::string("'") + c.text + "' radix " + std::to_string(c.radix) +
                                " nbytes " + std::to_string(c.nbytes) + " options " + std::to_string(c.options);
        for (const bool wide : {false, true}) {
            const kit::InField f(c.text);
            Bytes dest(c.nbytes + 4, 0xA5);
            const int32_t status =
                wide ? cvt_text_to_data64(f.data(), f.len(), c.nbytes, c.radix, c.options, dest.data())
                     : cvt_text_to_data(f.data(), f.len(), c.nbytes, c.radix, c.options, dest.data());
            EXPECT_EQ(status, c.status) << row;
            EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.nbytes), c.bytes) << row;
            EXPECT_EQ(Bytes(dest.begin() + c.nbytes, dest.end()), Bytes(4, 0xA5)) << row << ": wrote past nbytes";
        }
    }
}

TEST(TextToData, ArgumentChecks) {
    uint8_t dest[2] = {0xA5, 0xA5};
    EXPECT_EQ(cvt_text_to_data("1", -1, 2, 16, 0, dest), 6);
    EXPECT_EQ(dest[0], 0);   // cleared whatever the status
    dest[0] = dest[1] = 0xA5;
    EXPECT_EQ(cvt_text_to_data("1", 1, -1, 16, 0, dest), 6);
    EXPECT_EQ(dest[0], 0xA5);   // a negative size names no destination
    EXPECT_EQ(cvt_text_to_data("0", 1, 0, 16, 0, nullptr), 0);
    EXPECT_EQ(cvt_text_to_data("1", 1, 0, 16, 0, nullptr), 8);
}

// Text from GMP's digits (with extra leading zeros) reads back to the bytes,
// and text with one significant byte too many overflows.
TEST(TextToData, AgreesWithExactDigits) {
    std::mt19937_64 rng(2718);
    const int radices[] = {2, 8, 16};
    for (int i = 0; i < 20000; ++i) {
        const Bytes b = random_bytes(rng, 20);
        const int radix = radices[rng() % 3];
        const std::string text = std::string(rng() % 12, '0') + kit::digits_bytes(b, radix) + "0";
        // The appended zero digit shifts the value: compute it exactly too.
        kit::Mpz z;
        mpz_set_str(z.get(), text.c_str(), radix);
        const size_t need = (mpz_sizeinbase(z.get(), 2) + 7) / 8;
        const auto nbytes = static_cast<int32_t>(1 + rng() % 24);
        Bytes want(nbytes, 0);
        if (mpz_sgn(z.get()) != 0 && need <= static_cast<size_t>(nbytes))
            mpz_export(want.data(), nullptr, -1, 1, 0, 0, z.get());
        const kit::InField f(text);
        Bytes dest(nbytes, 0xA5);
        const int32_t status = cvt_text_to_data(f.data(), f.len(), nbytes, radix, 0, dest.data());
        const bool fits = mpz_sgn(z.get()) == 0 || need <= static_cast<size_t>(nbytes);
        ASSERT_EQ(status, fits ? 0 : 8) << text << " radix " << radix << " nbytes " << nbytes;
        if (fits) {
            ASSERT_EQ(dest, want) << text << " radix " << radix;
        }
    }
}

}  // namespace
