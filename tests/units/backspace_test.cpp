// BACKSPACE driven as compiled code calls it, on real files: the step back
// over every record framing, inside the read buffer and outside it, the
// file's framing words taken as untrusted, and the errors of the statement.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kit/child.h"
#include "tests/kit/units.h"
#include "tests/units/positioning_driver.h"

namespace {

using namespace std::string_literals;
using open_driver::Fixture;
using pos::chars;
using pos::integer;
using pos::Spec;
namespace cf = kestle::cf;

// A long line shown by its first character and its length.
std::string tag(const std::string &line) {
    return line.size() <= 40 ? line : line.substr(0, 1) + " x " + std::to_string(line.size());
}

std::string lines_of(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

class Backspace : public Fixture {
protected:
    kit::ChildOptions in_directory() const {
        kit::ChildOptions o;
        o.cwd = dir_.path();
        return o;
    }
};

TEST_F(Backspace, AtTheFirstRecordNothingMovesAndAtTheSecondTheUnitIsAtTheStart) {
    kit::write_file(file("f"), "one\ntwo\nthree\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "one");
}

// Five lines of one length, read three: the third again, then the second
// (a step back past the buffer's start), then the third.  The buffer is
// the default 8192 bytes: 10-byte lines stay in it, 5,000-byte lines
// outrun it, a 20,000-byte line is longer than it.
TEST_F(Backspace, TerminatedLinesInsideAndOutsideTheBuffer) {
    struct Case {
        const char *name;
        size_t length;
        const char *recordtype;
        const char *terminator;
    } const cases[] = {
        {"10-byte LF lines", 9, "STREAM_LF", "\n"},
        {"5,000-byte LF lines", 4999, "STREAM_LF", "\n"},
        {"20,000-byte LF lines", 19999, "STREAM_LF", "\n"},
        {"10-byte CRLF lines", 8, "STREAM_CRLF", "\r\n"},
        {"5,000-byte CR lines", 4999, "STREAM_CR", "\r"},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        std::vector<std::string> lines;
        std::string text;
        for (char k = '1'; k <= '5'; ++k) {
            lines.push_back(std::string(c.length - 1, k) + "|");
            text += lines.back() + c.terminator;
        }
        const std::string name = file(std::to_string(unit));
        kit::write_file(name, text);
        ASSERT_EQ(pos::open(unit, name, {chars(kw_status, "OLD"), chars(kw_recordtype, c.recordtype)}), 0) << c.name;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(tag(pos::read(unit, 20000)), tag(lines[k])) << c.name;
        EXPECT_EQ(pos::backspace(unit), 0) << c.name;
        EXPECT_EQ(tag(pos::read(unit, 20000)), tag(lines[2])) << c.name;
        EXPECT_EQ(pos::backspace(unit), 0) << c.name;
        EXPECT_EQ(pos::backspace(unit), 0) << c.name;
        EXPECT_EQ(tag(pos::read(unit, 20000)), tag(lines[1])) << c.name;
        EXPECT_EQ(tag(pos::read(unit, 20000)), tag(lines[2])) << c.name;
        EXPECT_EQ(tag(pos::read(unit, 20000)), tag(lines[3])) << c.name;
        ++unit;
    }
}

// From the end of the file the record before is found by reading back
// until a terminator, or the file's start.
TEST_F(Backspace, FromTheEndOfAnAppendedFile) {
    struct Case {
        const char *name, *text;
        int steps;
        const char *expected;
    } const cases[] = {
        {"two lines, two steps", "one\ntwo\n", 2, "one"},
        {"two lines, one step", "one\ntwo\n", 1, "two"},
        {"a last line without its terminator", "one\ntwo", 1, "two"},
        {"a first line longer than the buffer", "", 2, nullptr},
        {"an empty line first", "\nb\n", 2, ""},
    };
    const std::string long_line(12000, 'x');
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string name = file(std::to_string(unit));
        const std::string text = c.expected != nullptr ? c.text : long_line + "\nz\n";
        kit::write_file(name, text);
        ASSERT_EQ(pos::open(unit, name, {chars(kw_position, "APPEND")}), 0) << c.name;
        for (int k = 0; k < c.steps; ++k) EXPECT_EQ(pos::backspace(unit), 0) << c.name;
        EXPECT_EQ(tag(pos::read(unit, 20000)), tag(c.expected != nullptr ? c.expected : long_line)) << c.name;
        ++unit;
    }
}

// On a formatted stream unit the reader may have begun anywhere (POS=):
// the record before is found from the file's terminators.
TEST_F(Backspace, FormattedStreamLines) {
    kit::write_file(file("f"), "one\ntwo\nthree\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD"), chars(kw_access, "STREAM"), chars(kw_form, "FORMATTED")}), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::read(10), "three");
}

