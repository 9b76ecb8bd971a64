// The portability routines on units: GETHANDLE, CURPOS, FSEEK, COMMITQQ
// and FLUSHQQ, FDOPEN, and the entries that hand on or only answer; on
// units connected by OPEN to files in a temporary directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "tests/intrinsics/portlib_units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace portlib_test;

// The lowest 32-bit integer, held in 64 bits to compare with lub_recnum once a seek has made the
// record number unknown.
constexpr int64_t unknown_record = -2147483648LL;

// ---- GETHANDLE ----------------------------------------------------------------

TEST(GetHandle, UnconnectedUnitsAndTheStandardOutput) {
    // Asking for the descriptor must not connect the unit: its block can be fetched afterwards,
    // but lub_connected stays 0. Null name and length arguments are accepted.
    EXPECT_EQ(__nuportlib_d_gethandle(10, nullptr, nullptr), -1);
    const LUB *u = unit_block(10);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->lub_connected, 0);

    // Unit 6 before any output: connected by default to the standard output.
    const auto r = kit::run_child([] {
        // The default connections are made in the child itself; the three values printed are then
        // descriptor 1, connected and formatted.
        for__preconnected_units_create();
        const int32_t fd = __nuportlib_d_gethandle(6, nullptr, nullptr);
        const LUB *six = unit_block(6);
        printf("%d %d %d\n", fd, int{six->lub_connected}, int{six->lub_formatted});
    });
    EXPECT_EQ(r.out, "1 1 1\n") << describe(r);
}

TEST(GetHandle, TheNameOnlyWhenItFitsWithItsNul) {
    kit::TempDir dir;
    const std::string file = dir.file("abcde");
    ASSERT_EQ(open_unit(10, {file}), 0);
    const LUB *u = unit_block(10);
    // The sizes below come from the name the unit stores, not from the path given to OPEN, so the
    // boundary is exact whatever form that name has.
    const std::string name = u->lub_a_file_name;
    ASSERT_NE(name.find("abcde"), std::string::npos);
    const auto n = static_cast<int64_t>(name.size());

    // Eight bytes more than the name leave room for the NUL and seven '#' that have to survive.
    std::string buffer(n + 8, '#');
    // The length goes in as the room available and comes out as the name's length without the NUL.
    // With room for n bytes only, the descriptor and the length are still given, but not one byte
    // of the buffer changes.
    int64_t len = n;   // no room for the NUL
    EXPECT_EQ(__nuportlib_d_gethandle(10, buffer.data(), &len), u->lub_fd);
    EXPECT_EQ(len, n);
    EXPECT_EQ(buffer, std::string(n + 8, '#'));

    // One byte more is just enough: the name and its NUL are written and nothing behind them.
    len = n + 1;
    EXPECT_EQ(__nuportlib_d_gethandle(10, buffer.data(), &len), u->lub_fd);
    EXPECT_EQ(len, n);
    EXPECT_EQ(buffer, name + '\0' + std::string(7, '#'));

    // The unit is given back: a statement takes it again.
    EXPECT_EQ(close_unit(10), 0);
}

// ---- CURPOS -------------------------------------------------------------------

// One byte taken out of a whole buffer read ahead is one byte of position,
// whatever the connection's record layout.
TEST(CurPos, CountsWhatWasTakenNotWhatWasReadAhead) {
    kit::TempDir dir;
    const struct Case {
        const char *what;
        const char *access, *form;
    } cases[] = {
        {"unformatted stream", "STREAM", "UNFORMATTED"},
        {"formatted stream", "STREAM", "FORMATTED"},
        {"formatted sequential", "SEQUENTIAL", "FORMATTED"},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string f = dir.file(std::string("h") + std::to_string(unit));
        kit::write_file(f, "hello\nworld\n");
        ASSERT_EQ(open_unit(unit, {f, c.access, c.form, 0, "OLD"}), 0) << c.what;
        EXPECT_EQ(__nuportlib_d_readchar(unit), 'h') << c.what;
        // The descriptor already stands at 12, the size of the file, with 11 bytes still unread in
        // the buffer: 12 - 11 = 1. The descriptor's own offset would be the wrong answer.
        EXPECT_EQ(__nuportlib_d_curpos(unit), 1) << c.what;
        EXPECT_EQ(lseek(unit_block(unit)->lub_fd, 0, SEEK_CUR), 12) << c.what << ": the whole file was read ahead";
        EXPECT_EQ(__nuportlib_d_readchar(unit), 'e') << c.what;
        EXPECT_EQ(__nuportlib_d_readchar(unit), 'l') << c.what;
        EXPECT_EQ(__nuportlib_d_curpos_i8(unit), 3) << c.what;
        ++unit;
    }
    // Unit 30 was never opened, and both widths answer -1.
    EXPECT_EQ(__nuportlib_d_curpos(30), -1);
    EXPECT_EQ(__nuportlib_d_curpos_i8(30), -1);
}

