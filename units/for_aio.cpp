// The unit-lock layer: units opened for asynchronous transfer and the
// process-wide mutexes.

#include <pthread.h>

#include "kestle/units.h"

pthread_mutex_t for__aio_global_mutex = PTHREAD_MUTEX_INITIALIZER;
int (*for__pthread_mutex_lock_ptr)(pthread_mutex_t *) = nullptr;
int (*for__pthread_mutex_unlock_ptr)(pthread_mutex_t *) = nullptr;