TEST_F(Backspace, AfterTheEndOfFileOnlyTheEndOfFileGoes) {
    kit::write_file(file("f"), "one\ntwo\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::write(10, "three"), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "one\ntwo\nthree\n");
}

// A WRITE after BACKSPACE replaces the record and ends the file after it,
// from inside the buffer and from outside it.
TEST_F(Backspace, AWriteAfterItReplacesTheRecordAndEndsTheFile) {
    const std::string big(9000, 'b');
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        int reads, steps;
        std::string expected;
    } const cases[] = {
        {"the third of three lines", {"one", "two", "three"}, 3, 1, "one\ntwo\nx\n"},
        {"the second of three lines", {"one", "two", "three"}, 3, 2, "one\nx\n"},
        {"a line read back from before the buffer", {"a", big, "c", "d"}, 4, 3, "a\nx\n"},
        {"after writing, with nothing read", {}, 0, 1, "one\ntwo\nx\n"},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string name = file(std::to_string(unit));
        if (c.lines.empty()) {
            ASSERT_EQ(pos::open(unit, name, {chars(kw_status, "REPLACE")}), 0);
            for (const char *l : {"one", "two", "three"}) ASSERT_EQ(pos::write(unit, l), 0);
        } else {
            kit::write_file(name, lines_of(c.lines));
            ASSERT_EQ(pos::open(unit, name, {chars(kw_status, "OLD")}), 0) << c.name;
            for (int k = 0; k < c.reads; ++k) ASSERT_EQ(pos::read(unit, 10000), c.lines[k]) << c.name;
        }
        for (int k = 0; k < c.steps; ++k) EXPECT_EQ(pos::backspace(unit), 0) << c.name;
        EXPECT_EQ(pos::write(unit, "x"), 0) << c.name;
        EXPECT_EQ(pos::close(unit), 0) << c.name;
        EXPECT_EQ(kit::read_file(name), c.expected) << c.name;
        ++unit;
    }
}

// FORTRAN carriage control leaves each line's line feed owed to the next
// record: a unit moved back ends the line first, so the line feed never
// lands on the record it comes back to.
TEST_F(Backspace, FortranCarriageControlEndsItsLineFirst) {
    struct Case {
        const char *name;
        bool rewind, write;
        const char *expected, *line;
    } const cases[] = {
        {"BACKSPACE, WRITE", false, true, "a\r\nc\r\n", nullptr},
        {"BACKSPACE, READ", false, false, "a\r\nb\r\n", "b"},
        {"REWIND, WRITE", true, true, "c\r\n", nullptr},
        {"REWIND, READ", true, false, "a\r\nb\r\n", "a"},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string name = file(std::to_string(unit));
        ASSERT_EQ(pos::open(unit, name, {chars(kw_carriage, "FORTRAN")}), 0);
        ASSERT_EQ(pos::write(unit, " a"), 0);
        ASSERT_EQ(pos::write(unit, " b"), 0);
        EXPECT_EQ(c.rewind ? pos::rewind(unit) : pos::backspace(unit), 0) << c.name;
        if (c.write) EXPECT_EQ(pos::write(unit, " c"), 0) << c.name;
        else EXPECT_EQ(pos::read(unit), c.line) << c.name;
        EXPECT_EQ(pos::close(unit), 0);
        EXPECT_EQ(kit::read_file(name), c.expected) << c.name;
        ++unit;
    }
}

TEST_F(Backspace, FixedLengthRecordsFormattedAndUnformatted) {
    kit::write_file(file("fixed"), "record 1  record 2  record 3  ");
    ASSERT_EQ(pos::open(10, file("fixed"), {chars(kw_status, "OLD"), chars(kw_recordtype, "FIXED"),
                                           integer(kw_recl, 10)}),
              0);
    EXPECT_EQ(pos::read(10), "record 1");
    EXPECT_EQ(pos::read(10), "record 2");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::read(10), "record 2");
    EXPECT_EQ(pos::read(10), "record 3");

    // RECL=1 is one 4-byte word of an unformatted unit.
    ASSERT_EQ(pos::open(11, file("ufixed"), {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "FIXED"),
                                            integer(kw_recl, 1), chars(kw_status, "REPLACE")}),
              0);
    for (int32_t v : {11, 22, 33}) ASSERT_EQ(pos::write_ints(11, {v}), 0);
    EXPECT_EQ(pos::backspace(11), 0);
    EXPECT_EQ(pos::backspace(11), 0);
    EXPECT_EQ(pos::get_record(11), pos::bytes_of({22}));
    EXPECT_EQ(pos::backspace(11), 0);
    EXPECT_EQ(pos::get_record(11), pos::bytes_of({22}));
    EXPECT_EQ(pos::get_record(11), pos::bytes_of({33}));
}

