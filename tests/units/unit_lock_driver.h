// Units with a lock block as compiled code makes them, by OPEN with
// ASYNCHRONOUS='YES' (which acquires the unit with kind 6), and the threads of
// the tests that share them: a statement that waits in a unit's queue is
// seen through the lock block's count of waiting threads, and a watchdog
// ends a test that hangs instead of letting it wait for the time limit.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "kestle/core.h"
#include "kestle/types/aio_ctl.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"

namespace lock_driver {

// The LUB under which the lock layer's index finds the unit, or null (read
// while no other thread runs).
inline LUB *indexed(int32_t unit) {
    for (LUB *u = for__aio_lub_table[kestle::table::key(unit) & 127u]; u != nullptr; u = u->lub_a_aio_next)
        if (u->lub_aio_key == unit) return u;
    return nullptr;
}

// OPEN (unit, FILE=path, STATUS='UNKNOWN', ASYNCHRONOUS='YES', IOSTAT=):
// the unit with its lock block, or null when the OPEN failed.
inline LUB *open_async(int32_t unit, const std::string &path) {
    kit::Keys keys;
    keys.chars(kw_file, path).chars(kw_status, "UNKNOWN").chars(kw_asynchronous, "YES").end();
    kit::IoBlock blk;
    if (for_open(blk, unit, kestle::cf::err_handled, keys.desc(), keys.args()) != 0) return nullptr;
    return indexed(unit);
}

// CLOSE (unit, IOSTAT=): 0 or the IOSTAT value.  With a STATUS= value that
// CLOSE does not know, the statement ends before it closes anything.
inline int32_t close_async(int32_t unit, const char *status = nullptr) {
    kit::Keys keys;
    if (status != nullptr) keys.chars(kw_dispose, status);
    keys.end();
    kit::IoBlock blk;
    return for_close(blk, unit, kestle::cf::err_handled, keys.desc(), keys.args());
}

inline int32_t waiting(aio_ctl *c) { return std::atomic_ref<int32_t>(c->waiting).load(); }

// Returns once n threads wait in the unit's queue (a failure after 20 s).
inline void wait_for_waiters(aio_ctl *c, int32_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waiting(c) < n) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "only " << waiting(c) << " of " << n << " threads came to wait";
            return;
        }
        std::this_thread::yield();
    }
}

// Ends the test process when it is still alive after the time given: a
// hang is a failure of its own, reported at once.
class Watchdog {
public:
    explicit Watchdog(int seconds = 60)
        : thread_([this, seconds] {
              std::unique_lock<std::mutex> lk(m_);
              if (!cv_.wait_for(lk, std::chrono::seconds(seconds), [this] { return done_; })) {
                  fprintf(stderr, "the test hangs: ended by its watchdog\n");
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lk(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace lock_driver
