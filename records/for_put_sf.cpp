// The end of a formatted sequential record: completed by its record type
// code (padding, length words, terminator), given its carriage control,
// and written.
//
// The record lies in the buffer from the record start to the highest
// written position (the current pointer when none): after the reserved
// leading word of variable records, and, under FORTRAN carriage control,
// after 5 bytes of room for the control bytes, its carriage-control
// character first.

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"

namespace {

using namespace kestle;
using namespace kestle::records;

constexpr int line_segmented = 2217, line_bad_rectype = 2246;

// Where the carriage-control character and the data of a FORTRAN record lie.
constexpr int64_t cc_at = 5, data_at = 6;

// How one record ends: the conditions the record type and the carriage
// control share.
struct record_end {
    bool child, terminal;
    bool nonadvancing;   // the file's non-advancing WRITE flag; no entry: a child transfer
    bool terminated;     // the stream record types get their terminator
    bool list_lf;        // LIST carriage control appends LF
};

record_end describe(const LUB &u, const for_file_entry *e) {
    record_end r{};
    r.child = u.lub_child_depth > 0;
    r.terminal = u.lub_layout == layout_terminal;
    r.nonadvancing = e != nullptr ? e->pending != 0 : r.child;
    const bool line_held_open = e != nullptr && e->pending && !r.child && r.terminal;
    r.terminated = u.lub_carriage != cc_fortran && !u.lub_cc_pending && !line_held_open;
    const bool stream_type = u.lub_rectype >= rt_stream && u.lub_rectype <= rt_stream_crlf;
    r.list_lf = u.lub_carriage == cc_list && !(u.lub_access_direct && u.lub_nuf_rules) && !stream_type &&
                !u.lub_cc_pending && !(r.terminal && r.nonadvancing);
    return r;
}

int64_t terminator_bytes(uint8_t rectype) {
    return rectype == rt_stream_crlf ? 2 : (rectype == rt_stream_lf || rectype == rt_stream_cr) ? 1 : 0;
}

// The record's length once completed and given its carriage control.
int64_t final_length(const LUB &u, const record_end &r, int64_t n) {
    switch (u.lub_rectype) {
    case rt_fixed: n = n > u.lub_recl ? n : u.lub_recl; break;
    case rt_variable: case rt_subrecords: n += 4; break;
    default: n += r.terminated ? terminator_bytes(u.lub_rectype) : 0; break;
    }
    if (u.lub_carriage == cc_fortran) return (n > data_at ? n : data_at) + 1;
    return n + (r.list_lf ? 1 : 0);
}

int32_t complete(LUB &u, const record_end &r, char *s, int64_t &n) {
    switch (u.lub_rectype) {
    case rt_none: case rt_stream:
        return 0;
    case rt_fixed:
        if (n < u.lub_recl) memset(s + n, ' ', static_cast<size_t>(u.lub_recl - n));
        n = u.lub_recl;
        if (u.lub_access_direct && u.lub_nuf_rules && r.terminated && n >= 2) {
            s[n - 2] = '\r';
            s[n - 1] = '\n';
        }
        return 0;
    case rt_variable: case rt_subrecords:
        return frame_length_words(u, s, n);
    case rt_segmented:
        return internal_check(line_segmented);
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        if (!r.terminated) return 0;
        if (u.lub_rectype != rt_stream_lf) s[n++] = '\r';
        if (u.lub_rectype != rt_stream_cr) s[n++] = '\n';
        return 0;
    default:
        return internal_check(line_bad_rectype);
    }
}

// On a terminal the line continues while a non-advancing WRITE holds it.
void note_continued_line(const record_end &r, for_file_entry *e) {
    if (r.terminal && e != nullptr) continued_line(*e) = nonadvancing(*e) && !r.child ? 1 : 0;
}

// LIST: a line the file still owes is ended first with a line feed of its
// own, unless a non-advancing WRITE continues it on a terminal.
int32_t list_carriage(LUB &u, const record_end &r, for_file_entry *e, char *s, int64_t &n) {
    if (e != nullptr && line_owed(*e)) {
        if (!(continued_line(*e) && r.terminal) && for__write_output(&u, "\n", 1) == -1) {
            u.lub_errno = errno;
            return msg::write_error;
        }
        lf_owed(*e) = prompt_open(*e) = 0;
    }
    if (r.list_lf) s[n++] = '\n';
    return 0;
}

void fortran_state(LUB &u, for_file_entry *e, fortran_control::line_state after) {
    if (e == nullptr) return;
    if (after == fortran_control::continued_after) {
        lf_owed(*e) = prompt_open(*e) = 0;
        continued_line(*e) = 1;
        return;
    }
    const bool prompt = after == fortran_control::prompt_after;
    lf_owed(*e) = prompt ? 0 : 1;
    prompt_open(*e) = prompt ? 1 : 0;
    continued_line(*e) = 0;
    e->holder = &u;
}

// FORTRAN: the control bytes replace the carriage-control character and
// the room before it; a record of no characters counts as one blank.
int32_t write_fortran(LUB &u, for_file_entry *e, char *s, int64_t n) {
    char *const data = s + data_at;
    char *const end = s + n > data ? s + n : data;
    const fortran_control f = fortran_carriage(u, e, n > cc_at ? s[cc_at] : ' ');
    char *const from = data - f.before_len;
    memcpy(from, f.before, f.before_len);
    char *to = end;
    if (f.cr_after) *to++ = '\r';
    fortran_state(u, e, f.after);
    return write_record(u, from, to - from);
}

}  // namespace

int32_t for__put_sf(LUB *lub) {
    LUB &u = *lub;
    if (u.lub_a_buf == nullptr) return 0;
    for_file_entry *const e = u.lub_a_file_entry;
    char *s = record_start(u);
    const char *const end = u.lub_a_rec_end != nullptr ? u.lub_a_rec_end : u.lub_a_cur;
    int64_t n = end > s ? end - s : 0;
    const record_end r = describe(u, e);
    if (int32_t rc = room_after_record(u, s, n, final_length(u, r, n) - n)) return rc;
    if (int32_t rc = complete(u, r, s, n)) return rc;
    if (u.lub_carriage == cc_fortran) return write_fortran(u, e, s, n);
    if (u.lub_carriage == cc_list) {
        if (int32_t rc = list_carriage(u, r, e, s, n)) return rc;
    }
    // A dollar ends only the record it was met in.
    u.lub_cc_pending = 0;
    note_continued_line(r, e);
    return write_record(u, s, n);
}
