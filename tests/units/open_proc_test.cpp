// Opening the file of a new connection: STATUS= and the open(2) failures,
// scratch files that a failed OPEN leaves behind, the user open routine, a
// descriptor handed in, files the user may not write, SHARE= locks between
// units and processes, FIFOs, and the record another unit left pending on
// the same file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kestle/format.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/format.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/open_proc_driver.h"

namespace {

namespace cf = kestle::cf;
namespace oa = kestle::oa;
using namespace open_driver;

// The tests open real files, FIFOs, a pipe and a terminal through open_unit, then check the
// result, the saved errno, the unit's fields and what is left on disk. Work that needs other
// environment variables, another user, a second process or a replaced standard output runs in a
// child, which reports by exit status and printed text. The fixture clears the variables that OPEN
// reads and provides a fresh directory, so tests can reuse unit numbers and file names.
class OpenProc : public Fixture {};

// The lowest free descriptor: a failed OPEN must leave it where it was.
int lowest_free_descriptor() {
    // dup returns the lowest free number, and closing it at once makes it free again. Descriptor 0
    // has to be open for this.
    const int fd = dup(0);
    close(fd);
    return fd;
}

int64_t file_size(const std::string &path) {
    struct stat st {};
    // A missing file gives -1, which keeps it apart from an empty one.
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(OpenProc, StatusAndOpenFailures) {
    // The 100 bytes are counted again at the end, to show that the refused NEW opens didn't cut
    // the file.
    kit::write_file(file("exists"), std::string(100, 'x'));
    kit::write_file(file("plain"), "x");
    std::filesystem::create_directory(file("dir"));
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    std::string too_long;
    while (too_long.size() < 4096) too_long += "/x";
    // The dialect changes the result but not the errno: EEXIST is 10 or 601, ENOENT is 29 or 602.
    // The FIFO row expects errno 0, because there the refusal doesn't come from a failing system
    // call.
    struct Case {
        const char *what;
        std::vector<Spec> specs;
        uint64_t flags;
        int32_t result;
        int saved_errno;
    } const cases[] = {
        {"NEW on an existing file", {chars(kw_file, file("exists")), chars(kw_status, "NEW")}, 0, 10, EEXIST},
        {"NEW on an existing file, dialect", {chars(kw_file, file("exists")), chars(kw_status, "NEW")}, cf::compat_dialect, 601, EEXIST},
        {"STATUS not given is NEW", {chars(kw_file, file("exists"))}, 0, 10, EEXIST},
        {"OLD on a missing file", {chars(kw_file, file("missing")), chars(kw_status, "OLD")}, 0, 29, ENOENT},
        {"OLD on a missing file, dialect", {chars(kw_file, file("missing")), chars(kw_status, "OLD")}, cf::compat_dialect, 602, ENOENT},
        {"UNKNOWN and READONLY create nothing", {chars(kw_file, file("missing")), chars(kw_status, "UNKNOWN"), flag(kw_readonly)}, 0, 29, ENOENT},
        {"a name of 4096 characters", {chars(kw_file, too_long), chars(kw_status, "OLD")}, 0, 43, ENAMETOOLONG},
        {"a file as a directory", {chars(kw_file, file("plain") + "/x"), chars(kw_status, "UNKNOWN")}, 0, 43, ENOTDIR},
        {"a directory", {chars(kw_file, file("dir")), chars(kw_status, "OLD")}, 0, 30, EISDIR},
        {"DIRECT on a FIFO", {chars(kw_file, file("fifo")), chars(kw_status, "OLD"), chars(kw_access, "DIRECT"), integer(kw_recl, 10)}, 0, 51, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This is taken again for each row, so a descriptor leaked by one row is not blamed on the
        // next.
        const int free_fd = lowest_free_descriptor();
        // Unit 10 serves all rows, which works because the status return discards the unit after a
        // failure.
        const auto o = open_unit(10, c.specs, c.flags);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.saved_errno, c.saved_errno);
        EXPECT_EQ(o.iostat, c.result);
        // After a failure o.lub is the discarded block, and it must not be left marked as
        // connected.
        EXPECT_EQ(o.lub->lub_connected, 0);
        EXPECT_EQ(lowest_free_descriptor(), free_fd) << "the half-built unit keeps no descriptor";
    }
    // Three rows named this file. The UNKNOWN row is the one that could have created it, had
    // READONLY not prevented that.
    EXPECT_FALSE(std::filesystem::exists(file("missing")));
    EXPECT_EQ(file_size(file("exists")), 100);
}

TEST_F(OpenProc, ReplaceEmptiesTheFileAndFifosAreNotPositioned) {
    kit::write_file(file("r"), std::string(100, 'x'));
    const auto r = open_unit(10, {chars(kw_file, file("r")), chars(kw_status, "REPLACE")});
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(file_size(file("r")), 0);
    EXPECT_EQ(r.lub->lub_seekable, 1);

    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    // Without ACTION= the open asks for reading and writing, and on Linux such an open of a FIFO
    // returns at once instead of waiting for a process at the other end.
    const auto f = open_unit(11, {chars(kw_file, file("fifo")), chars(kw_status, "OLD")});
    ASSERT_EQ(f.result, 0);
    EXPECT_EQ(f.lub->lub_seekable, 0);
    // A FIFO can't be cut, so the flag must be off even for a sequential unit.
    EXPECT_EQ(f.lub->lub_truncate_after_write, 0);
}

// In a child with FORT_TMPDIR in a directory of its own: the scratch files
// left there.
std::vector<std::string> scratch_left(const std::string &dir, const kit::EnvList &more,
                                      const std::function<void()> &body) {
    kit::EnvList env = {{"FORT_TMPDIR", dir}};
    env.insert(env.end(), more.begin(), more.end());
    const auto r = kit::run_child([&] {
        // This runs in the child, where the variables of env apply, and before the body opens a
        // unit.
        for__default_io_sizes_env_init();
        body();
    }, kit::with_env(env));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    std::vector<std::string> left;
    // The directory is listed after the child has ended, so whatever is found was removed neither
    // by a failed OPEN nor by CLOSE.
    for (const auto &e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    return left;
}

TEST_F(OpenProc, AFailedScratchOpenLeavesNoFile) {
    struct Case {
        const char *what;
        kit::EnvList env;
        std::vector<Spec> specs;
        int32_t result;
    } const cases[] = {
        {"with APPEND", {}, {chars(kw_access, "APPEND")}, 46},
        {"with DISPOSE='KEEP'", {}, {chars(kw_dispose, "KEEP")}, 46},
        // These fail after the file was made.
        {"a bad buffering threshold", {{"FORT_BUFFERING_THRESHOLD", "0"}}, {chars(kw_buffered, "YES")}, 119},
        {"a bad FORT_BLOCKSIZE", {{"FORT_BLOCKSIZE", "abc"}}, {}, 106},
    };
    for (const Case &c : cases) {
        // A fresh directory for each row means a file left behind can only come from that row.
        kit::TempDir tmp;
        const auto left = scratch_left(tmp.path(), c.env, [&] {
            std::vector<Spec> specs = {chars(kw_status, "SCRATCH")};
            specs.insert(specs.end(), c.specs.begin(), c.specs.end());
            const auto o = open_unit(10, specs);
            printf("%d", o.result);
            // A failed expectation inside the child wouldn't reach the parent's test, so a wrong
            // result becomes an exit status, which scratch_left checks to be 0.
            if (o.result != c.result) _exit(3);
        });
        EXPECT_TRUE(left.empty()) << c.what << ": " << (left.empty() ? "" : left[0]);
    }

    // A scratch file that connects stays until CLOSE; the dialect makes one
    // of an OPEN without FILE= and STATUS=.
    for (const uint64_t flags : {uint64_t{0}, cf::compat_dialect}) {
        kit::TempDir tmp;
        const auto left = scratch_left(tmp.path(), {}, [&] {
            // The two passes reach a scratch file by different ways: with flags 0 through
            // STATUS='SCRATCH', with the dialect through an empty specifier list.
            const auto o = open_unit(10, flags != 0 ? std::vector<Spec>{} : std::vector<Spec>{chars(kw_status, "SCRATCH")}, flags);
            // The exit statuses name the step that failed: 3 the open, 4 the file count, 5 the
            // close.
            if (o.result != 0 || !o.lub->lub_scratch) _exit(3);
            int n = 0;
            // While the unit is connected its file must be in the directory that FORT_TMPDIR
            // names. Without this count an empty directory at the end could also mean that the
            // file was made elsewhere.
            for (const auto &e : std::filesystem::directory_iterator(tmp.path())) n += e.is_regular_file();
            if (n != 1) _exit(4);
            if (open_driver::close_unit(10) != 0) _exit(5);
        });
        EXPECT_TRUE(left.empty()) << "flags " << flags;
    }
}

// The user open routine's view of the call.
struct RoutineCall {
    std::string name;
    // The -1 values differ from what the test expects of a real call, so a field that the routine
    // didn't set stands out.
    int32_t flags = -1, mode = -1, unit = 0;
    int64_t length = -1;
    int fail_with = 0;   // errno of a refusal; 0: open the file
};
// The routine is reached through a bare address and can't capture anything, so the test and the
// routine exchange their data through this global.
RoutineCall routine_call;

// The flags, the mode and the unit come by reference and the length of the name by value at the
// end, the way Fortran commonly passes a character argument. The name is also read as a C string
// here, so it has to end in a zero byte.
int32_t user_open(const char *name, int32_t *flags, int32_t *mode, int32_t *unit, int64_t length) {
    routine_call.name = name;
    routine_call.flags = *flags;
    routine_call.mode = *mode;
    routine_call.unit = *unit;
    routine_call.length = length;
    if (routine_call.fail_with != 0) {
        // A refusal looks like a failing open(2): errno is set and -1 returned.
        errno = routine_call.fail_with;
        return -1;
    }
    return open(name, *flags, *mode);
}

TEST_F(OpenProc, UserOpenRoutine) {
    // No specifier passes a routine's address by value: it goes into the block.
    auto with_routine = [](open_arg_block &b) {
        // The slot holds a 64-bit integer, so the address passes through uintptr_t.
        b.slot[oa::user_open] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(&user_open));
    };
    const auto o = open_unit(10, {chars(kw_file, file("u")), chars(kw_status, "UNKNOWN")}, 0, with_routine);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(routine_call.name, file("u"));
    // The comparison is exact, so a flag added to the procedure's open call would fail here. The
    // mode is the value before the umask is applied.
    EXPECT_EQ(routine_call.flags, O_RDWR | O_CREAT);
    EXPECT_EQ(routine_call.mode, 0666);
    EXPECT_EQ(routine_call.unit, 10);
    // The length doesn't count the terminating zero.
    EXPECT_EQ(routine_call.length, static_cast<int64_t>(file("u").size()));
    EXPECT_TRUE(std::filesystem::exists(file("u")));

    // The reset clears what the first call recorded, so the checks can't pass on old values.
    routine_call = RoutineCall{};
    routine_call.fail_with = ENOENT;
    const auto refused = open_unit(11, {chars(kw_file, file("v")), chars(kw_status, "OLD")}, 0, with_routine);
    // An errno set by the routine is mapped like one from the system: ENOENT gave 29 for a missing
    // file in the STATUS= table as well.
    EXPECT_EQ(refused.result, 29);
    EXPECT_EQ(refused.saved_errno, ENOENT);

    // A refusal of write access is retried read-only by open(2) itself.
    routine_call = RoutineCall{};
    // The routine goes on refusing, so the success below can't come from it. The file exists
    // because the first open of this test created it.
    routine_call.fail_with = EACCES;
    const auto retried = open_unit(12, {chars(kw_file, file("u")), chars(kw_status, "OLD")}, 0, with_routine);
    ASSERT_EQ(retried.result, 0);
    EXPECT_EQ(retried.lub->lub_action_read, 1);
    EXPECT_EQ(retried.lub->lub_readonly, 1);
}

TEST_F(OpenProc, DescriptorHandedIn) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    auto hand = [](int fd) {
        return [fd](open_arg_block &b) {
            // The 64-bit slot is filled as two 32-bit halves, 1 first and the descriptor second.
            // The first half stays 1 when the descriptor is -1, so a bad descriptor still counts
            // as one handed in.
            const int32_t halves[2] = {1, fd};
            memcpy(&b.slot[oa::descriptor], halves, sizeof halves);
        };
    };
    const auto o = open_unit(10, {chars(kw_status, "OLD")}, 0, hand(pipe_fds[1]));
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.lub->lub_fd, pipe_fds[1]);
    EXPECT_EQ(o.lub->lub_file_name_len, 0);
    EXPECT_STREQ(o.lub->lub_a_file_name, "");
    // A pipe can't seek, and the unit has to find that out for a descriptor it didn't open itself.
    EXPECT_EQ(o.lub->lub_seekable, 0);

