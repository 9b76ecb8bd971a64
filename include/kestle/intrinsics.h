// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

#include "kestle/export.h"

KESTLE_BEGIN_C

// Seconds since the Unix epoch, with microseconds, minus *base; 0.0 for a
// difference below 1e-7 or a clock that cannot be read.  Floating-point
// traps are off around the arithmetic and restored afterwards.
KESTLE_EXPORT double for_since_epoch_t(const double *base);

KESTLE_END_C
