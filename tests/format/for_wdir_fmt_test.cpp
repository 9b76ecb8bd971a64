// Formatted direct WRITE: record numbers and their range, the fixed record
// image (blank-padded, never grown), a record per slash and per reversion,
// the dialect's CR LF records, RELATIVE records with their marker byte, and
// the held records of a buffered unit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestle/types/messages.h"
#include "tests/format/for_dir_fmt_kit.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace dfmt;
using std::string;

constexpr int32_t u = 10;

TEST(FormattedDirectWrite, RecordNumbersOutsideTheRangeGive25) {
    kit::TempDir dir;
    Open o = formatted(dir.file("d.txt"), 4);
    o.maxrec = 10;
    ASSERT_EQ(open_unit(u, o), 0);
    struct Case {
        int64_t rec;
        int32_t status;
    };
    for (const Case c : {Case{0, 25}, Case{-1, 25}, Case{11, 25}, Case{10, 0}}) {
        kit::Items it = text("abcd");
        EXPECT_EQ(write_rec(u, c.rec, it, "(A)"), c.status) << c.rec;
    }
    // Only the first record is checked: the slash goes on to record 11.
    kit::Items two;
    two.chars("ab", 2).chars("cd", 2).end();
    EXPECT_EQ(write_rec(u, 10, two, "(A/A)"), 0);
    EXPECT_EQ(record_number(u), 12);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), string(36, '\0') + "ab  cd  ");
}

TEST(FormattedDirectWrite, ReversionWritesARecordPerValueAndTheVariableNamesTheNext) {
    kit::TempDir dir;
    int32_t next = 0;
    Open o = formatted(dir.file("d.txt"), 5);
    o.assoc = &next;
    ASSERT_EQ(open_unit(u, o), 0);
    int32_t v[3] = {1, 2, 3};
    kit::Items it;
    it.ref(tc_int4, &v[0]).ref(tc_int4, &v[1]).ref(tc_int4, &v[2]).end();
    ASSERT_EQ(write_rec(u, 4, it, "(I3)"), 0);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(record_number(u), 7);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), string(15, '\0') + "  1    2    3  ");
}

// A reversion that ends a record, when only items without elements follow,
// ends the statement without the empty record it began; the variable still
// names the record after the last one written.
TEST(FormattedDirectWrite, ReversionBeforeEmptyItemsWritesNoEmptyRecord) {
    kit::TempDir dir;
    int32_t next = 0;
    Open o = formatted(dir.file("d.txt"), 3);
    o.assoc = &next;
    o.flags |= cf::standard_semantics;
    ASSERT_EQ(open_unit(u, o), 0);
    int32_t v[2] = {8, 9};
    kit::Items it;
    it.ref(tc_int4, &v[0]).run(tc_int4, v, 0).end();
    ASSERT_EQ(write_rec(u, 1, it, "(I2)"), 0);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(record_number(u), 2);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), " 8 ");
}

// The variable takes the record number at its own width; one that is no
// integer or logical is not written (48), though the record is.
TEST(FormattedDirectWrite, AssociatedVariableByItsType) {
    kit::TempDir dir;
    int16_t words[3] = {-1, -1, -1};
    Open narrow = formatted(dir.file("n.txt"), 2);
    narrow.assoc = &words[1];
    narrow.assoc_type = tc_int2;
    ASSERT_EQ(open_unit(u, narrow), 0);
    kit::Items it = text("ab");
    ASSERT_EQ(write_rec(u, 6, it, "(A)"), 0);
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(words[1], 7);
    EXPECT_EQ(words[2], -1);
    float real = -1.0f;
    Open wrong = formatted(dir.file("r.txt"), 2);
    wrong.assoc = &real;
    wrong.assoc_type = tc_real4;
    ASSERT_EQ(open_unit(u + 1, wrong), 0);
    EXPECT_EQ(write_rec(u + 1, 1, it, "(A)"), 48);
    EXPECT_EQ(real, -1.0f);
    EXPECT_EQ(kit::read_file(wrong.file), "ab");
}

TEST(FormattedDirectWrite, TheRecordEndsAtItsHighestWrittenPosition) {
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    ASSERT_EQ(open_unit(u, formatted(path, 80)), 0);
    kit::Items tabbed;
    tabbed.chars("ABCDEF", 6).chars("x", 1).end();
    ASSERT_EQ(write_rec(u, 1, tabbed, "(A6,TL4,A1)"), 0);
    kit::Items beyond = text("x");
    ASSERT_EQ(write_rec(u, 2, beyond, "(A,T200)"), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), "ABxDEF" + blanks(74) + "x" + blanks(79));
}

