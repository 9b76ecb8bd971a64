// WAIT: the results of a unit's asynchronous statements collected, all of
// them (without ID=) or one request's (with ID=).

#include <cstdarg>

#include "kestle/types/control_flags.h"
#include "kestle/types/items.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "records/io_frame.h"
#include "units/unit_lock.h"

namespace {

using namespace kestle::aio;
namespace cf = kestle::cf;

const wait_obj wait_template = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, wake_waiting};

constexpr for_stmt_entry wait_stmt{sk_wait, 0, 0, 0, 0, 0, {}, "for_wait", 192};

bool has(uint64_t flags, uint64_t bit) { return (flags & bit) != 0; }

uint32_t handled_of(uint64_t flags) {
    return (has(flags, cf::err_handled) ? 1u : 0u) | (has(flags, cf::end_handled) ? 2u : 0u) |
           (has(flags, cf::eor_handled) ? 4u : 0u);
}

// The first finished request with an error gives its two words; every
// finished request is freed.  Under the unit lock.
void collect(aio_ctl &c, int32_t &error, int32_t &iostat) {
    error = iostat = 0;
    for (int64_t i = 0; i < c.request_count; ++i) {
        aio_request &q = c.requests[i];
        if ((q.flags & request_done) == 0) continue;
        if (error == 0 && (q.flags & request_busy) != 0 && q.result1 != 0) {
            error = q.result1;
            iostat = q.result2;
        }
        q.flags = 0;
    }
}

// A WAIT for a request not yet done sleeps until its worker completes it,
// and wakes holding the unit lock that the worker hands it.  Entered
// holding the unit lock.
void sleep_on(aio_ctl &c, aio_request &q, int32_t &error, int32_t &iostat) {
    wait_obj w = wait_template;
    int32_t pending = -1;
    int32_t results[2] = {0, 0};
    q.wait_mutex = &w.mutex;
    q.wait_cond = &w.cond;
    q.wait_pending = &pending;
    q.wait_results = results;
    q.flags = static_cast<uint8_t>(q.flags | request_waited);
    lock(w.mutex);
    unlock_unit(c);
    while (pending == -1)
        if (cond_wait_ptr(&w.cond, &w.mutex) != 0) break;
    const int32_t p = pending;
    unlock(w.mutex);
    // The unit was shut down after a fatal error: the run is ending.
    if (p == 1) pthread_exit_ptr(nullptr);
    if (p == -1) lock_unit(c);   // the wait itself failed: nobody hands the lock over
    error = results[0];
    iostat = results[1];
}

}  // namespace

int32_t for_wait(io_block *blk, int32_t unit, uint64_t flags, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, flags);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    // A WAIT queues behind every statement launched on the unit before it.
    if (const int32_t r = for__stmt_acquire(&s, &wait_stmt)) return r;
    for__stmt_stamp(&s, &wait_stmt);
    LUB *u = s.lub;
    u->lub_eor_handled = has(flags, cf::eor_handled);
    if (const int32_t r = for__stmt_specifiers(&s, &wait_stmt)) return r;
    aio_ctl *c = u->lub_a_aio_ctl;
    int32_t error = 0, iostat = 0;
    if (c != nullptr) {
        lock_unit(*c);
        collect(*c, error, iostat);
        unlock_unit(*c);
    }
    if (error != 0) return for__aio_error_handling(u, -1, static_cast<int32_t>(handled_of(flags)), error, iostat);
    u->lub_eor_handled = 0;
    return for__stmt_end(u);
}

int32_t for_waitid(io_block *, int32_t unit, uint64_t flags, int64_t id, ...) {
    ensure_init();
    const uint8_t *key_desc = nullptr;
    const uint64_t *key_args = nullptr;
    if (kestle::frame::has_key_list(flags)) {
        va_list ap;
        va_start(ap, id);
        key_desc = va_arg(ap, const uint8_t *);
        key_args = va_arg(ap, const uint64_t *);
        va_end(ap);
    }
    lock_table();
    LUB *u = find(unit);
    if (u == nullptr) end_thread_after_shutdown();
    if (u == nullptr || u->lub_a_aio_ctl == nullptr) {
        unlock_table();
        return 0;
    }
    aio_ctl &c = *u->lub_a_aio_ctl;
    lock_unit(c);
    unlock_table();
    // This WAIT does not hold the unit, whose statement may be running:
    // its IOMSG= and conditions stay its own instead of being stamped on
    // the unit.
    char *iomsg = nullptr;
    int64_t iomsg_len = 0;
    if (key_desc != nullptr && key_args != nullptr) {
        dsc_itm_info item{};
        dsc_dims dims{};
        for__find_iomsg(key_desc, key_args, &item, &dims, &iomsg, &iomsg_len);
    }
    const uint32_t handled = handled_of(flags);
    int32_t error = 0;
    if ((c.flags & held) != 0 && pthread_equal_ptr(c.owner, pthread_self_ptr())) error = kestle::msg::recursive_io;
    else if (id < 0 || id >= c.request_count) error = kestle::msg::id_out_of_range;
    // The unit lock is kept across the disposition of a handled condition,
    // so that the unit cannot go meanwhile.
    bool shut = false;
    if (error != 0) {
        const int32_t r = dispose(u, -3, holds::kept_lock, handled, error, error, iomsg, iomsg_len, &shut);
        if (!shut) unlock_unit(c);
        return r;
    }
    aio_request &q = c.requests[id];
    if ((q.flags & request_busy) == 0) {
        unlock_unit(c);
        return 0;
    }
    int32_t iostat = 0;
    bool received = false;
    if ((q.flags & request_done) == 0) {
        sleep_on(c, q, error, iostat);
        received = true;
    } else {
        // A finished request stays until a WAIT without ID=, CLOSE or a
        // positioning statement frees it: asked again, it answers the same.
        error = q.result1;
        iostat = q.result2;
    }
    const int32_t r = error == 0 ? 0 : dispose(u, -3, holds::kept_lock, handled, error, iostat, iomsg, iomsg_len, &shut);
    if (shut) return r;
    if (received) hand_on(c);
    else unlock_unit(c);
    return r;
}
