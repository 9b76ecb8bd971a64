// Releasing units of the unit-lock layer: the end of a statement's hold,
// the end of a unit at CLOSE and at exit, the shutdown after a fatal error,
// and the statement error return of a unit with a lock block.

#include <atomic>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "units/unit_lock.h"
#include "units/unit_table.h"

namespace {

using namespace kestle::aio;

constexpr int32_t mode_statement = 0, mode_close = 1, mode_shutdown = 2;

void cut_io_block(LUB &u) {
    io_block *blk = u.lub_a_io_block;
    u.lub_a_io_block = nullptr;
    if (blk != nullptr && blk->io_lub == &u) blk->io_lub = nullptr;
}

// The LUB of a unit with a lock block, its unit lock taken, the table lock
// still held; null (and no lock held) for any other unit.
LUB *find_locked(int32_t unit) {
    lock_table();
    LUB *u = find(unit);
    if (u == nullptr) end_thread_after_shutdown();
    if (u == nullptr || u->lub_a_aio_ctl == nullptr) {
        unlock_table();
        return nullptr;
    }
    lock_unit(*u->lub_a_aio_ctl);
    return u;
}

int32_t end_hold(int32_t unit) {
    LUB *u = find_locked(unit);
    if (u == nullptr) return 0;
    unlock_table();
    aio_ctl &c = *u->lub_a_aio_ctl;
    kestle::units::release_in_place(*u);
    c.owner = 0;
    c.flags = static_cast<uint8_t>(c.flags & ~held);
    // The worker of an asynchronous statement passes the unit on itself,
    // once its request is complete.
    if ((c.flags & held_by_worker) != 0) {
        c.flags = static_cast<uint8_t>(c.flags | released_by_worker);
        return 0;
    }
    pass_on(c);
    return 0;
}

void unlink_from_chain(LUB *u) {
    for (LUB **link = &for__aio_lub_table[bucket_of(static_cast<int32_t>(u->lub_aio_key))]; *link != nullptr;
         link = &(*link)->lub_a_aio_next) {
        if (*link != u) continue;
        *link = u->lub_a_aio_next;
        u->lub_a_aio_next = nullptr;
        return;
    }
}

// After a fatal error nothing of the unit goes on: the threads queued for
// it and its holder are cancelled, and a WAIT sleeping on a request is
// woken to end itself.
void shut_down(aio_ctl &c) {
    while (aio_waiter *w = c.waiters) {
        c.waiters = w->next;
        std::atomic_ref<int32_t>(c.waiting).fetch_sub(1);
        pthread_cancel_ptr(w->thread);
    }
    for (int64_t i = 0; i < c.request_count; ++i) {
        aio_request &q = c.requests[i];
        if ((q.flags & request_waited) == 0 || q.wait_mutex == nullptr) continue;
        lock(*q.wait_mutex);
        *q.wait_pending = 1;
        cond_signal_ptr(q.wait_cond);
        unlock(*q.wait_mutex);
    }
    if ((c.flags & held) != 0 && !pthread_equal_ptr(c.owner, pthread_self_ptr())) pthread_cancel_ptr(c.owner);
}

// The whole retirement runs under the table lock, so that no lookup meets
// the block half taken apart; the threads woken meanwhile start their
// acquisition again and find the unit gone.
int32_t retire(int32_t unit, bool shutdown) {
    LUB *u = find_locked(unit);
    if (u == nullptr) return 0;
    if (shutdown) aio_rte_thread = pthread_self_ptr();
    aio_ctl *c = u->lub_a_aio_ctl;
    const bool preconnected = u->lub_preconnected != 0;
    if (!preconnected) unlink_from_chain(u);
    u->lub_a_aio_ctl = nullptr;
    cut_io_block(*u);
    if (shutdown) shut_down(*c);
    else
        while (wake_first(*c, wake_gone)) {
        }
    unlock_unit(*c);
    for__free_vm(c->requests);
    for__free_vm(c);
    if (preconnected) {
        kestle::reset_lub_in_place(*u, false);
        u->lub_preconnected = 1;
        u->lub_reset = 1;
        kestle::units::drop(*u);
    } else {
        kestle::units::free_fmt_isb(*u);
        kestle::units::free_lub(u);
    }
    unlock_table();
    return 0;
}

// The index of the nth unit with a lock block in a bucket, or null.
LUB *nth_locked_unit(int b, int n) {
    for (LUB *u = for__aio_lub_table[b]; u != nullptr; u = u->lub_a_aio_next)
        if (u->lub_a_aio_ctl != nullptr && n-- == 0) return u;
    return nullptr;
}

// Closes the units of one bucket that have a lock block, each after the
// statements queued before the close.  A unit this thread holds itself
// cannot be acquired and is skipped.
void close_bucket(int b) {
    int skipped = 0;
    for (;;) {
        lock_table();
        const LUB *next = nth_locked_unit(b, skipped);
        const auto unit = next != nullptr ? static_cast<int32_t>(next->lub_aio_key) : 0;
        unlock_table();
        if (next == nullptr) return;
        LUB *u = nullptr;
        int32_t existed = 0, queued = 0;
        const int32_t r = for__aio_acquire_lun(unit, &u, sk_close, &existed, &queued, nullptr);
        if (r == -3) continue;
        if (r != 0) {
            ++skipped;
            continue;
        }
        // Gone meanwhile: the bucket is looked at again.
        if (u == nullptr || existed == 0) continue;
        u->lub_closing = 1;
        close_args defaults = {0, nullptr, 0};
        for__close_proc(&defaults, u);
        retire(unit, false);
    }
}

}  // namespace

int32_t for__aio_release_lun(int32_t unit, int32_t mode) {
    ensure_init();
    switch (mode) {
    case mode_statement: return end_hold(unit);
    case mode_close: return retire(unit, false);
    case mode_shutdown: return retire(unit, true);
    default: return 0;
    }
}

int32_t for__aio_release(void) {
    ensure_init();
    for (int b = 0; b < kestle::table::aio_buckets; ++b) close_bucket(b);
    return 0;
}

namespace kestle {

int32_t aio_statement_error(int32_t number, int32_t iostat, LUB *lub) {
    aio_ctl &c = *lub->lub_a_aio_ctl;
    if ((c.flags & aio::held_by_worker) != 0) {
        c.deferred_error = number;
        c.deferred_iostat = iostat;
        cut_io_block(*lub);
        return number;
    }
    const int32_t handled = lub->lub_err_handled | (lub->lub_end_handled << 1) | (lub->lub_eor_handled << 2);
    return for__aio_error_handling(lub, -1, handled, number, iostat);
}

}  // namespace kestle
