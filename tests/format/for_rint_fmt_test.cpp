// Formatted READ from internal files and DECODE: the records of a scalar,
// an array and a counted buffer, the end of the file past the last record,
// the full-width check without PAD, the starting blank mode, and the
// messages that name the internal file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/messages.h"
#include "tests/kit/child.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/transfer_keys.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;
// IOSTAT= handles errors, the end of the file and the end of a record.
constexpr uint64_t iostat = cf::err_handled | cf::end_handled | cf::eor_handled;
constexpr int32_t eof = -1, eor = -2;   // what IOSTAT= receives for 24 and 268
constexpr uint64_t std_iostat = iostat | cf::standard_semantics;

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

int32_t iread(kit::Items &items, const char *format, uint64_t flags = std_iostat, kit::TransferKeys *keys = nullptr) {
    kit::IoBlock blk;
    const kit::CharFormat f(format);
    flags |= cf::char_format;
    int32_t r;
    if (keys != nullptr)
        r = for_read_int_fmt(blk, flags | cf::upper_valid | cf::has_key_list, items.items(), items.args(), f.get(),
                             keys->desc(), keys->args());
    else
        r = for_read_int_fmt(blk, flags, items.items(), items.args(), f.get());
    EXPECT_EQ(blk.blk.io_lub, nullptr) << format << ": the internal unit is gone";
    return r;
}

// An internal WRITE with IOSTAT=, for the statements that mix both.
int32_t write_status(kit::Items &items, const char *format) {
    kit::IoBlock blk;
    const kit::CharFormat f(format);
    return for_write_int_fmt(blk, iostat | cf::char_format, items.items(), items.args(), f.get());
}

TEST(InternalRead, ScalarAndArrayRecords) {
    struct Case {
        const char *file;      // elements of 5 characters, one after another
        int elements;          // 0: a scalar
        const char *format;
        int32_t status;
        int32_t i, j;          // what the two INTEGER(4) items hold afterwards (they start as -1)
    } const cases[] = {
        {"12345", 0, "(I3)", eof, 123, -1},                   // the reversion for j has no record
        {"12345", 0, "(I3/I3)", eof, 123, -1},
        {"12345 67  ", 2, "(I3/I3)", 0, 123, 67},
        {"12345 67  ", 2, "(I3)", 0, 123, 67},              // reversion takes the next element
        {"12345", 1, "(I3)", eof, 123, -1},
        {"12,45", 0, "(I3,I2)", 0, 12, 45},                   // the comma ends the first field
        {"1 2  ", 0, "(2I2)", 0, 1, 2},                        // BN from the start
    };
    for (const Case &c : cases) {
        char file[16];
        memcpy(file, c.file, strlen(c.file));
        int32_t i = -1, j = -1;
        kit::Items items;
        if (c.elements == 0) items.chars(file, 5);
        else items.run_len(tc_char, file, 5 * c.elements, 5);
        items.ref(tc_int4, &i).ref(tc_int4, &j).end();
        EXPECT_EQ(iread(items, c.format), c.status) << c.format << " on " << c.file;
        EXPECT_EQ(i, c.i) << c.format << " on " << c.file;
        EXPECT_EQ(j, c.j) << c.format << " on " << c.file;
    }
}

TEST(InternalRead, PastTheLastRecordIsTheEndOfFile) {
    char file[4] = {'a', 'b', 'c', 'd'};
    char s1[2], s2[2], s3[2] = {'#', '#'};
    kit::Items items;
    items.run_len(tc_char, file, 4, 2).chars(s1, 2).chars(s2, 2).chars(s3, 2).end();
    EXPECT_EQ(iread(items, "(A)"), eof);
    EXPECT_EQ(std::string(s1, 2) + std::string(s2, 2) + std::string(s3, 2), "abcd##");
    kit::Items again;
    again.run_len(tc_char, file, 4, 2).chars(s1, 2).chars(s2, 2).chars(s3, 2).end();
    EXPECT_EQ(iread(again, "(A)", cf::end_handled), -1) << "END= takes it";

    // An array without elements has no record for the first call.
    int32_t v = 7;
    kit::Items empty;
    empty.run_len(tc_char, file, 0, 2).ref(tc_int4, &v).end();
    EXPECT_EQ(iread(empty, "(I2)"), eof);
    EXPECT_EQ(v, 7);
}

