// The item transfer of list-directed WRITE on external units: each value
// becomes a field of the list-directed table's width, formatted straight
// into the record buffer; full lines are written as records.  Values are
// separated by the fields' own leading blanks: no commas, no repeat counts.
//
// A conversion error (63) does not stop the list (a complex value's ends
// the statement after its pair): it is kept to the end of the statement,
// which then ends with it and leaves its last record unwritten.  It is kept across the _xmit calls of one statement, so that
// an error in an earlier item list is not lost.

#include <cstring>

#include "kestle/fmt_val.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/wseq_lis.h"
#include "records/io_frame.h"

namespace kestle::ldir {
namespace {

int32_t error_exit(out_line &ln, int32_t n) {
    return for__stmt_error(&ln.u, 1, n, ln.iostat != 0 ? ln.iostat : n);
}

// Integers, logicals and reals.  Under the unit's compact-fields option an
// integer or a real sets the call's compact mark, and logicals follow it:
// integers and logicals keep one leading blank, a real is written as a
// blank and its left-justified text.
int32_t put_number(out_line &ln, const dsc_itm_info &v, const wfs_entry &f, value_kind k) {
    LUB &u = ln.u;
    if (k != value_kind::logical && u.lub_g_zero_f) ln.compact = true;
    const int64_t w = f.w;
    if (ln.room < w) {
        if (const int32_t r = make_room(ln)) return r;
    }
    int64_t n = w;
    if (!ln.compact) {
        if (const int32_t r = fit(ln, w)) return r;
        load_edit(ln.edit, f, k, false);
        if (const int32_t r = defer_conversion_error(for__format_value(&v, &ln.edit, u.lub_a_cur), u, ln.s)) return r;
    } else {
        char field[compact_buffer];
        if (const int32_t r = format_compact(v, ln.edit, f, k, u, ln.s, field, &n)) return r;
        if (const int32_t r = fit(ln, n)) return r;
        memcpy(u.lub_a_cur, field, static_cast<size_t>(n));
    }
    u.lub_a_cur += n;
    u.lub_last_type = v.type;
    ln.s.ldir_out_flags &= static_cast<uint8_t>(~out_leading_blank);
    ln.room = ln.room > w ? ln.room - w : 0;
    return 0;
}

// A derived-type value with user-defined I/O: its child procedure writes it.
int32_t put_udio(out_line &ln, const dsc_itm_info &v) {
    if (const int32_t r = leading_blank(ln)) return r;
    const int32_t r = for__udio_lis(&ln.u, &v, 1, 0);
    if (r != 0) {
        ln.ended = true;
        ln.status = r;
    }
    return 0;
}

int32_t put_value(out_line &ln, const dsc_itm_info &v) {
    const value_kind k = kind_of(v.type);
    if (k == value_kind::udio) return put_udio(ln, v);
    const wfs_entry &f = field_of(ln.fields, v.type);
    switch (k) {
    case value_kind::none:
    case value_kind::udio:
        return msg::invalid_argument;
    case value_kind::refused:
        return msg::write_error;
    case value_kind::integer:
    case value_kind::logical:
    case value_kind::real:
        return put_number(ln, v, f, k);
    case value_kind::complex: {
        const int32_t r = wseq_complex(ln, v, f);
        ln.s.ldir_out_flags &= static_cast<uint8_t>(~out_leading_blank);
        // The pair takes a part's width for each of its parts, once it is placed.
        if ((ln.s.ldir_out_flags & out_first_part) == 0) ln.room = ln.room > 2 * f.w ? ln.room - 2 * f.w : 0;
        return r;
    }
    case value_kind::character:
        return put_characters(ln, static_cast<const char *>(v.addr), v.elem_size);
    }
    return msg::invalid_argument;
}

// The end of the call: at type code 1 the end of the statement.  A child
// statement writes no record; otherwise a record with nothing placed in it
// gets its one leading blank, so that an empty WRITE writes a record
// holding one blank.
int32_t end_of_call(out_line &ln, bool statement_end) {
    LUB &u = ln.u;
    if (ln.s.ldir_error != 0) return error_exit(ln, static_cast<int32_t>(ln.s.ldir_error));
    if (!statement_end) return 0;
    if (u.lub_empty_item) {
        u.lub_empty_item = 0;
        u.lub_elem_transferred = 0;
    }
    if (u.lub_child_depth > 0) return for__stmt_end(&u);
    if (ln.line_empty() && ln.leading_blank_pending()) {
        if (u.lub_recl < 2 && for__adjust_buffer(&u, 2 - u.lub_recl, 0) != 0)
            return error_exit(ln, msg::output_overflows_record);
        if (const int32_t r = fit(ln, 1)) return error_exit(ln, r);
        *u.lub_a_cur++ = ' ';
    }
    if (const int32_t r = write_last_record(ln)) return error_exit(ln, r);
    if (ln.s.ldir_error != 0) return error_exit(ln, static_cast<int32_t>(ln.s.ldir_error));
    return for__stmt_end(&u);
}

}  // namespace
}  // namespace kestle::ldir

int32_t for_write_seq_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    using namespace kestle::ldir;
    LUB &u = *blk->io_lub;
    out_line ln(u);
    if ((ln.s.ldir_scan_flags & scan_slash) != 0) return end_of_call(ln, false);
    const int8_t *p = items;
    const uint64_t *a = args;
    value_walk w;
    for (;;) {
        int32_t r = for__desc_ret_item(&p, &a, &w.item, &w.dims);
        // An item without data would be met again and again.
        if (r == 0 && w.item.type == tc_no_data) r = kestle::msg::invalid_argument;
        if (r != 0) return error_exit(ln, r);
        if (w.item.type == tc_end_call) return 0;
        if (w.item.type == tc_end_stmt) return end_of_call(ln, true);
        // An item without elements is skipped by itself: the items after it are written.
        start_walk(w, u);
        while (w.count > 0) {
            if (const int32_t e = put_value(ln, next_value(w, u))) return error_exit(ln, e);
            if (ln.ended) return ln.status;
            if ((ln.s.ldir_scan_flags & scan_slash) != 0) return end_of_call(ln, false);
        }
    }
}