    // A negative descriptor fails as an open does; the retry opens the empty name.
    const auto bad = open_unit(11, {chars(kw_status, "OLD")}, 0, hand(-1));
    EXPECT_EQ(bad.result, 30);
    // The saved errno is that of the first failure. The retry on an empty name fails with ENOENT,
    // which must not replace EBADF.
    EXPECT_EQ(bad.saved_errno, EBADF);
}

// As an unprivileged user: files the user may read but not write, and
// the reverse.
TEST_F(OpenProc, FilesWithoutWritePermission) {
    // With 0755 another user can reach the files in the directory but not create one there. The
    // first rows need the former and the NEW row the latter.
    chmod(dir_.path().c_str(), 0755);
    const std::string ro = file("ro"), wo = file("wo");
    kit::write_file(ro, "data\n");
    kit::write_file(wo, "data\n");
    // The modes are set after the contents are written, as the files then refuse such a write to
    // an ordinary user.
    chmod(ro.c_str(), 0444);
    chmod(wo.c_str(), 0222);
    kit::ChildOptions options;
    // Permission bits don't hold root back, so under root the child changes to user 65534.
    if (geteuid() == 0) options.uid = 65534;
    const auto r = kit::run_child([&] {
        struct Row {
            const char *what;
            std::vector<Spec> specs;
            uint64_t flags;
        } const rows[] = {
            {"read-only file", {chars(kw_file, ro), chars(kw_status, "OLD")}, 0},
            {"with the record-marker option", {chars(kw_file, ro), chars(kw_status, "OLD")}, cf::endfile_record},
            {"REPLACE of a read-only file", {chars(kw_file, ro), chars(kw_status, "REPLACE")}, 0},
            {"write-only file", {chars(kw_file, wo), chars(kw_status, "OLD")}, 0},
            {"write-only file, dialect", {chars(kw_file, wo), chars(kw_status, "OLD")}, cf::compat_dialect},
            {"NEW in a directory not writable", {chars(kw_file, file("new")), chars(kw_status, "NEW")}, 0},
        };
        int32_t unit = 10;
        for (const Row &row : rows) {
            const auto o = open_unit(unit++, row.specs, row.flags);
            // The three digits are lub_action_read, lub_action_write and lub_readonly: 101 is a
            // unit that reads and is read-only, 010 one that only writes, 000 a failed open.
            printf("%s: %d %lld %d%d%d\n", row.what, o.result, (long long)o.saved_errno, o.lub->lub_action_read,
                   o.lub->lub_action_write, o.lub->lub_readonly);
        }
        // Unit 10 is connected read-only: a WRITE is refused.
        kit::Items items;
        items.chars("x", 1).end();
        kit::IoBlock blk;
        // With err_handled the statement returns its error number instead of ending the program,
        // so the 47 can be printed.
        printf("WRITE: %d\n", for_write_seq_fmt(blk, 10, cf::err_handled | cf::char_format, items.items(), items.args(),
                                                kit::CharFormat("(A)").get()));
    }, options);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    // Errno 13 is EACCES. The plain read-only file connects after a retry, but with the
    // record-marker option the refusal stands and gives 9. REPLACE gives 38 with errno 0. A
    // write-only file connects under the dialect alone.
    EXPECT_EQ(r.out,
              "read-only file: 0 0 101\n"
              "with the record-marker option: 9 13 000\n"
              "REPLACE of a read-only file: 38 0 000\n"
              "write-only file: 9 13 000\n"
              "write-only file, dialect: 0 0 010\n"
              "NEW in a directory not writable: 9 13 000\n"
              "WRITE: 47\n");
    // The file still holds "data" and its newline, 5 bytes.
    EXPECT_EQ(file_size(ro), 5) << "REPLACE did not cut the file it may not write";
}

