// Asynchronous statements on worker threads: many threads launching on one
// unit, the thread limit of FOR_FORCE_THREAD_CREATE_FAIL_OVER_NUM, the
// single-threaded replacements, the IOSTAT= variable after WAIT, a WAIT
// with ID= sleeping on a running statement, the exit with statements still
// running, and a launch after a CLOSE that failed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kestle/core.h"
#include "tests/kit/child.h"
#include "tests/units/async_driver.h"
#include "tests/units/unit_lock_driver.h"

namespace {

using namespace async_driver;
using kit::async_flags;
using kit::async_launch;
using lock_driver::Watchdog;

// Each test launches statements with async_launch on an asynchronous unit, mostly gathers them
// with wait_all or wait_id, and then compares IOSTAT= values, thread notes or file contents with
// what is expected. A variable handed over for IOSTAT= is stored into by whichever thread runs the
// statement, so it has to live until a WAIT has returned. Tests that depend on the environment,
// replace a runtime hook, exit or could hang run in a child process, which answers through its
// printed text and exit status. Statuses 90 and 91 there mean that a step failed before the
// behaviour under test could be judged.
constexpr int32_t ios_id = aio::stmt_iostat | aio::stmt_id;

// A WRITE that notes whether it ran on the thread given.
kit::AsyncStatement write_noting(std::string text, pthread_t caller, std::string *where) {
    // The text and the thread are copied into the statement, but the string behind where is
    // reached by pointer: it must outlive the statement and be read after a WAIT, since another
    // thread may be writing it.
    return [text, caller, where](int32_t unit, uint64_t flags) {
        *where = pthread_equal(caller, pthread_self()) ? "caller" : "other";
        return write_text(text)(unit, flags);
    };
}

TEST(AsyncThreads, EightThreadsLaunchAHundredWritesEachOnOneUnit) {
    Watchdog dog(120);
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("many")}), 0);
    constexpr int threads = 8, per_thread = 100;
    std::atomic<int> failures{0};
    std::vector<std::thread> launchers;
    for (int t = 0; t < threads; ++t) {
        launchers.emplace_back([t, &failures] {
            for (int k = 0; k < per_thread; ++k) {
                const std::string text = std::to_string(t) + ":" + std::to_string(k);
                // Failures are counted, not asserted, because an ASSERT inside the lambda would
                // just leave that lambda. With flags 0 and null pointers the 800 statements share
                // no result variable.
                if (async_launch(10, write_text(text), nullptr, nullptr, 0) != 0) ++failures;
            }
        });
    }
    // Every launch has to be over before the WAIT below, which could not cover a statement
    // launched after it.
    for (std::thread &l : launchers) l.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(wait_all(10), 0);
    ASSERT_EQ(close_unit(10), 0);
    const std::vector<std::string> recs = file_records(dir.file("many"));
    ASSERT_EQ(recs.size(), static_cast<size_t>(threads * per_thread));
    // Records of different threads may interleave freely, so the order is checked per thread. A
    // new key starts at 0: "3:17" is right only if the last record of thread 3 was "3:16".
    std::map<int, int> next;
    for (const std::string &r : recs) {
        const int t = std::stoi(r.substr(0, r.find(':')));
        const int k = std::stoi(r.substr(r.find(':') + 1));
        EXPECT_EQ(k, next[t]) << "thread " << t << "'s records in its own order";
        // Taken from the record found rather than counted up, so one gap is reported once and not
        // for every later record.
        next[t] = k + 1;
    }
}

TEST(AsyncThreads, TheIostatVariableMayGoAsSoonAsWaitReturns) {
    Watchdog dog;
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("ios")}), 0);
    for (int k = 0; k < 40; ++k) {
        // A heap block of its own each time: the sanitizer build sees any
        // store into it after it is freed.
        auto *ios = new int32_t(7);
        int32_t id = -1;
        // Even rounds use WAIT without ID=, odd rounds WAIT with ID=, so both ways of waiting are
        // held to the same promise.
        const bool by_id = k % 2 == 1;
        ASSERT_EQ(async_launch(10, write_text("r"), &id, ios, async_flags(by_id ? ios_id : aio::stmt_iostat)), 0);
        EXPECT_EQ(by_id ? wait_id(10, id) : wait_all(10), 0);
        EXPECT_EQ(*ios, 0);
        delete ios;
        // A WAIT with ID= leaves the request in its slot, so odd rounds need a second WAIT to free
        // it. The block is already deleted here, so a store by this WAIT would hit freed memory.
        if (by_id) {
            EXPECT_EQ(wait_all(10), 0);
        }
    }
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(file_records(dir.file("ios")).size(), 40u);
}

TEST(AsyncThreads, AWaitWithIdSleepsUntilTheStatementEnds) {
    Watchdog dog;
    kit::TempDir dir;
    // The READ waits in the pipe, holding the unit, until the test writes.
    const std::string pipe = dir.file("p");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // This OPEN has to return with no writer on the pipe yet, as the writing thread starts further
    // down.
    ASSERT_EQ(open_unit(10, {pipe, "FORMATTED", "OLD"}), 0);
    int32_t v = 0, id = -1, ios = 5;
    ASSERT_EQ(async_launch(10, read_integer(&v), &id, &ios, async_flags(ios_id)), 0);
    // The pause makes it likely that the WAIT is already asleep when the data comes; the expected
    // values are the same if it is not.
    std::thread writer([pipe] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = open(pipe.c_str(), O_WRONLY);
        if (fd >= 0) {
            if (write(fd, "42\n", 3) != 3) perror("write");
            close(fd);
        }
    });
    // The checks from here to the join are EXPECT: an early return would destroy a joinable
    // std::thread, which calls std::terminate.
    EXPECT_EQ(wait_id(10, id), 0);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(wait_id(10, id), 0) << "the request stays until a WAIT without ID=";
    EXPECT_EQ(wait_all(10), 0);
    writer.join();
}