TEST(CurPos, AboveTheLargest32BitPosition) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("big"), "STREAM", "UNFORMATTED"}), 0);
    // This is 3221225472, above the 32-bit limit of 2147483647, so only the 64-bit entry can give
    // it and the other answers -1. The constant is 64 bits wide because 3 << 30 overflows an int.
    // Seeking past the end writes nothing, so the file takes no such space.
    const int64_t far = int64_t{3} << 30;
    ASSERT_EQ(__nuportlib_d_fseek_i8(10, far, SEEK_SET), 0);
    EXPECT_EQ(__nuportlib_d_curpos(10), -1);
    EXPECT_EQ(__nuportlib_d_curpos_i8(10), far);
    // The limit itself still fits and has to come back as a position, not as the failure value.
    ASSERT_EQ(__nuportlib_d_fseek(10, INT32_MAX, SEEK_SET), 0);
    EXPECT_EQ(__nuportlib_d_curpos(10), INT32_MAX);
}

// Records a buffered unit holds count where they will be written.
TEST(CurPos, CountsFinishedRecordsStillInTheBuffer) {
    kit::TempDir dir;
    const std::string f = dir.file("held");
    kit::Keys k;
    k.chars(kw_file, f).chars(kw_form, "UNFORMATTED").chars(kw_buffered, "YES").end();
    kit::IoBlock blk;
    ASSERT_EQ(for_open(blk, 10, kestle::cf::err_handled, k.desc(), k.args()), 0);
    int32_t v = 7;
    kit::Items items;
    items.ref(tc_int4, &v).end();
    ASSERT_EQ(for_write_seq(blk, 10, kestle::cf::err_handled, items.items(), items.args()), 0);
    // The record must still be in memory here. Had it been written already, the 12 below could
    // come straight from the descriptor's offset and would prove nothing about held records.
    ASSERT_TRUE(unit_block(10)->lub_output_pending);
    EXPECT_EQ(kit::read_file(f).size(), 0u);
    EXPECT_EQ(__nuportlib_d_curpos(10), 12);   // a length word each side of the value
}

// ---- FSEEK --------------------------------------------------------------------