// Process A opens the file with its SHARE= value, then runs process B,
// which opens the same file with its own; what B got.
int32_t second_process_gets(const std::string &path, const char *first, const char *second, bool first_touches_file) {
    const auto a = kit::run_child([&] {
        const auto o = open_unit(10, {chars(kw_file, path), chars(kw_status, "OLD"), chars(kw_share, first)});
        if (o.result != 0) _exit(3);
        // A traditional fcntl lock is lost as soon as its process closes any descriptor of the
        // file. Opening and closing unit 11 does just that, so B still being refused shows that
        // unit 10's lock isn't of that kind.
        if (first_touches_file) {
            // Another unit of A on the same file, opened and closed.
            const auto other = open_unit(11, {chars(kw_file, path), chars(kw_status, "OLD"), chars(kw_action, "WRITE"),
                                              chars(kw_position, "APPEND"), chars(kw_form, "UNFORMATTED")});
            if (other.result != 0 || open_driver::close_unit(11) != 0) _exit(4);
        }
        // B runs inside A while unit 10 is still connected, so A's lock is in force. It uses unit
        // 20, apart from A's 10 and 11.
        const auto b = kit::run_child([&] {
            printf("%d", open_unit(20, {chars(kw_file, path), chars(kw_status, "OLD"), chars(kw_share, second)}).result);
        });
        // A passes B's output on as its own, since the test sees only what A prints.
        printf("%s", b.out.c_str());
    });
    EXPECT_TRUE(a.exited && a.status == 0) << describe(a);
    // Empty output gives -1, as std::stoi throws on an empty string.
    return a.out.empty() ? -1 : std::stoi(a.out);
}

