// The unit-lock layer: units opened for asynchronous transfer, their lock
// blocks and the process-wide mutexes.
//
// No unit has a lock block yet (OPEN with ASYNCHRONOUS='YES' is still to
// come), so this layer behaves as it does in a process where none was ever
// made: it never hands out a LUB, releases nothing, and only indexes the
// preconnected units.

#include <pthread.h>

#include "kestle/core.h"
#include "kestle/units.h"
#include "units/unit_lock.h"

pthread_mutex_t for__aio_global_mutex = PTHREAD_MUTEX_INITIALIZER;
int (*for__pthread_mutex_lock_ptr)(pthread_mutex_t *) = nullptr;
int (*for__pthread_mutex_unlock_ptr)(pthread_mutex_t *) = nullptr;

LUB *for__aio_lub_table[kestle::table::aio_buckets] = {};
int32_t for__aio_initialized = 0;

namespace {

for_once_block aio_init_once_block = {0, 0};

// The thread functions stay unbound: without lock blocks nothing is locked,
// and callers take no lock while the mutex pointers are null.
void aio_init_once() { ++for__aio_initialized; }

int aio_bucket(int32_t unit) { return static_cast<int>(kestle::table::key(unit) & 127u); }

}  // namespace

void for__aio_init(void) { for__once_private(&aio_init_once_block, aio_init_once); }

int32_t for__aio_acquire_lun(int32_t, LUB **, int32_t, int32_t *existed, int32_t *, lub_slot *) {
    if (existed != nullptr) *existed = 0;
    return 0;
}

int32_t for__aio_acquire_lun_fname(const char *, int32_t, LUB **) { return 0; }

int32_t for__aio_release_lun(int32_t, int32_t) { return 0; }

int32_t for__aio_release(void) { return 0; }

int32_t for__aio_check_unit(int32_t unit) {
    for (const LUB *u = for__aio_lub_table[aio_bucket(unit)]; u != nullptr; u = u->lub_a_aio_next)
        if (u->lub_aio_key == unit) return 0;
    return 1;
}

int32_t for__aio_error_handling(LUB *lub, int32_t, int32_t, int32_t msgnum, int32_t iostat) {
    return for__io_return(1, msgnum, iostat, lub);
}

namespace kestle {

int32_t aio_statement_error(int32_t number, int32_t iostat, LUB *lub) {
    const int32_t handled = lub->lub_err_handled | (lub->lub_end_handled << 1) | (lub->lub_eor_handled << 2);
    return for__aio_error_handling(lub, -1, handled, number, iostat);
}

void aio_index_preconnected(LUB *u) {
    LUB **head = &for__aio_lub_table[aio_bucket(static_cast<int32_t>(u->lub_aio_key))];
    for (const LUB *p = *head; p != nullptr; p = p->lub_a_aio_next)
        if (p == u) return;
    u->lub_a_aio_next = *head;
    *head = u;
}

}  // namespace kestle
