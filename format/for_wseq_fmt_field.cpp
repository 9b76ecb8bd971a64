// One field of formatted output: the width of a descriptor given without
// one (a default shape from the width tables, or a minimal width for w = 0),
// and the value written into the record.

#include <cstring>

#include "format/fmt_internal.h"
#include "format/fmt_output.h"
#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/format.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_out {
namespace {

// A minimal-width field of up to 64 characters is formatted on the stack; a wider one borrows heap
// memory for the length of the call.
constexpr int64_t scratch_in_call = 64;
constexpr int32_t not_taken = -1;   // the descriptor does not take the item: 61

// These range tests rest on the numbering of the type codes: a code added between the two ends
// would be accepted as well.
bool integer_or_logical(int tc) { return tc >= tc_int1 && tc <= tc_log8; }
bool real_or_complex(int tc) { return tc >= tc_vax_f && tc <= tc_complex16; }
bool character(int tc) { return tc == tc_char || tc == tc_char_57; }

// The index is not checked here. write_field refuses a type outside the tables before field_width
// runs, and the other table lookups by type rely on that too.
const fedg_shape &shape(int tc) { return for__fedg_fmt_table[tc]; }

// The product saturates instead of overflowing; a width of INT64_MAX is later refused by the
// INT32_MAX tests of both writers. With least 7 and per_char 3, a length of 2 gives 6, raised to
// 7, and a length of 4 gives 12.
int64_t length_width(int64_t len, int64_t least, int64_t per_char) {
    const int64_t w = len > INT64_MAX / per_char ? INT64_MAX : len * per_char;
    return w > least ? w : least;
}
int64_t oz_width(const dsc_itm_info &it) {
    const int8_t w = for__oz_fmt_table[it.type];
    return w == fmt_width_by_length ? length_width(it.elem_size, 7, 3) : w;
}
int64_t b_width(const dsc_itm_info &it) {
    const int16_t w = for__b_fmt_table[it.type];
    return w == fmt_width_by_length ? length_width(it.elem_size, 17, 8) : w;
}

// Overwrites the descriptor's own d and e, which write_field saves beforehand and puts back after
// the field.
void set_real_shape(ISB &b, int tc, int d_less) {
    b.isb_w = shape(tc).w;
    b.isb_d = static_cast<uint16_t>(shape(tc).d - d_less);
    b.isb_e = static_cast<uint16_t>(shape(tc).e);
}

// The flag is what makes write_field choose write_minimal; w is then only the size of the scratch
// field, not the width that reaches the record.
void minimal(ISB &b, int64_t w) {
    b.isb_edit_flags |= isb::edit_default_width;
    b.isb_w = w;
}

// G of an integer, logical or character item: its width; not_taken for other items.
int32_t g_width(ISB &b, const dsc_itm_info &it, bool min_width) {
    if (integer_or_logical(it.type)) {
        if (min_width) minimal(b, for__i_fmt_table[it.type]);
        else b.isb_w = for__i_fmt_table[it.type];
        return 0;
    }
    // No minimal flag here, even for w = 0: write_minimal drops leading blanks and stops at the
    // next one, which would cut a text such as "a b" down to "a".
    if (character(it.type)) {
        b.isb_w = it.elem_size;
        return 0;
    }
    return not_taken;
}

// The field width by base opcode: 0, or not_taken.
int32_t field_width(ISB &b, const dsc_itm_info &it) {
    const int tc = it.type;
    const bool w0 = b.isb_w == 0;
    switch (b.isb_opcode) {
    case op_a: b.isb_w = it.elem_size; return 0;
    case op_d: case op_e: case op_f: case op_es: case op_en:
        if (!real_or_complex(tc)) return not_taken;
        // EN gets one decimal fewer than the table's d: a table d of 7 would become 6.
        set_real_shape(b, tc, b.isb_opcode == op_en ? 1 : 0);
        return 0;
    case op_g:
        b.isb_edit_flags |= isb::edit_g;
        if (real_or_complex(tc)) {
            set_real_shape(b, tc, 0);
            return 0;
        }
        return g_width(b, it, false);
    case op_i:
        if (!integer_or_logical(tc)) return not_taken;
        b.isb_w = for__i_fmt_table[tc];
        return 0;
    case op_l:
        if (!integer_or_logical(tc)) return not_taken;
        b.isb_w = 2;
        return 0;
    case op_o: case op_z: b.isb_w = oz_width(it); return 0;
    case op_b: b.isb_w = b_width(it); return 0;
    // A width given in the format stands. Only w = 0 is derived, from the type's base plus the d
    // in hand.
    case op_dwd: case op_ewd: case op_ewde: case op_fwd: case op_enwd: case op_enwde: case op_eswd: case op_eswde:
    case op_ex:
        if (w0) minimal(b, shape(tc).min_base + b.isb_d);
        return 0;
    case op_gwd:
        if (!w0) return 0;
        b.isb_edit_flags |= isb::edit_g;
        if (integer_or_logical(tc) || character(tc)) return g_width(b, it, true);
        minimal(b, shape(tc).min_base + b.isb_d);
        return 0;
    case op_gwde:
        if (!w0) return 0;
        b.isb_edit_flags |= isb::edit_g;
        if (real_or_complex(tc)) {
            minimal(b, shape(tc).w);
            b.isb_e = static_cast<uint16_t>(shape(tc).e);
            if (b.isb_d == 0) b.isb_d = static_cast<uint16_t>(shape(tc).d);
            return 0;
        }
        return g_width(b, it, true);
    case op_iw: case op_iwm:
        if (w0 && integer_or_logical(tc)) minimal(b, for__i_fmt_table[tc]);
        break;
    case op_ow: case op_owm: case op_zw: case op_zwm:
        if (w0) minimal(b, oz_width(it));
        break;
    case op_bw: case op_bwm:
        if (w0) minimal(b, b_width(it));
        break;
    default:
        return 0;
    }
    // Ow.m, Zw.m and Bw.m are never narrower than their m digits.
    if ((b.isb_opcode == op_owm || b.isb_opcode == op_zwm || b.isb_opcode == op_bwm) && b.isb_w < b.isb_d)
        b.isb_w = b.isb_d;
    return 0;
}

// A minimal-width field: formatted into scratch, its leading blanks
// dropped, an infinity shortened, then copied up to its first blank.
int32_t write_minimal(LUB &u, ISB &b, const dsc_itm_info &it) {
    int64_t w = b.isb_w;
    const int64_t d = b.isb_d;
    // Widens the scratch field where the table width cannot hold d digits. Under G, w = 12 with d
    // = 10 becomes 16; otherwise w = 12 with d = 20 becomes 21, while w = 12 with d = 5 stays.
    if (w > 0) {
        if ((b.isb_edit_flags & isb::edit_g) != 0 && w < d + 6) w = d + 6;
        else if (w < d) w = d + 1;
    }
    if (w < 0 || w > INT32_MAX) return msg::output_overflows_record;
    char local[scratch_in_call];
    char *scratch = local;
    void *heap = nullptr;
    if (w > scratch_in_call) {
        if (const int32_t r = for__get_vm(w, 0, &heap)) return r;
        scratch = static_cast<char *>(heap);
    }
    memset(scratch, ' ', static_cast<size_t>(w));
    // The converter takes its width from the ISB, so it must see the widened w, the same number of
    // bytes that scratch was blanked for.
    b.isb_w = w;
    int32_t r = for__format_value(&it, &b, scratch);
    const char *s = scratch;
    while (w > 0 && *s == ' ') ++s, --w;
    // The sign stays in front and only w shrinks: "-Infinity" goes from 9 to 4 characters and is
    // written as "-Inf".
    const int sign = w > 0 && (*s == '+' || *s == '-') ? 1 : 0;
    if (w >= 8 + sign && memcmp(s + sign, "Infinity", 8) == 0) w = 3 + sign;
    // A field that came out all blank still yields one blank when d is 0; with d above 0 nothing
    // is written.
    if (w == 0 && d == 0) {
        s = " ";
        w = 1;
    }
    // After a conversion error the field is still copied; write_field decides afterwards what
    // becomes of the status.
    if (r == 0 || r == msg::output_conversion) {
        if (!room_for(u, w, 2)) {
            r = msg::output_overflows_record;
        } else {
            // The scan starts at the second character, so that the single blank substituted above
            // is copied and not taken for the end of the value.
            int64_t n = w > 0 ? 1 : 0;
            while (n < w && s[n] != ' ') ++n;
            memcpy(u.lub_a_cur, s, static_cast<size_t>(n));
            u.lub_a_cur += n;
        }
    }
    // A repeated descriptor must find w = 0 again to get a width for its next item, and a flag
    // left set would send a later field of explicit width through here.
    b.isb_edit_flags &= static_cast<uint8_t>(~isb::edit_default_width);
    b.isb_w = 0;
    // Freed only now because s points into scratch until the copy is done.
    if (heap != nullptr) for__free_vm(heap);
    return r;
}

int32_t write_direct(LUB &u, ISB &b, const dsc_itm_info &it) {
    const int64_t w = b.isb_w;
    // Only the value's first byte is looked at: a value that overlaps the
    // internal file from before its start is not caught.
    if (fmt_int::internal_file(u) && fmt_int::inside(u, it.addr)) return msg::write_to_self;
    if (w < 0 || w > INT32_MAX || !room_for(u, w, 2)) return msg::output_overflows_record;
    // The value is formatted straight into the record, so room is checked first. The cursor moves
    // by the full w, also after a conversion error; on other errors it stays.
    const int32_t r = for__format_value(&it, &b, u.lub_a_cur);
    if (r == 0 || r == msg::output_conversion) u.lub_a_cur += w;
    return r;
}

}  // namespace

