// The clocks as the library reads them, set by the test.  The kit defines
// gettimeofday, getrusage and times for the whole test program; the
// library's calls reach these before the C library's.  Each thread has its
// own setting; a thread that set nothing reads the real clocks.  time and
// clock are set apart from the wall clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace kit::fake_clock {

// The wall clock of the calling thread: seconds and microseconds since the
// epoch, frozen until changed.
void set_wall(int64_t seconds, int64_t micro);
// The wall clock at a UTC calendar time.
void set_wall_utc(int year, int month, int day, int hour, int minute, int second, int64_t micro = 0);
// The processor time that getrusage reports (user and system).
void set_rusage(int64_t user_s, int64_t user_us, int64_t system_s, int64_t system_us);
// The clock ticks that times reports.
void set_times(clock_t user, clock_t system, clock_t children_user, clock_t children_system);
// The seconds that time() and the processor clock that clock() report.
void set_time(time_t seconds);
void set_processor_clock(clock_t ticks);
// Make the call fail with EFAULT.
void fail_wall();
void fail_rusage();
void fail_times();
// Back to the real clocks.
void reset();

// Seconds since the epoch of a UTC calendar time.
int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace kit::fake_clock
