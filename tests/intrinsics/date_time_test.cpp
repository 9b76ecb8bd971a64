// DATE, TIME, IDATE and DATE_AND_TIME on a clock set by the test, in child
// processes that fix the local zone with a POSIX TZ string.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "tests/kit/child.h"
#include "tests/kit/fake_clock.h"

namespace {

namespace clk = kit::fake_clock;

kit::ChildOptions zone(const char *tz) {
    kit::ChildOptions o;
    // With stack traces off, the error output holds the message alone, which the tests of short
    // arguments compare as a whole.
    o.env = {{"TZ", tz}, {"FOR_DISABLE_STACK_TRACE", "yes"}};
    return o;
}

// A result area of n bytes inside a larger one filled with '#', printed
// whole: writing past the result shows.
struct Area {
    // Has no terminator, so the contents are read through shown with a length, which must not
    // exceed 40.
    char bytes[40];
    explicit Area() { memset(bytes, '#', sizeof bytes); }
    std::string shown(size_t n = 20) const { return std::string(bytes, n); }
};

// Each expected text has eight fields of 20 characters: DATE at lengths 9, 12 and 5 and in its
// form without a length, then TIME at 8, 10 and 5 and without a length. A longer result is padded
// with blanks, a shorter one is cut ("05-Ma"), and the '#' after it must survive.
TEST(DateTime, CompatibilityTexts) {
    struct Case {
        const char *tz;
        int64_t utc;
        const char *expected;
    } const cases[] = {
        {"UTC0", clk::utc_seconds(2024, 3, 5, 14, 3, 2),
         "05-Mar-24###########|05-Mar-24   ########|05-Ma###############|05-Mar-24###########|"
         "14:03:02############|14:03:02  ##########|14:03###############|14:03:02############|"},
        // Local time, not UTC: one day later, and leading zeros.
        {"<+0530>-5:30", clk::utc_seconds(2024, 3, 4, 20, 0, 0),
         "05-Mar-24###########|05-Mar-24   ########|05-Ma###############|05-Mar-24###########|"
         "01:30:00############|01:30:00  ##########|01:30###############|01:30:00############|"},
        {"<-01>1", clk::utc_seconds(2000, 1, 1, 0, 59, 59),
         "31-Dec-99###########|31-Dec-99   ########|31-De###############|31-Dec-99###########|"
         "23:59:59############|23:59:59  ##########|23:59###############|23:59:59############|"},
    };
    for (const Case &c : cases) {
        const int64_t utc = c.utc;
        const auto r = kit::run_child(
            [utc] {
                // The quarter second must leave no trace in the texts, which stop at whole
                // seconds.
                clk::set_wall(utc, 250000);
                Area a[8];
                for_date(a[0].bytes, 9);
                for_date(a[1].bytes, 12);
                for_date(a[2].bytes, 5);
                // Takes no length and writes nine characters; its TIME counterpart below writes
                // eight.
                for_date_numeric(a[3].bytes);
                for_time(a[4].bytes, 8);
                for_time(a[5].bytes, 10);
                for_time(a[6].bytes, 5);
                for_time_numeric(a[7].bytes);
                for (const Area &x : a) printf("%s|", x.shown().c_str());
            },
            zone(c.tz));
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, c.expected) << c.tz;
    }
}

TEST(DateTime, IdateInEveryKind) {
    const auto r = kit::run_child(
        [] {
            clk::set_wall_utc(2099, 12, 31, 23, 59, 59);
            // The second element of each pair is a guard: a routine that stored 32 bits through
            // these 16-bit pointers would overwrite its -1.
            int16_t m2[2] = {-1, -1}, d2[2] = {-1, -1}, y2[2] = {-1, -1};
            int32_t m4 = 0, d4 = 0, y4 = 0;
            int64_t m8 = 0, d8 = 0, y8 = 0;
            for_idate(m2, d2, y2);
            for_jdate(&m4, &d4, &y4);
            for_kdate(&m8, &d8, &y8);
            printf("%d %d %d %d %d %d|%d %d %d|%lld %lld %lld", m2[0], d2[0], y2[0], m2[1], d2[1], y2[1], m4, d4,
                   y4, static_cast<long long>(m8), static_cast<long long>(d8), static_cast<long long>(y8));
        },
        zone("UTC0"));
    // The year comes back as its last two digits, 2099 as 99, in all three integer sizes.
    EXPECT_EQ(r.out, "12 31 99 -1 -1 -1|12 31 99|12 31 99") << describe(r);
}