// Records read into the buffer: the step back finds the record there.
TEST_F(Backspace, VariableAndSegmentedRecordsReadIntoTheBuffer) {
    for (const char *type : {"VARIABLE", "SEGMENTED"}) {
        SCOPED_TRACE(type);
        const int32_t unit = type[0] == 'V' ? 10 : 11;
        const std::string name = file(type);
        ASSERT_EQ(pos::open(unit, name, {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, type)}), 0);
        for (const char *r : {"first", "the second", "third"}) ASSERT_EQ(pos::write_bytes(unit, r), 0);
        ASSERT_EQ(pos::rewind(unit), 0);
        EXPECT_EQ(pos::get_record(unit), "first");
        EXPECT_EQ(pos::get_record(unit), "the second");
        EXPECT_EQ(pos::get_record(unit), "third");
        EXPECT_EQ(pos::backspace(unit), 0);
        EXPECT_EQ(pos::backspace(unit), 0);
        EXPECT_EQ(pos::get_record(unit), "the second");
        // From the end of the file, nothing read ahead.
        ASSERT_EQ(pos::close(unit), 0);
        ASSERT_EQ(pos::open(unit, name, {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, type),
                                         chars(kw_position, "APPEND")}),
                  0);
        EXPECT_EQ(pos::backspace(unit), 0);
        EXPECT_EQ(pos::backspace(unit), 0);
        EXPECT_EQ(pos::get_record(unit), "the second");
    }
}

// A record split into subrecords (the limit lowered to 8 data bytes) is
// stepped over whole: BACKSPACE twice from the end, then a WRITE, leaves
// the first record and the new one.
TEST_F(Backspace, SubrecordsAreSteppedOverAsOneRecord) {
    const std::string name = file("sub");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED")}), 0);
    pos::write_three_records(10);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    ASSERT_EQ(pos::write_ints(10, {42}), 0);
    ASSERT_EQ(pos::close(10), 0);
    const std::vector<int32_t> words = {4, 7, 4, 4, 42, 4};
    EXPECT_EQ(kit::read_file(name), pos::bytes_of(words));
}

TEST_F(Backspace, SubrecordsReadBackWithTheUnformattedRead) {
    const std::string name = file("sub");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED")}), 0);
    pos::write_three_records(10);
    ASSERT_EQ(pos::rewind(10), 0);
    pos::expect_middle_record_again(10);
}

// The length-byte-blocked layout: a 300-byte record is the blocks 129,
// 129 and 44 after the header byte.  Stepping back over it reaches offset
// 1, which a WRITE then proves by replacing it.
TEST_F(Backspace, LengthByteBlockedRecordsBlockByBlock) {
    const uint64_t blocked = cf::err_handled | cf::length_byte_blocked;
    const std::string a(300, 'a'), name = file("lbb");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED")}, blocked), 0);
    ASSERT_EQ(pos::write_bytes(10, a), 0);
    ASSERT_EQ(pos::write_bytes(10, "bb"), 0);
    EXPECT_EQ(pos::backspace(10), 0);   // over "bb" and the end-of-file byte written first
    ASSERT_EQ(pos::write_bytes(10, "c"), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);   // over the three blocks of a
    ASSERT_EQ(pos::write_bytes(10, "dd"), 0);
    ASSERT_EQ(pos::rewind(10), 0);   // which writes the end-of-file byte owed
    EXPECT_EQ(kit::read_file(name), std::string("K\2dd\2\x82", 6));
}

TEST_F(Backspace, LengthByteBlockedRecordReadsAgainWhole) {
    const std::string a(300, 'a'), name = file("lbb");
    std::string blocks = "K";
    for (int k = 0; k < 2; ++k) blocks += "\x81" + std::string(128, 'a') + "\x81";
    blocks += "\x2c" + std::string(44, 'a') + "\x2c\x82";
    kit::write_file(name, blocks);
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED"), chars(kw_status, "OLD")},
                        cf::err_handled | cf::length_byte_blocked),
              0);
    EXPECT_EQ(pos::unformatted_read(10, 300), a);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::unformatted_read(10, 300), a);
}

