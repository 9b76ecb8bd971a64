// Threads sharing units that have a lock block: statements wait their turn
// in arrival order, a statement queued behind a CLOSE starts again, many
// threads write one file through one unit, a fatal shutdown cancels the
// unit's threads, and messages with tracebacks from two threads at once.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/unit_lock_driver.h"

namespace {

using lock_driver::close_async;
using lock_driver::open_async;
using lock_driver::wait_for_waiters;
using lock_driver::Watchdog;

// One WRITE statement of a record on the unit: acquired, written, released.
int32_t write_record(int32_t unit, const std::string &text) {
    kit::IoBlock blk;
    LUB *u = nullptr;
    if (const int32_t r = for__acquire_lun(unit, &u, blk, sk_write)) return r;
    const int32_t w = for__write_output(u, text.data(), static_cast<int64_t>(text.size()));
    const int32_t r = for__release_lun(unit);
    return w < 0 ? -100 : r;
}

// Unit 10 opened for asynchronous transfer on a file of its own; a test
// that hangs is ended by the watchdog.
class UnitLockThreads : public ::testing::Test {
protected:
    void SetUp() override {
        unit_ = open_async(10, dir_.file("f"));
        ASSERT_NE(unit_, nullptr);
        ctl_ = unit_->lub_a_aio_ctl;
    }
    // The test's own thread takes the unit, as a statement does.
    LUB *hold() {
        LUB *u = nullptr;
        EXPECT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 0);
        return u;
    }
    std::string text() const { return kit::read_file(dir_.file("f")); }

    // A statement comes to wait behind a CLOSE of the unit while another
    // statement holds it; its acquisition's result.  The CLOSE runs in the
    // test's own thread: the threads of the test make no heap call, whose
    // per-thread word would outlive them.
    int32_t statement_behind_a_close(bool closes) {
        aio_ctl *c = ctl_;
        std::atomic<bool> holding{false};
        std::thread holder([c, &holding] {
            LUB *u = nullptr;
            if (for__acquire_lun(10, &u, nullptr, sk_write) != 0) return;
            holding = true;
            wait_for_waiters(c, 2);   // the CLOSE, then the statement behind it
            for__release_lun(10);
        });
        while (!holding) std::this_thread::yield();
        int32_t result = 1, existed = -1, queued = -1;
        std::thread writer([&] {
            wait_for_waiters(c, 1);
            LUB *w = nullptr;
            lub_slot &slot = for__lub_table[kestle::table::slot_of(10)];
            result = for__aio_acquire_lun(10, &w, sk_write, &existed, &queued, &slot);
        });
        EXPECT_EQ(close_async(10, closes ? nullptr : "NOWHERE"), closes ? 0 : 115);
        holder.join();
        writer.join();
        EXPECT_EQ(existed, 0);
        EXPECT_EQ(queued, 1);
        return result;
    }

    Watchdog watchdog_{240};
    kit::TempDir dir_;
    LUB *unit_ = nullptr;
    aio_ctl *ctl_ = nullptr;
};

TEST_F(UnitLockThreads, StatementsRunInArrivalOrder) {
    LUB *u = hold();
    std::vector<std::thread> threads;
    std::vector<int32_t> results(5, -1);
    for (int i = 0; i < 5; ++i) {
        threads.emplace_back([i, &results] { results[i] = write_record(10, "record " + std::to_string(i) + "\n"); });
        wait_for_waiters(ctl_, i + 1);
    }
    ASSERT_EQ(for__write_output(u, "first\n", 6), 0);
    EXPECT_EQ(for__release_lun(10), 0);
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(results, std::vector<int32_t>(5, 0)) << "none was refused with 40";
    EXPECT_EQ(text(), "first\nrecord 0\nrecord 1\nrecord 2\nrecord 3\nrecord 4\n");
    EXPECT_EQ(lock_driver::waiting(ctl_), 0);
}

// Queued behind a CLOSE that closes the unit, a statement is told to start
// again (-3), and starting again it finds a fresh ordinary unit.
TEST_F(UnitLockThreads, StatementQueuedBehindACloseStartsAgain) {
    EXPECT_EQ(statement_behind_a_close(true), -3);
    EXPECT_EQ(for__aio_check_unit(10), 1);
    LUB *found = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &found, nullptr, sk_write), 0);
    EXPECT_EQ(found->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(found->lub_connected, 0);
    EXPECT_EQ(for__lub_table[kestle::table::slot_of(10)].head, found);
    for__release_lun(10);
}

// A CLOSE with a STATUS= it does not know gives the unit back unclosed: the
// statement behind it starts again too, finds the unit still there, and
// nothing is left holding it.
TEST_F(UnitLockThreads, StatementQueuedBehindAFailedCloseStartsAgain) {
    EXPECT_EQ(statement_behind_a_close(false), -3);
    LUB *found = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &found, nullptr, sk_write), 0);
    EXPECT_EQ(found, unit_);
    for__release_lun(10);
    EXPECT_EQ(write_record(10, "after\n"), 0);
    EXPECT_EQ(text(), "after\n");
    EXPECT_EQ(close_async(10), 0);
}