// DATE(9), TIME(12), ZONE(5) and VALUES of kind 4, then VALUES of kinds 2, 8
// and 3 (eight elements written and no more; kind 3 none).
std::string date_and_time_at(int64_t utc, int64_t micro) {
    // Runs in a child whose zone is already set. The clock stands still, so the four calls below
    // see the same instant and their VALUES can be compared.
    clk::set_wall(utc, micro);
    Area date, time, zone;
    int32_t v4[9];
    // 77 marks elements that were not written; the ninth lies just past the eight that VALUES has.
    for (int32_t &v : v4) v = 77;
    // DATE and TIME get more room than their 8 and 10 characters, so the blank padding shows too.
    for_date_and_time(date.bytes, 9, time.bytes, 12, zone.bytes, 5, v4, 4);
    int16_t v2[9];
    for (int16_t &v : v2) v = 77;
    // A null text argument with length 0 counts as absent and raises no error, unlike a real
    // argument of length 0.
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v2, 2);
    int64_t v8[9];
    for (int64_t &v : v8) v = 77;
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v8, 8);
    int64_t v3[2] = {77, 77};
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v3, 3);
    // One character more than each length passed in, so that the '#' behind it is visible.
    std::string s = date.shown(10) + "|" + time.shown(13) + "|" + zone.shown(6) + "|";
    char buf[64];
    for (int32_t v : v4) s += std::to_string(v) + " ";
    s += "|";
    bool same = true;
    // Kind 4 is printed in full, so it is enough to check that kinds 2 and 8 hold the same eight
    // values.
    for (int i = 0; i < 8; ++i) same = same && v2[i] == v4[i] && v8[i] == v4[i];
    // These are the guards past the eight values and the untouched kind 3 array; all four should
    // still read 77.
    snprintf(buf, sizeof buf, "%s %d %lld %lld %lld", same ? "same" : "differ", v2[8], static_cast<long long>(v8[8]),
             static_cast<long long>(v3[0]), static_cast<long long>(v3[1]));
    return s + buf;
}

// VALUES holds year, month, day, offset from UTC in minutes, hour, minute, second and
// milliseconds. For +0530 the offset is 5 * 60 + 30 = 330, and 14:03:02 UTC becomes 19:33:02.
// Microseconds are cut, not rounded: 250999 gives 250, and 999999 gives 999 without carrying into
// the next second.
TEST(DateTime, DateAndTimeByZone) {
    struct Case {
        const char *tz;
        int64_t utc;
        int64_t micro;
        const char *expected;
    } const cases[] = {
        {"UTC0", clk::utc_seconds(2024, 3, 5, 14, 3, 2), 250000,
         "20240305 #|140302.250  #|-0000#|2024 3 5 0 14 3 2 250 77 |same 77 77 77 77"},
        {"<+0530>-5:30", clk::utc_seconds(2024, 3, 5, 14, 3, 2), 250999,
         "20240305 #|193302.250  #|+0530#|2024 3 5 330 19 33 2 250 77 |same 77 77 77 77"},
        {"<-03>3", clk::utc_seconds(2024, 3, 5, 1, 0, 0), 7000,
         "20240304 #|220000.007  #|-0300#|2024 3 4 -180 22 0 0 7 77 |same 77 77 77 77"},
        // Across the turn of the year: local 31 December against UTC 1 January.
        {"<-01>1", clk::utc_seconds(2025, 1, 1, 0, 30, 0), 0,
         "20241231 #|233000.000  #|-0100#|2024 12 31 -60 23 30 0 0 77 |same 77 77 77 77"},
        {"<+14>-14", clk::utc_seconds(2024, 12, 31, 12, 0, 0), 999999,
         "20250101 #|020000.999  #|+1400#|2025 1 1 840 2 0 0 999 77 |same 77 77 77 77"},
    };
    for (const Case &c : cases) {
        const int64_t utc = c.utc, micro = c.micro;
        const auto r = kit::run_child([utc, micro] { printf("%s", date_and_time_at(utc, micro).c_str()); }, zone(c.tz));
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, c.expected) << c.tz;
    }
}

