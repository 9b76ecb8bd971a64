// SYSTEM_CLOCK, SECNDS, the seconds since the epoch, the processor time and
// mclock_, on clocks set by the test; the floating-point state around them;
// and threads that each read a clock of their own.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/fake_clock.h"

namespace {

namespace clk = kit::fake_clock;
namespace fpe = kestle::fpe;
using quad = __float128;

// Applies to the child's environment, so each test picks its own local zone. POSIX signs run
// backwards: "<+0530>-5:30" is a zone five and a half hours ahead of UTC.
kit::ChildOptions zone(const char *tz) {
    kit::ChildOptions o;
    o.env = {{"TZ", tz}};
    return o;
}

// The short counts are taken from the seconds modulo a period. At 1000000007.25 s, kind 2 repeats
// after 32 s: the remainder is 7.25 s, or 7250 at 1000 per second. Kind 4 repeats after 214748 s:
// the remainder is 133319.25 s, or 1333192500 at 10000 per second. Kind 8 counts microseconds
// without wrapping here, and a kind outside 2, 4 and 8 gives 0 from all three routines.
TEST(Clock, SystemClockByKind) {
    struct Case {
        int32_t kind;
        int64_t count, rate, max;
    } const cases[] = {
        {2, 7250, 1000, 32767},
        {4, 1333192500, 10000, 2147483647},
        {8, 1000000007250000, 1000000, INT64_MAX},
        {3, 0, 0, 0},
        {1, 0, 0, 0},
        {16, 0, 0, 0},
    };
    clk::set_wall(1000000007, 250000);
    for (const Case &c : cases) {
        EXPECT_EQ(for_system_clock_count(c.kind), c.count) << c.kind;
        EXPECT_EQ(for_system_clock_rate(c.kind), c.rate) << c.kind;
        EXPECT_EQ(for_system_clock_max(c.kind), c.max) << c.kind;
    }
    // The short counts wrap before their maximum.
    clk::set_wall(31, 999999);
    // 31.999999 s is the last value of the kind 2 period, with the microseconds cut off, not
    // rounded; one microsecond later the count restarts at 0.
    EXPECT_EQ(for_system_clock_count(2), 31999);
    clk::set_wall(32, 0);
    EXPECT_EQ(for_system_clock_count(2), 0);
    clk::set_wall(214747, 999999);
    // One step below 214748 * 10000 = 2147480000, where the count wraps, and so still short of the
    // reported maximum 2147483647.
    EXPECT_EQ(for_system_clock_count(4), 2147479999);
    clk::fail_wall();
    EXPECT_EQ(for_system_clock_count(8), 0);
    // The clock settings outlive a test in this process, so tests that change the clock here put
    // it back for those that follow.
    clk::reset();
}

// SECNDS in the three kinds, printed exactly.
void print_secnds(double x) {
    // The same argument goes through all three precisions. %a prints the exact binary value, so a
    // difference in the last bit shows in the text.
    const float xf = static_cast<float>(x);
    const quad xq = x;
    quad rq = 0;
    for_secnds_x(&rq, &xq);
    printf("%a %a %a|", static_cast<double>(for_secnds(&xf)), for_secnds_t(&x), static_cast<double>(rq));
}

TEST(Clock, SecondsSinceMidnight) {
    // Local time five and a half hours ahead of UTC.
    const auto r = kit::run_child(
        [] {
            clk::set_wall_utc(2024, 3, 5, 6, 30, 1, 500000);   // 12:00:01.5 local
            // 06:30:01.5 UTC is 12:00:01.5 local, or 43201.5 s since midnight; with 1.5 subtracted
            // the next line gives 43200.
            print_secnds(0.0);
            print_secnds(1.5);
            clk::set_wall_utc(2024, 3, 4, 18, 30, 10);         // 00:00:10 local
            // Ten seconds past midnight minus 86000 is -85990; a negative difference gets one day
            // of 86400 s added, which gives 410.
            print_secnds(86000.0);
            // 43201.123457: REAL(4) and the REAL(16) form keep single
            // precision (43201.125), REAL(8) keeps double.
            clk::set_wall_utc(2024, 3, 5, 6, 30, 1, 123457);
            // Neighbouring REAL(4) values are 1/256 s apart at this size, so .123457 lands on
            // 32/256 = .125.
            print_secnds(0.0);
            clk::fail_wall();
            // A clock that cannot be read gives 0.0 whatever the argument, not -5 and not a value
            // wrapped by a day.
            print_secnds(5.0);
        },
        zone("<+0530>-5:30"));
    char expected[512];
    // The expected numbers pass through the same %a format, so the text comparison is one of exact
    // values.
    snprintf(expected, sizeof expected, "%a %a %a|%a %a %a|%a %a %a|%a %a %a|%a %a %a|", 43201.5, 43201.5, 43201.5,
             43200.0, 43200.0, 43200.0, 410.0, 410.0, 410.0, 43201.125, 43201.123457, 43201.125, 0.0, 0.0, 0.0);
    EXPECT_EQ(r.out, expected) << describe(r);
}

// The result is the present minus the base, held at 0 when the base lies in the future:
// 1000000007.25 - 7.25 = 1e9, while a base of 2e9 gives 0, not a negative number.
TEST(Clock, SecondsSinceTheEpoch) {
    clk::set_wall(1000000007, 250000);
    struct Case {
        double base;
        double expected;   // in every kind
    } const cases[] = {
        {7.25, 1e9},
        {1000000007.25, 0.0},             // the present itself
        {1000000007.25 - 1e-8, 0.0},      // below 1e-7
        {2e9, 0.0},                       // in the future
        {1000000000.0, 7.25},
    };
    for (const Case &c : cases) {
        const float bf = static_cast<float>(c.base);
        const quad bq = c.base;
        // Starts at -1 because 0 is a valid answer: a call that stored nothing would otherwise
        // pass the zero cases.
        quad rq = -1;
        for_since_epoch_x(&rq, &bq);
        EXPECT_EQ(for_since_epoch_t(&c.base), c.expected) << c.base;
        // REAL(4) values near 1e9 are 64 apart, so 1000000007.25 as a base would become 1000000000
        // and the result 7.25 instead of 0. Bases that change in the conversion are left out for
        // this kind.
        if (static_cast<double>(bf) == c.base) {
            EXPECT_EQ(for_since_epoch(&bf), static_cast<float>(c.expected)) << c.base;
        }
        EXPECT_TRUE(rq == c.expected) << c.base;
    }
    const float zero_f = 0.0f;
    // The true difference, 1000000007.25, rounds to 1e9 in REAL(4).
    EXPECT_EQ(for_since_epoch(&zero_f), 1e9f);

    // The REAL(16) form keeps quad precision of the microseconds.
    clk::set_wall(1000000007, 123457);
    const quad bq = 1000000000;
    quad rq = 0;
    for_since_epoch_x(&rq, &bq);
    const quad error = rq - (7 + static_cast<quad>(123457) / 1000000);
    // A result that had gone through double could be off by some 1e-16 near 7, far outside this
    // bound.
    EXPECT_TRUE(error < 1e-20 && error > -1e-20);

    clk::fail_wall();
    const double zero = 0.0;
    EXPECT_EQ(for_since_epoch_t(&zero), 0.0);
    // Must come before the next part, which compares with the system's own clock.
    clk::reset();

    // The real clock.
    const double t = for_since_epoch_t(&zero);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    EXPECT_GT(t, 1.7e9);
    // t was read before now, and tv_sec drops the fraction, so one second of slack is enough. The
    // lower bound expects a machine whose date is set later than 2023.
    EXPECT_LE(t, static_cast<double>(now.tv_sec) + 1.0);
}

TEST(Clock, ProcessorTime) {
    // Reads the processor time in three precisions, checks that they agree and returns the double.
    // The -1 start values reveal a routine that stores nothing, which matters in the failure case,
    // where 0 is expected.
    auto read = [] {
        float f = -1;
        double d = -1;
        quad q = -1;
        for_cpusec(&f);
        for_cpusec_t(&d);
        for_cpusec_x(&q);
        EXPECT_EQ(f, static_cast<float>(d));
        EXPECT_TRUE(q == d);
        return d;
    };
    clk::set_rusage(1, 500000, 0, 250000);
    EXPECT_EQ(read(), 1.75);
    // Microsecond sums beyond a second carry into the seconds.
    clk::set_rusage(2, 999999, 3, 500001);
    // 2 + 3 seconds and 999999 + 500001 = 1500000 microseconds make 6.5.
    EXPECT_EQ(read(), 6.5);
    clk::fail_rusage();
    EXPECT_EQ(read(), 0.0);

    // User time of the process and both times of its children are added, then multiplied by ten:
    // (250 + 10 + 20) * 10 = 2800.
    struct Case {
        clock_t user, system, children_user, children_system;
        int32_t expected;
    } const cases[] = {
        {250, 0, 0, 0, 2500},
        {250, 999, 10, 20, 2800},   // the process's own system time is not counted
        {0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        clk::set_times(c.user, c.system, c.children_user, c.children_system);
        EXPECT_EQ(mclock_(), c.expected) << c.user;
    }
    clk::fail_times();
    // Failure is -1 here, unlike the 0 of the processor-time routines, since 0 is also a valid
    // reading.
    EXPECT_EQ(mclock_(), -1);
    clk::reset();
}

TEST(Clock, NoTrapAndTheStateKept) {
    // The program traps on inexact and underflow, counts underflows and has a
    // sticky overflow flag; every clock value below is inexact.
    const auto r = kit::run_child([] {
        clk::set_wall(1000000007, 123457);
        clk::set_rusage(1, 333333, 0, 1);
        const uint32_t word =
            fpe::trap_inexact | fpe::trap_underflow | fpe::report_underflow | fpe::sticky_overflow;
        for_set_fpe_(&word);
        // Sampled once the word is set; each call below has to leave both values exactly as they
        // are here.
        const uint32_t state = for_get_fpe_();
        const auto mask = static_cast<uint32_t>(for__l_fpe_mask);
        const float xf = 0.5f;
        const double xd = 0.5;
        const quad xq = 0.5;
        float f;
        double d;
        quad q;
        using Call = void (*)(const float &, const double &, const quad &, float &, double &, quad &);
        // One common signature lets nine routines with different argument types run in a single
        // loop; each entry uses just the arguments it needs.
        const Call calls[] = {
            [](const float &x, const double &, const quad &, float &f, double &, quad &) { f = for_secnds(&x); },
            [](const float &, const double &x, const quad &, float &, double &d, quad &) { d = for_secnds_t(&x); },
            [](const float &, const double &, const quad &x, float &, double &, quad &q) { for_secnds_x(&q, &x); },
            [](const float &x, const double &, const quad &, float &f, double &, quad &) { f = for_since_epoch(&x); },
            [](const float &, const double &x, const quad &, float &, double &d, quad &) { d = for_since_epoch_t(&x); },
            [](const float &, const double &, const quad &x, float &, double &, quad &q) { for_since_epoch_x(&q, &x); },
            [](const float &, const double &, const quad &, float &f, double &, quad &) { for_cpusec(&f); },
            [](const float &, const double &, const quad &, float &, double &d, quad &) { for_cpusec_t(&d); },
            [](const float &, const double &, const quad &, float &, double &, quad &q) { for_cpusec_x(&q); },
        };
        uint32_t seen[9][2];
        for (int i = 0; i < 9; ++i) {
            calls[i](xf, xd, xq, f, d, q);
            // Read straight after each call, so a changed state can be traced to one entry of the
            // table.
            seen[i][0] = for_get_fpe_();
            seen[i][1] = static_cast<uint32_t>(for__l_fpe_mask);
        }
        const uint32_t off = 0;
        for_set_fpe_(&off);
        printf("%x %x|", state, mask);
        for (const auto &s : seen) printf("%x %x|", s[0], s[1]);
    });
    // A trap raised inside a clock routine would end the child early, so a normal exit is part of
    // the check.
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    std::string expected = "1000011 1000211|";
    // The pair from before the calls, then the same pair once for each of the nine calls.
    for (int i = 0; i < 9; ++i) expected += "1000011 1000211|";
    EXPECT_EQ(r.out, expected);
}

// Each thread reads a clock of its own and must see only its own date,
// time and seconds.
int mismatches(int64_t utc, int64_t micro, const char *date, const char *time, float seconds) {
    // Has to run on the thread that does the reading, because the setting belongs to the calling
    // thread.
    clk::set_wall(utc, micro);
    int bad = 0;
    const float zero = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        // Sized to the text with no room for a terminator, hence memcmp below and not a string
        // comparison.
        char d[9], t[8];
        for_date(d, 9);
        for_time(t, 8);
        // Counts rounds, not fields: a round with several wrong values adds one. Exact float
        // comparison works because both expected values are multiples of 1/4.
        if (memcmp(d, date, 9) != 0 || memcmp(t, time, 8) != 0 || for_secnds(&zero) != seconds) ++bad;
    }
    return bad;
}

TEST(Clock, ThreadsReadTheirOwnClock) {
    const auto r = kit::run_child(
        [] {
            // -1 shows up in the output if a thread ends without storing its count.
            int a = -1, b = -1;
            std::thread first([&] {
                // 14 * 3600 + 3 * 60 + 2.25 = 50582.25 seconds since midnight; the zone is UTC, so
                // local time equals the time set.
                a = mismatches(clk::utc_seconds(2024, 3, 5, 14, 3, 2), 250000, "05-Mar-24", "14:03:02", 50582.25f);
            });
            std::thread second([&] {
                b = mismatches(clk::utc_seconds(1999, 12, 31, 23, 59, 58), 750000, "31-Dec-99", "23:59:58",
                               86398.75f);
            });
            // Both threads write into a and b by reference, so both must have finished before the
            // values are printed.
            first.join();
            second.join();
            printf("%d %d", a, b);
        },
        zone("UTC0"));
    EXPECT_EQ(r.out, "0 0") << describe(r);
}

}  // namespace
