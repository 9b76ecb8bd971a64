// Records of formatted output: where a new record begins and ends in the
// buffer, the end of a record, and the end of the statement.

#include <cstring>

#include "format/fmt_direct.h"
#include "format/fmt_internal.h"
#include "format/fmt_output.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace kestle::fmt_out {
namespace {

constexpr int line_bad_rectype = 1893;

// Record type codes and carriage control.
constexpr uint8_t rt_none = 0, rt_fixed = 1, rt_variable = 2, rt_segmented = 3, rt_subrecords = 4, rt_stream = 5,
                  rt_stream_lf = 6, rt_stream_crlf = 8;
constexpr uint8_t cc_fortran = 1, cc_list = 2;
// A FORTRAN record keeps 5 bytes of room before its carriage-control
// character for the control bytes the record layer writes there.
constexpr int64_t fortran_room = 5;

bool terminated_type(uint8_t rectype) { return rectype >= rt_stream_lf && rectype <= rt_stream_crlf; }

// The dollar of a FORTRAN record: its carriage-control character tells the
// record layer to leave the line open.
void dollar_fixup(LUB &u) {
    if (!u.lub_cc_pending || u.lub_carriage != cc_fortran) return;
    char &c = record_start(u)[fortran_room];
    if (c == ' ') c = '$';
    else if (c == '+') c = '\0';
    u.lub_cc_pending = 0;
}

// One record written: 0 or the delivered status.
int32_t write_record(LUB &u) {
    dollar_fixup(u);
    if (const int32_t r = for__put_sf(&u)) return fail(u, r);
    ++u.lub_recnum;
    u.lub_no_record = 0;
    if (give_back_readahead(u) != 0) return fail(u, msg::write_error);
    return 0;
}

}  // namespace

int32_t fail(LUB &u, int32_t msgnum) { return for__stmt_error(&u, 1, msgnum, msgnum); }

int32_t prepare_record(LUB &u) {
    char *const s = record_start(u);
    const int64_t recl = u.lub_recl;
    switch (u.lub_rectype) {
    case rt_none: case rt_fixed: case rt_stream:
        u.lub_a_cur = s;
        // Fixed records of a direct formatted unit in the dialect end in CR LF
        // of their own; their carriage control changes nothing.
        if (u.lub_rectype == rt_fixed && u.lub_formatted && u.lub_access_direct && u.lub_nuf_rules) {
            u.lub_a_buf_limit = s + recl - 2;
            return 0;
        }
        u.lub_a_buf_limit = s + recl;
        break;
    case rt_variable: case rt_subrecords:
        u.lub_a_cur = s + 4;   // after the leading length word
        u.lub_a_buf_limit = s + recl - 4;
        break;
    case rt_segmented:
        return msg::inconsistent_rectype;
    default:
        if (!terminated_type(u.lub_rectype)) {
            for__issue_diagnostic(msg::internal_check, 2, module_name, line_bad_rectype);
            return msg::internal_check;   // not reached: message 8 ends the program
        }
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + recl - 1;
        break;
    }
    // Room for the terminator that LIST and FORTRAN add; the stream types
    // counted theirs already.
    const bool carriage = u.lub_carriage == cc_list || u.lub_carriage == cc_fortran;
    if (carriage && !terminated_type(u.lub_rectype)) --u.lub_a_buf_limit;
    if (u.lub_carriage == cc_fortran) u.lub_a_cur += fortran_room;
    return 0;
}

void blank_fill(LUB &u) {
    char *const end = u.lub_a_buf + u.lub_buf_size;
    char *const limit = u.lub_a_buf_limit < end ? u.lub_a_buf_limit : end;
    if (limit > u.lub_a_cur) memset(u.lub_a_cur, ' ', static_cast<size_t>(limit - u.lub_a_cur));
}

