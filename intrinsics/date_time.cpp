// DATE, IDATE, TIME and DATE_AND_TIME: the calendar at the call, from the
// wall clock and the local zone.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intrinsics/clock_internal.h"
#include "intrinsics/text_result.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace {

using kestle::store_blanks;
using kestle::store_padded;

// The month abbreviations of the C library's fixed date text, whatever the
// program's locale.
constexpr const char month_names[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr size_t date_length = 9;   // dd-Mmm-yy
constexpr size_t time_length = 8;   // hh:mm:ss

void two_digits(char *out, long v) {
    v = labs(v) % 100;
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

enum class Text { date, time };

// The compatibility DATE or TIME text, blanks when there is no clock;
// returns its length.
size_t compat_text(Text which, char *out) {
    const size_t length = which == Text::date ? date_length : time_length;
    timeval now{};
    tm t{};
    if (!kestle::clock::local_now(t, now)) {
        memset(out, ' ', length);
    } else if (which == Text::date) {
        two_digits(out, t.tm_mday);
        out[2] = '-';
        memcpy(out + 3, month_names[t.tm_mon % 12], 3);
        out[6] = '-';
        two_digits(out + 7, t.tm_year + 1900L);
    } else {
        two_digits(out, t.tm_hour);
        out[2] = ':';
        two_digits(out + 3, t.tm_min);
        out[5] = ':';
        two_digits(out + 6, t.tm_sec);
    }
    return length;
}

// The entries' results are always 0.
int32_t store_compat_text(Text which, char *result, int32_t length) {
    char text[date_length];
    const size_t n = compat_text(which, text);
    store_padded(result, length, text, n);
    return 0;
}

int32_t fill_compat_text(Text which, char *result) {
    compat_text(which, result);
    return 0;
}

template <class Int>
int32_t idate(Int *month, Int *day, Int *year) {
    timeval now{};
    tm t{};
    const bool known = kestle::clock::local_now(t, now);
    *month = static_cast<Int>(known ? t.tm_mon + 1 : 0);
    *day = static_cast<Int>(known ? t.tm_mday : 0);
    *year = static_cast<Int>(known ? (t.tm_year + 1900) % 100 : 0);
    return 0;
}

// ---- DATE_AND_TIME ----

constexpr int32_t offset_unavailable = -1;

// Local time minus UTC in minutes, from the calendar fields of the same
// second (the seconds of the two never differ).
int32_t zone_offset(time_t seconds, const tm &local) {
    tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return offset_unavailable;
    int32_t days;
    if (utc.tm_year > local.tm_year) days = -1;
    else if (utc.tm_year < local.tm_year) days = 1;
    else days = local.tm_yday - utc.tm_yday;
    return ((days * 24) + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min;
}

// The processor-dependent "not available" value of a VALUES kind.
int64_t not_available(int32_t kind) {
    return kind == 2 ? -32767 : kind == 4 ? -2147483647 : -9223372036854775807;
}

template <class Int>
void store_values(void *values, const int64_t (&v)[8]) {
    Int *out = static_cast<Int *>(values);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<Int>(v[i]);
}

// Any kind but 2, 4 and 8 stores nothing.
void store_values(void *values, int32_t kind, const int64_t (&v)[8]) {
    switch (kind) {
    case 2: store_values<int16_t>(values, v); break;
    case 4: store_values<int32_t>(values, v); break;
    case 8: store_values<int64_t>(values, v); break;
    default: break;
    }
}

void store_zone(char *zone, int32_t zone_len, int32_t offset) {
    if (offset == offset_unavailable) {
        store_blanks(zone, zone_len);
        return;
    }
    const int32_t magnitude = abs(offset);
    char text[8];
    snprintf(text, sizeof text, "%c%2.2d%2.2d", offset > 0 ? '+' : '-', magnitude / 60 % 100, magnitude % 60);
    store_padded(zone, zone_len, text, 5);
}

}  // namespace

int32_t for_date_numeric(char *date) { return fill_compat_text(Text::date, date); }
int32_t for_date(char *result, int32_t length) { return store_compat_text(Text::date, result, length); }
int32_t for_idate(int16_t *month, int16_t *day, int16_t *year) { return idate(month, day, year); }
int32_t for_jdate(int32_t *month, int32_t *day, int32_t *year) { return idate(month, day, year); }
int32_t for_kdate(int64_t *month, int64_t *day, int64_t *year) { return idate(month, day, year); }
int32_t for_time_numeric(char *time) { return fill_compat_text(Text::time, time); }
int32_t for_time(char *result, int32_t length) { return store_compat_text(Text::time, result, length); }

void for_date_and_time(char *date, int32_t date_len, char *time, int32_t time_len, char *zone, int32_t zone_len,
                       void *values, int32_t values_kind) {
    // A short argument is a severe error; should a handler dismiss it, that
    // argument is left as it was and the others are still filled.
    if (date != nullptr && date_len < 8) {
        for__issue_diagnostic(kestle::msg::date_too_short, 1, date_len);
        date = nullptr;
    }
    if (time != nullptr && time_len < 10) {
        for__issue_diagnostic(kestle::msg::time_too_short, 1, time_len);
        time = nullptr;
    }
    if (zone != nullptr && zone_len < 5) {
        for__issue_diagnostic(kestle::msg::zone_too_short, 1, zone_len);
        zone = nullptr;
    }

    timeval now{};
    tm local{};
    if (!kestle::clock::local_now(local, now)) {
        // No clock: every part is "not available".
        store_blanks(date, date_len);
        store_blanks(time, time_len);
        store_blanks(zone, zone_len);
        if (values != nullptr) {
            int64_t v[8];
            for (int64_t &e : v) e = not_available(values_kind);
            store_values(values, values_kind, v);
        }
        return;
    }
    const long millis = static_cast<long>(now.tv_usec) / 1000;

    if (date != nullptr) {
        char text[32];
        snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        store_padded(date, date_len, text, 8);
    }
    if (time != nullptr) {
        char text[32];
        snprintf(text, sizeof text, "%02d%02d%02d.%3.3ld", local.tm_hour, local.tm_min, local.tm_sec, millis);
        store_padded(time, time_len, text, 10);
    }
    if (zone == nullptr && values == nullptr) return;
    const int32_t offset = zone_offset(now.tv_sec, local);
    if (zone != nullptr) store_zone(zone, zone_len, offset);
    if (values != nullptr) {
        const int64_t zone_value = offset != offset_unavailable ? offset : not_available(values_kind);
        const int64_t v[8] = {local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday, zone_value,
                              local.tm_hour,         local.tm_min,       local.tm_sec,  millis};
        store_values(values, values_kind, v);
    }
}
