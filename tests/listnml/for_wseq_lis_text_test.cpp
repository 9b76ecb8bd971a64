// Character and complex values of list-directed WRITE on external units:
// the separating blank, delimiters and their doubling, values split over
// records, and the complex pair with its separator, its padding in the
// compatibility dialect and its placement on the line.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/lis_unit.h"

namespace {

namespace cf = kestle::cf;
using lis_test::standard;

constexpr int32_t unit = 10;

std::string blanks(size_t n) { return std::string(n, ' '); }

// Characters 1 to n of a text that never repeats a run: "abc...zABC...Z0..9" cycled.
std::string letters(size_t n) {
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[i % alphabet.size()];
    return s;
}

struct TextCase {
    const char *what;
    uint64_t options;           // control_flags of the OPEN and of the statement
    const char *delim;          // DELIM= of the statement, or null
    const char *decimal;        // DECIMAL=, or null
    std::function<void(kit::Items &)> items;
    std::string file;
};

const char abc[] = "abc";
const char a_quote_b[] = "a'b";
const char x[] = "x";
const float pair[] = {1.0f, -2.5f};
const int32_t one = 1;

const TextCase text_cases[] = {
    {"a character value after its leading blank", standard, nullptr, nullptr,
     [](kit::Items &i) { i.chars(abc, 3); }, " abc\n"},
    {"a blank between a number and a character value", standard, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_int4, &one).chars(abc, 3); }, blanks(11) + "1 abc\n"},
    {"the f77rtl mode: no separating blank", 0, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_int4, &one).chars(abc, 3); }, blanks(11) + "1abc\n"},
    {"control_flags bit 26: no separating blank", standard | cf::unit_option_26, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_int4, &one).chars(abc, 3); }, blanks(11) + "1abc\n"},
    {"undelimited character values follow each other", standard, nullptr, nullptr,
     [](kit::Items &i) { i.chars(a_quote_b, 3).chars(x, 1); }, " a'bx\n"},
    {"DELIM='APOSTROPHE': delimited, doubled, separated", standard, "APOSTROPHE", nullptr,
     [](kit::Items &i) { i.chars(a_quote_b, 3).chars(x, 1); }, " 'a''b' 'x'\n"},
    {"DELIM='QUOTE' leaves apostrophes alone", standard, "QUOTE", nullptr,
     [](kit::Items &i) { i.chars(a_quote_b, 3).chars(x, 1); }, " \"a'b\" \"x\"\n"},
    {"DELIM='NONE'", standard, "NONE", nullptr, [](kit::Items &i) { i.chars(a_quote_b, 3).chars(x, 1); },
     " a'bx\n"},
    {"the f77rtl mode applies no DELIM=", 0, "APOSTROPHE", nullptr,
     [](kit::Items &i) { i.chars(a_quote_b, 3).chars(x, 1); }, " a'bx\n"},
    {"a delimited value after a number", standard, "QUOTE", nullptr,
     [](kit::Items &i) { i.ref(tc_int4, &one).chars(x, 1); }, blanks(11) + "1 \"x\"\n"},
    {"COMPLEX(4): one blank and the pair", standard, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_complex4, pair); }, " (1.000000,-2.500000)\n"},
    {"DECIMAL='COMMA': decimal commas and a semicolon", standard, nullptr, "COMMA",
     [](kit::Items &i) { i.ref(tc_complex4, pair); }, " (1,000000;-2,500000)\n"},
    {"the dialect pads a pair of type code 29 to 34 columns", standard | cf::length_byte_blocked, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_complex4b, pair); }, blanks(16) + "(1.00000,-2.50000)\n"},
    {"a character value after a pair is separated", standard, nullptr, nullptr,
     [](kit::Items &i) { i.ref(tc_complex4, pair).chars(x, 1); }, " (1.000000,-2.500000) x\n"},
};

TEST(ListWriteText, CharacterAndComplexLayout) {
    kit::TempDir dir;
    int n = 0;
    for (const TextCase &c : text_cases) {
        const std::string path = dir.file(std::to_string(n++));
        lis_test::open_unit(unit, path, {.options = c.options});
        kit::Items items;
        c.items(items);
        items.end();
        kit::TransferKeys keys;
        if (c.delim != nullptr) keys.delim(c.delim);
        if (c.decimal != nullptr) keys.decimal(c.decimal);
        kit::IoBlock blk;
        EXPECT_EQ(lis_test::write(blk, unit, c.options, items, keys), 0) << c.what;
        EXPECT_EQ(kit::read_file(path), c.file) << c.what;
    }
}

// The records of one statement on a fresh unit.
std::string records_of(const kit::TempDir &dir, const std::string &name, const lis_test::Open &open,
                       const std::function<void(kit::Items &)> &build, int32_t on_unit = unit) {
    const std::string path = dir.file(name);
    lis_test::open_unit(on_unit, path, open);
    kit::Items items;
    build(items);
    items.end();
    kit::IoBlock blk;
    EXPECT_EQ(lis_test::write(blk, on_unit, open.options, items), 0) << name;
    return kit::read_file(path);
}

