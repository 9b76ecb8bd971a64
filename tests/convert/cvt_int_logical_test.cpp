// Logical values to and from text: the letter form of L editing, the word
// form and the digit form, in which '0' is true.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kestle/cvt_int.h"
#include "tests/kit/cvt_field.h"

namespace {

using kestle::cvt_int::letter_form;
using kestle::cvt_int::word_form;

constexpr const char *untouched = nullptr;

struct OutCase {
    int64_t value;
    int w;
    int32_t flags;
    uint32_t ext_bits;
    const char *text;   // untouched: nothing may be written
    int32_t status;
};

TEST(BooleanToText, Forms) {
    const OutCase cases[] = {
        {1, 1, 0, 0, "0", 0},                 // the digit form: '0' is true
        {2, 1, 0, 0, "1", 0},                 // the lowest bit decides
        {-1, 3, 0, 0, "  0", 0},
        {1, 2, letter_form, 0, " T", 0},
        {2, 2, letter_form, 0, " F", 0},
        {2, 2, letter_form, 1, " T", 0},      // extended bit 1: non-zero is true
        {0, 2, letter_form, 1, " F", 0},
        {3, 1, letter_form | word_form, 0, "T", 0},   // the letter form is tested first
        {2, 6, word_form, 0, "  TRUE", 0},    // the word form takes any non-zero value
        {0, 6, word_form, 0, " FALSE", 0},
        {0, 5, word_form, 0, "FALSE", 0},
        {0, 4, word_form, 0, "****", 2},      // no room for the word
        {1, 3, word_form, 0, "***", 2},
        {1, 3, 0x100, 0, untouched, 0},       // neither form: nothing written
        {1, 0, -1, 0, "", 0},                 // w 0 first
        {1, -1, -1, 0, untouched, 6},
        {1, 3, -1, 0, untouched, 4},
    };
    for (const OutCase &c : cases) {
        const std::string row = "value " + std::to_string(c.value) + " w " + std::to_string(c.w) +
                                " flags " + std::to_string(c.flags) + " ext " + std::to_string(c.ext_bits);
        const auto v32 = static_cast<int32_t>(c.value);
        kit::expect_output(
            c.w, [&](char *f) { return cvt_boolean_to_text_ex(v32, c.w, c.flags, f, {4, c.ext_bits}); },
            c.status, c.text, row);
        if (c.ext_bits != 0) continue;   // only the _ex entry takes extended bits
        kit::expect_output(c.w, [&](char *f) { return cvt_boolean_to_text(v32, c.w, c.flags, f); },
                           c.status, c.text, row + " (plain)");
        kit::expect_output(c.w, [&](char *f) { return cvt_boolean64_to_text(c.value, c.w, c.flags, f); },
                           c.status, c.text, row + " (64-bit)");
    }
    // Eight-byte values: only the lowest bit counts in the letter form.
    kit::OutField f(1);
    EXPECT_EQ(cvt_boolean64_to_text(int64_t{1} << 40, 1, letter_form, f.data()), 0);
    EXPECT_EQ(f.text(), "F");
}

struct InCase {
    const char *text;
    int32_t flags;
    int32_t status;
    int64_t value;
};

TEST(TextToBoolean, Forms) {
    const InCase cases[] = {
        {" 0", 0, 0, 1},                 // the digit form reads '0' as true
        {"1", 0, 0, 0},
        {"  ", 0, 1, 0},
        {"T", 0, 1, 0},
        {"2", 0, 1, 0},
        {"T", letter_form, 0, -1},
        {"f", letter_form, 0, 0},
        {" .f", letter_form, 0, 0},
        {".true.", letter_form, 0, -1},
        {"TOTAL", letter_form, 0, -1},   // only the deciding letter is read
        {"  .T", word_form, 0, -1},
        {".", letter_form, 1, 0},        // a final '.' decides nothing
        {". T", letter_form, 1, 0},
        {"x", letter_form, 1, 0},
        {"\tT", letter_form, 1, 0},      // tabs are not blanks here
        {"   ", letter_form, 0, 0},      // blanks are false
        {"T", 0x100, 0, 0},              // neither form: 0 without reading
        {"", -1, 0, 0},                  // len 0 returns before the checks
        {"T", -1, 4, 0},
    };
    for (const InCase &c : cases) {
        const std::string row = std::string("'") + c.text + "' flags " + std::to_string(c.flags);
        const kit::InField f(c.text);
        int32_t r32 = 0x55;
        int64_t r64 = 0x55;
        EXPECT_EQ(cvt_text_to_boolean(f.data(), f.len(), c.flags, &r32), c.status) << row;
        EXPECT_EQ(r32, c.value) << row;
        EXPECT_EQ(cvt_text_to_boolean64(f.data(), f.len(), c.flags, &r64), c.status) << row;
        EXPECT_EQ(r64, c.value) << row;
    }
    int32_t r = 7;
    EXPECT_EQ(cvt_text_to_boolean("T", -1, letter_form, &r), 6);
    EXPECT_EQ(r, 0);
}

// What the digit form writes it reads back the same way.
TEST(TextToBoolean, DigitFormRoundTrip) {
    for (const int32_t v : {0, 1, 2, 3, -1, INT32_MIN}) {
        kit::OutField f(1);
        ASSERT_EQ(cvt_boolean_to_text(v, 1, 0, f.data()), 0);
        int32_t back = -7;
        ASSERT_EQ(cvt_text_to_boolean(f.data(), 1, 0, &back), 0);
        EXPECT_EQ(back, v & 1) << v;
    }
}

}  // namespace