// The thread limit, as each child's first asynchronous statement reads it:
// which of four statements ran on the launching thread, and whether each
// record was in the file when its launch returned.
TEST(AsyncThreads, TheThreadLimitRunsTheLaterStatementsInTheCaller) {
    struct Case {
        const char *value;   // nullptr: not set
        const char *expected;
    };
    // In these cases a positive limit n leaves n - 1 statements to other threads: "3" gives two
    // and " 2", its blank skipped, gives one. A negative value or one that is no number acts as if
    // the variable were not set.
    const Case cases[] = {
        {"0", "caller+ caller+ caller+ caller+"},
        {"3", "other other caller+ caller+"},
        {" 2", "other caller+ caller+ caller+"},
        {"abc", "other other other other"},
        {"-1", "other other other other"},
        {nullptr, "other other other other"},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        const std::string file = dir.file("t");
        kit::ChildOptions options;
        if (c.value != nullptr) options.env.emplace_back("FOR_FORCE_THREAD_CREATE_FAIL_OVER_NUM", c.value);
        // One process could not try several values, because the limit is fixed by its first
        // asynchronous statement.
        const kit::ChildResult r = kit::run_child(
            [file] {
                if (open_unit(10, {file}) != 0) _exit(90);
                std::string seen;
                for (int k = 0; k < 4; ++k) {
                    std::string where;
                    int32_t id = -1, ios = -1;
                    async_launch(10, write_noting("r" + std::to_string(k), pthread_self(), &where), &id, &ios,
                                 async_flags(ios_id));
                    // Only a statement that ran inside its launch may be looked at now.
                    const size_t n = kit::read_file(file).size();
                    if (wait_id(10, id) != 0) _exit(91);
                    // A record takes 10 bytes, two of text and two 4-byte lengths, so after the
                    // second launch (k = 1) the file must hold 20. The size is ignored for a
                    // statement on another thread, where it depends on timing.
                    seen += (k > 0 ? " " : "") + where + (n == static_cast<size_t>(k + 1) * 10 && where == "caller" ? "+" : "");
                }
                printf("%s", seen.c_str());
            },
            options);
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, c.expected) << "FOR_FORCE_THREAD_CREATE_FAIL_OVER_NUM=" << (c.value ? c.value : "(unset)");
    }
}

TEST(AsyncThreads, WithTheSingleThreadedReplacementsEachStatementEndsInsideItsLaunch) {
    kit::TempDir dir;
    kit::write_file(dir.file("e.txt"), "");
    const std::string out = dir.file("w"), in = dir.file("e.txt");
    const kit::ChildResult r = kit::run_child([out, in] {
        // Before the lock layer's first use: no thread function is found.
        for__aio_find_thread_function = [](const char *) -> void * { return nullptr; };
        if (open_unit(10, {out}) != 0 || open_unit(11, {in, "FORMATTED", "OLD"}) != 0) _exit(90);
        int32_t id = -1, ios = 9, v = 0;
        async_launch(10, write_text("abc"), &id, &ios, async_flags(ios_id));
        printf("%zu %d %d|", kit::read_file(out).size(), ios, id);
        async_launch(11, read_integer(&v), &id, &ios, async_flags(ios_id));
        printf("%d %d|", ios, id);
        // The two WAITs are on different units, so the order in which the arguments are evaluated
        // does not matter.
        printf("%d %d", wait_id(11, id, kit::flags({cf::end_handled})), wait_all(10));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    // 11 bytes are "abc" and its two 4-byte lengths, seen before any WAIT. Both statements get ID
    // 0 because each unit numbers its own.
    EXPECT_EQ(r.out, "11 0 0|-1 0|-1 0");
}

TEST(AsyncThreads, StatementsStillRunningAtExitAreAllWritten) {
    kit::TempDir dir;
    const std::string file = dir.file("x");
    const kit::ChildResult r = kit::run_child([file] {
        if (open_unit(10, {file}) != 0) _exit(90);
        // Neither WAIT nor CLOSE follows, so for_exit itself has to let the statements finish, in
        // launch order.
        for (const char *t : {"first", "second", "third"}) async_launch(10, write_text(t), nullptr, nullptr, 0);
        const int32_t status = 0;
        for_exit(&status);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(file_records(file), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(AsyncThreads, ALaunchAfterACloseThatFailedGoesOn) {
    kit::TempDir dir;
    kit::ChildOptions options;
    options.cwd = dir.path();
    // Turns a launch that waits forever on the unit into a failed test.
    options.timeout_ms = 5000;
    const kit::ChildResult r = kit::run_child(
        [] {
            if (open_unit(10, {"", "UNFORMATTED", "SCRATCH"}) != 0) _exit(90);
            // A scratch file cannot be kept, so this CLOSE gives 46 and the unit stays connected
            // for the launch.
            const int32_t closed = close_unit(10, "KEEP");
            int32_t ios = -1;
            async_launch(10, write_text("after"), nullptr, &ios, async_flags(aio::stmt_iostat));
            printf("%d %d %d", closed, wait_all(10), ios);
        },
        options);
    EXPECT_FALSE(r.timed_out) << "the launch never went on: " << describe(r);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "46 0 0");
}

}  // namespace