// After the end-of-file byte was read the unit comes back onto it, and
// from there over the record before it.
TEST_F(Backspace, LengthByteBlockedEndOfFileByteIsARecordOfItsOwn) {
    const std::string name = file("lbb");
    kit::write_file(name, "K\2ab\2\x82");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED"), chars(kw_status, "OLD")},
                        cf::err_handled | cf::length_byte_blocked),
              0);
    EXPECT_EQ(pos::unformatted_read(10, 2), "ab");
    EXPECT_EQ(pos::unformatted_read(10, 2), "IOSTAT -1");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::unformatted_read(10, 2), "IOSTAT -1");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::unformatted_read(10, 2), "ab");
}

// A BINARY sequential file has no records to step over: the step is one
// byte, and from the second record the file's start.
TEST_F(Backspace, BinaryFilesStepBackOneByte) {
    const std::string name = file("bin");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "BINARY")}), 0);
    for (const char *r : {"abc", "de", "f"}) ASSERT_EQ(pos::write_bytes(10, r), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    ASSERT_EQ(pos::write_bytes(10, "x"), 0);
    EXPECT_EQ(kit::read_file(name), "abcdx");
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::backspace(10), 0);
    ASSERT_EQ(pos::write_bytes(10, "y"), 0);
    ASSERT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(name), "y");
}

TEST_F(Backspace, AnEmptyFileOpenedAtItsEndHasNothingBefore) {
    const std::vector<Spec> forms[] = {
        {},
        {chars(kw_form, "UNFORMATTED")},
        {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "SEGMENTED")},
        {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "FIXED"), integer(kw_recl, 1)},
    };
    int32_t unit = 10;
    for (const std::vector<Spec> &form : forms) {
        const std::string name = file(std::to_string(unit));
        kit::write_file(name, "");
        std::vector<Spec> specs = form;
        specs.push_back(chars(kw_position, "APPEND"));
        ASSERT_EQ(pos::open(unit, name, specs), 0) << unit;
        EXPECT_EQ(pos::backspace(unit), 0) << unit;
        EXPECT_EQ(pos::backspace(unit), 0) << unit;
        EXPECT_EQ(kit::read_file(name), "") << unit;
        ++unit;
    }
}

// Length words from the file are not believed beyond what the file holds:
// a corrupt last record gives 23, the unit stays at the end, and a WRITE
// adds its record after the last one.
TEST_F(Backspace, CorruptLengthWordsLeaveTheUnitWhereItWas) {
    struct Case {
        const char *name;
        std::vector<int32_t> words;
    } const cases[] = {
        {"a trailing word of 0x7FFFFFFF", {4, 1, 4, 4, 2, 0x7FFFFFFF}},
        {"a trailing word of 0x80000000", {4, 1, 4, 4, 2, INT32_MIN}},
        {"a leading word unequal to the trailing one", {4, 1, 4, 8, 2, 4}},
        {"a length reaching before the file's start", {4, 1, 4, 4, 2, 100}},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string name = file(std::to_string(unit)), text = pos::bytes_of(c.words);
        kit::write_file(name, text);
        ASSERT_EQ(pos::open(unit, name, {chars(kw_form, "UNFORMATTED"), chars(kw_position, "APPEND")}), 0);
        EXPECT_EQ(pos::backspace(unit), 23) << c.name;
        EXPECT_EQ(pos::write_ints(unit, {5}), 0) << c.name;
        EXPECT_EQ(pos::close(unit), 0);
        EXPECT_EQ(kit::read_file(name), text + pos::bytes_of({4, 5, 4})) << c.name;
        ++unit;
    }
}

TEST_F(Backspace, ASegmentLengthBelowTwoIsAFormatErrorAtOnce) {
    for (const int16_t first : {-2, 0, 1}) {
        const std::string name = file("seg" + std::to_string(first));
        const std::vector<int16_t> segments = {first, 3, 2, 3};
        kit::write_file(name, std::string(reinterpret_cast<const char *>(segments.data()), 8));
        kit::ChildOptions o;
        o.timeout_ms = 5000;
        const kit::ChildResult r = kit::run_child(
            [&] {
                if (pos::open(10, name, {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "SEGMENTED"),
                                         chars(kw_position, "APPEND")}) != 0)
                    _exit(100);
                const int32_t r = pos::backspace(10);
                // The unit stayed at the end and was released.
                _exit(r == 35 && pos::write_bytes(10, "x") == 0 ? 0 : 101);
            },
            o);
        EXPECT_FALSE(r.timed_out) << first;
        EXPECT_EQ(r.status, 0) << first << describe(r);
        const std::string x = "\3\0\3\0x\0"s;
        EXPECT_EQ(kit::read_file(name).substr(8), x) << first;
    }
}