TEST(ListWriteText, LongValuesAreSplitOverRecords) {
    kit::TempDir dir;
    const std::string t133 = letters(133), t200 = letters(200), t90 = letters(90), t79 = letters(79);
    const lis_test::Open std_unit{.options = standard};

    // On unit 6 with its 80 columns: a blank and 79 characters, then a blank and the rest.
    EXPECT_EQ(records_of(dir, "six", std_unit, [&](kit::Items &i) { i.chars(t133.data(), 133); }, 6),
              " " + t133.substr(0, 79) + "\n " + t133.substr(79) + "\n");
    // Longer than two lines: pieces of exactly the room of each line.
    EXPECT_EQ(records_of(dir, "three", std_unit, [&](kit::Items &i) { i.chars(t200.data(), 200); }),
              " " + t200.substr(0, 79) + "\n " + t200.substr(79, 79) + "\n " + t200.substr(158) + "\n");
    // After a value on the line a longer text starts on a record of its own
    // (the separating blank, already written, stays behind).
    EXPECT_EQ(records_of(dir, "after", std_unit,
                         [&](kit::Items &i) { i.value<int32_t>(tc_int4, 7).chars(t79.data(), 79); }),
              blanks(11) + "7 \n " + t79 + "\n");
    // In the compatibility dialect it fills the line first.
    EXPECT_EQ(records_of(dir, "dialect", {.options = standard | cf::length_byte_blocked},
                         [&](kit::Items &i) { i.value<int32_t>(tc_int4, 7).chars(t90.data(), 90); }),
              blanks(11) + "7 " + t90.substr(0, 67) + "\n " + t90.substr(67) + "\n");
}

TEST(ListWriteText, ADelimitedValueContinuesInTheFirstColumn) {
    kit::TempDir dir;
    const std::string t = letters(77) + "'" + letters(10);
    lis_test::open_unit(unit, dir.file("d"), {.options = standard});
    kit::Items items;
    items.value<int32_t>(tc_int4, 5).chars(t.data(), static_cast<int64_t>(t.size())).end();
    kit::TransferKeys keys;
    keys.delim("APOSTROPHE");
    kit::IoBlock blk;
    ASSERT_EQ(lis_test::write(blk, unit, standard, items, keys), 0);
    // The opening blank and the doubled delimiter stay inside the text.
    const std::string delimited = " '" + letters(77) + "''" + letters(10) + "'";
    EXPECT_EQ(kit::read_file(dir.file("d")),
              blanks(11) + "5\n" + delimited.substr(0, 80) + "\n" + delimited.substr(80) + "\n");
}

TEST(ListWriteText, NumbersAndPairsWrapAtTheLineWidth) {
    kit::TempDir dir;
    // Six 12-column fields fill 72 of the 80 columns: the seventh starts a record.
    std::string six;
    for (int k = 1; k <= 6; ++k) six += blanks(11) + std::to_string(k);
    EXPECT_EQ(records_of(dir, "ints", {.options = standard},
                         [](kit::Items &i) {
                             for (int32_t k = 1; k <= 7; ++k) i.value<int32_t>(tc_int4, k);
                         }),
              six + "\n" + blanks(11) + "7\n");
    // A pair that does not fit the rest of the line, but fits a line, starts on a new record.
    EXPECT_EQ(records_of(dir, "pair", {.options = standard},
                         [](kit::Items &i) {
                             for (int32_t k = 1; k <= 5; ++k) i.value<int32_t>(tc_int4, k);
                             i.ref(tc_complex4, pair);
                         }),
              six.substr(0, 60) + "\n (1.000000,-2.500000)\n");
    // A stream unit's wrap writes the bytes without a record terminator.
    EXPECT_EQ(records_of(dir, "stream", {.stream = true, .options = standard},
                         [](kit::Items &i) {
                             for (int32_t k = 1; k <= 7; ++k) i.value<int32_t>(tc_int4, k);
                         }),
              six + blanks(11) + "7\n");
}

TEST(ListWriteText, AUnitThatDoesNotWrapWrapsOnlyAtItsBufferSize) {
    kit::TempDir dir;
    const std::string t133 = letters(133), t300 = letters(300);
    EXPECT_EQ(records_of(dir, "nowrap", {.no_wrap = true, .options = standard},
                         [&](kit::Items &i) { i.chars(t133.data(), 133); }, 6),
              " " + t133 + "\n");
    // A buffer of 200 bytes: lines of 199 characters after the leading blank.
    EXPECT_EQ(records_of(dir, "small", {.no_wrap = true, .buffer = 200, .options = standard},
                         [&](kit::Items &i) { i.chars(t300.data(), 300); }),
              " " + t300.substr(0, 198) + "\n " + t300.substr(198) + "\n");
}

}  // namespace
