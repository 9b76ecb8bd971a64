/*
 * Keeps one record of clock settings per thread and defines C library clock functions that consult
 * it first. The set_ and fail_ functions only write that record; the extern "C" functions at the
 * end read it on every call, so a setting shows from the next call on the same thread. Unset
 * clocks are read through clock_gettime or a direct system call, because calling the replaced
 * function by name would come straight back here.
 */
#include "tests/kit/fake_clock.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>

namespace kit::fake_clock {

namespace {

enum class Mode { real, fake, fail };

// The first three clocks carry a Mode and so can also be made to fail; the last two have only a
// flag, so they are either set or real. The default values mean real throughout.
struct Clocks {
    Mode wall = Mode::real;
    timeval now{};
    Mode usage = Mode::real;
    timeval user{}, system{};
    Mode ticks = Mode::real;
    tms t{};
    bool seconds_set = false;
    time_t seconds = 0;
    bool processor_set = false;
    clock_t processor = 0;
};

thread_local Clocks clocks;

}  // namespace

void set_wall(int64_t seconds, int64_t micro) {
    clocks.wall = Mode::fake;
    clocks.now = {static_cast<time_t>(seconds), static_cast<suseconds_t>(micro)};
}

// timegm reads the fields as UTC whatever the local time zone, and carries fields that are out of
// range: 1970, 1, 2, 0, 0, 0 gives 86400, and so does January 1 with hour 24.
int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

void set_wall_utc(int year, int month, int day, int hour, int minute, int second, int64_t micro) {
    set_wall(utc_seconds(year, month, day, hour, minute, second), micro);
}

void set_rusage(int64_t user_s, int64_t user_us, int64_t system_s, int64_t system_us) {
    clocks.usage = Mode::fake;
    clocks.user = {static_cast<time_t>(user_s), static_cast<suseconds_t>(user_us)};
    clocks.system = {static_cast<time_t>(system_s), static_cast<suseconds_t>(system_us)};
}

void set_times(clock_t user, clock_t system, clock_t children_user, clock_t children_system) {
    clocks.ticks = Mode::fake;
    clocks.t = {user, system, children_user, children_system};
}

void set_time(time_t seconds) {
    clocks.seconds_set = true;
    clocks.seconds = seconds;
}

void set_processor_clock(clock_t ticks) {
    clocks.processor_set = true;
    clocks.processor = ticks;
}

void fail_wall() { clocks.wall = Mode::fail; }
void fail_rusage() { clocks.usage = Mode::fail; }
void fail_times() { clocks.ticks = Mode::fail; }
// Assigning a fresh record also clears the two set flags, but only for the calling thread.
void reset() { clocks = Clocks{}; }

}  // namespace kit::fake_clock

using kit::fake_clock::clocks;
using kit::fake_clock::Mode;

extern "C" int gettimeofday(struct timeval *tv, void *) noexcept {
    switch (clocks.wall) {
    case Mode::fake: *tv = clocks.now; return 0;
    case Mode::fail: errno = EFAULT; return -1;
    case Mode::real: break;
    }
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return -1;
    tv->tv_sec = ts.tv_sec;
    // Truncates rather than rounds: 1999 ns becomes 1 microsecond.
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

extern "C" int getrusage(int who, struct rusage *usage) noexcept {
    switch (clocks.usage) {
    case Mode::fake:
        *usage = {};
        // The same times are given whatever who asks for, and the fields not set here stay zero.
        usage->ru_utime = clocks.user;
        usage->ru_stime = clocks.system;
        return 0;
    case Mode::fail: errno = EFAULT; return -1;
    case Mode::real: break;
    }
    return static_cast<int>(syscall(SYS_getrusage, who, usage));
}

extern "C" clock_t times(struct tms *buffer) noexcept {
    switch (clocks.ticks) {
    // The elapsed-tick result is constant, so the difference between two faked calls is zero.
    case Mode::fake: *buffer = clocks.t; return 1000;
    case Mode::fail: errno = EFAULT; return static_cast<clock_t>(-1);
    case Mode::real: break;
    }
    return static_cast<clock_t>(syscall(SYS_times, buffer));
}

extern "C" time_t time(time_t *out) noexcept {
    time_t t;
    if (clocks.seconds_set) {
        t = clocks.seconds;
    } else {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        t = ts.tv_sec;
    }
    if (out != nullptr) *out = t;
    return t;
}

extern "C" clock_t clock(void) noexcept {
    if (clocks.processor_set) return clocks.processor;
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return static_cast<clock_t>(-1);
    // With CLOCKS_PER_SEC at 1000000 a tick is 1000 ns, so 2 s and 500000 ns give 2000500.
    return static_cast<clock_t>(ts.tv_sec * CLOCKS_PER_SEC + ts.tv_nsec / (1000000000 / CLOCKS_PER_SEC));
}
