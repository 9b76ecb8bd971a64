// The single-threaded replacements of the thread functions, bound when any
// one of the real functions cannot be found.  There is one thread then: a
// new thread's routine runs at once in the caller, and no lock ever waits.

#include "kestle/units.h"

namespace {

constexpr pthread_t the_only_thread = 12345;
constexpr int not_done = -1;

}  // namespace

pthread_t for__aio_pthread_self(void) { return the_only_thread; }

int for__aio_pthread_create(pthread_t *thread, const pthread_attr_t *, void *(*routine)(void *), void *arg) {
    *thread = the_only_thread;
    routine(arg);
    return 0;
}

int for__aio_pthread_equal(pthread_t a, pthread_t b) { return a == b ? 1 : 0; }

void for__aio_pthread_exit(void *) {}

int for__aio_pthread_cancel(pthread_t) { return not_done; }
int for__aio_pthread_detach(pthread_t) { return not_done; }
int for__aio_pthread_mutex_init(pthread_mutex_t *, const pthread_mutexattr_t *) { return not_done; }
int for__aio_pthread_mutex_lock(pthread_mutex_t *) { return not_done; }
int for__aio_pthread_mutex_unlock(pthread_mutex_t *) { return not_done; }
int for__aio_pthread_cond_wait(pthread_cond_t *, pthread_mutex_t *) { return not_done; }
int for__aio_pthread_cond_signal(pthread_cond_t *) { return not_done; }