// Settles the item's type, then its width, then writes by one of two routes. Flags of the previous
// field are cleared first: field_width sets edit_g only on its G paths, and a stale one would make
// write_minimal widen a field that is not G.
int32_t write_field(LUB &u, ISB &b, const dsc_itm_info &item) {
    b.isb_item_flags &= static_cast<uint8_t>(~isb::item_converter_option);
    b.isb_edit_flags &= static_cast<uint8_t>(~isb::edit_g);
    const dsc_itm_info *itp = &item;
    // Declared outside the block below because itp may point to it for the rest of the call.
    dsc_itm_info coerced;
    if (u.lub_coerce_types) {
        // The table is chosen by the opcode's low seven bits; an entry of 0 leaves the item's type
        // alone. Only the type code changes in the copy, while address and length stay the
        // caller's.
        const uint8_t *const to = for__coerce_data_types[static_cast<uint8_t>(b.isb_opcode) & 0x7F];
        if (to != nullptr && item.type >= 0 && item.type < fmt_width_table_size && to[item.type] != 0) {
            coerced = item;
            coerced.type = to[item.type];
            itp = &coerced;
        }
    }
    const dsc_itm_info &it = *itp;
    if (it.type < 0 || it.type >= fmt_width_table_size) return fail(u, msg::format_mismatch);
    // The shapes the tables give hold for this item only: a repeated
    // descriptor starts again from its own d and e.
    const uint16_t d = b.isb_d, e = b.isb_e;
    int32_t r = field_width(b, it);
    if (r == not_taken) {
        r = msg::format_mismatch;
    } else if ((b.isb_edit_flags & isb::edit_default_width) != 0) {
        r = write_minimal(u, b, it);
    } else {
        r = write_direct(u, b, it);
        if (r != 0 && r != msg::output_conversion) for__format_free(&b);
    }
    b.isb_d = d;
    b.isb_e = e;
    // A conversion error does not stop the statement here: it is noted in the ISB, unless the unit
    // keeps such errors quiet, and the field counts as written.
    if (r == msg::output_conversion) {
        if (!u.lub_quiet_cvt_error) b.isb_deferred_err = msg::output_conversion;
        r = 0;
    }
    if (r != 0) return fail(u, r);
    // The record's end only moves forward, so a field written left of it does not shorten the
    // record.
    if (u.lub_a_cur > u.lub_a_rec_end) u.lub_a_rec_end = u.lub_a_cur;
    return 0;
}

}  // namespace kestle::fmt_out