TEST(FSeek, OriginsAndUnits) {
    kit::TempDir dir;
    const std::string f = dir.file("s");
    kit::write_file(f, "0123456789");
    ASSERT_EQ(open_unit(10, {f, "STREAM", "UNFORMATTED", 0, "OLD"}), 0);
    // SEEK_SET, SEEK_CUR and SEEK_END are 0, 1 and 2, so 3 and -1 are the nearest values on either
    // side that must be refused.
    EXPECT_EQ(__nuportlib_d_fseek(10, 0, 3), -1);
    EXPECT_EQ(__nuportlib_d_fseek(10, 0, -1), -1);
    EXPECT_EQ(__nuportlib_d_fseek(11, 0, SEEK_SET), -1) << "not connected";
    EXPECT_EQ(__nuportlib_d_fseek(10, -1, SEEK_SET), -1) << "before the file";

    // The rows depend on their order, since each ends by reading one byte and the next may start
    // from there. From the end, 10 - 3 = 7; reading '7' leaves the unit at 8, where the last row
    // stays.
    const struct Case {
        int64_t offset;
        int32_t origin;
        int64_t at;
        int32_t next;
    } cases[] = {
        {4, SEEK_SET, 4, '4'},
        {2, SEEK_CUR, 7, '7'},    // from 5, after the byte read
        {-3, SEEK_END, 7, '7'},
        {0, SEEK_CUR, 8, '8'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(__nuportlib_d_fseek_i8(10, c.offset, c.origin), 0) << c.offset << " from " << c.origin;
        EXPECT_EQ(__nuportlib_d_curpos(10), c.at) << c.offset << " from " << c.origin;
        EXPECT_EQ(unit_block(10)->lub_pos_target, c.at) << "the stream position follows";
        EXPECT_EQ(__nuportlib_d_readchar(10), c.next) << c.offset << " from " << c.origin;
    }
}

// FSEEK(u, 0, 1) stays where the unit is, yet the unit no longer stands at
// an end of file and its record number is unknown.
TEST(FSeek, StayingResetsTheRecordBookkeeping) {
    kit::TempDir dir;
    const std::string f = dir.file("one");
    kit::write_file(f, "only\n");
    ASSERT_EQ(open_unit(10, {f, "SEQUENTIAL", "FORMATTED", 0, "OLD"}), 0);
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    // A READ without items still takes a whole record: the first passes "only", the second finds
    // the end. With end_handled that end comes back as the status -1.
    EXPECT_EQ(for_read_seq_lis(blk, 10, kestle::cf::end_handled, items.items(), items.args()), 0);
    EXPECT_EQ(for_read_seq_lis(blk, 10, kestle::cf::end_handled, items.items(), items.args()), -1);
    // This points to the unit's own block, not to a copy, so the checks after the seek see what it
    // changed.
    const LUB *u = unit_block(10);
    ASSERT_TRUE(u->lub_past_eof);
    // The descriptor's offset is compared across the call to show that only the bookkeeping
    // changes, not the place in the file.
    const off_t before = lseek(u->lub_fd, 0, SEEK_CUR);
    EXPECT_EQ(__nuportlib_d_fseek(10, 0, SEEK_CUR), 0);
    EXPECT_EQ(lseek(u->lub_fd, 0, SEEK_CUR), before);
    EXPECT_FALSE(u->lub_past_eof);
    EXPECT_EQ(u->lub_recnum, unknown_record);
}

TEST(FSeek, DirectUnitRecordNumberIsTheOffsetOverTheRecordLength) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("d"), "DIRECT", "FORMATTED", 100}), 0);
    ASSERT_EQ(unit_block(10)->lub_recl, 100);
    const struct Case {
        int64_t offset;
        int64_t record;
    } cases[] = {{250, 2}, {0, 0}, {99, 0}, {100, 1}};
    // The division drops the remainder and the count starts at 0: 250 / 100 = 2, 99 / 100 = 0, 100
    // / 100 = 1. Each offset is taken from the start of the file, so the rows do not depend on one
    // another.
    for (const Case &c : cases) {
        EXPECT_EQ(__nuportlib_d_fseek(10, c.offset, SEEK_SET), 0) << c.offset;
        EXPECT_EQ(unit_block(10)->lub_recnum, c.record) << c.offset;
    }
}

// A sequential file is cut after the first record written behind a seek.
TEST(FSeek, SequentialWriteAfterSeekEndsTheFile) {
    kit::TempDir dir;
    const std::string f = dir.file("cut");
    kit::write_file(f, "line one\nline two\n");
    ASSERT_EQ(open_unit(10, {f, "SEQUENTIAL", "FORMATTED", 0, "OLD"}), 0);
    ASSERT_EQ(__nuportlib_d_fseek(10, 2, SEEK_SET), 0);
    char text[] = "xy";
    kit::IoBlock blk;
    kit::Items items;
    items.chars(text, 2).end();
    ASSERT_EQ(for_write_seq_lis(blk, 10, kestle::cf::err_handled, items.items(), items.args()), 0);
    // The two bytes before the seek stay, the list-directed record adds a blank, "xy" and a line
    // feed, and the rest of the old 18 bytes is gone.
    EXPECT_EQ(kit::read_file(f), "li xy\n");
    // A stream unit is not cut.
    const std::string g = dir.file("stream");
    kit::write_file(g, "abcdef");
    ASSERT_EQ(open_unit(11, {g, "STREAM", "UNFORMATTED", 0, "OLD"}), 0);
    ASSERT_EQ(__nuportlib_d_fseek(11, 1, SEEK_SET), 0);
    // The character replaces the 'b' at offset 1 and the four bytes behind it stay.
    ASSERT_EQ(__nuportlib_d_writechar(11, 'X'), 0);
    EXPECT_EQ(kit::read_file(g), "aXcdef");
}

// ---- COMMITQQ and FLUSHQQ -----------------------------------------------------

TEST(CommitFlush, PendingOutputReachesTheFile) {
    kit::TempDir dir;
    // Both routines take the unit by address and answer 1 for done and 0 for failure, the reverse
    // of the entries that return 0 on success, so one loop serves both.
    int32_t (*const routines[])(const int32_t *) = {commitqq_, flushqq_};
    for (int i = 0; i < 2; ++i) {
        // Each routine gets a unit and file of its own; on a shared one the second would find
        // nothing left to write.
        const int32_t unit = 10 + i;
        const std::string f = dir.file("c" + std::to_string(i));
        ASSERT_EQ(open_unit(unit, {f}), 0);
        ASSERT_EQ(__nuportlib_d_writechar(unit, 'a'), 0);
        ASSERT_EQ(__nuportlib_d_writechar(unit, 'b'), 0);
        EXPECT_EQ(kit::read_file(f), "") << i;
        EXPECT_EQ(routines[i](&unit), 1) << i;
        // The bytes arrive without a line feed: the routines push out what the record holds so far
        // but do not end it, as CLOSE would.
        EXPECT_EQ(kit::read_file(f), "ab") << i;
        const int32_t unconnected = 20;
        EXPECT_EQ(routines[i](&unconnected), 0) << i;
    }
}

