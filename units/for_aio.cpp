// The unit-lock layer: its process-wide data, the binding of the thread
// functions, the index of units with a lock block (for__aio_lub_table) and
// the unit lock itself.  Acquisition is in for_aio_acquire.cpp, release and
// the exit-time close in for_aio_release.cpp.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

#include "kestle/core.h"
#include "kestle/units.h"
#include "units/unit_lock.h"

pthread_mutex_t for__aio_global_mutex = PTHREAD_MUTEX_INITIALIZER;
int (*for__pthread_mutex_lock_ptr)(pthread_mutex_t *) = nullptr;
int (*for__pthread_mutex_unlock_ptr)(pthread_mutex_t *) = nullptr;

LUB *for__aio_lub_table[kestle::table::aio_buckets] = {};
int32_t for__aio_initialized = 0;

namespace {

// The thread functions are looked up in the images loaded after this
// library, so that a program's own definitions in front of it are passed
// over.  A sanitizer's interceptors stand in front of every image, and its
// bookkeeping of locks and threads needs them: such a build takes the
// first definition instead.
void *find_in_later_images(const char *name) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return dlsym(RTLD_DEFAULT, name);
#else
    return dlsym(RTLD_NEXT, name);
#endif
}

}  // namespace

void *(*for__aio_find_thread_function)(const char *name) = find_in_later_images;

namespace kestle::aio {

pthread_t (*pthread_self_ptr)() = nullptr;
int (*pthread_create_ptr)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) = nullptr;
int (*pthread_cancel_ptr)(pthread_t) = nullptr;
int (*pthread_detach_ptr)(pthread_t) = nullptr;
void (*pthread_exit_ptr)(void *) = nullptr;
int (*mutex_init_ptr)(pthread_mutex_t *, const pthread_mutexattr_t *) = nullptr;
int (*cond_wait_ptr)(pthread_cond_t *, pthread_mutex_t *) = nullptr;
int (*cond_signal_ptr)(pthread_cond_t *) = nullptr;
int (*pthread_equal_ptr)(pthread_t, pthread_t) = nullptr;

int32_t aio_init_flg = 0;
pthread_mutex_t aio_lub_mutex = PTHREAD_MUTEX_INITIALIZER;
LUB *aio_lub = nullptr;
pthread_t aio_rte_thread = 0;

namespace {

pthread_mutex_t aio_lub_table_mutex = PTHREAD_MUTEX_INITIALIZER;
for_once_block aio_init_once_block = {0, 0};

// The functions in the order they are looked up, with where each is kept
// and its single-threaded replacement.
struct binding {
    const char *name;
    void *slot;          // the address of the pointer that keeps it
    void *replacement;
};

template <class F>
binding bind(const char *name, F *&kept, F *replacement) {
    return {name, &kept, reinterpret_cast<void *>(replacement)};
}

void bind_thread_functions() {
    const binding table[] = {
        bind("pthread_self", pthread_self_ptr, for__aio_pthread_self),
        bind("pthread_create", pthread_create_ptr, for__aio_pthread_create),
        bind("pthread_cancel", pthread_cancel_ptr, for__aio_pthread_cancel),
        bind("pthread_detach", pthread_detach_ptr, for__aio_pthread_detach),
        bind("pthread_exit", pthread_exit_ptr, for__aio_pthread_exit),
        bind("pthread_mutex_init", mutex_init_ptr, for__aio_pthread_mutex_init),
        bind("pthread_mutex_lock", for__pthread_mutex_lock_ptr, for__aio_pthread_mutex_lock),
        bind("pthread_mutex_unlock", for__pthread_mutex_unlock_ptr, for__aio_pthread_mutex_unlock),
        bind("pthread_cond_wait", cond_wait_ptr, for__aio_pthread_cond_wait),
        bind("pthread_cond_signal", cond_signal_ptr, for__aio_pthread_cond_signal),
        bind("pthread_equal", pthread_equal_ptr, for__aio_pthread_equal),
    };
    constexpr size_t n = sizeof table / sizeof table[0];
    void *found[n];
    bool all = true;
    for (size_t i = 0; i < n; ++i) {
        found[i] = for__aio_find_thread_function != nullptr ? for__aio_find_thread_function(table[i].name) : nullptr;
        all = all && found[i] != nullptr;
    }
    // One missing function and the whole set is replaced: real mutexes with
    // a pretended self would be worse than no threads at all.
    for (size_t i = 0; i < n; ++i) memcpy(table[i].slot, all ? &found[i] : &table[i].replacement, sizeof(void *));
}

void real_aio_init() {
    aio_init_flg = 1;
    bind_thread_functions();
    ++for__aio_initialized;
}

}  // namespace

void lock(pthread_mutex_t &m) { for__pthread_mutex_lock_ptr(&m); }
void unlock(pthread_mutex_t &m) { for__pthread_mutex_unlock_ptr(&m); }
void lock_table() { lock(aio_lub_table_mutex); }
void unlock_table() { unlock(aio_lub_table_mutex); }

int bucket_of(int32_t unit) { return static_cast<int>(table::key(unit) & 127u); }

LUB *find(int32_t unit) {
    for (LUB *u = for__aio_lub_table[bucket_of(unit)]; u != nullptr; u = u->lub_a_aio_next)
        if (u->lub_aio_key == unit) return u;
    return nullptr;
}

void end_thread_after_shutdown() {
    if (aio_rte_thread == 0 || pthread_equal_ptr(aio_rte_thread, pthread_self_ptr())) return;
    unlock_table();
    pthread_exit_ptr(nullptr);
}

void lock_unit(aio_ctl &c) {
    lock(c.lock.mutex);
    // The replacements never wait: a failed wait ends the loop.
    while (c.lock.taken != 0)
        if (cond_wait_ptr(&c.lock.cond, &c.lock.mutex) != 0) break;
    c.lock.taken = 1;
    unlock(c.lock.mutex);
}

void unlock_unit(aio_ctl &c) {
    lock(c.lock.mutex);
    c.lock.taken = 0;
    cond_signal_ptr(&c.lock.cond);
    unlock(c.lock.mutex);
}

bool wake_first(aio_ctl &c, int32_t state) {
    aio_waiter *w = c.waiters;
    if (w == nullptr) return false;
    c.waiters = w->next;
    std::atomic_ref<int32_t>(c.waiting).fetch_sub(1);
    // The waiter's records vanish as soon as it runs again: nothing of them
    // is touched after its mutex is given back.
    wait_obj *o = w->wait;
    lock(o->mutex);
    o->state = state;
    cond_signal_ptr(&o->cond);
    unlock(o->mutex);
    return true;
}

void pass_on(aio_ctl &c) {
    if (!wake_first(c, wake_handed)) unlock_unit(c);
}

}  // namespace kestle::aio

void for__aio_init(void) { for__once_private(&kestle::aio::aio_init_once_block, kestle::aio::real_aio_init); }

void for__aio_destroy(void) {}

int32_t for__aio_check_unit(int32_t unit) {
    using namespace kestle::aio;
    ensure_init();
    lock_table();
    const bool present = find(unit) != nullptr;
    unlock_table();
    return present ? 0 : 1;
}

namespace kestle {

void aio_index_preconnected(LUB *u) {
    LUB **head = &for__aio_lub_table[aio::bucket_of(static_cast<int32_t>(u->lub_aio_key))];
    for (const LUB *p = *head; p != nullptr; p = p->lub_a_aio_next)
        if (p == u) return;
    u->lub_a_aio_next = *head;
    *head = u;
}

}  // namespace kestle
