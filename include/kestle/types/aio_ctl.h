// The lock block of a unit opened for asynchronous transfer (aio_ctl), its
// request slots, and the records of the threads that wait for the unit.
//
// Every statement on such a unit takes the unit lock, waits its turn in the
// unit's first-in first-out queue while another statement holds the unit,
// and passes the unit on to the first waiter when it ends.  The releasing
// thread hands the lock over still held, and a worker thread takes over the
// lock its launcher holds, so the lock is a binary semaphore (a mutex, a
// condition and a taken word) that any thread may give back, never an
// owner-checked mutex.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// A waiting thread's own {mutex, condition}, on its stack, made from a
// static template, and the word the thread is woken by.
struct wait_obj {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t state;                  // kestle::aio::wake_* for a unit's waiter
};

// A thread in a unit's queue; it lives on the waiting thread's stack for
// the time it waits.
struct aio_waiter {
    aio_waiter *next;
    pthread_t thread;
    wait_obj *wait;
    int32_t kind;                   // stmt_kind of the waiting statement
};

// One asynchronous data-transfer statement; its index is the ID= value.
struct aio_request {
    pthread_mutex_t *wait_mutex;    // the wait_obj of a WAIT that sleeps on the request
    pthread_cond_t *wait_cond;
    int32_t *wait_pending;          // that WAIT's pending word: 0 at completion, 1 at shutdown
    int32_t *wait_results;          // that WAIT's two result words
    int32_t result1;                // message number of the statement's error
    int32_t result2;                // its IOSTAT value
    uint8_t flags;                  // kestle::aio::request_* bits
};

// The unit lock.
struct aio_unit_lock {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t taken;
};

struct aio_ctl {
    aio_request *requests;          // request slots
    int64_t request_count;
    pthread_t owner;                // thread that holds the unit; 0 when none
    pthread_t worker;               // worker thread of the statement being launched
    aio_unit_lock lock;             // guards every field of the block
    wait_obj *launcher;             // the launching thread's handshake
    aio_waiter *waiters;            // first thread of the queue; null when none waits
    int32_t waiting;                // threads in the queue, also read without the lock
    int32_t deferred_error;         // message number and IOSTAT value of an error of the
    int32_t deferred_iostat;        //   statement that a worker thread runs
    int32_t last_kind;              // stmt_kind of the latest statement to ask for the unit
    uint8_t flags;                  // kestle::aio::held, held_by_worker
    // Asynchronous transfer: the kind of the statement that holds the unit,
    // so that a launch can tell a CLOSE in progress from a CLOSE that
    // failed long ago (last_kind keeps 11 after it).
    int32_t holder_kind;
};

static_assert(offsetof(aio_ctl, requests) == 0);
static_assert(offsetof(aio_ctl, request_count) == 8);
static_assert(offsetof(aio_request, flags) == 40);

namespace kestle::aio {

// aio_ctl flags.
inline constexpr uint8_t held = 1;              // a statement holds the unit
inline constexpr uint8_t held_by_worker = 2;    // the holder is a worker thread
// The worker's statement has released the unit; the worker keeps the unit
// lock until its request is complete.
inline constexpr uint8_t released_by_worker = 4;

// aio_request flags.
inline constexpr uint8_t request_busy = 1;      // the result has not been given up
inline constexpr uint8_t request_done = 2;      // the statement has finished
inline constexpr uint8_t request_waited = 4;    // a WAIT with ID= sleeps on it

// wait_obj state of a unit's waiter.
inline constexpr int32_t wake_waiting = 0;
inline constexpr int32_t wake_handed = 1;       // woken holding the unit lock
inline constexpr int32_t wake_gone = 2;         // the unit was closed meanwhile

}  // namespace kestle::aio

// ---- asynchronous data-transfer statements ------------------------------------

// The routine compiled for one asynchronous statement: it runs the whole
// statement through the ordinary entries and returns its result.  It is
// called with the address of the unit number, which the statement flags
// follow.
typedef int32_t (*for_aio_statement)(int32_t *unit_and_flags);

// What a launch hands its worker; the worker copies it at its start.
struct aio_worker_record {
    struct LUB *lub;
    for_aio_statement routine;
    void *iostat;                   // the IOSTAT= variable, or null
    int64_t slot;                   // the request slot: the ID= value
    int32_t unit;
    int32_t flags;                  // kestle::aio::stmt_* bits
};

static_assert(offsetof(aio_worker_record, unit) == 32);
static_assert(offsetof(aio_worker_record, flags) == 36);

namespace kestle::aio {

// The flags of an asynchronous statement (for_asynchronous's fifth argument).
inline constexpr int32_t stmt_err = 1;
inline constexpr int32_t stmt_end = 2;
inline constexpr int32_t stmt_eor = 4;
inline constexpr int32_t stmt_iostat = 8;
inline constexpr int32_t stmt_id = 16;
inline constexpr int stmt_iostat_size_shift = 5;   // 2 bits: 1, 2, 4 or 8 bytes
inline constexpr int stmt_id_size_shift = 7;
inline constexpr int32_t stmt_iomsg = 512;         // the IOMSG= pair follows

}  // namespace kestle::aio
