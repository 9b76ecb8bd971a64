// OPEN and CLOSE driven as compiled code calls them, on files in a
// temporary directory.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/records.h"
#include "tests/kit/child.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"
#include "tests/units/open_close_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using open_driver::Fixture;
namespace cf = kestle::cf;
using oc_driver::close_with;
using oc_driver::exists;
using oc_driver::slurp;

// Returns what for_open gives back: err_handled makes a failure come back as a number, where flags
// of 0 would end the process. The default UNKNOWN lets a test name a file that does not exist yet.
int32_t open_file(int32_t unit, const std::string &name, const char *status = "UNKNOWN") {
    kit::Keys k;
    k.chars(kw_file, name).chars(kw_status, status).end();
    kit::IoBlock blk;
    return for_open(blk, unit, cf::err_handled, k.desc(), k.args());
}

using OpenClose = Fixture;

TEST_F(OpenClose, OpenThenCloseKeepsOrDeletes) {
    const std::string a = file("a"), b = file("b");
    ASSERT_EQ(open_file(10, a), 0);
    ASSERT_EQ(open_file(11, b), 0);
    EXPECT_EQ(close_with(10, "KEEP"), 0);
    // Lower case and trailing blanks are deliberate: the keyword must match as Fortran text does,
    // not byte for byte.
    EXPECT_EQ(close_with(11, "delete  "), 0);
    EXPECT_TRUE(exists(a));
    EXPECT_FALSE(exists(b));
    // Both units are gone: closing again is silent.
    EXPECT_EQ(close_with(10, nullptr), 0);
}

TEST_F(OpenClose, RefusedDispositionsLeaveTheUnitConnected) {
    kit::Keys k;
    k.chars(kw_status, "SCRATCH").end();
    kit::IoBlock blk;
    ASSERT_EQ(for_open(blk, 10, cf::err_handled, k.desc(), k.args()), 0);
    // A scratch file can be neither kept nor printed, so each of these gives 46; the plain CLOSE
    // after the loop names no disposition and succeeds.
    for (const char *d : {"KEEP", "SAVE", "PRINT", "SUBMIT", "PRINT/DELETE"})
        EXPECT_EQ(close_with(10, d), 46) << d;
    EXPECT_EQ(close_with(10, nullptr), 0);

    const std::string r = file("r");
    { std::ofstream(r) << "x\n"; }
    kit::Keys ro;
    // The file is made beforehand because STATUS='OLD' needs one. With READONLY set, DELETE is the
    // disposition refused, and the file must still exist at the end.
    ro.chars(kw_file, r).chars(kw_status, "OLD").value(kw_readonly, tc_int4, 1).end();
    ASSERT_EQ(for_open(blk, 12, cf::err_handled, ro.desc(), ro.args()), 0);
    EXPECT_EQ(close_with(12, "DELETE"), 46);
    EXPECT_EQ(close_with(12, "KEEP"), 0);
    EXPECT_TRUE(exists(r));
}

TEST_F(OpenClose, BadCloseStatusGives115WithItsText) {
    ASSERT_EQ(open_file(10, file("a")), 0);
    char msg[80];
    // The IOMSG variable is a blank-padded Fortran text with no terminating null, so the check
    // below builds its string from the full 80 bytes.
    std::memset(msg, ' ', sizeof msg);
    kit::Keys k;
    k.chars(kw_dispose, "THROW").chars_at(kw_iomsg, msg, sizeof msg).end();
    kit::IoBlock blk;
    EXPECT_EQ(for_close(blk, 10, cf::err_handled, k.desc(), k.args()), 115);
    EXPECT_NE(std::string(msg, sizeof msg).find("keyword value error in a CLOSE statement"), std::string::npos);
    EXPECT_EQ(close_with(10, nullptr), 0);
}

TEST_F(OpenClose, CloseOfAnUnopenedUnitReportsOnlyOnRequest) {
    // A child process lets the test compare what reaches standard error. Both closes return 0; the
    // difference is the message, which close_report_unconnected turns on.
    const kit::ChildResult quiet = kit::run_child([] { ASSERT_EQ(close_with(99, nullptr), 0); });
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const kit::ChildResult loud = kit::run_child(
        [] { ASSERT_EQ(close_with(99, nullptr, cf::err_handled | cf::upper_valid | cf::close_report_unconnected), 0); });
    EXPECT_EQ(loud.status, 0);
    EXPECT_NE(loud.err.find("info (529): Attempt to close unit 99, which was not open."), std::string::npos);
}

TEST_F(OpenClose, NewunitNeedsAFileAndStoresOneByte) {
    // The neighbours on both sides are guards: a store wider than one byte into var[1] would
    // change var[2] on a little-endian machine.
    int8_t var[3] = {11, 22, 33};
    kit::Keys none;
    none.ref(kw_newunit, tc_int1, &var[1]).end();
    kit::IoBlock blk;
    // With neither a file name nor SCRATCH the OPEN gives 117, and the variable keeps its old 22.
    EXPECT_EQ(for_open(blk, 0, cf::err_handled, none.desc(), none.args()), 117);
    EXPECT_EQ(var[1], 22);
    // Failed OPENs give their numbers back.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(for_open(blk, 0, cf::err_handled, none.desc(), none.args()), 117);
    kit::Keys scratch;
    scratch.ref(kw_newunit, tc_int1, &var[1]).chars(kw_status, "SCRATCH").end();
    // From -7 down to -128 a one-byte variable has 122 numbers, so if the 200 failures above had
    // each kept one, none would be left here.
    ASSERT_EQ(for_open(blk, 0, cf::err_handled, scratch.desc(), scratch.args()), 0);
    EXPECT_EQ(var[0], 11);
    EXPECT_EQ(var[1], -7);
    EXPECT_EQ(var[2], 33);
    EXPECT_EQ(close_with(-7, nullptr), 0);
    // Cleared so that the -7 below must come from the second OPEN and not be left over from the
    // first.
    var[1] = 0;
    ASSERT_EQ(for_open(blk, 0, cf::err_handled, scratch.desc(), scratch.args()), 0);
    EXPECT_EQ(var[1], -7) << "the closed unit's number is free again";
    int32_t wide = 0;
    kit::Keys four;
    four.ref(kw_newunit, tc_int4, &wide).chars(kw_status, "SCRATCH").end();
    // -129 is the first number below the one-byte range, so a four-byte variable does not use up
    // the numbers that small variables need.
    ASSERT_EQ(for_open(blk, 0, cf::err_handled, four.desc(), four.args()), 0);
    EXPECT_EQ(wide, -129);
}