TEST(CommitFlush, APipeIsAlwaysDone) {
    int fds[2];
    // A pipe has nothing on disk to bring up to date, and fsync refuses one with EINVAL, yet both
    // routines have to report success.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(for_fdopen(fds[1], 10, "", 0), 0);
    ASSERT_EQ(__nuportlib_d_writechar(10, 'x'), 0);
    const int32_t unit = 10;
    EXPECT_EQ(flushqq_(&unit), 1);
    EXPECT_EQ(commitqq_(&unit), 1);
    char got[4] = {};
    // Room for four bytes but a result of 1 shows that no line end followed the 'x'. The unit
    // still holds the writing end, so this read would block if the character had not been sent.
    EXPECT_EQ(read(fds[0], got, sizeof got), 1);
    EXPECT_EQ(got[0], 'x');
    close(fds[0]);
}

// ---- FDOPEN -------------------------------------------------------------------

TEST(FdOpen, OptionTexts) {
    kit::TempDir dir;
    // Keywords and values are taken in either case and with blanks around them. An unknown keyword
    // such as COLOR is passed over, but a keyword with no value, an empty value or an unknown FORM
    // gives 22, which is EINVAL on Linux. NEWLINE=NO sets the carriage field to 3 where a
    // formatted unit otherwise has 2.
    const struct Case {
        const char *options;
        int32_t result;
        int unformatted;   // -1: not connected
        uint8_t carriage;
        int blank_null;    // BLANK=NULL, the default of a formatted connection
    } cases[] = {
        {" form = unformatted , newline=yes ", 0, 1, 3, 0},
        {"STATUS", 22, -1, 0, 0},
        {"COLOR=RED,FORM=FORMATTED", 0, 0, 2, 1},
        {"newline=NO", 0, 0, 3, 1},
        {"Blank=Zero,status=scratch", 0, 0, 2, 0},
        {"blank=null", 0, 0, 2, 1},
        {"FORM=BINARY", 22, -1, 0, 0},
        {"FORM=", 22, -1, 0, 0},
        {"", 0, 0, 2, 1},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const int fd = open(dir.file("f" + std::to_string(unit)).c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // The length goes along with the text, as for a Fortran character argument; the empty text
        // passes 0 and takes the defaults.
        EXPECT_EQ(for_fdopen(fd, unit, c.options, static_cast<int64_t>(strlen(c.options))), c.result) << c.options;
        const LUB *u = unit_block(unit);
        if (c.unformatted < 0) {
            EXPECT_FALSE(u->lub_connected) << c.options;
            // Only a refused descriptor is closed here; an accepted one is now the unit's.
            close(fd);
        } else {
            EXPECT_TRUE(u->lub_connected) << c.options;
            EXPECT_EQ(u->lub_fd, fd) << c.options;
            EXPECT_EQ(u->lub_unformatted, c.unformatted) << c.options;
            EXPECT_EQ(u->lub_formatted, 1 - c.unformatted) << c.options;
            EXPECT_EQ(u->lub_carriage, c.carriage) << c.options;
            // BLANK has a meaning for formatted units only, so the 0 in the unformatted row is
            // never compared.
            if (!c.unformatted) {
                EXPECT_EQ(u->lub_blank_null, c.blank_null) << c.options;
            }
        }
        ++unit;
    }
}

TEST(FdOpen, RefusedDescriptorsAndUnits) {
    kit::TempDir dir;
    // The refusals in this test give 9, which is EBADF on Linux, also where the descriptor is good
    // and the unit is what stands in the way.
    EXPECT_EQ(for_fdopen(-1, 10, "", 0), 9);
    const std::string f = dir.file("kept");
    ASSERT_EQ(open_unit(10, {f}), 0);
    const LUB *u = unit_block(10);
    const int old_fd = u->lub_fd;
    const std::string old_name = u->lub_a_file_name;
    const int fd = open(dir.file("other").c_str(), O_RDWR | O_CREAT, 0644);
    // The unit is already connected. The option asks for the opposite form, so finding the unit
    // still formatted, with its old descriptor and name, shows that nothing of the request was
    // applied.
    EXPECT_EQ(for_fdopen(fd, 10, "FORM=UNFORMATTED", 16), 9);
    EXPECT_EQ(u->lub_fd, old_fd);
    EXPECT_EQ(u->lub_a_file_name, old_name);
    EXPECT_TRUE(u->lub_formatted);
    // A descriptor that is not open: the half-built unit is discarded.
    close(fd);
    EXPECT_EQ(for_fdopen(fd, 11, "", 0), 9);
    EXPECT_FALSE(unit_block(11)->lub_connected);
    // The connection through a descriptor works like any other.
    ASSERT_EQ(__nuportlib_d_writechar(10, 'k'), 0);
    // CLOSE ends the record, which gives the 'k' its line feed, in the file the unit had before
    // the refused call.
    EXPECT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(f), "k\n");
}

