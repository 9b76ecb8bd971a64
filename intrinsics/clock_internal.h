// What the date, time and clock routines share: the wall clock, the local
// calendar, and the quiet floating-point mode of their arithmetic.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>

#include "kestle/core.h"
#include "kestle/types/fpe.h"

namespace kestle::clock {

inline constexpr uint32_t report_bits = fpe::report_overflow | fpe::report_underflow | fpe::report_div0 |
                                        fpe::report_invalid | fpe::report_inexact;

// Every trap off and flush-to-zero on, so that turning the clock into
// seconds cannot trap a program that traps on inexact or underflow.  The
// result is the word to give back to fp_restore: the state on entry with
// the program's report bits, which the processor state does not carry and
// which the exit handler reads for the trap counts.  The quiet word keeps
// them too, for a signal taken meanwhile in another thread.
inline uint32_t fp_quiet() {
    const uint32_t report = static_cast<uint32_t>(for__l_fpe_mask) & report_bits;
    const uint32_t quiet = fpe::flush_to_zero | report;
    return for_set_fpe_(&quiet) | report;
}

// Back to the entry state; flags raised by the arithmetic are dropped.
inline void fp_restore(uint32_t word) { for_set_fpe_(&word); }

// The wall clock; false when it cannot be read.
inline bool wall_clock(timeval &now) { return gettimeofday(&now, nullptr) == 0; }

// The local calendar fields of a time.  The zone is looked up again at
// every call (TZ may have changed), and the conversion is the re-entrant
// one: threads do not share a result buffer.
inline bool local_time(time_t t, tm &out) {
    tzset();
    return localtime_r(&t, &out) != nullptr;
}

// The current local time, or false when the clock or the conversion fails.
inline bool local_now(tm &out, timeval &now) { return wall_clock(now) && local_time(now.tv_sec, out); }

}  // namespace kestle::clock
