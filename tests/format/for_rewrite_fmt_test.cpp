// Formatted REWRITE: the record before the unit's record number (record 1
// before any transfer) replaced, in the file or among the held records,
// the checks, and a format that does not compile changing nothing.  Also
// formatted direct files exchanged with gfortran.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/format/for_dir_fmt_kit.h"
#include "tests/kit/fortran_peer.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace dfmt;
using std::string;

// Rewrites records of formatted direct files and compares the file's bytes and the unit's record
// number afterwards. REWRITE names no record: it takes the one before the unit's number, which a
// successful read, write or rewrite leaves one past the last record it handled, so the order of
// calls picks the target. Where FORT_BUFFERED is set, records wait in memory and the contents are
// compared after the close that writes them. The last test passes files to and from gfortran to
// check the layout on disk.
constexpr int32_t u = 10;

bool connected(int32_t unit) {
    LUB *lub = nullptr;
    if (for__acquire_lun(unit, &lub, nullptr, sk_inquire) != 0 || lub == nullptr) return false;
    // The flag is copied while the unit is still held, because the LUB is not ours to read after
    // the release. A unit that has no LUB counts as not connected.
    const bool c = lub->lub_connected;
    for__release_lun(unit);
    return c;
}

TEST(FormattedRewrite, NeverOpenedUnitGives53AndStaysUnopened) {
    kit::Items it = text("x");
    EXPECT_EQ(rewrite(33, it, "(A)"), 53);
    EXPECT_FALSE(connected(33));
}

TEST(FormattedRewrite, UnitsNotForFormattedDirectAccessGive31) {
    kit::TempDir dir;
    int32_t unit = 20;
    for (const char *access : {"SEQUENTIAL", "APPEND", "STREAM", "UNFORMATTED"}) {
        Open o = formatted(dir.file(string(access) + ".txt"), 4);
        // The last word in the list is a form, not an access, so that pass keeps the access
        // formatted() chose and changes only FORM.
        if (string(access) == "UNFORMATTED") o.form = access;
        else o.access = access;
        ASSERT_EQ(open_unit(unit, o), 0) << access;
        kit::Items it = text("x");
        EXPECT_EQ(rewrite(unit, it, "(A)"), 31) << access;
        ASSERT_EQ(close_unit(unit), 0);
        ++unit;
    }
}

// A READONLY unit refuses (47) and keeps its file; a keyed unit's records
// are fixed, and the record is written at its place.
TEST(FormattedRewrite, ReadOnlyAndKeyedUnits) {
    struct Case {
        const char *access;
        const char *action;
        int32_t status;
        const char *after;
    };
    // Nothing has been transferred, so both cases aim at record 1. The keyed unit pads "xy" to the
    // record length of 4 and leaves "2222" alone; the read-only one must leave all 8 bytes as they
    // were.
    for (const Case c : {Case{"DIRECT", "READ", 47, "11112222"}, Case{"KEYED", nullptr, 0, "xy  2222"}}) {
        kit::TempDir dir;
        Open o = formatted(dir.file("k.txt"), 4);
        o.access = c.access;
        o.action = c.action;
        kit::write_file(o.file, "11112222");
        ASSERT_EQ(open_unit(u, o), 0);
        kit::Items it = text("xy");
        EXPECT_EQ(rewrite(u, it, "(A)"), c.status) << c.access;
        ASSERT_EQ(close_unit(u), 0);
        EXPECT_EQ(kit::read_file(o.file), c.after) << c.access;
    }
}

TEST(FormattedRewrite, ReplacesTheRecordLastRead) {
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    kit::write_file(path, "aaaaabbbbbcccccddddd");
    ASSERT_EQ(open_unit(u, formatted(path, 5)), 0);
    char c[5];
    kit::Items r;
    r.chars(c, 5).end();
    ASSERT_EQ(read_rec(u, 3, r, "(A)"), 0);
    kit::Items one = text("new");
    // Reading record 3 left the number at 4, so this replaces bytes 10 to 14 with "new" and two
    // blanks, and the number is 4 again. The file is compared while the unit is still open, so the
    // record must have been written by then.
    ASSERT_EQ(rewrite(u, one, "(A)"), 0);
    EXPECT_EQ(record_number(u), 4);
    EXPECT_EQ(kit::read_file(path), "aaaaabbbbbnew  ddddd");
    // A slash goes on with the next record.
    ASSERT_EQ(read_rec(u, 1, r, "(A)"), 0);
    kit::Items two;
    two.chars("x", 1).chars("y", 1).end();
    // The read of record 1 put the number at 2, so "x" goes to record 1 and the slash carries "y"
    // to record 2. The number ends at 3.
    ASSERT_EQ(rewrite(u, two, "(A/A)"), 0);
    EXPECT_EQ(record_number(u), 3);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), "x    y    new  ddddd");
}

TEST(FormattedRewrite, RightAfterOpenRewritesRecordOne) {
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    kit::write_file(path, "aaaabbbb");
    ASSERT_EQ(open_unit(u, formatted(path, 4)), 0);
    kit::Items it = text("z");
    ASSERT_EQ(rewrite(u, it, "(A)"), 0);
    EXPECT_EQ(record_number(u), 2);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), "z   bbbb");
}

