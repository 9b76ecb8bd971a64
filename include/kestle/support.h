// Our own stand-ins for the compiler family's support library: the services
// the run time imports from it.
#pragma once

#include <cstddef>

#include "kestle/export.h"

KESTLE_BEGIN_C

// Writes a traceback of the calling thread into buf (at most room bytes,
// always terminated when room > 0).  context: the address of the signal
// machine context's register block (a const mcontext_t *), or null.  terse:
// one line per frame without offsets; caller_flag 1 when TRACEBACKQQ asked.
// Usable from a signal handler once warmed up by tbk_warm_up().
KESTLE_EXPORT int tbk_string_stack_signal_impl(const void *context, char *buf, size_t room,
                                                int terse, int caller_flag, int level);
KESTLE_EXPORT void tbk_warm_up(void);

KESTLE_END_C