int32_t begin_record(LUB &u) {
    if (const int32_t r = prepare_record(u)) return r;
    blank_fill(u);
    u.lub_a_line_start = u.lub_a_cur;
    u.lub_a_rec_end = u.lub_a_cur;
    return 0;
}

bool room_for(LUB &u, int64_t n, int64_t divisor) {
    // The current pointer may lie past the limit after X or T: the distance
    // is taken as addresses, never as a pointer beyond the buffer.
    const auto cur = reinterpret_cast<uintptr_t>(u.lub_a_cur), limit = reinterpret_cast<uintptr_t>(u.lub_a_buf_limit);
    const uintptr_t end = cur + static_cast<uintptr_t>(n);
    if (end < cur) return false;
    if (end <= limit) return true;
    // Internal and direct records have the length they have.
    if (fmt_int::internal_file(u) || fmt_dir::direct_statement(u)) return false;
    const uintptr_t missing = end - limit;
    if (missing > static_cast<uintptr_t>(INT64_MAX)) return false;
    const auto need = static_cast<int64_t>(missing);
    int64_t preferred = u.lub_recl / divisor;
    if (preferred < 512) preferred = 512;
    if (preferred < need) preferred = need;
    // A T past the buffer's end leaves the current pointer where a moved
    // buffer does not take it along: it is kept as an offset instead.
    const uintptr_t offset = cur - reinterpret_cast<uintptr_t>(u.lub_a_buf);
    if (for__adjust_buffer(&u, need, preferred) != 0) return false;
    u.lub_a_cur = u.lub_a_buf + offset;
    return true;
}

// The next record of an internal file, blank until written.
int32_t next_internal_record(LUB &u, bool another) {
    if (!another) return 0;
    if (!fmt_int::next_record(u)) return fail(u, msg::too_many_records);
    blank_fill(u);
    u.lub_zero_len_item = 0;
    return 0;
}

int32_t end_record(LUB &u, bool another) {
    if (fmt_int::internal_file(u)) return next_internal_record(u, another);
    if (fmt_dir::direct_statement(u)) return fmt_dir::end_output_record(u, another);
    // A record ended inside a non-advancing statement is a whole record.
    const bool held_open = !in_child(u) && nonadvancing(u);
    if (held_open) u.lub_a_file_entry->pending = 0;
    int32_t r = write_record(u);
    if (r == 0 && another) {
        r = begin_record(u);
        if (r != 0) r = fail(u, r);
        u.lub_zero_len_item = 0;
    }
    // The error disposition rule has abandoned the open record on failure.
    if (held_open && r == 0) u.lub_a_file_entry->pending = 1;
    return r;
}

int32_t end_statement(LUB &u, bool empty_met) {
    ISB &b = *u.lub_a_fmt_isb;
    // Direct records end by their own rule; an internal file's records are
    // already in the variable.
    if (fmt_dir::direct_statement(u)) {
        if (const int32_t r = fmt_dir::end_output_records(u)) return r;
    } else if (!nonadvancing(u) && !in_child(u) && !fmt_int::internal_file(u)) {
        const bool suppressed = u.lub_final_suppressed != 0;
        u.lub_final_suppressed = 0;
        // A statement whose items had no elements writes its record only
        // when nothing else decides against it.
        bool write = !suppressed;
        if (u.lub_zero_len_item != 0 || (empty_met && u.lub_reversion_rec != 0)) {
            u.lub_zero_len_item = 0;
            if (u.lub_data_transferred) {
                u.lub_data_transferred = 0;
                write = true;
            } else {
                write = u.lub_reversion_rec == 0 && !suppressed;
            }
        }
        if (write) {
            if (const int32_t r = end_record(u, false)) return r;
        }
    }
    if ((b.isb_item_flags & isb::item_owned_format) != 0) {
        if (const int32_t r = for__format_free(&b)) return fail(u, r);
    }
    if (b.isb_deferred_err != 0) return fail(u, msg::output_conversion);
    return for__stmt_end(&u);
}

}  // namespace kestle::fmt_out
