// List-directed WRITE on internal files: the file's elements are its
// records, fields move to the next element when they do not fit, character
// values get a blank column at a record's start and are never delimited,
// complex pairs are placed or split by the room of the records, and the
// errors of a file too small, empty or written into itself.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/items.h"
#include "kestle/types/threadstor.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/listnml/lis_unit.h"

namespace {

namespace cf = kestle::cf;
using lis_test::standard;

// Writes list-directed values into character storage and compares that storage, byte for byte,
// with the records expected. An item list begins with the internal file itself, followed by the
// values and end(); write_internal takes it with the flags and optional keys. The table covers
// layout, and the later tests cover continued lists and failures. After a finished or failed
// statement the tests also look for a released unit, since a unit left behind would outlive its
// statement. Failures without a handler run in a child process, where messages and exit status can
// be examined.
constexpr uint64_t iostat = cf::err_handled;

std::string blanks(size_t n) { return std::string(n, ' '); }
// The text must not be longer than len: the subtraction is unsigned and would wrap round to a huge
// count.
std::string padded(const std::string &text, size_t len) { return text + blanks(len - text.size()); }

// The real and imaginary parts of one COMPLEX(4) value. At namespace scope the table's lambdas can
// use it without a capture.
const float pair[2] = {1.0f, -2.5f};
const char abc[] = "abc";
// Exactly as long as a 20-character record, so it fits only where no blank column is put before
// it.
const char twenty_c[] = "cccccccccccccccccccc";

struct Case {
    const char *what;
    uint64_t flags;
    int64_t length;          // the element length
    int64_t elements;        // 0: a scalar
    // Adds the values alone; the test puts the file in front of them and end() after them.
    std::function<void(kit::Items &)> values;
    int32_t status;
    std::string file;        // every element, side by side; the file starts as all 'x'
    // Null leaves the key out of the statement, so the default applies.
    const char *delim = nullptr;
    const char *decimal = nullptr;
};

// An INTEGER(4) takes a field of 12 columns, which decides most of the record changes: after one
// number a record of 12 is full, and a record of 10 can hold none. The pair needs 21 columns with
// its leading blank, so after a number in a record of 24 it moves on whole, while records of 12
// take it in two pieces of 11. In the compact case " 1" uses 2 of 14 columns and leaves just the
// 12 that the second field must find free before it is shortened to " -23".
const Case cases[] = {
    {"12 in CHARACTER(20): the I12.1 field, the rest blank", standard, 20, 0,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 12); }, 0, blanks(10) + "12" + blanks(8)},
    {"'ab' in CHARACTER(5): the blank column first", standard, 5, 0, [](kit::Items &i) { i.chars("ab", 2); }, 0,
     " ab  "},
    {"'ab' in CHARACTER(2): the blank column does not fit", standard | iostat, 2, 0,
     [](kit::Items &i) { i.chars("ab", 2); }, 66, blanks(2)},
    {"1, 2 in two elements of 12: a record each", standard, 12, 2,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).value<int32_t>(tc_int4, 2); }, 0,
     blanks(11) + "1" + blanks(11) + "2"},
    {"records not reached keep their contents", standard, 12, 3,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).value<int32_t>(tc_int4, 2); }, 0,
     blanks(11) + "1" + blanks(11) + "2" + std::string(12, 'x')},
    {"a number that fits no record: 66, after moving to the last one", standard | iostat, 10, 2,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1); }, 66, blanks(20)},
    {"a blank between a number and a character value", standard, 20, 0,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).chars(abc, 3); }, 0, padded(blanks(11) + "1 abc", 20)},
    {"the f77rtl mode: no separating blank and no blank column", 0, 20, 2,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).chars(abc, 3).chars(abc, 3).chars(twenty_c, 20); },
     0, padded(blanks(11) + "1abcabc", 20) + std::string(20, 'c')},
    {"the f77rtl mode under control_flags bit 7: the blank column", cf::endfile_record, 5, 0,
     [](kit::Items &i) { i.chars(abc, 3); }, 0, " abc "},
    {"DELIM='QUOTE' writes no quotes, and takes the separating blank away", standard, 20, 0,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).chars(abc, 3); }, 0, padded(blanks(11) + "1abc", 20), "QUOTE"},
    {"a pair", standard, 24, 0, [](kit::Items &i) { i.ref(tc_complex4, pair); }, 0,
     padded(" (1.000000,-2.500000)", 24)},
    {"a pair under DECIMAL='COMMA'", standard, 24, 0, [](kit::Items &i) { i.ref(tc_complex4, pair); }, 0,
     padded(" (1,000000;-2,500000)", 24), nullptr, "COMMA"},
    {"a pair moves whole to the next record", standard, 24, 2,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).ref(tc_complex4, pair); }, 0,
     padded(blanks(11) + "1", 24) + padded(" (1.000000,-2.500000)", 24)},
    {"a pair wider than a record is split after its separator", standard, 12, 2,
     [](kit::Items &i) { i.ref(tc_complex4, pair); }, 0, padded(" (1.000000,", 12) + padded(" -2.500000)", 12)},
    {"a pair the last record cannot hold: 38 with IOSTAT 66", standard | iostat, 12, 0,
     [](kit::Items &i) { i.ref(tc_complex4, pair); }, 66, blanks(12)},
    // Each field still needs its width free before it is made compact.
    {"compact fields keep one leading blank", kit::flags({standard, cf::unit_option_39}), 14, 0,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).value<int32_t>(tc_int4, -23); }, 0, padded(" 1 -23", 14)},
    {"REAL(8) 0.5: G24.15E3", standard, 30, 0, [](kit::Items &i) { i.value<double>(tc_real8, 0.5); }, 0,
     "  0.500000000000000" + blanks(11)},
};

