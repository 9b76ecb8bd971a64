// ENDFILE and the EOF function driven as compiled code calls them, on real
// files: the file cut at the unit's position or given its end-of-file
// record, the refusals, and what EOF counts as still to be read.

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/kit/child.h"
#include "tests/kit/units.h"
#include "tests/units/file_statements_driver.h"

namespace {

using namespace std::string_literals;
using pos::chars;
using pos::integer;
namespace cf = kestle::cf;
namespace fsd = fs_driver;

using Endfile = fs_driver::Fixture;

TEST_F(Endfile, TheFileEndsAfterTheRecordsRead) {
    kit::write_file(file("f"), "1\n2\n3\n4\n5\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::read(10), "1");
    EXPECT_EQ(pos::read(10), "2");
    EXPECT_EQ(fsd::endfile(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "1\n2\n");
    EXPECT_EQ(fsd::eof(10), -1);
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
    EXPECT_EQ(fsd::eof(10), -1);
    // BACKSPACE comes back before the end of file; a WRITE goes after the records.
    EXPECT_EQ(pos::backspace(10), 0);
    EXPECT_EQ(pos::write(10, "x"), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "1\n2\nx\n");
}

TEST_F(Endfile, AtTheEndOfTheFileNothingChangesButTheEndOfFileState) {
    kit::write_file(file("f"), "one\ntwo\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD"), chars(kw_position, "APPEND")}), 0);
    EXPECT_EQ(fsd::endfile(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "one\ntwo\n");
    EXPECT_EQ(pos::lub_of(10)->lub_past_eof, 1);
    EXPECT_EQ(pos::lub_of(10)->lub_endfile_written, 1);
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
}

// Output the unit still holds goes to the file before it is cut.
TEST_F(Endfile, WrittenRecordsStayAndTheRestGoes) {
    kit::write_file(file("f"), "1\n2\n3\n4\n5\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD"), chars(kw_buffered, "YES")}), 0);
    EXPECT_EQ(pos::read(10), "1");
    EXPECT_EQ(pos::write(10, "two"), 0);
    EXPECT_EQ(fsd::endfile(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "1\ntwo\n");
}

// Under the end-of-file-record option (control_flags bit 7, taken by the
// unit at its OPEN) the file keeps its length up to the record; the unit
// stands before the record, where EOF sees it.
TEST_F(Endfile, TheEndOfFileRecordOfEachFraming) {
    struct Case {
        const char *name;
        std::vector<pos::Spec> specs;
        bool formatted;
        std::string before, after;
        int64_t at;   // the end-of-file record's offset
    } const cases[] = {
        {"a line-feed file after one of two lines", {chars(kw_status, "OLD")}, true, "a\nb\n", "a\n\x1a\n", 2},
        {"a CRLF file", {chars(kw_status, "OLD"), chars(kw_recordtype, "STREAM_CRLF")}, true, "a\r\nb\r\n",
         "a\r\n\x1a\r\n", 3},
        {"an unformatted variable file", {chars(kw_form, "UNFORMATTED"), chars(kw_status, "OLD")}, false,
         "\4\0\0\0abcd\4\0\0\0\4\0\0\0efgh\4\0\0\0"s, "\4\0\0\0abcd\4\0\0\0\1\0\0\0\x1a\1\0\0\0"s, 12},
        {"a segmented file",
         {chars(kw_form, "UNFORMATTED"), chars(kw_status, "OLD"), chars(kw_recordtype, "SEGMENTED")}, false,
         "\6\0\3\0abcd\6\0\3\0efgh"s, "\6\0\3\0abcd\1\0\x1a\0"s, 8},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        const std::string name = file(std::to_string(unit));
        kit::write_file(name, c.before);
        ASSERT_EQ(pos::open(unit, name, c.specs, cf::err_handled | cf::endfile_record), 0) << c.name;
        if (c.formatted) {
            ASSERT_EQ(pos::read(unit), "a") << c.name;
        } else {
            ASSERT_EQ(pos::unformatted_read(unit, 4), "abcd") << c.name;
        }
        EXPECT_EQ(fsd::eof(unit), 0) << c.name;
        EXPECT_EQ(fsd::endfile(unit), 0) << c.name;
        EXPECT_EQ(kit::read_file(name), c.after) << c.name;
        EXPECT_EQ(fsd::offset(unit), c.at) << c.name;
        EXPECT_EQ(pos::lub_of(unit)->lub_past_eof, 0) << c.name;
        EXPECT_EQ(fsd::eof(unit), -1) << c.name;
        ++unit;
    }
}

