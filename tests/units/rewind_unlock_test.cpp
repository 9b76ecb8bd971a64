// REWIND and UNLOCK driven as compiled code calls them, on real files.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kestle/core.h"
#include "tests/kit/child.h"
#include "tests/kit/units.h"
#include "tests/units/positioning_driver.h"

namespace {

using namespace std::string_literals;
using open_driver::Fixture;
using pos::chars;
namespace cf = kestle::cf;

class Rewind : public Fixture {
protected:
    kit::ChildOptions in_directory(kit::EnvList env = {}) const {
        kit::ChildOptions o = kit::with_env(std::move(env));
        // A file made under a default name would appear in this directory, where the check for an
        // empty directory finds it.
        o.cwd = dir_.path();
        return o;
    }
};

TEST_F(Rewind, AUnitNeverOpenedIsLeftAloneAndNoFileIsMade) {
    const kit::ChildResult r = kit::run_child(
        [] {
            // Both statements return 0 and leave a LUB behind, but an unconnected one. The calls
            // stand first because && runs from left to right.
            const bool ok = pos::rewind(10) == 0 && pos::unlock(11) == 0 && pos::lub_of(10)->lub_connected == 0 &&
                            pos::lub_of(11)->lub_connected == 0;
            _exit(ok ? 0 : 1);
        },
        in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(Rewind, TheNextWriteEndsTheFileAndTheNextReadReadsTheFirstRecord) {
    ASSERT_EQ(pos::open(10, file("f")), 0);
    for (const char *l : {"one", "two", "three"}) ASSERT_EQ(pos::write(10, l), 0);
    EXPECT_EQ(pos::rewind(10), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::rewind(10), 0);
    // The file held 14 bytes in three records. Writing after the rewind makes "x" the last record,
    // so by the CLOSE only its 2 bytes remain.
    EXPECT_EQ(pos::write(10, "x"), 0);
    EXPECT_EQ(pos::close(10), 0);
    EXPECT_EQ(kit::read_file(file("f")), "x\n");
}

TEST_F(Rewind, AfterTheEndOfFileTheFileIsReadAgain) {
    kit::write_file(file("f"), "one\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::read(10), "IOSTAT -1");
    EXPECT_EQ(pos::rewind(10), 0);
    // Without clearing this mark the READ below could meet the end of file again instead of the
    // first record.
    EXPECT_EQ(pos::lub_of(10)->lub_past_eof, 0);
    EXPECT_EQ(pos::read(10), "one");
}

// The errors, handled by IOSTAT=: the number comes back and the unit is
// released, so the next statement on it runs.
TEST_F(Rewind, ErrorsAreHandledAndReleaseTheUnit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe cannot be positioned, so the REWIND on it fails with 20. The descriptor is connected
    // directly, without an OPEN.
    ASSERT_NE(kit::connect_unit(10, {.name = "pipe", .fd = fds[1]}), nullptr);
    EXPECT_EQ(pos::rewind(10), 20);
    EXPECT_EQ(pos::unlock(10), 0) << "released";
    ASSERT_EQ(pos::open(11, file("keyed")), 0);
    // The flag is set by hand on an ordinary file, just to reach the refusal of keyed access, and
    // is cleared before the next case.
    pos::lub_of(11)->lub_access_keyed = 1;
    EXPECT_EQ(pos::rewind(11), 20);
    pos::lub_of(11)->lub_access_keyed = 0;
    pos::lub_of(11)->lub_child_depth = 1;
    char iomsg[60];
    // The fill makes blank padding visible. The message has 47 characters, so the 50 compared
    // below include three blanks that must have replaced '#'.
    memset(iomsg, '#', sizeof iomsg);
    kit::Keys k;
    k.chars_at(kw_iomsg, iomsg, sizeof iomsg).end();
    EXPECT_EQ(pos::rewind(11, k), 278);
    EXPECT_EQ(std::string(iomsg, 50), "REWIND operation is forbidden while in child IO   ");
    pos::lub_of(11)->lub_child_depth = 0;
    // With both marks cleared the same unit rewinds, which shows that neither error left it held.
    EXPECT_EQ(pos::rewind(11), 0);
    close(fds[0]);
}

TEST_F(Rewind, APipeEndsTheProgramWithItsSystemErrorFirst) {
    const kit::ChildResult r = kit::run_child([] {
        int fds[2];
        if (pipe(fds) != 0 || kit::connect_unit(10, {.name = "pipe", .fd = fds[1]}) == nullptr) _exit(100);
        // Flags of 0 leave the error unhandled, so the statement must end the child with status
        // 20. Status 100 stands for a failed set-up.
        pos::rewind(10, 0);
    });
    EXPECT_EQ(r.status, 20) << describe(r);
    // The text for ESPIPE, the system's error for seeking on a pipe, has to come before the
    // library's own message.
    const size_t system = r.err.find(strerror(ESPIPE)), message = r.err.find("severe (20): REWIND error, unit 10");
    EXPECT_NE(system, std::string::npos) << describe(r);
    EXPECT_NE(message, std::string::npos) << describe(r);
    EXPECT_LT(system, message) << describe(r);
}

// Held records that cannot be written are reported, not lost in silence,
// by REWIND and by BACKSPACE alike.
TEST_F(Rewind, HeldOutputThatCannotBeWrittenIs38) {
    for (const pos::positioning_entry entry : {for_rewind, for_backspace}) {
        const kit::ChildResult r = kit::run_child(
            [entry] {
                // On Linux every write to /dev/full fails for lack of space. With FORT_BUFFERED
                // both records are only held, so the WRITEs return 0 and the failure first shows
                // in the positioning statement, whose number becomes the exit status.
                if (pos::open(10, "/dev/full") != 0) _exit(100);
                if (pos::write(10, "one") != 0 || pos::write(10, "two") != 0) _exit(101);
                _exit(pos::call(entry, 10, pos::iostat));
            },
            in_directory({{"FORT_BUFFERED", "yes"}}));
        EXPECT_EQ(r.status, 38) << describe(r);
    }
}

TEST_F(Rewind, ALengthByteBlockedUnitGetsItsEndOfFileByteFirst) {
    const std::string name = file("lbb");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED")}, cf::err_handled | cf::length_byte_blocked), 0);
    ASSERT_EQ(pos::write_bytes(10, "abc"), 0);
    ASSERT_EQ(pos::write_bytes(10, "de"), 0);
    // The header byte K comes first, then each record between two copies of its length: 1 + 5 + 4
    // = 10 bytes. The end-of-file byte \x82 is still missing. The lengths are octal escapes
    // because a hex escape would swallow the letters d and e after it.
    EXPECT_EQ(kit::read_file(name), "K\3abc\3\2de\2");
    EXPECT_EQ(pos::rewind(10), 0);
    EXPECT_EQ(kit::read_file(name), "K\3abc\3\2de\2\x82");
    EXPECT_EQ(pos::rewind(10), 0);
    EXPECT_EQ(kit::read_file(name), "K\3abc\3\2de\2\x82") << "owed once";
    // After the rewind the header byte is written again.
    ASSERT_EQ(pos::write_bytes(10, "f"), 0);
    EXPECT_EQ(pos::rewind(10), 0);
    // The new record replaces both old ones: header, length, one data byte, length and end byte, 5
    // bytes in all.
    EXPECT_EQ(kit::read_file(name), "K\1f\1\x82");
}

TEST_F(Rewind, ALengthByteBlockedUnitReadsItsRecordsBack) {
    const std::string name = file("lbb");
    ASSERT_EQ(pos::open(10, name, {chars(kw_form, "UNFORMATTED")}, cf::err_handled | cf::length_byte_blocked), 0);
    ASSERT_EQ(pos::write_bytes(10, "abc"), 0);
    ASSERT_EQ(pos::write_bytes(10, "de"), 0);
    EXPECT_EQ(pos::rewind(10), 0);
    EXPECT_EQ(pos::unformatted_read(10, 3), "abc");
    EXPECT_EQ(pos::unformatted_read(10, 2), "de");
    // The end-of-file byte after the second record is met here and reported as the end of the
    // file, not as data.
    EXPECT_EQ(pos::unformatted_read(10, 1), "IOSTAT -1");
}

using Unlock = Rewind;

TEST_F(Unlock, AnOpenUnitStaysWhereItWas) {
    kit::write_file(file("f"), "one\ntwo\n");
    ASSERT_EQ(pos::open(10, file("f"), {chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(pos::read(10), "one");
    EXPECT_EQ(pos::unlock(10), 0);
    // Had UNLOCK moved the unit, this READ would return "one" again or the end of the file.
    EXPECT_EQ(pos::read(10), "two");
    EXPECT_EQ(pos::lub_of(10)->lub_stmt_active, 0);
}

// A unit number acquisition refuses comes back as it is; without IOSTAT=
// the program ends naming no file.
TEST_F(Unlock, ARefusedUnitIsItsNumber) {
    // The exit status carries the returned number, and standard error stays empty because the
    // error is handled.
    const kit::ChildResult handled = kit::run_child([] { _exit(pos::unlock(-200)); });
    EXPECT_EQ(handled.status, 32) << describe(handled);
    EXPECT_EQ(handled.err, "");
    // No _exit follows the call: the statement itself has to end the child with 32.
    const kit::ChildResult fatal = kit::run_child([] { pos::unlock(-200, 0); });
    EXPECT_EQ(fatal.status, 32) << describe(fatal);
    EXPECT_NE(fatal.err.find("severe (32)"), std::string::npos) << describe(fatal);
    EXPECT_NE(fatal.err.find("unit -200, file unknown"), std::string::npos) << describe(fatal);
}

}  // namespace