TEST(FormattedDirectWrite, EmptyListWritesOneBlankRecord) {
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    ASSERT_EQ(open_unit(u, formatted(path, 6)), 0);
    kit::Items none = nothing();
    ASSERT_EQ(write_rec(u, 2, none, "(I5)"), 0);
    EXPECT_EQ(record_number(u), 3);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), string(6, '\0') + blanks(6));
}

// Data that fill the record pass; whatever passes its end, a field, a
// literal or a move to the right, gives 66 and writes nothing.
TEST(FormattedDirectWrite, NothingPassesTheRecordEnd) {
    struct Case {
        const char *format;
        const char *value;
        int32_t status;
    };
    const Case cases[] = {
        {"(A)", "abcd", 0},         {"(A)", "abcde", 66},      {"(A2,'cd')", "ab", 0},
        {"(A2,'cde')", "ab", 66},   {"(A2,2X)", "ab", 0},      {"(A2,3X,A1)", "ab", 66},
        {"(A2,TR3)", "ab", 66},     {"(T4,A1)", "a", 0},       {"(T5,A1)", "a", 66},
        {"(I5)", "", 66},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        const string path = dir.file("d.txt");
        ASSERT_EQ(open_unit(u, formatted(path, 4)), 0);
        int32_t i = 1;
        kit::Items it;
        if (*c.value != '\0') it.chars(c.value, static_cast<int64_t>(strlen(c.value))).end();
        else it.ref(tc_int4, &i).end();
        EXPECT_EQ(write_rec(u, 1, it, c.format), c.status) << c.format;
        ASSERT_EQ(close_unit(u), 0);
        EXPECT_EQ(file_size(path), c.status == 0 ? 4 : 0) << c.format;
    }
}

TEST(FormattedDirectWrite, DialectRecordsEndInCrLfAfterRecl) {
    kit::TempDir dir;
    Open o = formatted(dir.file("d.txt"), 8);
    o.flags |= cf::compat_dialect;
    ASSERT_EQ(open_unit(u, o), 0);
    kit::Items eight = text("12345678"), short_one = text("ab"), nine = text("123456789");
    ASSERT_EQ(write_rec(u, 1, eight, "(A)"), 0);
    ASSERT_EQ(write_rec(u, 2, short_one, "(A)"), 0);
    EXPECT_EQ(write_rec(u, 3, nine, "(A)"), 66);
    int32_t left = -1;
    kit::Items q;
    q.ref(tc_int4, &left).end();
    ASSERT_EQ(read_rec(u, 1, q, "(Q)"), 0);
    EXPECT_EQ(left, 8);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), "12345678\r\nab      \r\n");
}

TEST(FormattedDirectWrite, RelativeRecordsStartWithAMarkerBlank) {
    kit::TempDir dir;
    Open o = formatted(dir.file("d.txt"), 4);
    o.organization = "RELATIVE";
    o.flags |= cf::endfile_record;
    ASSERT_EQ(open_unit(u, o), 0);
    kit::Items a;
    a.chars("ab", 2).chars("xy", 2).end();
    kit::Items b = text("wxyz"), c = text("wxyzv");
    ASSERT_EQ(write_rec(u, 1, a, "(T3,A,T1,A)"), 0);   // T1 is the first data byte
    ASSERT_EQ(write_rec(u, 2, b, "(A)"), 0);
    EXPECT_EQ(write_rec(u, 3, c, "(A)"), 66);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), " xyab wxyz");
}

// Under FORTRAN carriage control a $ turns the record's blank control
// character (the byte after the marker) into '$', held records or not.
TEST(FormattedDirectWrite, DollarMarksTheCarriageControlByte) {
    for (const bool buffered : {false, true}) {
        if (buffered) setenv("FORT_BUFFERED", "yes", 1);
        kit::TempDir dir;
        Open o = formatted(dir.file("d.txt"), 4);
        o.organization = "RELATIVE";
        o.carriage = "FORTRAN";
        o.flags |= cf::endfile_record;
        ASSERT_EQ(open_unit(u, o), 0);
        kit::Items a = text(" ab"), b = text(" cd"), c = text("+ef");
        ASSERT_EQ(write_rec(u, 1, a, "(A,$)"), 0);
        ASSERT_EQ(write_rec(u, 2, b, "(A)"), 0);
        ASSERT_EQ(write_rec(u, 3, c, "(A,$)"), 0);
        ASSERT_EQ(close_unit(u), 0);
        EXPECT_EQ(kit::read_file(o.file), string(" $ab ") + "  cd " + string(" \0ef ", 5)) << buffered;
    }
}