// The errors of the statement, each handled by IOSTAT=: the unit is
// released, so the next statement on it runs.
TEST_F(Backspace, ErrorsAreHandledAndReleaseTheUnit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct Case {
        const char *name;
        std::vector<Spec> open;
        int32_t expected;
    } const cases[] = {
        {"direct access", {chars(kw_access, "DIRECT"), integer(kw_recl, 8)}, 265},
        {"unformatted stream access", {chars(kw_access, "STREAM"), chars(kw_form, "UNFORMATTED")}, 113},
        {"a child statement", {}, 276},
        {"a pipe", {}, 264},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        if (c.expected == 264) {
            ASSERT_NE(kit::connect_unit(unit, {.name = "pipe", .fd = fds[1]}), nullptr);
        } else {
            ASSERT_EQ(pos::open(unit, file(std::to_string(unit)), c.open), 0) << c.name;
        }
        if (c.expected == 276) pos::lub_of(unit)->lub_child_depth = 1;
        EXPECT_EQ(pos::backspace(unit), c.expected) << c.name;
        pos::lub_of(unit)->lub_child_depth = 0;
        EXPECT_EQ(pos::rewind(unit), c.expected == 264 ? 20 : 0) << c.name << ": the unit was released";
        ++unit;
    }
    close(fds[0]);
}

TEST_F(Backspace, SpecifierErrorsAreTheFramesOwn) {
    ASSERT_EQ(pos::open(10, file("f")), 0);
    char iomsg[64];
    memset(iomsg, '#', sizeof iomsg);
    kit::Keys delim;
    delim.chars_at(kw_iomsg, iomsg, sizeof iomsg).chars(kw_delim, "XYZ").end();
    EXPECT_EQ(pos::backspace(10, delim), 116);
    EXPECT_EQ(std::string(iomsg, 37), "keyword value error in an I/O stateme");
    // A unit that cannot be taken still fills an IOMSG= given first.
    kit::Keys first;
    first.chars_at(kw_iomsg, iomsg, sizeof iomsg).end();
    EXPECT_EQ(pos::backspace(-200, first), 32);
    EXPECT_EQ(std::string(iomsg, 38), "invalid logical unit number, unit -200");
    kit::Keys position;
    position.value(kw_pos, tc_int8, 5).end();
    EXPECT_EQ(pos::backspace(10, position), 31);
    EXPECT_EQ(pos::backspace(10), 0);
    // PAD= outside standard-semantics mode is only noted.
    const kit::ChildResult pad = kit::run_child([&] {
        kit::Keys k;
        k.chars(kw_pad, "YES").end();
        _exit(pos::backspace(10, k));
    });
    EXPECT_EQ(pad.status, 0) << describe(pad);
    EXPECT_NE(pad.err.find("(764)"), std::string::npos) << describe(pad);
    // An item out of its place is an internal consistency failure.
    const kit::ChildResult order = kit::run_child([&] {
        kit::Keys k;
        k.chars(kw_round, "UP").chars(kw_decimal, "COMMA").end();
        pos::backspace(10, k);
    });
    EXPECT_EQ(order.status, 8) << describe(order);
    EXPECT_NE(order.err.find("for_backspace"), std::string::npos) << describe(order);
}

TEST_F(Backspace, UnhandledErrorsEndTheProgramWithTheirMessage) {
    const std::string name = file("d");
    const kit::ChildResult direct = kit::run_child([&] {
        ASSERT_EQ(pos::open(10, name, {chars(kw_access, "DIRECT"), integer(kw_recl, 8)}), 0);
        pos::backspace(10, 0);
    });
    EXPECT_EQ(direct.status, 23) << describe(direct);
    EXPECT_NE(direct.err.find("severe (23): BACKSPACE error, unit 10, file " + name), std::string::npos)
        << describe(direct);
    const kit::ChildResult unit = kit::run_child([] { pos::backspace(-200, 0); });
    EXPECT_EQ(unit.status, 32) << describe(unit);
    EXPECT_NE(unit.err.find("unit -200, file unknown"), std::string::npos) << describe(unit);
}

TEST_F(Backspace, AnUnconnectedUnitIsLeftAloneAndNoFileIsMade) {
    const kit::ChildResult r = kit::run_child(
        [] { _exit(pos::backspace(12) == 0 && pos::lub_of(12)->lub_connected == 0 ? 0 : 1); },
        in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