// Eight threads write one file through one unit.  Each record carries the
// number of its turn, drawn while the statement holds the unit: the file
// holds every record whole, in the order of the turns, and a hold that let
// two statements in at once shows as a race on the turn counter.
TEST_F(UnitLockThreads, EightThreadsShareOneUnit) {
    constexpr int threads_n = 8, records_n = 200;
    int turn = 0;   // guarded by the unit's hold alone
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threads_n; ++t) {
        threads.emplace_back([t, &turn, &failures] {
            for (int k = 0; k < records_n; ++k) {
                kit::IoBlock blk;
                LUB *u = nullptr;
                if (for__acquire_lun(10, &u, blk, sk_write) != 0) {
                    ++failures;
                    continue;
                }
                char record[64];
                const int n = snprintf(record, sizeof record, "turn %05d thread %d record %03d\n", turn++, t, k);
                if (for__write_output(u, record, n) != 0) ++failures;
                if (for__release_lun(10) != 0) ++failures;
            }
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    std::istringstream file(text());
    std::string line;
    int expected_turn = 0, last_record[threads_n];
    for (int &r : last_record) r = -1;
    while (std::getline(file, line)) {
        int turn_read = -1, t = -1, k = -1;
        char tail = 0;
        ASSERT_EQ(sscanf(line.c_str(), "turn %d thread %d record %d%c", &turn_read, &t, &k, &tail), 3) << line;
        ASSERT_EQ(turn_read, expected_turn) << line;
        ASSERT_TRUE(t >= 0 && t < threads_n) << line;
        EXPECT_EQ(k, last_record[t] + 1) << line;
        last_record[t] = k;
        ++expected_turn;
    }
    EXPECT_EQ(expected_turn, threads_n * records_n);
}

// The shutdown after a fatal error: the threads queued for the unit are
// cancelled, and afterwards a thread that asks for a unit no longer in the
// index ends itself, while the thread that shut down goes on.
TEST_F(UnitLockThreads, ShutdownEndsTheUnitsThreads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer cannot follow a thread ended inside instrumented frames";
#endif
    LUB *u = hold();
    std::atomic<bool> returned{false};
    pthread_t waiter;
    auto body = [](void *flag) -> void * {
        LUB *w = nullptr;
        for__acquire_lun(10, &w, nullptr, sk_write);
        static_cast<std::atomic<bool> *>(flag)->store(true);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&waiter, nullptr, body, &returned), 0);
    wait_for_waiters(ctl_, 1);
    EXPECT_EQ(for__aio_release_lun(10, 2), 0);
    pthread_join(waiter, nullptr);
    EXPECT_FALSE(returned.load()) << "the queued statement was cancelled";
    EXPECT_EQ(for__aio_check_unit(10), 1);

    pthread_t late;
    std::atomic<bool> late_returned{false};
    auto asks = [](void *flag) -> void * {
        LUB *w = nullptr;
        int32_t existed = 0, queued = 0;
        for__aio_acquire_lun(10, &w, sk_write, &existed, &queued, nullptr);
        static_cast<std::atomic<bool> *>(flag)->store(true);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&late, nullptr, asks, &late_returned), 0);
    pthread_join(late, nullptr);
    EXPECT_FALSE(late_returned.load()) << "it ended itself";
    int32_t existed = 0, queued = 0;
    EXPECT_EQ(for__aio_acquire_lun(10, &u, sk_write, &existed, &queued, nullptr), 0);
    EXPECT_EQ(u, nullptr);
}

// The traceback builder is serialised by the global mutex once the lock
// pointers are bound: two threads issuing messages with tracebacks at once
// both finish.
TEST(UnitLockTraceback, TwoThreadsAtOnce) {
    const auto r = kit::run_child(
        [] {
            for__aio_init();
            auto trace = [](int id) {
                for (int i = 0; i < 20; ++i) {
                    const std::string text = "thread " + std::to_string(id);
                    const int32_t keep_going = -1;
                    int32_t status = 0;
                    TRACEBACKQQ(text.c_str(), &keep_going, &status, nullptr, static_cast<int32_t>(text.size()));
                }
            };
            std::thread a(trace, 1), b(trace, 2);
            a.join();
            b.join();
            printf("both finished\n");
        },
        [] {
            kit::ChildOptions o;
            o.timeout_ms = 60000;
            return o;
        }());
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "both finished\n") << describe(r);
    for (const std::string text : {"thread 1\n", "thread 2\n"}) {
        size_t n = 0;
        for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1)) ++n;
        EXPECT_EQ(n, 20u) << text << describe(r);
    }
}

}  // namespace