TEST_F(OpenProc, ShareLocksBetweenProcesses) {
    // Long enough for the endfile-record check of the other unit, which
    // looks through a descriptor of its own.
    const std::string f = file("s");
    kit::write_file(f, std::string(16, 'x'));
    EXPECT_EQ(second_process_gets(f, "DENYRW", "DENYRW", false), 269);
    EXPECT_EQ(second_process_gets(f, "DENYRW", "DENYRW", true), 269) << "closing another descriptor keeps the lock";
    EXPECT_EQ(second_process_gets(f, "DENYNONE", "DENYNONE", true), 0);
    // The exclusion works in this order as well: a unit that shares freely still keeps out a later
    // one that wants the file to itself.
    EXPECT_EQ(second_process_gets(f, "DENYNONE", "DENYRW", false), 269);
}

TEST_F(OpenProc, ShareLocksBetweenUnitsAndTheirRelease) {
    const std::string f = file("s");
    // An empty file will do, because a lock range may lie beyond the end of the file.
    kit::write_file(f, "");
    const auto a = open_unit(10, {chars(kw_file, f), chars(kw_status, "OLD"), chars(kw_share, "DENYRW")});
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.lub->lub_share_locked, 1);
    const auto b = open_unit(11, {chars(kw_file, f), chars(kw_status, "OLD"), chars(kw_share, "DENYRW")});
    // This needs locks owned by the open file description. Locks owned by the process wouldn't
    // conflict between two of its units.
    EXPECT_EQ(b.result, 269) << "two units of one process exclude each other";
    // POSIX allows either errno for a lock that is held elsewhere.
    EXPECT_TRUE(b.saved_errno == EAGAIN || b.saved_errno == EACCES) << b.saved_errno;
    ASSERT_EQ(open_driver::close_unit(10), 0);
    EXPECT_EQ(open_unit(12, {chars(kw_file, f), chars(kw_status, "OLD"), chars(kw_share, "DENYRW")}).result, 0)
        << "CLOSE gave the lock back";

    // A unit on the standard output keeps its descriptor at CLOSE: its
    // lock goes explicitly.
    const auto out = kit::run_child([&] {
        const auto o = open_unit(6, {chars(kw_share, "DENYNONE"), chars(kw_action, "READWRITE")});
        if (o.result != 0 || !o.lub->lub_share_locked) _exit(3);
        open_driver::close_unit(6);
        // The braces clear l_pid too, which must be 0 for F_OFD_SETLK.
        struct flock fl {};
        // A write lock conflicts with shared and exclusive locks alike, so it succeeds only if no
        // one else holds a lock on the byte at offset 1.
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 1;
        fl.l_len = 1;
        // Opening the path makes a new open file description. A dup of descriptor 1 would share
        // the old one, and a lock doesn't conflict with its own description.
        const int other = open("/proc/self/fd/1", O_RDWR);
        printf("%d", other >= 0 && fcntl(other, F_OFD_SETLK, &fl) == 0 ? 1 : 0);
    });
    EXPECT_EQ(out.out, "1") << describe(out);
}

