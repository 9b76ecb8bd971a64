// Where a new connection starts: POSITION=, ACCESS='APPEND' and the step
// back over an endfile record (a record whose data is the byte 0x1A) at the
// end of the file, by record type and byte order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/open_proc_driver.h"

namespace {

namespace cf = kestle::cf;
using namespace std::string_literals;
using namespace open_driver;

// The tests write known bytes to a file, connect a unit to it through open_unit, and compare the
// unit's position and flags with a table row. These constants are the building blocks of those
// files: a length word, the data, and the length word again, in either byte order. The s suffix
// keeps the zero bytes; as a plain C string the text would end at the first of them.
const std::string endfile_le = "\x01\x00\x00\x00\x1A\x01\x00\x00\x00"s;
const std::string endfile_be = "\x00\x00\x00\x01\x1A\x00\x00\x00\x01"s;
// The data is a literal of its own because a hex escape takes as many hex digits as follow, and
// "abcd" would be read as part of it. The record has 4 + 4 + 4 = 12 bytes and an endfile record 9,
// so the two together make 21.
const std::string record_le = "\x04\x00\x00\x00" "abcd" "\x04\x00\x00\x00"s;
const std::string record_be = "\x00\x00\x00\x04" "abcd" "\x00\x00\x00\x04"s;

struct Case {
    const char *what;
    std::string contents;
    // These follow FILE= and STATUS='OLD' in the list. The REPLACE row therefore gives STATUS=
    // twice, and its expected offset of 0 in a 12-byte file depends on the later value winning.
    std::vector<Spec> specs;
    uint64_t flags;
    int64_t offset;      // where the unit stands
    bool at_end;         // the record number is the at-end marker
};

class OpenPosition : public Fixture {};

TEST_F(OpenPosition, AppendStepsBackOverAnEndfileRecord) {
    const Spec unformatted = chars(kw_form, "UNFORMATTED"), append = chars(kw_position, "APPEND");
    const Spec fixed = chars(kw_recordtype, "FIXED"), formatted = chars(kw_form, "FORMATTED");
    // A step back shows as an offset below the file size: 12 of 21 bytes for variable records, 8
    // of 16 for fixed, 8 of 12 for segmented, 6 of 7 for length-byte-blocked. Little-endian words
    // on a big-endian unit don't match, since 01 00 00 00 then reads as 16777216 instead of 1, and
    // the unit stays at 21. In a fixed record the bytes after 0x1A must be padding: a single x
    // among the blanks leaves the unit at 16.
    const Case cases[] = {
        {"variable", record_le + endfile_le, {unformatted, append}, 0, 12, true},
        {"variable, big-endian", record_be + endfile_be, {unformatted, append, chars(kw_convert, "BIG_ENDIAN")}, 0, 12, true},
        {"little-endian words on a big-endian unit", record_le + endfile_le, {unformatted, append, chars(kw_convert, "BIG_ENDIAN")}, 0, 21, true},
        {"variable without one", record_le, {unformatted, append}, 0, 12, true},
        {"an empty file", "", {unformatted, append}, 0, 0, true},
        {"write-only: read through a second descriptor", record_le + endfile_le, {unformatted, append, chars(kw_action, "WRITE")}, 0, 12, true},
        {"fixed formatted", "abcdefgh" "\x1A       ", {formatted, fixed, integer(kw_recl, 8), append}, 0, 8, true},
        {"fixed formatted, one byte not blank", "abcdefgh" "\x1A   x   ", {formatted, fixed, integer(kw_recl, 8), append}, 0, 16, true},
        {"fixed, shorter than a record", "abcde", {formatted, fixed, integer(kw_recl, 8), append}, 0, 5, true},
        {"fixed, empty", "", {formatted, fixed, integer(kw_recl, 8), append}, 0, 0, true},
        {"fixed unformatted", std::string(8, 'z') + "\x1A" + std::string(7, '\0'), {unformatted, fixed, integer(kw_recl, 2), append}, 0, 8, true},
        {"segmented", "\x05\x00\x03\x00" "abc" "\x00" "\x01\x00\x1A\x00"s, {unformatted, chars(kw_recordtype, "SEGMENTED"), integer(kw_recl, 10), append}, 0, 8, true},
        {"stream LF is never examined", "abc\n\x1A\n", {append}, 0, 6, true},
        {"binary is never examined", record_le + endfile_le, {chars(kw_form, "BINARY"), append}, 0, 21, true},
        {"length-byte-blocked: before the end-of-file byte", "K\x03" "abc" "\x03\x82"s, {unformatted, append}, cf::length_byte_blocked, 6, true},
        {"REPLACE: at the end without a seek", record_le, {unformatted, append, chars(kw_status, "REPLACE")}, 0, 0, true},
        {"REWIND", record_le, {unformatted, chars(kw_position, "REWIND")}, 0, 0, false},
        {"ACCESS='APPEND'", "abc\n", {chars(kw_access, "APPEND")}, 0, 4, true},
        {"ACCESS='APPEND' length-byte-blocked", "K\x03" "abc" "\x03\x82"s, {unformatted, chars(kw_access, "APPEND")}, cf::length_byte_blocked, 6, true},
        {"ACCESS='APPEND' length-byte-blocked, empty", "", {unformatted, chars(kw_access, "APPEND")}, cf::length_byte_blocked, 0, true},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The unit number goes into the file name, so a row doesn't meet the file of the row
        // before it.
        const std::string f = file("p" + std::to_string(unit));
        kit::write_file(f, c.contents);
        std::vector<Spec> specs = {chars(kw_file, f), chars(kw_status, "OLD")};
        specs.insert(specs.end(), c.specs.begin(), c.specs.end());
        const auto o = open_unit(unit, specs, c.flags);
        // The checks below read the connected unit, so a failed open has to leave the test here.
        ASSERT_EQ(o.result, 0);
        const LUB *u = o.lub;
        // The descriptor's offset in the kernel and the two positions kept in the unit must agree.
        // A step back that moved one of them without the others would fail here.
        EXPECT_EQ(open_driver::offset(u), c.offset);
        EXPECT_EQ(u->lub_file_pos, c.offset);
        EXPECT_EQ(u->lub_buf_file_pos, c.offset);
        // After positioning at the end the number of records before it isn't known, so a marker
        // takes the place of a count. REWIND is the one row that starts at record 1.
        EXPECT_EQ(u->lub_recnum, c.at_end ? kestle::recnum_at_end : 1);
        EXPECT_EQ(u->lub_no_record, 0);
        EXPECT_EQ(open_driver::close_unit(unit), 0);
        ++unit;
    }
}

TEST_F(OpenPosition, WhatEachPositionLeaves) {
    const std::string f = file("w");
    kit::write_file(f, "abc\n");
    struct Row {
        std::vector<Spec> specs;
        uint64_t flags;
        // These are the expected lub_access_append, lub_no_record, lub_truncate_after_write and
        // lub_at_file_start, in that order. The two ways to append differ: POSITION= gives 0, 0,
        // 1, 0 and ACCESS= gives 1, 0, 0, 0. For stream access, formatted and unformatted differ
        // in the truncate flag alone.
        int append, no_record, truncate, at_file_start;
    } const rows[] = {
        {{}, 0, 0, 1, 1, 0},                                   // ASIS: a record may be written over
        {{chars(kw_position, "APPEND")}, 0, 0, 0, 1, 0},
        {{chars(kw_access, "APPEND")}, 0, 1, 0, 0, 0},         // stays an APPEND unit, never cut
        {{chars(kw_form, "UNFORMATTED"), chars(kw_access, "STREAM")}, 0, 0, 1, 0, 0},
        {{chars(kw_form, "FORMATTED"), chars(kw_access, "STREAM")}, 0, 0, 1, 1, 0},
        {{chars(kw_access, "DIRECT"), integer(kw_recl, 4)}, cf::compat_dialect, 0, 1, 0, 0},
        // The header byte of a length-byte-blocked file is still to come.
        {{chars(kw_form, "UNFORMATTED"), chars(kw_position, "REWIND")}, cf::length_byte_blocked, 0, 0, 1, 1},
    };
    int32_t unit = 10;
    for (const Row &r : rows) {
        // The trace shows the unit number; the row's index is that number less 10.
        SCOPED_TRACE(unit);
        std::vector<Spec> specs = {chars(kw_file, f), chars(kw_status, "OLD")};
        specs.insert(specs.end(), r.specs.begin(), r.specs.end());
        const auto o = open_unit(unit, specs, r.flags);
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.lub->lub_access_append, r.append);
        EXPECT_EQ(o.lub->lub_no_record, r.no_record);
        EXPECT_EQ(o.lub->lub_truncate_after_write, r.truncate);
        EXPECT_EQ(o.lub->lub_at_file_start, r.at_file_start);
        EXPECT_EQ(open_driver::close_unit(unit), 0);
        ++unit;
    }
    // All rows share this file. Opening and closing without a transfer must leave its bytes alone,
    // even where the unit is marked to truncate after a write.
    EXPECT_EQ(kit::read_file(f), "abc\n");
}

}  // namespace
