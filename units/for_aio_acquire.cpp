// Acquiring a unit through the unit-lock layer: the worker hand-over, the
// lookup in the index, the lock block of an asynchronous OPEN, the wait in
// the unit's queue and the taking of the unit.

#include <atomic>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "units/unit_lock.h"
#include "units/unit_table.h"

namespace {

using namespace kestle::aio;

const pthread_cond_t cond_template = PTHREAD_COND_INITIALIZER;
const wait_obj wait_template = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, wake_waiting};

bool is_self(pthread_t t) { return pthread_equal_ptr(t, pthread_self_ptr()) != 0; }

}  // namespace

namespace kestle::aio {

// The worker of the statement being launched takes over the unit lock that
// its launcher holds, and lets the launcher go on.
LUB *take_over_from_launcher() {
    lock(aio_lub_mutex);
    LUB *u = aio_lub;
    aio_ctl *c = u != nullptr ? u->lub_a_aio_ctl : nullptr;
    if (c == nullptr || !is_self(c->worker)) {
        unlock(aio_lub_mutex);
        return nullptr;
    }
    aio_lub = nullptr;
    if (wait_obj *l = c->launcher; l != nullptr) {
        lock(l->mutex);
        l->state = wake_handed;
        cond_signal_ptr(&l->cond);
        unlock(l->mutex);
    }
    unlock(aio_lub_mutex);
    return u;
}

}  // namespace kestle::aio

namespace {

void append_to_chain(LUB *u) {
    LUB **link = &for__aio_lub_table[bucket_of(static_cast<int32_t>(u->lub_aio_key))];
    while (*link != nullptr) link = &(*link)->lub_a_aio_next;
    u->lub_a_aio_next = nullptr;
    *link = u;
}

// The lock block of an OPEN with ASYNCHRONOUS='YES': on the static block of
// a preconnected unit (which keeps its place in its chain), or on a new LUB
// appended to its chain.  0 or 41; under the table lock.
int32_t give_lock_block(int32_t unit, LUB *&u) {
    LUB *fresh = nullptr;
    if (u == nullptr) {
        if (const int32_t r = for__create_lub(unit, &fresh)) return r;
    }
    void *mem = nullptr;
    if (for__get_vm(sizeof(aio_ctl), 0, &mem) != 0) {
        if (fresh != nullptr) kestle::units::free_lub(fresh);
        return kestle::msg::insufficient_vm;
    }
    memset(mem, 0, sizeof(aio_ctl));
    auto *c = static_cast<aio_ctl *>(mem);
    mutex_init_ptr(&c->lock.mutex, nullptr);
    c->lock.cond = cond_template;
    if (fresh != nullptr) {
        fresh->lub_aio_key = unit;
        append_to_chain(fresh);
        u = fresh;
    }
    u->lub_aio_key = unit;
    u->lub_a_aio_ctl = c;
    return 0;
}

// The lookup: 0 with u set and its unit lock taken, 0 with u null when the
// unit is not this layer's, or a message number.
int32_t look_up(int32_t unit, int32_t kind, LUB *&out, int32_t &existed) {
    out = nullptr;
    existed = 0;
    lock_table();
    LUB *u = find(unit);
    if (u == nullptr) end_thread_after_shutdown();
    if (u != nullptr && u->lub_a_aio_ctl != nullptr) {
        existed = 1;
    } else if (kind != sk_open_async) {
        unlock_table();
        return 0;
    } else if (const int32_t r = give_lock_block(unit, u)) {
        unlock_table();
        return r;
    }
    lock_unit(*u->lub_a_aio_ctl);
    unlock_table();
    out = u;
    return 0;
}

void leave_queue(aio_ctl &c, const aio_waiter &me) {
    for (aio_waiter **link = &c.waiters; *link != nullptr; link = &(*link)->next) {
        if (*link != &me) continue;
        *link = me.next;
        std::atomic_ref<int32_t>(c.waiting).fetch_sub(1);
        return;
    }
}

// The wait in the unit's queue, entered holding the unit lock.  0: woken
// holding the unit lock; -3: start the acquisition again, the unit lock
// not held (the unit may be gone, or a CLOSE went ahead).
int32_t wait_turn(aio_ctl &c, int32_t kind) {
    bool close_ahead = false;
    aio_waiter **tail = &c.waiters;
    for (; *tail != nullptr; tail = &(*tail)->next)
        if ((*tail)->kind == sk_close) close_ahead = true;
    wait_obj w = wait_template;
    aio_waiter me{nullptr, pthread_self_ptr(), &w, kind};
    *tail = &me;
    std::atomic_ref<int32_t>(c.waiting).fetch_add(1);

    lock(w.mutex);
    unlock_unit(c);
    while (w.state == wake_waiting)
        if (cond_wait_ptr(&w.cond, &w.mutex) != 0) break;
    int32_t state = w.state;
    unlock(w.mutex);
    if (state == wake_gone) return -3;
    if (state == wake_waiting) {
        // The wait itself failed: nobody hands the unit over, so take it.
        lock_unit(c);
        leave_queue(c, me);
        state = wake_handed;
    }
    if (!close_ahead) return 0;
    // The CLOSE ahead gave the unit back without closing it: the hold goes
    // on to the next in line, and this statement looks again.
    pass_on(c);
    return -3;
}

// Finished requests are dropped by the statements that may drop them.
void drop_finished_requests(aio_ctl &c) {
    for (int64_t i = 0; i < c.request_count; ++i)
        if (c.requests[i].flags & request_done) c.requests[i].flags = 0;
}

}  // namespace