// Under the compatibility dialect a record ended by $ stays pending on its
// file (its unit is the entry's holder) until another statement works on
// the file.
void leave_prompt(int32_t unit) {
    kit::Items items;
    const char prompt[] = "Name? ";
    // The length is 6, without the terminating zero that sizeof would count.
    items.chars(prompt, 6).end();
    kit::IoBlock blk;
    if (for_write_seq_fmt(blk, unit, cf::err_handled | cf::char_format, items.items(), items.args(),
                          kit::CharFormat("(A,$)").get()) != 0)
        _exit(5);
}

TEST_F(OpenProc, AnotherUnitsPendingRecordIsWrittenFirst) {
    const std::string f = file("p");
    const auto holder = open_unit(10, {chars(kw_file, f)}, cf::compat_dialect);
    ASSERT_EQ(holder.result, 0);
    const LUB *h = holder.lub;
    leave_prompt(10);
    // The prompt has been accepted but isn't in the file yet; the open of unit 11 below has to
    // bring it there.
    ASSERT_EQ(kit::read_file(f), "");
    ASSERT_EQ(h->lub_a_file_entry->pending, 1);
    // The count is saved now because h points at the live unit, which the next open changes.
    const int64_t records = h->lub_recnum;

    // Unit 11 is opened without the dialect, so the pending record is written on behalf of its
    // holder, whatever the options of the new unit.
    const auto o = open_unit(11, {chars(kw_file, f), chars(kw_status, "OLD")});
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(kit::read_file(f), "Name? \n") << "a file holds no line open";
    // Ending the line completes the record, so the holder's record number rises by one.
    EXPECT_EQ(h->lub_recnum, records + 1);
    EXPECT_EQ(h->lub_no_record, 0);
    EXPECT_EQ(h->lub_a_file_entry->pending, 0);
}

