// The unit-lock layer's private entries, shared by its own files and used
// by the rest of the unit code.
//
// Lock order: the table lock before any unit lock; a unit lock before the
// own mutex of a waiting thread or a launching thread; aio_lub_mutex is
// taken by a launcher while it holds both, and by a worker at its
// hand-over before it takes over the unit lock.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "kestle/types/aio_ctl.h"
#include "kestle/units.h"

namespace kestle {

// The statement error return of a unit that has a lock block: the number is
// parked for the worker thread that holds the unit, or goes to
// for__aio_error_handling.
int32_t aio_statement_error(int32_t number, int32_t iostat, LUB *lub);

// Enters a static preconnected LUB in the lock layer's index (once).
void aio_index_preconnected(LUB *u);

}  // namespace kestle

namespace kestle::aio {

// The thread functions, bound once by name (or to the single-threaded
// replacements); the mutex pair is for__pthread_mutex_lock_ptr and _unlock_ptr.
extern pthread_t (*pthread_self_ptr)();
extern int (*pthread_create_ptr)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
extern int (*pthread_cancel_ptr)(pthread_t);
extern int (*pthread_detach_ptr)(pthread_t);
extern void (*pthread_exit_ptr)(void *);
extern int (*mutex_init_ptr)(pthread_mutex_t *, const pthread_mutexattr_t *);
extern int (*cond_wait_ptr)(pthread_cond_t *, pthread_mutex_t *);
extern int (*cond_signal_ptr)(pthread_cond_t *);
extern int (*pthread_equal_ptr)(pthread_t, pthread_t);

// The layer is initialised on first use by each of its entries.
extern int32_t aio_init_flg;
inline void ensure_init() {
    if (aio_init_flg == 0) for__aio_init();
}

// The launch record: the LUB of the asynchronous statement being launched,
// under aio_lub_mutex.
extern pthread_mutex_t aio_lub_mutex;
extern LUB *aio_lub;
// The thread that began run-time shutdown after a fatal error on a unit
// with a lock block; 0 otherwise.  Written and read under the table lock.
extern pthread_t aio_rte_thread;

void lock(pthread_mutex_t &m);
void unlock(pthread_mutex_t &m);
void lock_table();
void unlock_table();

// The index: the bucket of a unit, and the LUB of a unit (under the table lock).
int bucket_of(int32_t unit);
LUB *find(int32_t unit);

// After shutdown has begun in another thread, a thread that looks for a
// unit no longer in the index ends here (the table lock is given up first).
void end_thread_after_shutdown();

// The unit lock: taken and given back by any thread.
void lock_unit(aio_ctl &c);
void unlock_unit(aio_ctl &c);

// Takes the first thread off the queue and wakes it with the state; the
// caller holds the unit lock, which a handed waiter receives still held.
// False when nobody waits.
bool wake_first(aio_ctl &c, int32_t state);
// The end of a hold: the unit lock goes to the first waiter, or is given back.
void pass_on(aio_ctl &c);

// ---- asynchronous transfer ----------------------------------------------------

// The worker of the launch in progress takes over the unit lock its
// launcher holds and lets the launcher go on: the unit's LUB, or null when
// the calling thread is no such worker.
LUB *take_over_from_launcher();

// The unit lock, held by a thread that does not hold the unit itself, goes
// on: to the first waiter when no statement holds the unit, else back.
inline void hand_on(aio_ctl &c) {
    if ((c.flags & held) != 0) unlock_unit(c);
    else pass_on(c);
}

// What the caller of the error disposition holds.
enum class holds {
    unit,        // the unit (a worker, or a statement): the lock is taken here
    unit_lock,   // only the unit lock (a launch): given back here
    nothing,     // neither (a WAIT with ID=)
    kept_lock,   // the unit lock, which it keeps when the condition is handled
};

// The error disposition of for__aio_error_handling with the IOMSG= variable
// given: the statement's result, or the message number after a fatal
// diagnostic.  handled: bits 0 error, 1 end of file, 2 end of record;
// bit 3 handles all three.
// After a fatal diagnostic that returns, *shut is set: the unit and its
// lock block are gone.
int32_t dispose(LUB *lub, int64_t slot, holds h, uint32_t handled, int32_t msgnum, int32_t iostat, char *iomsg,
                int64_t iomsg_len, bool *shut = nullptr);

// The unit's file name for the messages, at most limit characters and a NUL.
void copy_name(const LUB *u, char *name, size_t limit);
// The text of a message with the unit's inserts into an IOMSG= variable,
// cut to its length or blank-padded; nothing for a number of 0 or less.
void fill_iomsg(char *var, int64_t len, int32_t number, int32_t unit, const char *name);

// An integer variable of 1, 2, 4 or 8 bytes (size code 0 to 3).
void store_sized(void *var, int64_t value, int size_code);

// The running-worker count: the synchronous run waits until it is 0.
void worker_started();
void worker_ended();
void wait_for_no_workers();

}  // namespace kestle::aio
