// CLOSE of the standard streams and of files that were given their
// descriptor numbers, SUBMIT, the asynchronous OPEN that makes its unit
// anew, and the closing of every unit at exit.  Whatever ends a process or
// touches its standard streams runs in a child.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"
#include "tests/units/open_close_driver.h"
#include "tests/units/open_proc_driver.h"
#include "tests/units/unit_lock_driver.h"

namespace {

using open_driver::Fixture;
namespace cf = kestle::cf;
using namespace oc_driver;

// OPEN (unit, FILE=name, BUFFERED=buffered, STATUS=status, IOSTAT=)
int32_t open_file(int32_t unit, const std::string &name, const char *buffered = "YES",
                  const char *status = "UNKNOWN") {
    kit::Keys k;
    k.chars(kw_file, name).chars(kw_status, status).chars(kw_buffered, buffered).end();
    kit::IoBlock blk;
    return for_open(blk, unit, cf::err_handled, k.desc(), k.args());
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

using CloseStreams = Fixture;

TEST_F(CloseStreams, CloseOfUnit6LeavesStandardOutputToTheNextWrite) {
    const auto r = kit::run_child([] {
        for__preconnected_units_create();
        if (write_text(6, "one") != 0) _exit(1);
        if (close_with(6) != 0) _exit(2);
        const LUB *u = peek(6);
        if (u == nullptr || u->lub_connected || u->lub_unit != 6) _exit(3);
        if (!descriptor_open(STDOUT_FILENO) || write(STDOUT_FILENO, "raw\n", 4) != 4) _exit(4);
        if (write_text(6, "two") != 0) _exit(5);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, " one\nraw\n two\n");
}

// With a standard stream closed first, a file OPEN makes takes its number:
// CLOSE must treat it as the file it is, flushed and closed.
TEST_F(CloseStreams, AFileGivenAStandardDescriptorIsFlushedAndClosed) {
    for (const int fd : {0, 1, 2}) {
        const std::string path = file("on" + std::to_string(fd));
        const auto r = kit::run_child([&] {
            close(fd);
            if (open_file(10, path) != 0) _exit(1);
            if (peek(10)->lub_fd != fd) _exit(2);
            if (write_text(10, "held") != 0) _exit(3);
            if (close_with(10) != 0) _exit(4);
            if (descriptor_open(fd)) _exit(5);
        });
        EXPECT_TRUE(r.exited && r.status == 0) << fd << describe(r);
        EXPECT_EQ(slurp(path), " held\n") << fd;
    }
}

using ExitClose = Fixture;

TEST_F(ExitClose, HeldRecordsReachTheFileAtExit) {
    const std::string path = file("a");
    const auto r = kit::run_child([&] {
        if (open_file(10, path) != 0) _exit(1);
        if (write_text(10, "held") != 0) _exit(2);
        if (!slurp(path).empty()) _exit(3);   // the record waits in the buffer
        const int32_t zero = 0;
        for_exit(&zero);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(slurp(path), " held\n");
}

// Unit 10 cannot write its held record on the full device: its message is
// shown, unit 11 still closes, and the process ends with the message number.
TEST_F(ExitClose, AUnitThatCannotCloseDoesNotStopTheWalk) {
    const std::string path = file("b");
    const auto r = kit::run_child(
        [&] {
            if (open_file(10, "/dev/full") != 0) _exit(1);
            if (open_file(11, path) != 0) _exit(2);
            if (write_text(10, "lost") != 0) _exit(3);
            if (write_text(11, "kept") != 0) _exit(4);
            const int32_t zero = 0;
            for_exit(&zero);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 28) << describe(r);
    EXPECT_EQ(slurp(path), " kept\n");
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("viruvi: severe (28): CLOSE error, unit 10, file /dev/full"), std::string::npos) << r.err;
}

using Submit = Fixture;

// The stand-in script notes each run in the log and exits with its code.
TEST_F(Submit, TheFileRunsAsACommandAndIsRemovedOnlyAfterSuccess) {
    const std::string log = file("log");
    const struct Case {
        const char *status;
        int code;
        bool stays;
    } cases[] = {{"SUBMIT", 0, true}, {"SUBMIT/DELETE", 0, false}, {"SUBMIT/DELETE", 1, true}};
    int n = 0;
    for (const Case &c : cases) {
        const std::string script = file("job " + std::to_string(n++) + ";'x");
        {
            std::ofstream s(script);
            s << "#!/bin/sh\necho ran >> '" << log << "'\nexit " << c.code << "\n";
        }
        chmod(script.c_str(), 0600);
        unlink(log.c_str());
        ASSERT_EQ(open_file(10, script, "NO", "OLD"), 0);
        ASSERT_EQ(close_with(10, c.status), 0);
        for (int i = 0; i < 300 && (slurp(log).empty() || (!c.stays && exists(script))); ++i) usleep(10000);
        usleep(50000);
        EXPECT_EQ(slurp(log), "ran\n") << c.status << c.code;
        EXPECT_EQ(exists(script), c.stays) << c.status << c.code;
        struct stat st {};
        if (c.stays) {
            ASSERT_EQ(stat(script.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IXUSR, 0u) << "made non-executable again";
        }
    }
}

using AsyncOpen = Fixture;

TEST_F(AsyncOpen, AUnitMadeWithoutALockBlockIsMadeAnewWithOne) {
    LUB *plain = peek(10);   // an earlier statement leaves the unit without a lock block
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->lub_a_aio_ctl, nullptr);
    const std::string path = file("a");
    LUB *u = lock_driver::open_async(10, path);
    ASSERT_NE(u, nullptr);
    EXPECT_NE(u->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(u->lub_connected, 1);
    // The same file again: the connection has its lock block.
    kit::Keys yes, no;
    yes.chars(kw_file, path).chars(kw_asynchronous, "YES").end();
    no.chars(kw_file, path).chars(kw_asynchronous, "NO").end();
    kit::IoBlock blk;
    EXPECT_EQ(for_open(blk, 10, cf::err_handled, yes.desc(), yes.args()), 0);
    EXPECT_EQ(for_open(blk, 10, cf::err_handled, no.desc(), no.args()), 104);
    EXPECT_EQ(lock_driver::close_async(10), 0);
    EXPECT_TRUE(exists(path));
}

// Another file on a unit with a lock block: the OPEN holds the unit by that
// lock, which the new connection keeps.
TEST_F(AsyncOpen, AnotherFileKeepsTheLockBlock) {
    const std::string a = file("a"), b = file("b");
    LUB *u = lock_driver::open_async(10, a);
    ASSERT_NE(u, nullptr);
    aio_ctl *lock = u->lub_a_aio_ctl;
    ASSERT_NE(lock, nullptr);
    LUB *v = lock_driver::open_async(10, b);
    ASSERT_EQ(v, u);
    EXPECT_EQ(v->lub_a_aio_ctl, lock);
    EXPECT_EQ(std::string(v->lub_a_file_name), b);
    EXPECT_EQ(lock_driver::close_async(10), 0);
    EXPECT_EQ(lock_driver::indexed(10), nullptr) << "CLOSE took the unit out of the lock layer's index";
    EXPECT_TRUE(exists(a) && exists(b));
}

}  // namespace
