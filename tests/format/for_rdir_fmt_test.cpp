// Formatted direct READ: the record of the record number and the ones after
// it at a slash and at reversion, the record limit (padding, 67, the
// dialect's CR LF), records that do not exist, and a file cut short.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/format/for_dir_fmt_kit.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace dfmt;
using std::string;

// Reads fixed-length records by number and checks the items, the status and where the unit stands
// afterwards. The fixture writes five records without separators, and open() connects them with an
// associate variable, next, which a successful READ sets to one past the last record it entered.
// The tests without the fixture bring their own files for a cut last record, relative organization
// and connections that READ must refuse.
constexpr int32_t u = 10;

// Records 1 to 5 of RECL 5 hold 11111, 22222 ... 55555.
struct FormattedDirectNumbered : ::testing::Test {
    kit::TempDir dir;
    string path = dir.file("d.txt");
    int32_t next = 0;
    void SetUp() override { kit::write_file(path, "1111122222333334444455555"); }
    // With maxrec left at 0, record 6 gets as far as status 36; a maxrec of 4 already turns record
    // 5 away with 25, although the file holds it.
    int32_t open(const char *pad = nullptr, uint64_t flags = iostat, int64_t maxrec = 0) {
        Open o = formatted(path, 5);
        o.assoc = &next;
        o.pad = pad;
        o.flags = flags;
        o.maxrec = maxrec;
        return open_unit(u, o);
    }
};

TEST_F(FormattedDirectNumbered, RecordNumbersOutsideTheRangeGive25AndReadNothing) {
    ASSERT_EQ(open(nullptr, iostat, 4), 0);
    for (const int64_t rec : {int64_t{0}, int64_t{-3}, int64_t{5}}) {
        int32_t i = -1;
        kit::Items it;
        it.ref(tc_int4, &i).end();
        EXPECT_EQ(read_rec(u, rec, it, "(I5)"), 25) << rec;
        EXPECT_EQ(i, -1) << rec;
    }
    EXPECT_EQ(next, 0);
}

TEST_F(FormattedDirectNumbered, SlashAndReversionReadTheNextRecords) {
    ASSERT_EQ(open(), 0);
    struct Case {
        const char *format;
        int32_t i, j;
        int32_t next;
    };
    // From record 3, a slash or a reversion enters record 4 and leaves next at 5. The slash in
    // (I2/) is carried out even with no item left, so next is 5 there too, while the colon in
    // (I2,:/I2) stops the format first and leaves 4. A j of 0 means the case has one item.
    for (const Case c : {Case{"(I5/I5)", 33333, 44444, 5}, Case{"(I5)", 33333, 44444, 5},
                         Case{"(I2/)", 33, 0, 5}, Case{"(I2,:/I2)", 33, 0, 4}}) {
        int32_t i = 0, j = 0;
        kit::Items it;
        it.ref(tc_int4, &i);
        if (c.j != 0) it.ref(tc_int4, &j);
        it.end();
        ASSERT_EQ(read_rec(u, 3, it, c.format), 0) << c.format;
        EXPECT_EQ(i, c.i) << c.format;
        EXPECT_EQ(j, c.j) << c.format;
        EXPECT_EQ(next, c.next) << c.format;
        EXPECT_EQ(record_number(u), c.next) << c.format;
    }
}

TEST_F(FormattedDirectNumbered, FieldsPastTheRecordArePaddedUnderPad) {
    ASSERT_EQ(open("YES"), 0);
    int32_t i = 0;
    char c[50];
    kit::Items it;
    it.ref(tc_int4, &i).chars(c, 50).end();
    // I10 asks for five characters more than the record has, and the padding must not count as
    // zeros. T1 then goes back to column 1, so A50 takes the 5 digits and 45 blanks.
    ASSERT_EQ(read_rec(u, 2, it, "(I10,T1,A50)"), 0);
    EXPECT_EQ(i, 22222);
    EXPECT_EQ(string(c, 50), "22222" + blanks(45));
}

