// The record of STOP's text on a standard unit: acquired like the unit of a
// one-item formatted WRITE, connected by default when needed, given one
// record and released.  While the standard unit cannot be connected the
// text goes straight to the unit's descriptor, so that it is never lost.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/stop_internal.h"
#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

namespace msg = kestle::msg;

// Record type codes and carriage control.
constexpr uint8_t rt_none = 0, rt_fixed = 1, rt_variable = 2, rt_segmented = 3, rt_subrecords = 4, rt_stream = 5,
                  rt_stream_lf = 6, rt_stream_cr = 7, rt_stream_crlf = 8;
constexpr uint8_t cc_fortran = 1, cc_list = 2;
// A FORTRAN record keeps room before its carriage-control character for the
// control bytes the record layer writes there.
constexpr int64_t fortran_room = 5;
constexpr int line_formatted = 743, line_unformatted = 749;

char *record_start(const LUB &u) { return u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf; }

int32_t bad_rectype(int line) {
    for__issue_diagnostic(msg::internal_check, 2, "for_stop", line);
    return msg::internal_check;   // not reached: message 8 ends the program
}

int32_t begin_formatted(LUB &u) {
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    char *const s = record_start(u);
    const int64_t recl = u.lub_recl;
    char *data = s, *limit = nullptr;
    bool direct_fixed = false;
    switch (u.lub_rectype) {
    case rt_none: case rt_fixed: case rt_stream:
        limit = s + recl;
        // Fixed records of a direct formatted unit in the dialect end in CR
        // LF of their own; their carriage control changes nothing.
        direct_fixed = u.lub_rectype == rt_fixed && u.lub_access_direct && u.lub_nuf_rules;
        if (direct_fixed) limit -= 2;
        break;
    case rt_variable: case rt_subrecords:
        data = s + 4;
        limit = data + recl - 8;
        break;
    case rt_segmented:
        return msg::inconsistent_rectype;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        limit = s + recl - 1;
        break;
    default:
        return bad_rectype(line_formatted);
    }
    const bool terminated = u.lub_rectype >= rt_stream_lf && u.lub_rectype <= rt_stream_crlf;
    const bool fortran = !direct_fixed && u.lub_carriage == cc_fortran;
    if (!direct_fixed && !terminated && (u.lub_carriage == cc_list || fortran)) --limit;
    if (fortran) data += fortran_room;
    u.lub_a_cur = data;
    u.lub_a_buf_limit = limit;
    u.lub_a_line_start = data;
    u.lub_a_rec_end = nullptr;
    if (fortran) *u.lub_a_cur++ = ' ';
    return 0;
}

int32_t begin_unformatted(LUB &u) {
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    char *const s = record_start(u);
    const int64_t recl = u.lub_recl;
    switch (u.lub_rectype) {
    case rt_fixed: case rt_stream:
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + recl;
        return 0;
    case rt_variable: case rt_subrecords:
        u.lub_a_cur = s + 4;
        u.lub_a_buf_limit = u.lub_a_cur + recl - 8;
        return 0;
    case rt_segmented: {
        const uint16_t control = 1;
        memcpy(s + 2, &control, sizeof control);
        u.lub_a_cur = s + 4;
        u.lub_a_buf_limit = u.lub_a_cur + recl - 4;
        return 0;
    }
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + recl - 1;
        return 0;
    default:
        return bad_rectype(line_unformatted);
    }
}

// The room for data from the current position: up to the record limit, and
// never past the buffer's end whatever the limit says.
int64_t room(const LUB &u) {
    char *const end = u.lub_a_buf + u.lub_buf_size;
    char *const limit = u.lub_a_buf_limit < end ? u.lub_a_buf_limit : end;
    return limit > u.lub_a_cur ? limit - u.lub_a_cur : 0;
}

// Copies both parts to the current position.  A text longer than the room
// makes the record longer; where the unit's record may not grow, what fits
// is written and the rest is cut, so that no byte lands outside the buffer.
void copy_text(LUB &u, const kestle::stop::text_parts &t) {
    const int64_t total = t.first_len + t.second_len;
    if (total > room(u)) {
        const int64_t need = total - room(u);
        for__adjust_buffer(&u, need, need);
    }
    auto put = [&u](const char *p, int64_t n) {
        const int64_t k = n < room(u) ? n : room(u);
        if (k > 0) memcpy(u.lub_a_cur, p, static_cast<size_t>(k));
        u.lub_a_cur += k;
    };
    put(t.first, t.first_len);
    put(t.second, t.second_len);
}

void write_straight(int32_t unit, const kestle::stop::text_parts &t) {
    const int fd = unit == kestle::unit::std_output ? STDOUT_FILENO : STDERR_FILENO;
    kestle::stop::write_fd(fd, t.first, t.first_len);
    kestle::stop::write_fd(fd, t.second, t.second_len);
    kestle::stop::write_fd(fd, "\n", 1);
}

}  // namespace

namespace kestle::stop {

void write_fd(int fd, const char *p, int64_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= w;
    }
}

int32_t write_record(int32_t unit, uint64_t flags, const text_parts &text) {
    io_block blk{};
    LUB *lub = nullptr;
    if (const int32_t r = for__acquire_lun(unit, &lub, &blk, sk_stop); r != 0 || lub == nullptr) {
        const int32_t n = r != 0 ? r : msg::invalid_unit;
        if (cf::has(flags, cf::err_handled)) return n;
        for__issue_diagnostic(n, 2, unit, "unknown");
        // A user error handler dismissed the message: there is no unit
        // block, but the text still reaches the user.
        write_straight(unit, text);
        return 0;
    }
    LUB &u = *lub;
    if (!u.lub_connected) {
        kestle::stamp_unit_options(u, flags);
        if (const int32_t r = for__open_default(&u, key::access_sequential, key::status_unknown, key::form_formatted))
            return kestle::statement_error_return(2, r, &u);
    }
    if (!u.lub_connected || u.lub_a_buf == nullptr) {
        for__release_lun(unit);
        write_straight(unit, text);
        return 0;
    }
    const bool formatted = u.lub_formatted != 0;
    if (const int32_t r = formatted ? begin_formatted(u) : begin_unformatted(u))
        return kestle::statement_error_return(1, r, &u);
    copy_text(u, text);
    if (const int32_t r = formatted ? for__put_sf(&u) : for__put_su(&u))
        return kestle::statement_error_return(1, r, &u);
    for__release_lun(unit);
    return 0;
}

}  // namespace kestle::stop
