// SYSTEM_CLOCK, SECNDS, the seconds since the epoch (behind the process
// start time) and the processor-time routines.  Every routine reads the
// clock at the call and keeps nothing.

#include <sys/resource.h>
#include <sys/times.h>

#include "intrinsics/clock_internal.h"
#include "kestle/intrinsics.h"

namespace {

using kestle::clock::fp_quiet;
using kestle::clock::fp_restore;
using kestle::clock::wall_clock;
using quad = __float128;

// ---- SYSTEM_CLOCK ----
// The INTEGER(2) and INTEGER(4) counts wrap (every 32 and every 214748
// seconds) so that they stay below their maximum.

struct ClockKind {
    int64_t period;           // seconds before the count repeats, 0: never
    int64_t rate;             // counts per second
    int64_t max;
};

constexpr ClockKind clock_kinds[] = {
    {32, 1000, 32767},
    {214748, 10000, 2147483647},
    {0, 1000000, 9223372036854775807},
};

const ClockKind *clock_kind(int32_t kind) {
    switch (kind) {
    case 2: return &clock_kinds[0];
    case 4: return &clock_kinds[1];
    case 8: return &clock_kinds[2];
    default: return nullptr;
    }
}

// ---- SECNDS ----

// Seconds since local midnight, in the precision of each kind.
bool seconds_of_day(double &whole, long &micro) {
    timeval now{};
    tm t{};
    if (!kestle::clock::local_now(t, now)) return false;
    whole = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec;
    micro = static_cast<long>(now.tv_usec);
    return true;
}

template <class Real>
Real secnds_since(Real s, Real x) {
    if (x == 0) return s;
    // A start in the future was taken yesterday.
    if (x > s) return (s + 86400) - x;
    return s - x;
}

template <class Real>
Real secnds(Real x) {
    const uint32_t saved = fp_quiet();
    Real result = 0;
    double whole = 0;
    long micro = 0;
    if (seconds_of_day(whole, micro)) {
        Real s;
        if constexpr (sizeof(Real) == sizeof(quad)) {
            // The quad form adds in quad, then keeps single precision.
            s = static_cast<quad>(static_cast<float>(static_cast<quad>(whole) + static_cast<quad>(micro) / 1000000));
        } else {
            s = static_cast<Real>(whole + static_cast<double>(micro) / 1000000.0);
        }
        result = secnds_since(s, x);
    }
    fp_restore(saved);
    return result;
}

// ---- Seconds since the epoch ----

template <class Real>
Real since_epoch(Real x) {
    const uint32_t saved = fp_quiet();
    Real result = 0;
    timeval now{};
    if (wall_clock(now)) {
        Real t;
        if constexpr (sizeof(Real) == sizeof(quad)) {
            t = static_cast<quad>(now.tv_sec) + static_cast<quad>(now.tv_usec) / 1000000 - x;
        } else {
            t = static_cast<Real>(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0 -
                                  static_cast<double>(x));
        }
        // Also a negative difference (a base in the future).
        const Real least = sizeof(Real) == sizeof(double) ? Real(1e-7) : Real(1e-7f);
        if (t >= least) result = t;
    }
    fp_restore(saved);
    return result;
}

// ---- Processor time ----

// User plus system time of the process, in 32-bit sums.
bool processor_time(int32_t &seconds, int32_t &micro) {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return false;
    seconds = static_cast<int32_t>(u.ru_utime.tv_sec + u.ru_stime.tv_sec);
    micro = static_cast<int32_t>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    return true;
}

double cpusec(bool single) {
    const uint32_t saved = fp_quiet();
    double result = 0.0;
    int32_t seconds = 0, micro = 0;
    if (processor_time(seconds, micro)) {
        if (single) {
            const double s = static_cast<float>(seconds);
            const double m = static_cast<float>(micro);
            result = static_cast<float>(s + m / 1000000.0);
        } else {
            result = seconds + micro / 1000000.0;
        }
    }
    fp_restore(saved);
    return result;
}

}  // namespace

int64_t for_system_clock_count(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    timeval now{};
    if (k == nullptr || !wall_clock(now)) return 0;
    const int64_t s = k->period != 0 ? now.tv_sec % k->period : now.tv_sec;
    return s * k->rate + now.tv_usec / (1000000 / k->rate);
}

int64_t for_system_clock_rate(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    return k != nullptr ? k->rate : 0;
}

int64_t for_system_clock_max(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    return k != nullptr ? k->max : 0;
}

float for_secnds(const float *x) { return secnds(*x); }
double for_secnds_t(const double *x) { return secnds(*x); }
void for_secnds_x(quad *result, const quad *x) { *result = secnds(*x); }

float for_since_epoch(const float *x) { return since_epoch(*x); }
double for_since_epoch_t(const double *x) { return since_epoch(*x); }
void for_since_epoch_x(quad *result, const quad *x) { *result = since_epoch(*x); }

void for_cpusec(float *result) { *result = static_cast<float>(cpusec(true)); }
void for_cpusec_t(double *result) { *result = cpusec(false); }
// Exact: the double is widened after the floating-point state is back.
void for_cpusec_x(quad *result) { *result = cpusec(false); }

int32_t mclock_(void) {
    tms t{};
    if (times(&t) == static_cast<clock_t>(-1)) return -1;
    // Ticks counted as hundredths of a second.
    return static_cast<int32_t>((t.tms_utime + t.tms_cutime + t.tms_cstime) * 1000 / 100);
}