int32_t for__aio_acquire_lun(int32_t unit, LUB **out, int32_t kind, int32_t *existed, int32_t *queued,
                             lub_slot *slot) {
    ensure_init();
    int32_t existed_word = 0, queued_word = 0;
    if (existed == nullptr) existed = &existed_word;
    if (queued == nullptr) queued = &queued_word;
    *queued = 0;

    LUB *u = kind < sk_open_async ? take_over_from_launcher() : nullptr;
    const bool worker = u != nullptr;
    if (worker) {
        *existed = 1;
    } else {
        if (const int32_t r = look_up(unit, kind, u, *existed)) return r;
        if (u == nullptr) {
            *out = nullptr;
            return 0;
        }
    }
    aio_ctl &c = *u->lub_a_aio_ctl;
    if (!worker && (c.flags & held) != 0 && is_self(c.owner)) {
        unlock_unit(c);
        return kestle::msg::recursive_io;
    }
    c.last_kind = kind;
    if ((c.flags & held) != 0) {
        if (slot != nullptr) *queued = 1;
        if (wait_turn(c, kind) != 0) {
            *existed = 0;
            return -3;
        }
    }
    if (kind >= sk_close && kind <= sk_inquire) drop_finished_requests(c);
    c.owner = pthread_self_ptr();
    c.deferred_error = c.deferred_iostat = 0;
    c.flags = static_cast<uint8_t>(held | (worker ? held_by_worker : 0));
    c.holder_kind = kind;
    // A WAIT takes the unit lock again when it collects the results: kept
    // through the rest of the acquisition, it would stop the pending-record
    // step from releasing the unit after a failure.
    unlock_unit(c);
    *out = u;
    return 0;
}

int32_t for__aio_acquire_lun_fname(const char *name, int32_t kind, LUB **out) {
    ensure_init();
    if (name == nullptr) return 0;
    bool found = false;
    int32_t unit = 0;
    lock_table();
    for (int b = 0; b < kestle::table::aio_buckets && !found; ++b) {
        for (const LUB *u = for__aio_lub_table[b]; u != nullptr; u = u->lub_a_aio_next) {
            if (u->lub_connected && u->lub_a_file_name != nullptr && strcmp(u->lub_a_file_name, name) == 0) {
                unit = static_cast<int32_t>(u->lub_aio_key);
                found = true;
                break;
            }
        }
    }
    unlock_table();
    if (!found) return 0;
    int32_t existed = 0, queued = 0;
    return for__aio_acquire_lun(unit, out, kind, &existed, &queued, nullptr);
}
