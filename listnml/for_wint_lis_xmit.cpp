// The item transfer of list-directed WRITE on an internal file.  The fields
// are those of external list-directed output, but the records are the
// file's elements: a value that does not fit the rest of a record moves to
// the next element (blank-filled when it is reached), never wraps by a
// line width, and no record is written.  A character value at a record's
// start gets a blank column before it instead of a leading blank; no value
// is delimited.

#include <cstring>

#include "kestle/fmt_val.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/ldir_write.h"
#include "records/io_frame.h"

namespace kestle::ldir {
namespace {

struct int_line {
    LUB &u;
    ldir_isb &s;
    ISB edit;                 // the converter's edit state (prepare_edit)
    const wfs_entry *fields;
    int32_t iostat = 0;       // the IOSTAT value of the error returned, when it is not the message number
    int32_t status = 0;       // the statement's status once it has ended (ended set)
    bool ended = false;
    bool compact = false;     // the call's compact mark
    char first_part[part_buffer];

    explicit int_line(LUB &unit) : u(unit), s(*unit.lub_a_ldir_isb), fields(fields_of(unit)) {
        prepare_edit(edit, unit, (s.ldir_out_flags & out_option44) != 0);
    }
    bool fits(int64_t n) const { return u.lub_a_cur + n <= u.lub_a_buf_limit; }
    bool at_record_start() const { return u.lub_a_cur == u.lub_a_rec_start; }
};

int32_t error_exit(int_line &il, int32_t n) {
    return for__stmt_error(&il.u, 1, n, il.iostat != 0 ? il.iostat : n);
}

void next_record(int_line &il) {
    LUB &u = il.u;
    u.lub_a_cur = u.lub_a_rec_start = u.lub_a_data_start = u.lub_a_buf_limit;
    u.lub_a_buf_limit += u.lub_recl;
    --u.lub_maxrec;
    memset(u.lub_a_cur, ' ', static_cast<size_t>(u.lub_recl));
    u.lub_last_type = 0;
}

// A field that does not fit the rest of the record moves to the next one
// while another follows.
void make_room(int_line &il, int64_t n) {
    if (il.u.lub_maxrec > 1 && !il.fits(n)) next_record(il);
}

void put_bytes(int_line &il, const char *p, int64_t n) {
    memcpy(il.u.lub_a_cur, p, static_cast<size_t>(n));
    il.u.lub_a_cur += n;
}

int32_t put_number(int_line &il, const dsc_itm_info &v, const wfs_entry &f, value_kind k) {
    LUB &u = il.u;
    if (k != value_kind::logical && u.lub_g_zero_f) il.compact = true;
    const int64_t w = f.w;
    make_room(il, w);
    if (!il.fits(w)) return msg::output_overflows_record;
    if (!il.compact) {
        load_edit(il.edit, f, k, false);
        if (const int32_t r = defer_conversion_error(for__format_value(&v, &il.edit, u.lub_a_cur), u, il.s)) return r;
        u.lub_a_cur += w;
    } else {
        char field[compact_buffer];
        int64_t n = 0;
        if (const int32_t r = format_compact(v, il.edit, f, k, u, il.s, field, &n)) return r;
        if (!il.fits(n)) return msg::output_overflows_record;
        put_bytes(il, field, n);
    }
    u.lub_last_type = v.type;
    return 0;
}

// A record's first column stays blank before a character value: always in
// standard-semantics mode, in the f77rtl mode under control_flags bit 7.
// Outside the f77rtl mode an undelimited value after a value of another
// type gets one separating blank when that fits; a DELIM mode only takes
// that blank away.
int32_t put_characters(int_line &il, const char *text, int64_t len) {
    LUB &u = il.u;
    make_room(il, len);
    const bool start = il.at_record_start();
    const int64_t column = start && (u.lub_std_semantics || u.lub_endfile_record) ? 1 : 0;
    if (!il.fits(column + len)) return msg::output_overflows_record;
    const bool separate = !start && u.lub_std_semantics && u.lub_delim == 0 && !u.lub_opt26 &&
                          u.lub_last_type != 0 && u.lub_last_type != tc_char && il.fits(1 + len);
    if (column + (separate ? 1 : 0) > 0) put_bytes(il, " ", 1);
    put_bytes(il, text, len);
    u.lub_last_type = tc_char;
    return 0;
}

// A pair no record can take: 38, with the IOSTAT value 66.
int32_t unplaceable(int_line &il) {
    il.iostat = msg::output_overflows_record;
    return msg::write_error;
}

// A complex pair: " (", the real part, the separator, the imaginary part,
// ")", in the current record, the next, or split over two records when no
// record holds it whole.
int32_t put_complex(int_line &il, const dsc_itm_info &part, const wfs_entry &f) {
    LUB &u = il.u;
    ldir_isb &s = il.s;
    if ((s.ldir_out_flags & out_first_part) == 0) {
        int64_t ignored = 0;
        const int32_t r = format_part(part, il.edit, f, u, s, il.first_part, &ignored);
        s.ldir_out_flags |= out_first_part;
        return r;
    }
    char second[part_buffer];
    int64_t len2 = 0;
    if (const int32_t r = format_part(part, il.edit, f, u, s, second, &len2)) return r;
    const int64_t len1 = text_length(il.first_part, f.w);
    const int64_t head = len1 + 3, tail = len2 + 1, total = head + tail;
    const int64_t recl = u.lub_recl;
    const bool more = u.lub_maxrec > 1;
    if (more && recl >= total) {
        if (!il.fits(total)) next_record(il);
    } else if (more && recl >= head && recl >= tail) {
        if (!il.fits(head)) next_record(il);
    } else if (more || !il.fits(total)) {
        return unplaceable(il);
    }
    char text[2 * part_buffer + 4];
    text[0] = ' ';
    text[1] = '(';
    memcpy(text + 2, il.first_part, static_cast<size_t>(len1));
    text[head - 1] = pair_separator(u);
    put_bytes(il, text, head);
    if (!il.fits(tail)) {
        // The imaginary part goes to the next record, after one blank.
        if (u.lub_maxrec <= 1) return unplaceable(il);
        next_record(il);
        if (!il.fits(1 + tail)) return unplaceable(il);
        put_bytes(il, " ", 1);
    }
    memcpy(text, second, static_cast<size_t>(len2));
    text[len2] = ')';
    put_bytes(il, text, tail);
    s.ldir_out_flags = static_cast<uint8_t>((s.ldir_out_flags & ~out_first_part) | out_pair_complete);
    u.lub_last_type = part.type;
    // A conversion error of a part ends the statement after its pair.
    return s.ldir_error == msg::output_conversion ? msg::output_conversion : 0;
}

int32_t put_value(int_line &il, const dsc_itm_info &v) {
    // A file without records has no room for any value.
    if (il.u.lub_maxrec <= 0) {
        il.iostat = msg::too_much_data;
        return msg::eof_during_read;
    }
    const value_kind k = kind_of(v.type);
    const wfs_entry &f = field_of(il.fields, v.type);
    switch (k) {
    case value_kind::none:
        return msg::invalid_argument;
    case value_kind::refused:
        return msg::write_error;
    case value_kind::udio:
        // The child sees unit -6.
        if (const int32_t r = for__udio_lis(&il.u, &v, 1, 1)) {
            il.ended = true;
            il.status = r;
        }
        return 0;
    case value_kind::integer:
    case value_kind::logical:
    case value_kind::real:
        return put_number(il, v, f, k);
    case value_kind::complex:
        return put_complex(il, v, f);
    case value_kind::character:
        return put_characters(il, static_cast<const char *>(v.addr), v.elem_size);
    }
    return msg::invalid_argument;
}

// An item whose storage lies inside the internal file.
bool inside_file(const LUB &u, const dsc_itm_info &item) {
    if (item.byte_len == 0) return false;
    const auto a = reinterpret_cast<uintptr_t>(item.addr);
    const auto start = reinterpret_cast<uintptr_t>(u.lub_a_internal_start);
    return a >= start && a < start + static_cast<uintptr_t>(u.lub_internal_size);
}

}  // namespace
}  // namespace kestle::ldir