TEST_F(OpenProc, APendingPromptOnATerminalStaysWithoutItsLineEnd) {
    // The standard output is replaced below, so this runs in a child.
    const auto r = kit::run_child([] {
        int master = -1, slave = -1;
        char device[256];
        if (openpty(&master, &slave, device, nullptr, nullptr) != 0) {
            printf("no terminal");
            return;
        }
        dup2(slave, STDOUT_FILENO);   // unit 6 is on the terminal
        // STATUS= given: the dialect makes no scratch file of it.
        const auto holder = open_unit(6, {chars(kw_status, "UNKNOWN"), chars(kw_carriage, "LIST")}, cf::compat_dialect);
        if (holder.result != 0 || holder.lub->lub_layout != 1) _exit(3);
        leave_prompt(6);
        // Opening the terminal by its device name makes it the same file as unit 6, which is what
        // forces the pending prompt out.
        const auto o = open_unit(10, {chars(kw_file, device), chars(kw_status, "OLD")});
        if (o.result != 0) _exit(4);
        // Without O_NONBLOCK the read would wait forever if the prompt had not been written.
        fcntl(master, F_SETFL, O_NONBLOCK);
        char got[64] = {};
        const ssize_t n = read(master, got, sizeof got - 1);
        // The standard output is the terminal by now, so what was read goes out on the standard
        // error. The precision limits the text to the bytes read, and a failed read prints "[]".
        fprintf(stderr, "[%.*s]", static_cast<int>(n > 0 ? n : 0), got);
    });
    if (r.out == "no terminal") GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    // The exact match rules out a line end after the prompt, unlike the newline that a file
    // receives.
    EXPECT_EQ(r.err, "[Name? ]");
}

}  // namespace