TEST(InternalListWrite, FieldsAndRecords) {
    for (const Case &c : cases) {
        const int64_t n = c.elements > 0 ? c.elements : 1;
        // The x filling distinguishes a record that was never reached from one that was blanked.
        std::string file(static_cast<size_t>(c.length * n), 'x');
        kit::Items items;
        // The file must be the first item. An array goes in as one run of bytes with its element
        // length, which fixes where each record ends; a scalar is a single record.
        if (c.elements > 0) items.run_len(tc_char, file.data(), c.length * n, c.length);
        else items.chars(file.data(), c.length);
        c.values(items);
        items.end();
        kit::TransferKeys keys;
        if (c.delim != nullptr) keys.delim(c.delim);
        if (c.decimal != nullptr) keys.decimal(c.decimal);
        kit::IoBlock blk;
        EXPECT_EQ(lis_test::write_internal(blk, c.flags, items, keys), c.status) << c.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what << ": the internal unit is released";
        EXPECT_EQ(file, c.file) << c.what;
    }
}

// The 24 characters hold two fields of 12 exactly, so the second call must continue at column 13
// of the same record and not start again.
TEST(InternalListWrite, FurtherItemListsContinue) {
    char file[24] = {};
    kit::IoBlock blk;
    kit::Items first, last;
    // Closing with more() instead of end() keeps the statement open for another list.
    first.chars(file, sizeof file).value<int32_t>(tc_int4, 1).more();
    last.value<int32_t>(tc_int4, 2).end();
    ASSERT_EQ(lis_test::write_internal(blk, standard, first), 0);
    // The same block is passed again because it ties the second list to the statement that the
    // first call began.
    ASSERT_EQ(for_write_int_lis_xmit(blk, last.items(), last.args()), 0);
    EXPECT_EQ(std::string(file, sizeof file), blanks(11) + "1" + blanks(11) + "2");
}

TEST(InternalListWrite, AnItemInsideTheFileIsAWarningThatEndsTheStatement) {
    char file[20] = {};
    kit::IoBlock blk;
    kit::Items items;
    // The second item is bytes 10 and 11 of the file, so writing it would read the storage being
    // written.
    items.chars(file, sizeof file).chars(file + 10, 2).value<int32_t>(tc_int4, 1).end();
    EXPECT_EQ(lis_test::write_internal(blk, standard | iostat, items), 768);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    // Without the iostat flag the warning is printed, so this half runs in a child whose output is
    // captured. The status goes to its standard output, and a normal exit shows that a warning
    // does not stop the program.
    const auto r = kit::run_child([] {
        char inner[20] = {};
        kit::IoBlock b;
        kit::Items i;
        i.chars(inner, sizeof inner).chars(inner, 2).end();
        printf("status %d\n", lis_test::write_internal(b, standard, i));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "status 768\n");
    EXPECT_NE(r.err.find("viruvi: warning (768): Internal file write-to-self; undefined results"), std::string::npos)
        << describe(r);
}

TEST(InternalListWrite, AFileWithoutRecordsEndsAtTheFirstValue) {
    char none[1] = {};
    kit::IoBlock blk;
    kit::Items items;
    // A total length of 0 with elements of 10 makes a file of no records. The one byte of storage
    // exists because an array cannot have size zero, and it is no part of the file.
    items.run_len(tc_char, none, 0, 10).value<int32_t>(tc_int4, 1).end();
    // An end-of-file condition: END= takes it; the IOSTAT value recorded is 67.
    EXPECT_EQ(lis_test::write_internal(blk, standard | iostat | cf::end_handled, items), -1);
    // The statement returns -1 for the END= branch, while the thread's last error keeps the more
    // specific number.
    EXPECT_EQ(for__static_threadstor_private.last_error.error, 67);
    // With no handler the condition ends the process, and its exit status is the message number
    // 24.
    const auto r = kit::run_child([] {
        char empty[1] = {};
        kit::IoBlock b;
        kit::Items i;
        i.run_len(tc_char, empty, 0, 10).value<int32_t>(tc_int4, 1).end();
        lis_test::write_internal(b, standard, i);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (24): end-of-file during read, unit -5, file Internal List-Directed Write"),
              std::string::npos)
        << describe(r);
}

// Both table entries give 48: one has an item that this statement does not accept, the other has
// an empty list and so no file to write to.
TEST(InternalListWrite, OtherFailuresReleaseTheUnit) {
    char file[20] = {};
    int32_t object = 0;
    struct Fail {
        const char *what;
        std::function<void(kit::Items &)> items;
        int32_t status;
    } const fails[] = {
        {"a derived type with user-defined I/O", [&](kit::Items &i) { i.chars(file, 20).udio(nullptr, &object); }, 48},
        {"no internal file", [](kit::Items &) {}, 48},
    };
    for (const Fail &f : fails) {
        kit::IoBlock blk;
        kit::Items items;
        f.items(items);
        items.end();
        EXPECT_EQ(lis_test::write_internal(blk, standard | iostat, items), f.status) << f.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << f.what;
        // The thread's list of internal units must be empty as well, not just the block's pointer.
        EXPECT_EQ(for__static_threadstor_private.internal_units, nullptr) << f.what;
    }
    kit::IoBlock blk;
    kit::Items items;
    items.chars(file, 20).value<int32_t>(tc_int4, 1).end();
    kit::TransferKeys keys;
    // This case stands outside the table because it needs a transfer key. The items themselves are
    // valid, so the error comes from POS= alone.
    keys.pos(1);
    // POS= on the internal unit, never connected: 109.
    EXPECT_EQ(lis_test::write_internal(blk, standard | iostat, items, keys), 109);
}

}  // namespace