TEST(FormattedRewrite, ReplacesTheHeldRecordInTheBuffer) {
    setenv("FORT_BUFFERED", "yes", 1);
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    ASSERT_EQ(open_unit(u, formatted(path, 4)), 0);
    kit::Items four = text("dddd"), five = text("eeee"), again = text("EE");
    ASSERT_EQ(write_rec(u, 4, four, "(A)"), 0);
    ASSERT_EQ(write_rec(u, 5, five, "(A)"), 0);
    // Record 5 is still held in memory. The shorter text must replace all of it, giving "EE" and
    // two blanks instead of "EEee", and the file size of 0 shows that nothing was written out to
    // do so.
    ASSERT_EQ(rewrite(u, again, "(A)"), 0);
    EXPECT_EQ(file_size(path), 0);
    EXPECT_EQ(record_number(u), 6);
    ASSERT_EQ(close_unit(u), 0);
    // Records 1 to 3 were never written, and the gap of 3 times 4 bytes reads as zero bytes, not
    // blanks.
    EXPECT_EQ(kit::read_file(path), string(12, '\0') + "ddddEE  ");
}

// The format is compiled before the buffer is touched: one that does not
// compile leaves the held records and the record number as they were, and
// so does a record that overflows.
TEST(FormattedRewrite, FailedRewriteOfTheHeldRecordChangesNothing) {
    setenv("FORT_BUFFERED", "yes", 1);
    kit::TempDir dir;
    const string path = dir.file("d.txt");
    ASSERT_EQ(open_unit(u, formatted(path, 4)), 0);
    kit::Items five = text("eeee"), bad = text("zz"), long_one = text("zzzzz");
    ASSERT_EQ(write_rec(u, 5, five, "(A)"), 0);
    EXPECT_EQ(rewrite(u, bad, "(A"), 62);
    EXPECT_EQ(write_rec(u, 5, bad, "(A,"), 62);
    // Five characters do not fit a record of 4. The held "eeee" must survive even though the first
    // four would have fitted.
    EXPECT_EQ(rewrite(u, long_one, "(A)"), 66);
    EXPECT_EQ(record_number(u), 6);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(path), string(16, '\0') + "eeee");
}

// ---- gfortran as a peer ---------------------------------------------------------

#define NEED_PEER()                                                                           \
    if (kit::fortran_compiler().empty()) GTEST_SKIP() << "gfortran is not installed: no peer"

TEST(FormattedDirectPeer, FilesExchangedWithGfortran) {
    // GTEST_SKIP returns only from the function it stands in, so this check is a macro; inside a
    // helper function the test would run on without a compiler.
    NEED_PEER();
    kit::TempDir dir;
    const char *writer = R"(
program writer
  open (1, file='peer.txt', access='direct', form='formatted', recl=6, status='replace')
  write (1, '(a)', rec=2) 'ab'
  write (1, '(i6)', rec=1) 42
  close (1)
end program
)";
    const string exe = kit::compile_fortran(dir, "writer", writer);
    ASSERT_FALSE(exe.empty());
    kit::run_fortran(dir, exe);
    // The writer puts out record 2 before record 1, so their places come from rec= alone. Both are
    // padded to 6 characters with no line end between them, 12 bytes in all.
    ASSERT_EQ(kit::read_file(dir.file("peer.txt")), "    42ab    ");
    ASSERT_EQ(open_unit(u, formatted(dir.file("peer.txt"), 6)), 0);
    int32_t i = 0;
    char c[6];
    kit::Items it;
    it.ref(tc_int4, &i).chars(c, 6).end();
    ASSERT_EQ(read_rec(u, 1, it, "(I6/A)"), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(string(c, 6), "ab    ");
    ASSERT_EQ(close_unit(u), 0);

    ASSERT_EQ(open_unit(u, formatted(dir.file("ours.txt"), 6)), 0);
    int32_t v = -17;
    kit::Items out;
    out.chars("xy", 2).ref(tc_int4, &v).end();
    // The slash puts "xy" in record 1 and -17, right-justified in six columns, in record 2. The
    // unit is closed before the reader starts, so that the whole file is there for it.
    ASSERT_EQ(write_rec(u, 1, out, "(A/I6)"), 0);
    ASSERT_EQ(close_unit(u), 0);
    const char *reader = R"(
program reader
  character(6) :: s
  integer :: k
  open (1, file='ours.txt', access='direct', form='formatted', recl=6, status='old')
  read (1, '(a)', rec=1) s
  read (1, '(i6)', rec=2) k
  write (*, '(3a,i0)') '[', s, ']', k
  close (1)
end program
)";
    const string rexe = kit::compile_fortran(dir, "reader", reader);
    ASSERT_FALSE(rexe.empty());
    EXPECT_EQ(kit::run_fortran(dir, rexe), "[xy    ]-17\n");
}

}  // namespace
