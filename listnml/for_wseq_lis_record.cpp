// The records of list-directed WRITE on external units: where a record's
// room begins and ends, the room left on the line, and the wrap that writes
// a record and starts the next.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/wseq_lis.h"
#include "records/record_layer.h"

namespace kestle::ldir {
namespace {

using namespace kestle::records;

constexpr int line_bad_rectype = 1417;

// Record types whose terminator lies inside RECL.
bool terminated_type(uint8_t rectype) { return rectype >= rt_stream_lf && rectype <= rt_stream_crlf; }

// After a record write: the next record, or, when the write failed, the
// same record begun again, so that nothing is written past its room; the
// failure is the statement's to report at its end.
int32_t next_record(out_line &ln, int32_t written) {
    LUB &u = ln.u;
    if (written != 0) {
        ln.s.ldir_error = written;
        ln.write_failed = true;
        const int32_t r = start_record(u);
        ln.room = room_now(ln);
        return r;
    }
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    if (const int32_t r = start_record(u)) return r;
    ++u.lub_recnum;
    u.lub_rec_partial = 0;
    ln.room = room_now(ln);
    return 0;
}

// A record unit's record ends the line: the next one owes its leading blank.
int32_t write_record_line(out_line &ln) {
    LUB &u = ln.u;
    u.lub_last_type = 0;
    u.lub_empty_item = 0;
    ln.s.ldir_out_flags |= out_leading_blank;
    return next_record(ln, for__put_sf(&u));
}

}  // namespace

out_line::out_line(LUB &unit)
    : u(unit), s(*unit.lub_a_ldir_isb), fields(fields_of(unit)), fortran(unit.lub_carriage == cc_fortran) {
    prepare_edit(edit, unit, (s.ldir_out_flags & out_option44) != 0);
    room = room_now(*this);
}

int32_t start_record(LUB &u) {
    char *const base = record_start(u);
    const int64_t recl = u.lub_recl;
    bool fixed_direct = false;
    switch (u.lub_rectype) {
    case rt_none: case rt_fixed: case rt_stream:
        // Formatted direct records of the dialect end in CR LF inside RECL.
        fixed_direct = u.lub_rectype == rt_fixed && u.lub_access_direct && u.lub_nuf_rules;
        u.lub_a_cur = base;
        u.lub_a_buf_limit = base + recl - (fixed_direct ? 2 : 0);
        break;
    case rt_variable: case rt_subrecords:
        u.lub_a_cur = base + 4;   // the leading length word
        u.lub_a_buf_limit = u.lub_a_cur + recl - 8;
        break;
    case rt_segmented:
        return msg::inconsistent_rectype;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        u.lub_a_cur = base;
        u.lub_a_buf_limit = base + recl - 1;
        break;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_wseq_lis", line_bad_rectype);
        return msg::internal_check;
    }
    if (!fixed_direct && u.lub_carriage == cc_list && !terminated_type(u.lub_rectype)) --u.lub_a_buf_limit;
    if (!fixed_direct && u.lub_carriage == cc_fortran) {
        if (!terminated_type(u.lub_rectype)) --u.lub_a_buf_limit;
        u.lub_a_cur += 5;   // the room before the carriage-control character
    }
    u.lub_a_data_start = u.lub_a_line_start = u.lub_a_cur;
    u.lub_a_rec_end = nullptr;
    u.lub_a_direct_mark = nullptr;
    return 0;
}

int64_t room_now(const out_line &ln) {
    const LUB &u = ln.u;
    int64_t room = u.lub_line_width - (u.lub_a_cur - record_start(u)) - (ln.fortran ? 1 : 0);
    // The carriage-control column still to come takes a byte of the record.
    const int64_t left = u.lub_a_buf_limit - u.lub_a_cur - (ln.fortran && ln.leading_blank_pending() ? 1 : 0);
    if (left < room) room = left;
    return room > 0 ? room : 0;
}

int32_t fit(out_line &ln, int64_t n) {
    LUB &u = ln.u;
    const int64_t over = (u.lub_a_cur - u.lub_a_buf_limit) + n;
    if (over <= 0) return 0;
    if (for__adjust_buffer(&u, over, 512) == 0 && u.lub_a_cur + n <= u.lub_a_buf_limit) return 0;
    return msg::output_overflows_record;
}

int32_t leading_blank(out_line &ln) {
    if (!ln.leading_blank_pending()) return 0;
    ln.s.ldir_out_flags &= static_cast<uint8_t>(~out_leading_blank);
    if (ln.room < 2 && !(ln.room == 1 && ln.fortran)) {
        ln.room = 0;
        return 0;
    }
    if (const int32_t r = fit(ln, 1)) return r;
    *ln.u.lub_a_cur++ = ' ';
    if (!ln.fortran) --ln.room;
    return 0;
}

int32_t wrap(out_line &ln) {
    LUB &u = ln.u;
    if (internal_unit(u)) return msg::output_overflows_record;
    if (!u.lub_access_stream) return write_record_line(ln);
    // The bytes go out as they are and the line continues.
    const uint8_t rectype = u.lub_rectype, carriage = u.lub_carriage;
    u.lub_rectype = rt_stream;
    u.lub_carriage = cc_none;
    const int32_t written = for__put_sf(&u);
    u.lub_rectype = rectype;
    u.lub_carriage = carriage;
    return next_record(ln, written);
}

int32_t make_room(out_line &ln) { return ln.line_empty() ? 0 : wrap(ln); }

int32_t write_last_record(out_line &ln) { return write_record_line(ln); }

}  // namespace kestle::ldir