// ---- a unit that a statement holds ---------------------------------------------

// While a statement holds the unit, every routine fails with its status and
// leaves the unit to the statement.
TEST(HeldUnit, EveryRoutineGivesItsFailure) {
    kit::TempDir dir;
    const std::string f = dir.file("held");
    kit::write_file(f, "abc");
    ASSERT_EQ(open_unit(10, {f, "STREAM", "UNFORMATTED", 0, "OLD"}), 0);
    kit::IoBlock blk;
    LUB *held = nullptr;
    // The unit is taken as a WRITE statement takes it and not released until the checks are done,
    // which stands for a statement in progress.
    ASSERT_EQ(for__acquire_lun(10, &held, blk, sk_write), 0);
    const int32_t unit = 10;
    // A real buffer with ample room leaves the held unit as the only cause of GETHANDLE's failure.
    int64_t len = 100;
    char name[100];
    EXPECT_EQ(__nuportlib_d_gethandle(10, name, &len), -1);
    EXPECT_EQ(__nuportlib_d_curpos(10), -1);
    EXPECT_EQ(__nuportlib_d_fseek(10, 1, SEEK_SET), -1);
    EXPECT_EQ(__nuportlib_d_readchar(10), -1);
    // Status 40 reaches the caller only through the last-error record, since READCHAR and
    // WRITECHAR themselves return -1.
    EXPECT_EQ(last_error().error, 40);
    EXPECT_EQ(__nuportlib_d_writechar(10, 'x'), -1);
    EXPECT_EQ(last_error().error, 40);
    EXPECT_EQ(commitqq_(&unit), 0);
    EXPECT_EQ(flushqq_(&unit), 0);
    EXPECT_EQ(for_fdopen(0, 10, "", 0), 9);
    EXPECT_EQ(held->lub_stmt_active & 1, 1) << "still the statement's";
    EXPECT_EQ(for__release_lun(10), 0);
    EXPECT_EQ(kit::read_file(f), "abc");
    // Reading starts at the first byte, so the refused seek to 1 moved nothing, and the file check
    // before it shows that the refused 'x' was not written.
    EXPECT_EQ(__nuportlib_d_readchar(10), 'a');
}

// ---- the entries that hand on or only answer --------------------------------------

int32_t seen_number = 0;
// Leaves two traces of each message, its number in seen_number and one more in the context, so the
// test can tell both which message came and how often the handler ran.
int32_t note_message(int32_t *number, int32_t *, char *, int64_t *context, int32_t) {
    seen_number = *number;
    *context += 1;
    // This result dismisses the message, so the program goes on after a severe error.
    return 1;   // dismissed
}

TEST(Establish, TheHandlerReceivesLaterMessages) {
    const auto r = kit::run_child([] {
        // The context starts at 40 and one message makes it 41. That this equals the message
        // number is chance: the two 41s in the output are separate results.
        const int64_t context = 40;
        const int result = for__intermediate_establish(note_message, &context, nullptr, nullptr);
        for__issue_diagnostic(41, 0);   // severe: dismissed by the handler
        for_user_error_handler old = nullptr;
        int64_t count = 0;
        // Establishing a null handler also hands back the previous one with its context, which is
        // how the count gets out.
        for__intermediate_establish(nullptr, nullptr, &old, &count);
        printf("%d %d %d %lld\n", result, seen_number, old == note_message ? 1 : 0, static_cast<long long>(count));
    });
    // An exit status of 0 shows that the severe message did not end the child.
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1 41 1 41\n") << describe(r);
    EXPECT_EQ(__nuportlib_set_posix_io_flag(), 1);
}

}  // namespace