// Without PAD a short field is an error in standard semantics and is cut
// to what the record holds under the older rules.
TEST_F(FormattedDirectNumbered, FieldsPastTheRecordWithoutPad) {
    for (const bool standard : {true, false}) {
        ASSERT_EQ(open("NO", standard ? iostat | cf::standard_semantics : iostat), 0);
        int32_t i = 0;
        kit::Items it;
        it.ref(tc_int4, &i).end();
        EXPECT_EQ(read_rec(u, 4, it, "(I10)"), standard ? 67 : 0);
        EXPECT_EQ(i, standard ? 0 : 44444);
        ASSERT_EQ(close_unit(u), 0);
    }
}

TEST_F(FormattedDirectNumbered, RecordsBeyondTheEndGive36) {
    ASSERT_EQ(open(), 0);
    int32_t i = 0, j = 0;
    kit::Items one, two;
    one.ref(tc_int4, &i).end();
    two.ref(tc_int4, &i).ref(tc_int4, &j).end();
    EXPECT_EQ(read_rec(u, 6, one, "(I5)"), 36);
    // Record 5 fills i before the reversion for j asks for record 6, so the statement fails but i
    // keeps its value.
    EXPECT_EQ(read_rec(u, 5, two, "(I5)"), 36);
    EXPECT_EQ(i, 55555);
}

TEST_F(FormattedDirectNumbered, DollarChangesNothing) {
    ASSERT_EQ(open(), 0);
    char c[3];
    kit::Items it;
    it.chars(c, 3).end();
    ASSERT_EQ(read_rec(u, 1, it, "($,A3,$)"), 0);
    EXPECT_EQ(string(c, 3), "111");
    EXPECT_EQ(next, 2);
}

// A file cut inside its last record reads blanks there, never the bytes an
// earlier record left in the buffer, buffered or not.
TEST(FormattedDirectRead, CutLastRecordReadsBlanks) {
    for (const bool buffered : {false, true}) {
        // The variable stays set once it is given, so the unbuffered pass has to come first.
        if (buffered) setenv("FORT_BUFFERED", "yes", 1);
        kit::TempDir dir;
        const string path = dir.file("d.txt");
        kit::write_file(path, "abcdefgh");
        ASSERT_EQ(open_unit(u, formatted(path, 6)), 0);
        char c[6];
        kit::Items it;
        it.chars(c, 6).end();
        ASSERT_EQ(read_rec(u, 1, it, "(A)"), 0);
        // The file has 8 bytes, so record 2 holds only "gh". Reading record 1 first leaves
        // "abcdef" behind; a buffer not blanked would show "ghcdef".
        ASSERT_EQ(read_rec(u, 2, it, "(A)"), 0);
        EXPECT_EQ(string(c, 6), "gh    ") << buffered;
        ASSERT_EQ(close_unit(u), 0);
    }
}

TEST(FormattedDirectRead, RelativeRecordsSkipTheirMarker) {
    kit::TempDir dir;
    Open o = formatted(dir.file("d.txt"), 4);
    o.organization = "RELATIVE";
    o.flags |= cf::endfile_record;
    // Each record takes 5 bytes here, a marker and 4 characters. Columns count from after the
    // marker: T3,A2 gives "cd", where counting the marker would give "bc".
    kit::write_file(o.file, " abcd wxyz");
    ASSERT_EQ(open_unit(u, o), 0);
    char c[2], d[4];
    kit::Items it;
    it.chars(c, 2).chars(d, 4).end();
    ASSERT_EQ(read_rec(u, 1, it, "(T3,A2/A)"), 0);
    EXPECT_EQ(string(c, 2), "cd");
    EXPECT_EQ(string(d, 4), "wxyz");
}

TEST(FormattedDirectRead, ConnectionChecks) {
    kit::TempDir dir;
    Open seq = formatted(dir.file("s.txt"), 4);
    seq.access = "SEQUENTIAL";
    Open unformatted = formatted(dir.file("u.dat"), 1);
    unformatted.form = "UNFORMATTED";
    kit::write_file(seq.file, "abcd\n");
    kit::write_file(unformatted.file, "abcd");
    int32_t unit = 20;
    for (const Open *o : {&seq, &unformatted}) {
        ASSERT_EQ(open_unit(unit, *o), 0);
        char c[2];
        kit::Items it;
        it.chars(c, 2).end();
        EXPECT_EQ(read_rec(unit, 1, it, "(A)"), o == &seq ? 554 : 31);
        ASSERT_EQ(close_unit(unit), 0);
        ++unit;
    }
}

}  // namespace