TEST(FormattedDirectWrite, ConnectionChecks) {
    kit::TempDir dir;
    Open seq = formatted(dir.file("s.txt"), 4);
    seq.access = "SEQUENTIAL";
    Open readonly = formatted(dir.file("r.txt"), 4);
    readonly.action = "READ";
    kit::write_file(readonly.file, "abcd");
    Open unformatted = formatted(dir.file("u.dat"), 1);
    unformatted.form = "UNFORMATTED";
    Open keyed = formatted(dir.file("k.txt"), 4);
    keyed.access = "KEYED";
    struct Case {
        const Open *open;
        int32_t status;
    };
    int32_t unit = 20;
    for (const Case c : {Case{&seq, 554}, Case{&readonly, 47}, Case{&unformatted, 31}, Case{&keyed, 31}}) {
        ASSERT_EQ(open_unit(unit, *c.open), 0);
        kit::Items it = text("ab");
        EXPECT_EQ(write_rec(unit, 1, it, "(A)"), c.status) << c.open->file;
        ASSERT_EQ(close_unit(unit), 0);
        ++unit;
    }
    EXPECT_EQ(kit::read_file(readonly.file), "abcd");
}

TEST(FormattedDirectWrite, UnhandledErrorIsFatalWithItsMessage) {
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    const kit::ChildResult r = kit::run_child(
        [&] {
            if (open_unit(u, formatted(path, 4)) != 0) _exit(90);
            kit::Items it = text("abcde");
            write_rec(u, 1, it, "(A)", 0);
            _exit(91);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 66);
    EXPECT_NE(r.err.find("output statement overflows record"), string::npos) << r.err;
}

// ---- held records of a buffered unit --------------------------------------------

struct FormattedDirectBuffered : ::testing::Test {
    void SetUp() override { setenv("FORT_BUFFERED", "yes", 1); }
    kit::TempDir dir;
    string path = dir.file("d.txt");
    int32_t put(int64_t rec, const char *s, const char *format = "(A)") {
        kit::Items it = text(s);
        return write_rec(u, rec, it, format);
    }
};

TEST_F(FormattedDirectBuffered, TheLastHeldRecordIsReplacedAndTheNextJoinsThem) {
    ASSERT_EQ(open_unit(u, formatted(path, 4)), 0);
    ASSERT_EQ(put(1, "aaaa"), 0);
    ASSERT_EQ(put(2, "bb"), 0);
    ASSERT_EQ(put(2, "BBBB"), 0);
    ASSERT_EQ(put(3, "c"), 0);
    EXPECT_EQ(file_size(path), 0);
    // Any other record number writes the held records first.
    ASSERT_EQ(put(6, "ff"), 0);
    EXPECT_EQ(kit::read_file(path), "aaaaBBBBc   ");
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), "aaaaBBBBc   " + string(8, '\0') + "ff  ");
}

TEST_F(FormattedDirectBuffered, FailedRebuildOfTheLastHeldRecordKeepsItsBytes) {
    int32_t next = 0;
    Open o = formatted(path, 4);
    o.assoc = &next;
    ASSERT_EQ(open_unit(u, o), 0);
    ASSERT_EQ(put(1, "aaaa"), 0);
    ASSERT_EQ(put(2, "bbbb"), 0);
    EXPECT_EQ(put(2, "xxxxx"), 66);
    EXPECT_EQ(put(2, "xx", "(A,3X)"), 66);   // a move past the end
    EXPECT_EQ(put(2, "xx", "(I2)"), 61);     // an item the descriptor cannot take
    EXPECT_EQ(record_number(u), 3);
    EXPECT_EQ(next, 3);
    ASSERT_EQ(put(3, "cccc"), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), "aaaabbbbcccc");
}

// Without IOSTAT= the error ends the program, whose exit closes the unit:
// the held record goes out as it was written.
TEST_F(FormattedDirectBuffered, FatalRebuildOfTheLastHeldRecordKeepsItsBytes) {
    const kit::ChildResult r = kit::run_child(
        [&] {
            if (open_unit(u, formatted(path, 4)) != 0) _exit(90);
            if (put(1, "aaaa") != 0 || put(2, "bbbb") != 0) _exit(91);
            kit::Items it = text("xxxxx");
            write_rec(u, 2, it, "(A)", 0);
            _exit(92);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}, {"FORT_BUFFERED", "yes"}}));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 66);
    EXPECT_EQ(kit::read_file(path), "aaaabbbb");
}

}  // namespace
