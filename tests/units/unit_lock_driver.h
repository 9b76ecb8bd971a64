// Units with a lock block as compiled code makes them (an OPEN with
// ASYNCHRONOUS='YES' acquires the unit with kind 6), and the threads of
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
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/keys.h"

namespace lock_driver {

// OPEN (unit, FILE=path, STATUS='UNKNOWN', ASYNCHRONOUS='YES'): the unit
// acquired as an asynchronous OPEN, connected by the opening procedure and
// released.  Null when it failed.
inline LUB *open_async(int32_t unit, const std::string &path, int32_t kind = sk_open_async) {
    kit::Keys keys;
    keys.chars(kw_file, path).chars(kw_status, "UNKNOWN").end();
    open_arg_block block{};
    if (for__open_args(keys.desc(), keys.args(), &block) != 0) return nullptr;
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, kind) != 0 || u == nullptr) return nullptr;
    const int32_t r = for__open_proc(&block, u);
    for__release_lun(unit);
    return r == 0 ? u : nullptr;
}

// CLOSE of a unit with a lock block, as the CLOSE statement makes it: the
// unit taken as a CLOSE takes it, closed with its default disposition and
// taken out of the index.  A CLOSE that ends before closing anything (a bad
// specifier, say) only gives the unit back.
inline int32_t close_async(int32_t unit, bool closes = true) {
    LUB *u = nullptr;
    if (const int32_t r = for__acquire_lun(unit, &u, nullptr, sk_close)) return r;
    if (!closes) return for__release_lun(unit);
    u->lub_closing = 1;
    close_args defaults{};
    for__close_proc(&defaults, u);
    return for__aio_release_lun(unit, 1);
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