TEST(InternalRead, AFieldWiderThanTheRecord) {
    struct Case {
        const char *file;
        uint64_t flags;
        bool pad_no;
        int32_t status;
        int32_t value;
    } const cases[] = {
        {"12345", std_iostat, false, 0, 12345},                     // padded, BN
        {"12345", std_iostat, true, msg::too_much_data, -1},
        {"12,45", std_iostat, true, msg::too_much_data, -1},       // before any separator
        {"12345", iostat, false, eor, -1},                               // the older rules have no PAD
    };
    for (const Case &c : cases) {
        char file[5];
        memcpy(file, c.file, 5);
        int32_t v = -1;
        kit::Items items;
        items.chars(file, 5).ref(tc_int4, &v).end();
        kit::TransferKeys keys;
        keys.pad("NO");
        EXPECT_EQ(iread(items, "(I10)", c.flags, c.pad_no ? &keys : nullptr), c.status) << c.file;
        EXPECT_EQ(v, c.value) << c.file;
    }
}

// A character scalar of length zero is one record with no bytes: PAD
// makes the field all blanks.
TEST(InternalRead, AnEmptyRecordIsPaddedToTheWholeField) {
    char file[1] = {'9'};
    int32_t v = -1;
    char s[3] = {'#', '#', '#'};
    kit::Items items;
    items.chars(file, 0).ref(tc_int4, &v).chars(s, 3).end();
    EXPECT_EQ(iread(items, "(I4,A3)"), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(std::string(s, 3), "   ");
}

TEST(InternalRead, StartingBlankMode) {
    char file[3] = {'1', ' ', '2'};
    const struct {
        uint64_t flags;
        const char *blank;
        int32_t value;
    } cases[] = {
        {std_iostat, nullptr, 12},
        {std_iostat | cf::endfile_record, nullptr, 102},
        {std_iostat | cf::endfile_record, "NULL", 12},
        {std_iostat, "ZERO", 102},
    };
    for (const auto &c : cases) {
        int32_t v = -1;
        kit::Items items;
        items.chars(file, 3).ref(tc_int4, &v).end();
        kit::TransferKeys keys;
        if (c.blank != nullptr) keys.blank(c.blank);
        EXPECT_EQ(iread(items, "(I3)", c.flags, c.blank != nullptr ? &keys : nullptr), 0);
        EXPECT_EQ(v, c.value) << (c.blank != nullptr ? c.blank : "no BLANK=");
    }
}

TEST(InternalRead, DecodeReadsItsCount) {
    char b[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    int32_t i = 0, j = 0;
    kit::Items items;
    items.chars(b, 4, tc_int1).ref(tc_int4, &i).ref(tc_int4, &j).end();
    EXPECT_EQ(iread(items, "(2I2)"), 0);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(j, 34);
    // A buffer passed as an array is one record of its count.
    kit::Items array;
    array.run_len(tc_int1, b, 4, 2).ref(tc_int4, &i).ref(tc_int4, &j).end();
    EXPECT_EQ(iread(array, "(I2/I2)"), eof);
    EXPECT_EQ(i, 12);
}

TEST(InternalRead, UnhandledErrorsNameTheFile) {
    struct Case {
        bool decode;
        const char *message;
    } const cases[] = {
        {false, "viruvi: severe (24): end-of-file during read, unit -5, file Internal Formatted Read\n"},
        {true, "viruvi: severe (24): end-of-file during read, unit -5, file DECODE\n"},
    };
    for (const Case &c : cases) {
        const kit::ChildResult r = kit::run_child(
            [&c] {
                char b[4] = {'1', '2', '3', '4'};
                int32_t i = 0, j = 0;
                kit::Items items;
                items.chars(b, 4, c.decode ? tc_int1 : tc_char).ref(tc_int4, &i).ref(tc_int4, &j).end();
                iread(items, "(I2/I2)", cf::standard_semantics);
            },
            quiet());
        EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
        EXPECT_EQ(r.err, c.message);
    }
}

}  // namespace

namespace {

// The internal unit, its ISB and a compiled format are freed at the end of
// every statement, failing ones too (the sanitizer build reports a block
// left behind).
TEST(InternalStatements, ManyLeaveNoBlockBehind) {
    char s[4] = {};
    int32_t v = 0;
    for (int k = 0; k < 10000; ++k) {
        kit::Items out;
        out.chars(s, 4).value(tc_int4, k % 10000).end();
        const int32_t w = write_status(out, k % 3 == 0 ? "(I5)" : "(I4)");
        ASSERT_EQ(w, k % 3 == 0 ? msg::output_overflows_record : 0);
        kit::Items in;
        in.chars(s, 4).ref(tc_int4, &v).ref(tc_int4, &v).end();
        // Both forms fail: by reversion, and at the slash.
        ASSERT_EQ(iread(in, k % 2 == 0 ? "(I4)" : "(I4/I4)"), eof);
    }
}

}  // namespace