int32_t for_write_int_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    using namespace kestle::ldir;
    namespace msg = kestle::msg;
    LUB &u = *blk->io_lub;
    int_line il(u);
    const int8_t *p = items;
    const uint64_t *a = args;
    value_walk w;
    bool stop = (il.s.ldir_scan_flags & kestle::ldir::scan_slash) != 0;
    while (!stop) {
        int32_t r = for__desc_ret_item(&p, &a, &w.item, &w.dims);
        // An item without data would be met again and again.
        if (r == 0 && w.item.type == tc_no_data) r = msg::invalid_argument;
        if (r != 0) return error_exit(il, r);
        if (w.item.type == tc_end_call) return 0;
        if (w.item.type == tc_end_stmt) break;
        if (inside_file(u, w.item)) return error_exit(il, msg::write_to_self);
        // An item without elements is skipped by itself: the items after it are written.
        start_walk(w, u);
        while (w.count > 0 && !stop) {
            if (const int32_t e = put_value(il, next_value(w, u))) return error_exit(il, e);
            if (il.ended) return il.status;
            stop = (il.s.ldir_scan_flags & kestle::ldir::scan_slash) != 0;
        }
    }
    if (il.s.ldir_error != 0) return error_exit(il, static_cast<int32_t>(il.s.ldir_error));
    if (stop) return 0;
    if (u.lub_empty_item) {
        u.lub_empty_item = 0;
        u.lub_elem_transferred = 0;
    }
    return for__stmt_end(&u);
}
