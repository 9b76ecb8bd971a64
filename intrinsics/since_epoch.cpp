// Seconds since the epoch, the clock behind the process start time and the
// elapsed-time intrinsics.

#include <sys/time.h>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/fpe.h"

double for_since_epoch_t(const double *base) {
    // The program may trap on inexact or underflow: every trap is off (and
    // flush-to-zero on) while the clock is turned into seconds, then the
    // caller's state comes back, sticky flags included.
    const uint32_t quiet = kestle::fpe::flush_to_zero;
    const uint32_t previous = for_set_fpe_(&quiet);
    double result = 0.0;
    timeval tv{};
    if (gettimeofday(&tv, nullptr) == 0) {
        const double now = static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
        const double difference = now - *base;
        if (difference >= 1e-7) result = difference;
    }
    for_set_fpe_(&previous);
    return result;
}