// FORTRAN carriage control owes each line's line feed to the next record:
// the end-of-file record begins with it, and the unit stands on it.
TEST_F(Endfile, TheEndOfFileRecordUnderFortranCarriageControl) {
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "REPLACE"), chars(kw_carriage, "FORTRAN")},
                        cf::err_handled | cf::endfile_record),
              0);
    ASSERT_EQ(pos::write(10, " a"), 0);
    ASSERT_EQ(kit::read_file(file("f")), "a\r");
    EXPECT_EQ(fsd::endfile(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "a\r\n\x1a\r");
    EXPECT_EQ(fsd::offset(10), 2);
    EXPECT_EQ(fsd::eof(10), -1);
}

// A unit never opened is connected unformatted and sequential, as any
// statement that needs a connection connects it.
TEST_F(Endfile, AUnitNeverOpenedIsConnectedUnformatted) {
    const kit::ChildResult r = kit::run_child(
        [] {
            if (fsd::endfile(11) != 0) _exit(1);
            const LUB *u = pos::lub_of(11);
            _exit(u->lub_connected && u->lub_unformatted && u->lub_access_sequential ? 0 : 2);
        },
        in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(std::filesystem::exists(file("fort.11")));
    EXPECT_EQ(kit::read_file(file("fort.11")), "");
}

TEST_F(Endfile, RefusalsLeaveTheFileAsItWas) {
    kit::write_file(file("fixed"), "abcdefgh");
    ASSERT_EQ(pos::open(10, file("fixed"), {chars(kw_form, "UNFORMATTED"), chars(kw_recordtype, "FIXED"),
                                            integer(kw_recl, 1)}),
              0);
    EXPECT_EQ(fsd::endfile(10), 33);
    ASSERT_EQ(pos::open(11, file("child")), 0);
    pos::lub_of(11)->lub_child_depth = 1;
    EXPECT_EQ(fsd::endfile(11), 277);
    pos::lub_of(11)->lub_child_depth = 0;

    // Reading only: the file stays whole and the unit where it was.
    kit::write_file(file("ro"), "1\n2\n3\n4\n5\n");
    ASSERT_EQ(pos::open(12, file("ro"), {chars(kw_status, "OLD"), chars(kw_action, "READ")}), 0);
    EXPECT_EQ(pos::read(12), "1");
    EXPECT_EQ(pos::read(12), "2");
    EXPECT_EQ(fsd::endfile(12), 47);
    EXPECT_EQ(kit::read_file(file("ro")), "1\n2\n3\n4\n5\n");
    EXPECT_EQ(pos::read(12), "3");
    EXPECT_EQ(kit::read_file(file("fixed")), "abcdefgh");
}

// A file the process may only read is opened read-only without ACTION=:
// ENDFILE could not cut it, and says so.  Run as an unprivileged user.
TEST_F(Endfile, AFileOpenedReadOnlyIsNotMarkedEnded) {
    chmod(dir_.path().c_str(), 0755);
    const std::string name = file("ro");
    kit::write_file(name, "1\n2\n3\n");
    chmod(name.c_str(), 0444);
    kit::ChildOptions options;
    if (geteuid() == 0) options.uid = 65534;
    const kit::ChildResult r = kit::run_child(
        [&name] {
            if (pos::open(10, name, {chars(kw_status, "OLD")}) != 0) _exit(1);
            if (!pos::lub_of(10)->lub_readonly) _exit(2);
            if (pos::read(10) != "1") _exit(3);
            if (fsd::endfile(10) != 47) _exit(4);
            if (pos::lub_of(10)->lub_past_eof) _exit(5);
            _exit(pos::read(10) == "2" ? 0 : 6);
        },
        options);
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(kit::read_file(name), "1\n2\n3\n");
}

// A formatted direct-access unit is cut at its position.
TEST_F(Endfile, AFormattedDirectFileIsCutAtTheRecord) {
    kit::write_file(file("d"), "aaabbbccc");
    ASSERT_EQ(fsd::open_direct(10, file("d"), 3, nullptr, {chars(kw_form, "FORMATTED"), chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(fsd::find(10, 2), 0);
    EXPECT_EQ(fsd::endfile(10), 0);
    EXPECT_EQ(kit::read_file(file("d")), "aaa");
}

TEST_F(Endfile, HeldRecordsThatCannotBeWrittenAre38) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
    const kit::ChildResult r = kit::run_child(
        [] {
            if (pos::open(10, "/dev/full") != 0) _exit(100);
            if (pos::write(10, "one") != 0 || pos::write(10, "two") != 0) _exit(101);
            if (!pos::lub_of(10)->lub_output_pending) _exit(102);
            _exit(fsd::endfile(10));
        },
        in_directory({{"FORT_BUFFERED", "yes"}}));
    EXPECT_EQ(r.status, 38) << describe(r);
}

// ---- EOF --------------------------------------------------------------------------

// The next record already read into the buffer is still to be read,
// although the descriptor stands at the end of the file.
TEST_F(Endfile, EofCountsWhatTheBufferStillHolds) {
    kit::write_file(file("f"), "a\nb\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(fsd::eof(10), 0);
    EXPECT_EQ(pos::read(10), "a");
    EXPECT_EQ(fsd::offset(10), 4);
    EXPECT_EQ(fsd::eof(10), 0);
    EXPECT_EQ(fsd::offset(10), 4) << "the offset is put back";
    EXPECT_EQ(pos::read(10), "b");
    EXPECT_EQ(fsd::eof(10), -1);
}

// The value of true is the unit's: 1 under the nonzero-true option it took
// at OPEN, -1 otherwise, whatever the EOF call's own flags.
TEST_F(Endfile, TrueIsTheUnitsTrue) {
    struct Case {
        uint64_t open_flags, eof_flags;
        int32_t expected;
    } const cases[] = {
        {cf::err_handled, pos::iostat, -1},
        {cf::err_handled | cf::nonzero_true, pos::iostat, 1},
        {cf::err_handled, pos::iostat | cf::nonzero_true, -1},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        ASSERT_EQ(pos::open(unit, file(std::to_string(unit)), {chars(kw_status, "REPLACE")}, c.open_flags), 0);
        EXPECT_EQ(fsd::eof(unit, c.eof_flags), c.expected) << unit;
        ++unit;
    }
}

TEST_F(Endfile, EofOfAUnitNeverOpenedOrOfAPipe) {
    EXPECT_EQ(fsd::eof(10), 606);
    EXPECT_EQ(pos::lub_of(10)->lub_connected, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_NE(kit::connect_unit(11, {.name = "pipe", .fd = fds[0]}), nullptr);
    EXPECT_EQ(fsd::eof(11), 587);
    // Without IOSTAT= the message ends the program.
    const kit::ChildResult r = kit::run_child([] { fsd::eof(12, 0); }, in_directory());
    EXPECT_EQ(r.status, 606 & 0xFF) << describe(r);
    EXPECT_NE(r.err.find("unknown unit number"), std::string::npos) << describe(r);
}

TEST_F(Endfile, EofOfUnit6OnATerminal) {
    const kit::ChildResult r = kit::run_child([] {
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            printf("no terminal");
            return;
        }
        dup2(slave, STDOUT_FILENO);
        if (pos::write(6, "x") != 0) _exit(1);
        _exit(fsd::eof(6));
    });
    if (r.out == "no terminal") GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(r.status, 587 & 0xFF) << describe(r);
}

}  // namespace
