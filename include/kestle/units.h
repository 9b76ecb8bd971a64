// Units and files: the services the other subsystems call.
#pragma once

#include <pthread.h>

#include "kestle/export.h"

KESTLE_BEGIN_C

// Guards the building of a traceback (and the unit-lock layer's tables).
KESTLE_EXPORT extern pthread_mutex_t for__aio_global_mutex;
// Mutex routines chosen by the unit-lock layer; null until it fills them, and
// no lock is taken while they are null.
KESTLE_EXPORT extern int (*for__pthread_mutex_lock_ptr)(pthread_mutex_t *);
KESTLE_EXPORT extern int (*for__pthread_mutex_unlock_ptr)(pthread_mutex_t *);

KESTLE_END_C