TEST_F(OpenClose, ReopenSameFileKeepsPositionOtherFileSwitches) {
    const std::string a = file("a"), b = file("b");
    ASSERT_EQ(open_file(10, a), 0);
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_close), 0);
    // Four bytes, a, b, c and the newline, go out through the unit itself, which puts its position
    // at 4. The unit is released before the next OPEN, which has to acquire it.
    ASSERT_GE(for__write_output(u, "abc\n", 4), 0);
    for__release_lun(10);
    kit::Keys again;
    // Same file, with just BLANK= changed: the connection stays, so the text survives and the
    // offset is still 4.
    again.chars(kw_file, a).chars(kw_blank, "ZERO").end();
    kit::IoBlock blk;
    ASSERT_EQ(for_open(blk, 10, cf::err_handled, again.desc(), again.args()), 0);
    EXPECT_EQ(slurp(a), "abc\n");
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_close), 0);
    EXPECT_EQ(open_driver::offset(u), 4);
    for__release_lun(10);
    // A different name on a connected unit needs no CLOSE first; the block must then hold the new
    // name.
    ASSERT_EQ(open_file(10, b), 0);
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_close), 0);
    EXPECT_EQ(std::string(u->lub_a_file_name, u->lub_file_name_len), b);
    for__release_lun(10);
    EXPECT_TRUE(exists(b));
}

TEST_F(OpenClose, PrintDeleteRunsTheCommandOnceWithTheWholeName) {
    const std::string bin = file("bin");
    mkdir(bin.c_str(), 0700);
    const std::string log = file("log");
    // The exit code of the command decides the file's fate: after 1 it stays, after 0 it is
    // deleted.
    for (int code : {1, 0}) {
        {
            std::ofstream s(bin + "/lpr");
            s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\nexit " << code
              << "\n";
        }
        chmod((bin + "/lpr").c_str(), 0700);
        unlink(log.c_str());
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        // A blank, a semicolon and a quote would break the name apart if it were pasted unquoted
        // into a shell command.
        const std::string odd = file("a b;c'd");
        ASSERT_EQ(open_file(10, odd), 0);
        ASSERT_EQ(close_with(10, "PRINT/DELETE"), 0);
        // Polls for up to 2 seconds (200 times 10 ms), as the command may still be running when
        // CLOSE returns; with exit code 0 it also waits for the deletion.
        for (int i = 0; i < 200 && (slurp(log).empty() || (code == 0 && exists(odd))); ++i) usleep(10000);
        // Another 50 ms gives a wrong second run or a late deletion time to appear.
        usleep(50000);
        EXPECT_EQ(slurp(log), "--\n" + odd + "\n") << code;
        EXPECT_EQ(exists(odd), code != 0) << code;
    }
}

// The checks of a held unit leave it as it was: a unit described by DEFINE
// FILE, and OPEN or CLOSE inside a child transfer on the unit.
TEST_F(OpenClose, HeldUnitChecksLeaveTheUnitAsItWas) {
    LUB *u = nullptr;
    // Acquiring and releasing yields the unit's block, whose fields the test then sets directly
    // between statements.
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_close), 0);
    for__release_lun(10);
    u->lub_defined = 1;   // no DEFINE FILE statement exists yet
    EXPECT_EQ(open_file(10, file("d")), 21);
    EXPECT_EQ(u->lub_connected, 0);
    EXPECT_FALSE(exists(file("d")));

    const std::string a = file("a");
    ASSERT_EQ(open_file(11, a), 0);
    ASSERT_EQ(for__acquire_lun(11, &u, nullptr, sk_close), 0);
    for__release_lun(11);
    // A depth of 1 imitates a child transfer in progress: OPEN then gives 274 and CLOSE 275. It
    // must go back to 0 before the last CLOSE can succeed.
    u->lub_child_depth = 1;
    EXPECT_EQ(open_file(11, file("b")), 274);
    EXPECT_EQ(close_with(11, "DELETE"), 275);
    u->lub_child_depth = 0;
    EXPECT_EQ(u->lub_connected, 1);
    EXPECT_EQ(std::string(u->lub_a_file_name), a);
    EXPECT_EQ(close_with(11, "DELETE"), 0);
    EXPECT_FALSE(exists(a));
}

TEST_F(OpenClose, AcquisitionFailureWithoutIostatNamesTheFileUnknown) {
    const std::string a = file("a");
    // Flags of 0 leave the error unhandled, so for_open ends the process with status 32; hence the
    // child. The message says "file unknown" even though FILE= was given, and no file is created.
    const kit::ChildResult r = kit::run_child(
        [&] {
            kit::Keys k;
            k.chars(kw_file, a).end();
            kit::IoBlock blk;
            for_open(blk, -200, 0, k.desc(), k.args());
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 32) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (32): invalid logical unit number, unit -200, file unknown"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(a));
}

}  // namespace
