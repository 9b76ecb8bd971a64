// The worker thread of an asynchronous statement: it runs the statement's
// routine, disposes of the error the statement left, and completes the
// request under the unit lock before anyone waiting for it goes on.

#include "kestle/core.h"
#include "units/unit_lock.h"

namespace {

using namespace kestle::aio;

pthread_mutex_t threads_in_flight_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t no_workers = PTHREAD_COND_INITIALIZER;
int64_t threads_in_flight = 0;

bool has(int32_t flags, int32_t bit) { return (flags & bit) != 0; }

struct outcome {
    int32_t result;     // the statement's result: IOSTAT= receives it
    int32_t error;      // the two words kept for WAIT
    int32_t iostat;
    bool gone;          // a fatal error shut the unit down
    bool holder;        // the worker held the unit (it may not have, see below)
};

// The routine's result disposed of; on return the worker holds the unit
// lock (unless the unit is gone).
outcome take_result(const aio_worker_record &rec, int32_t r) {
    LUB *u = rec.lub;
    aio_ctl &c = *u->lub_a_aio_ctl;
    const auto handled = static_cast<uint32_t>(rec.flags);
    outcome o{r, r, r, false, true};
    // A routine that never took the unit leaves the launch waiting: the
    // worker takes the launcher's unit lock now.
    const bool never_took = take_over_from_launcher() != nullptr;
    o.holder = !never_took;
    if (never_took || (c.flags & released_by_worker) != 0) {
        if (r != 0) o.result = dispose(u, rec.slot, holds::kept_lock, handled, r, r, nullptr, 0, &o.gone);
        return o;
    }
    // Nothing else runs on the unit while this worker holds it; anything
    // else is looked at under the unit lock.
    lock_unit(c);
    const bool mine = (c.flags & held) != 0 && (c.flags & held_by_worker) != 0 &&
                      pthread_equal_ptr(c.owner, pthread_self_ptr()) != 0;
    if (!mine) {
        o.holder = false;
        if (r != 0) o.result = dispose(u, rec.slot, holds::kept_lock, handled, r, r, nullptr, 0, &o.gone);
        return o;
    }
    unlock_unit(c);
    if (r == 0) {
        // The statement was left open: its hold ends here, and the worker
        // keeps the unit lock.
        for__release_lun(rec.unit);
        return o;
    }
    // The statement holds the unit, its error parked in the lock block.
    o.iostat = c.deferred_iostat != 0 ? c.deferred_iostat : r;
    c.deferred_error = r;
    o.result = dispose(u, rec.slot, holds::unit, handled, r, o.iostat, u->lub_a_iomsg, u->lub_iomsg_len, &o.gone);
    return o;
}

// Under the unit lock: IOSTAT= is stored once, before the request is done
// and anyone waiting for it runs, so that no caller storage is touched
// after a WAIT may have returned.
void complete(const aio_worker_record &rec, const outcome &o) {
    aio_ctl &c = *rec.lub->lub_a_aio_ctl;
    if (has(rec.flags, stmt_iostat)) store_sized(rec.iostat, o.result, rec.flags >> stmt_iostat_size_shift);
    if (o.holder) c.flags = static_cast<uint8_t>(c.flags & ~(held_by_worker | released_by_worker));
    aio_request &q = c.requests[rec.slot];
    const bool waited = (q.flags & request_waited) != 0;
    // A WAIT with ID= that slept on the request gets the result as one
    // that came later would: the request stays, done, until a WAIT without
    // ID= or a positioning statement frees it.
    if (!has(rec.flags, stmt_id) && o.error == 0) {
        q.flags = 0;
    } else {
        q.result1 = o.error;
        q.result2 = o.iostat;
        q.flags = static_cast<uint8_t>((q.flags & ~request_waited) | request_done);
    }
    if (!waited) {
        hand_on(c);
        return;
    }
    q.wait_results[0] = o.error;
    q.wait_results[1] = o.iostat;
    pthread_mutex_t *m = q.wait_mutex;
    pthread_cond_t *cv = q.wait_cond;
    int32_t *pending = q.wait_pending;
    q.flags = static_cast<uint8_t>(q.flags & ~request_waited);
    q.wait_mutex = nullptr;
    q.wait_cond = nullptr;
    q.wait_pending = nullptr;
    q.wait_results = nullptr;
    // The WAIT receives the unit lock.
    lock(*m);
    *pending = 0;
    cond_signal_ptr(cv);
    unlock(*m);
}

}  // namespace

namespace kestle::aio {

void worker_started() {
    lock(threads_in_flight_mutex);
    ++threads_in_flight;
    unlock(threads_in_flight_mutex);
}

void worker_ended() {
    lock(threads_in_flight_mutex);
    if (--threads_in_flight == 0) cond_signal_ptr(&no_workers);
    unlock(threads_in_flight_mutex);
}

void wait_for_no_workers() {
    lock(threads_in_flight_mutex);
    while (threads_in_flight > 0)
        if (cond_wait_ptr(&no_workers, &threads_in_flight_mutex) != 0) break;
    // Another synchronous run may wait as well.
    cond_signal_ptr(&no_workers);
    unlock(threads_in_flight_mutex);
}

}  // namespace kestle::aio

int32_t aio__routine(aio_worker_record *record) {
    ensure_init();
    const aio_worker_record rec = *record;
    worker_started();
    aio_worker_record mine = rec;
    const int32_t r = rec.routine(&mine.unit);
    const outcome o = take_result(rec, r);
    if (!o.gone) complete(rec, o);
    worker_ended();
    return 0;
}
