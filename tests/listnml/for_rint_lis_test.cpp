// List-directed READ from internal files: the elements of a character
// array run on as one text, carriage returns are data, the end of the
// variable is the end of the file, and the two-step conversion's entry.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestle/listnml.h"
#include "kestle/types/threadstor.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/listnml/lis_read.h"

namespace {

using lis_read::iostat;
using lis_read::read_internal;
using lis_read::standard;

struct Case {
    const char *what;
    std::string file;           // the variable's bytes
    int64_t element;            // its element length; the whole text when 0 (a scalar)
    int count;                  // INTEGER(4) elements, all 99 before the READ
    std::vector<int32_t> expect;
    int32_t status;
    uint64_t flags = 0;
};

TEST(InternalListRead, IntegersFromScalarsAndArrays) {
    const Case cases[] = {
        {"a comma and a blank", "1, 2", 0, 2, {1, 2}, 0},
        {"a null between two commas", "1,,2", 0, 3, {1, 99, 2}, 0},
        {"a leading comma", ",7", 0, 2, {99, 7}, 0},
        {"two records run on", "1 2 3 4 ", 4, 4, {1, 2, 3, 4}, 0},
        {"a comma at a record's end ends its value", "1,  2   ", 4, 2, {1, 2}, 0},
        {"a repeat count", "3*5", 0, 3, {5, 5, 5}, 0},
        {"a slash", "1 / 2", 0, 2, {1, 99}, 0},
        {"a carriage return is data", "1\r", 0, 1, {99}, 59},
        {"reading past the end", "1 2", 0, 3, {1, 2, 99}, -1},
        {"a zero repeat count", "0*5", 0, 1, {99}, 59},
        {"a zero repeat count before a blank", "0* 5", 0, 1, {99}, 59},
        {"T as a number", "T", 0, 1, {-1}, 0},
        {"T as a number under bit 37", "T", 0, 1, {99}, 59, lis_read::strict},
        {"2.9 through REAL(8)", "2.9 -2.9", 0, 2, {2, -2}, 0},
    };
    for (const Case &c : cases) {
        // The rows are const and the item list takes a writable address, so each row reads from
        // its own copy.
        std::string file = c.file;
        std::vector<int32_t> v(static_cast<size_t>(c.count), 99);
        kit::Items items;
        if (c.element == 0) {
            items.chars(file.data(), static_cast<int64_t>(file.size()));
        } else {
            // The byte length covers the whole array and the element length divides it into
            // records: "1 2 3 4 " is 8 bytes with elements of 4, hence two records, "1 2 " and "3
            // 4 ".
            items.run_len(tc_char, file.data(), static_cast<int64_t>(file.size()), c.element);
        }
        items.run(tc_int4, v.data(), 4 * c.count).end();
        EXPECT_EQ(read_internal(standard | iostat | c.flags, items), c.status) << c.what;
        EXPECT_EQ(v, c.expect) << c.what;
    }
}

// The record ends add nothing to the value: the quoted text is the six characters "ab  cd", whose
// two inner blanks are data from the first and second records. It is then padded to the eight
// bytes of s.
TEST(InternalListRead, AQuotedStringGoesOnOverElements) {
    // Three records of 4: "'ab ", " cd'", " x  ".
    std::string file = "'ab  cd' x  ";
    // Neither target gets a terminating NUL, so the checks below build their strings with an
    // explicit length.
    char s[8], t[2];
    kit::Items items;
    items.run_len(tc_char, file.data(), 12, 4).chars(s, 8).chars(t, 2).end();
    ASSERT_EQ(read_internal(standard, items), 0);
    EXPECT_EQ(std::string(s, 8), "ab  cd  ");
    EXPECT_EQ(std::string(t, 2), "x ");
}

// The target holds only 4 bytes, yet "too long" is about the text in the file: a quoted or
// unquoted string of 2050 characters fails, and so does a quoted string that has no closing
// apostrophe before the variable ends.
TEST(InternalListRead, StringsTooLongOrRunningPastTheEndAre59) {
    const std::string files[] = {"'abc", "'" + std::string(2050, 'a') + "'", std::string(2050, 'a')};
    for (const std::string &f : files) {
        std::string file = f;
        char s[4];
        kit::Items items;
        items.chars(file.data(), static_cast<int64_t>(file.size())).chars(s, 4).end();
        // The file size labels a failure, since the three inputs have distinct sizes: 4, 2052 and
        // 2050 bytes.
        EXPECT_EQ(read_internal(standard | iostat, items), 59) << file.size();
    }
}

TEST(InternalListRead, AFileWithoutRecordsEndsWith24AndIostat67) {
    char file[1] = {' '};
    int32_t i = 99;
    kit::Items items;
    // Zero bytes in elements of 4 make an array without elements. The one-byte buffer only
    // supplies a valid address; its blank is not part of the file.
    items.run_len(tc_char, file, 0, 4).ref(tc_int4, &i).end();
    // An end-of-file condition: END= takes it; the IOSTAT value recorded is 67.
    EXPECT_EQ(read_internal(standard | iostat, items), -1);
    EXPECT_EQ(for__static_threadstor_private.last_error.error, 67);
    EXPECT_EQ(i, 99);
}

TEST(InternalListRead, TheEndOfTheVariableWithoutEndEndsTheProgram) {
    // Without the iostat flag the condition ends the process, so the READ has to run in a child
    // whose exit status and error output can be examined. The first element takes the 1; the
    // second finds the end.
    const kit::ChildResult r = kit::run_child([] {
        std::string file = "1";
        int32_t v[2] = {0, 0};
        kit::Items items;
        items.chars(file.data(), 1).run(tc_int4, v, 8).end();
        read_internal(standard, items);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("end-of-file during read, unit -5, file Internal List-Directed Read"), std::string::npos)
        << r.err;
}

// The doubled apostrophe in 'd''e' stands for one character, so the value fills d exactly. The
// plain 4.0 goes into a complex item as its real part, and the imaginary part becomes 0; since w
// starts at 9, that zero must have been stored.
TEST(InternalListRead, ComplexAndCharacterValues) {
    std::string file = "(1.5,-2) abc 'd''e' 4.0";
    double z[2] = {0, 0}, w[2] = {9, 9};
    char a[3], d[3];
    kit::Items items;
    items.chars(file.data(), static_cast<int64_t>(file.size()))
        .ref(tc_complex8, z).chars(a, 3).chars(d, 3).ref(tc_complex8, w).end();
    ASSERT_EQ(read_internal(standard, items), 0);
    EXPECT_EQ(z[0], 1.5);
    EXPECT_EQ(z[1], -2.0);
    EXPECT_EQ(std::string(a, 3), "abc");
    EXPECT_EQ(std::string(d, 3), "d'e");
    EXPECT_EQ(w[0], 4.0);
    EXPECT_EQ(w[1], 0.0);
}

// The two-step conversion as the namelist reader calls it: the value's
// description in a list-directed state block, the edit state its own.
TEST(InternalListRead, TheTwoStepEntry) {
    struct Case {
        const char *text;
        uint8_t kind;
        int8_t type;
        int32_t d;
        int64_t expect;
        int32_t status;
    };
    // An expected value of 55 is the initial content of the destination, so the two rows with
    // status 64 also require that a failed conversion stores nothing. A string is accepted when it
    // reads as an integer ("12") and refused when it does not ("ab").
    const Case cases[] = {
        {"2.9", kestle::ldir::val_number, tc_int4, 1, 2, 0},
        {"-7.9e1", kestle::ldir::val_number, tc_int8, 1, -79, 0},
        {"T", kestle::ldir::val_logical, tc_int4, 0, -1, 0},
        {"F", kestle::ldir::val_logical, tc_int2, 0, 0, 0},
        {"12", kestle::ldir::val_string, tc_log4b, 0, 12, 0},
        {"1.5", kestle::ldir::val_number, tc_log4, 1, 55, 64},
        {"ab", kestle::ldir::val_string, tc_int4, 0, 55, 64},
    };
    for (const Case &c : cases) {
        alignas(8) unsigned char block[kestle::isb::block_size]{};
        auto *s = reinterpret_cast<ldir_isb *>(block);
        s->ldir_value_flags = c.kind;
        s->ldir_a_field = const_cast<char *>(c.text);
        s->ldir_field_len = static_cast<int64_t>(strlen(c.text));
        int64_t v = 55;
        dsc_itm_info item{};
        item.type = c.type;
        item.addr = &v;
        item.elem_size = item.byte_len = c.type == tc_int8 ? 8 : c.type == tc_int2 ? 2 : 4;
        ISB edit{};
        edit.isb_opcode = 36;
        EXPECT_EQ(for_ri_cvt_2step(s, &item, c.d, &edit), c.status) << c.text;
        // Only the item's own bytes are written, so the result is narrowed to the item's size
        // before the comparison. A 4-byte -1 stored in v, for instance, would read as 4294967295
        // in all 64 bits.
        const int64_t got = item.elem_size == 8 ? v : item.elem_size == 4 ? static_cast<int32_t>(v)
                                                                          : static_cast<int16_t>(v);
        EXPECT_EQ(got, c.expect) << c.text;
        EXPECT_EQ(s->ldir_error, c.status) << c.text;
    }
}

}  // namespace

namespace {

// The input routines the namelist reader calls, on an internal file whose
// unit block is set up as the internal READ entry sets it.
struct InternalText {
    // The unit block points into text and into block, and a short string keeps its characters
    // inside the string object itself. An instance therefore has to stay where it was constructed.
    std::string text;
    LUB u{};
    alignas(8) unsigned char block[kestle::isb::block_size]{};
    explicit InternalText(std::string t) : text(std::move(t)) {
        u.lub_unit = kestle::unit::internal;
        u.lub_a_buf = u.lub_a_cur = u.lub_a_rec_start = u.lub_a_internal_start = text.data();
        u.lub_a_buf_limit = text.data() + text.size();
        u.lub_recl = u.lub_internal_size = static_cast<int64_t>(text.size());
        u.lub_maxrec = 1;
        u.lub_decimal = 1;
        u.lub_a_ldir_isb = reinterpret_cast<ldir_isb *>(block);
    }
    ldir_isb &s() { return *u.lub_a_ldir_isb; }
    // The cursor as an offset from the start of the text, which lets a test check how much input a
    // routine consumed.
    size_t at() const { return static_cast<size_t>(u.lub_a_cur - text.data()); }
};

TEST(ListInputRoutines, BlanksRealFieldsAndTheImaginaryPart) {
    // The calls share one cursor, so their order matters. Four blank characters are skipped to
    // offset 4, the field "2.5e1" gives length 5, and the imaginary part takes ", 3)", leaving the
    // cursor on the x.
    InternalText a("  \t 2.5e1, 3)x");
    EXPECT_EQ(for__ignore_space(&a.u, &a.s()), 0);
    EXPECT_EQ(a.at(), 4u);
    EXPECT_EQ(for__get_real_field(&a.u), 0);
    EXPECT_EQ(a.s().ldir_field_len, 5);
    EXPECT_NE(a.s().ldir_token_flags & kestle::ldir::tok_decimal, 0);
    EXPECT_EQ(for__swallow_imaginary_part(&a.u), 0);
    EXPECT_EQ(a.text[a.at()], 'x');

    // A return of 1 reports a repeat count: the field length covers only "12", while the cursor
    // has already passed the asterisk.
    InternalText r("12*7");
    EXPECT_EQ(for__get_real_field(&r.u), 1) << "a repeat count's asterisk is consumed";
    EXPECT_EQ(r.s().ldir_field_len, 2);
    EXPECT_EQ(r.text[r.at()], '7');

    InternalText bad("1.5x");
    EXPECT_EQ(for__get_real_field(&bad.u), 0);
    // The return value is 0 here as for a good field; the error shows only in ldir_error, which a
    // caller has to look at as well.
    EXPECT_EQ(bad.s().ldir_error, 59);

    // In turn: no comma before the number, no number after the comma, the wrong closing character,
    // and a text that ends before the parenthesis.
    for (const char *rest : {" 1 )", ", )", ", 1 ]", ", 1"}) {
        InternalText t(rest);
        EXPECT_NE(for__swallow_imaginary_part(&t.u), 0) << rest;
    }
    InternalText blank("   ");
    EXPECT_EQ(for__ignore_space(&blank.u, &blank.s()), 24) << "the end of the variable";
}

}  // namespace