// Handler that ignores its arguments; after it returns 1 the program carries on past the severe
// error instead of ending.
int32_t dismiss(int32_t *, int32_t *, char *, int64_t *, int32_t) { return 1; }

// Each case makes one argument too short and gives the other two exactly the length they need, so
// the message can only come from that one. The last case shows that length 0 with a real pointer
// is an error, not an absent argument.
TEST(DateTime, ShortArgumentsAreSevere) {
    struct Case {
        int date_len, time_len, zone_len;
        int status;
        const char *err;
    } const cases[] = {
        {7, 10, 5, 175, "viruvi: severe (175): DATE argument to DATE_AND_TIME is too short (LEN=7), required LEN=8\n"},
        {8, 9, 5, 176, "viruvi: severe (176): TIME argument to DATE_AND_TIME is too short (LEN=9), required LEN=10\n"},
        {8, 10, 4, 177, "viruvi: severe (177): ZONE argument to DATE_AND_TIME is too short (LEN=4), required LEN=5\n"},
        {0, 10, 5, 175, "viruvi: severe (175): DATE argument to DATE_AND_TIME is too short (LEN=0), required LEN=8\n"},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [c] {
                clk::set_wall_utc(2024, 3, 5, 14, 3, 2);
                Area date, time, zone;
                for_date_and_time(date.bytes, c.date_len, time.bytes, c.time_len, zone.bytes, c.zone_len, nullptr, 4);
            },
            zone("UTC0"));
        // The exit status of the child is the number of the message.
        EXPECT_TRUE(r.exited && r.status == c.status) << describe(r);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(DateTime, ADismissedShortArgumentIsLeftAlone) {
    const auto r = kit::run_child(
        [] {
            for__establish_user_error_handler(dismiss, nullptr, nullptr, nullptr);
            clk::set_wall_utc(2024, 3, 5, 14, 3, 2);
            Area date, time, zone;
            // Zeroed, so the 2024 printed from the first element proves that VALUES was filled
            // although all three texts were too short.
            int32_t v[8] = {};
            for_date_and_time(date.bytes, 7, time.bytes, 9, zone.bytes, 4, v, 4);
            printf("%s|%s|%s|%d", date.shown(10).c_str(), time.shown(10).c_str(), zone.shown(6).c_str(), v[0]);
            // Uses the same areas again, which works because the first call left them full of '#'.
            // Only TIME is short now: DATE and ZONE are written, so one dismissed error does not
            // stop the other arguments.
            for_date_and_time(date.bytes, 8, time.bytes, 9, zone.bytes, 5, nullptr, 4);
            printf("|%s|%s|%s", date.shown(10).c_str(), time.shown(10).c_str(), zone.shown(6).c_str());
        },
        zone("UTC0"));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "##########|##########|######|2024|20240305##|##########|-0000#");
}

// Without a clock the texts are blanked over their full length and no further, and VALUES is set
// to -32767, the negative of the largest 16-bit integer, which is how DATE_AND_TIME marks a value
// as not available.
TEST(DateTime, NoClockGivesBlanksAndNotAvailable) {
    const auto r = kit::run_child(
        [] {
            clk::fail_wall();
            Area date, time, zone, d;
            // Starts at zero; the first and last elements are printed to show that the marker
            // reaches both ends of the array.
            int16_t v[8] = {};
            for_date_and_time(date.bytes, 8, time.bytes, 10, zone.bytes, 5, v, 2);
            for_date(d.bytes, 9);
            printf("%s|%s|%s|%s|%d %d", date.shown(10).c_str(), time.shown(11).c_str(), zone.shown(6).c_str(),
                   d.shown(10).c_str(), v[0], v[7]);
        },
        zone("UTC0"));
    EXPECT_EQ(r.out, "        ##|          #|     #|         #|-32767 -32767") << describe(r);
}

}  // namespace
