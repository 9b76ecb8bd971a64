// One input field: found in place in the record from the current pointer,
// ended early by a separator (except under A), padded with blanks when the
// record runs out under PAD='YES', and converted into the item.

#include <cstring>

#include "format/fmt_input.h"
#include "format/fmt_internal.h"
#include "kestle/format.h"
#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_in {
namespace {

bool in(int32_t tc, int32_t lo, int32_t hi) { return tc >= lo && tc <= hi; }

// Integers and logicals (5 to 17) by their byte width.
int item_width(int32_t tc) {
    switch (tc) {
    case 5: case 6: case 14: return 1;
    case 7: case 8: case 15: return 2;
    case 11: case 12: case 17: return 8;
    default: return 4;
    }
}

void store_integer(void *at, int32_t tc, int64_t v) {
    switch (item_width(tc)) {
    case 1: { const auto x = static_cast<int8_t>(v); memcpy(at, &x, 1); break; }
    case 2: { const auto x = static_cast<int16_t>(v); memcpy(at, &x, 2); break; }
    case 4: { const auto x = static_cast<int32_t>(v); memcpy(at, &x, 4); break; }
    default: memcpy(at, &v, 8); break;
    }
}

void set_shape(ISB &b, int64_t w, int64_t d, int64_t e) {
    b.isb_w = w;
    b.isb_d = static_cast<uint16_t>(d);
    b.isb_e = static_cast<uint16_t>(e);
}

int64_t by_type(const int8_t (&table)[fmt_width_table_size], int32_t tc) { return table[tc]; }

// O, Z and B of a character item: a width that follows its length.
int64_t raw_width(int64_t w, int64_t length, int64_t per_char, int64_t least) {
    if (w != fmt_width_by_length) return w;
    return per_char * length > least ? per_char * length : least;
}

// The field shape of a descriptor given without a width: 0 or 61.
int32_t default_shape(ISB &b, const dsc_itm_info &item) {
    const int32_t tc = item.type;
    if (tc < 0 || tc >= fmt_width_table_size) return msg::format_mismatch;
    const bool real = in(tc, 25, 52), integer = in(tc, 5, 17), chars = tc == tc_char || tc == tc_char_57;
    const int64_t length = item.elem_size > 0 ? item.elem_size : 0;
    const fedg_shape &r = for__fedg_fmt_table[tc];
    switch (b.isb_opcode) {
    case op_a:
        b.isb_w = length;
        return 0;
    case op_d: case op_e: case op_f: case op_en: case op_es:
        if (!real) return msg::format_mismatch;
        set_shape(b, r.w, b.isb_opcode == op_en ? r.d - 1 : r.d, r.e);
        return 0;
    case op_g:
        if (real) set_shape(b, r.w, r.d, r.e);
        else if (integer) set_shape(b, by_type(for__i_fmt_table, tc), 0, 0);
        else if (chars) b.isb_w = length;
        else return msg::format_mismatch;
        return 0;
    case op_i:
        if (!integer) return msg::format_mismatch;
        set_shape(b, by_type(for__i_fmt_table, tc), 0, 0);
        return 0;
    case op_l:
        if (!integer) return msg::format_mismatch;
        set_shape(b, 2, 0, 0);
        return 0;
    case op_o: case op_z:
        set_shape(b, raw_width(by_type(for__oz_fmt_table, tc), length, 3, 7), 0, 0);
        return 0;
    case op_b:
        set_shape(b, raw_width(for__b_fmt_table[tc], length, 8, 17), 0, 0);
        return 0;
    default:
        return 0;
    }
}

// The type code an item takes under the descriptor when item types are
// coerced.
int32_t coerced(int8_t opcode, int32_t tc) {
    if (opcode < 0 || opcode >= fmt_opcode_table_size || tc < 0 || tc >= fmt_width_table_size) return tc;
    const uint8_t *table = for__coerce_data_types[opcode];
    return table != nullptr && table[tc] != 0 ? table[tc] : tc;
}

char separator(const LUB &u, const ISB &b) {
    constexpr uint8_t decimal_comma = 2;
    return (b.isb_edit_flags & isb::edit_dc) != 0 || u.lub_decimal == decimal_comma ? ';' : ',';
}

// A short field's copy, blank-padded to w: small ones in the caller's
// room, larger ones on the heap.
struct pad_copy {
    char room[128];
    char *heap = nullptr;

    char *make(const char *from, int64_t n, int64_t w) {
        char *p = room;
        if (w + 1 > static_cast<int64_t>(sizeof room)) {
            void *block = nullptr;
            if (for__get_vm(w + 1, 0, &block) != 0) return nullptr;
            p = heap = static_cast<char *>(block);
        }
        if (n > 0) memcpy(p, from, static_cast<size_t>(n));   // an empty record has no bytes at all
        memset(p + n, ' ', static_cast<size_t>(w - n));
        p[w] = '\0';
        return p;
    }
    // 0 or the heap wrapper's number.
    int32_t release() {
        char *p = heap;
        heap = nullptr;
        return p != nullptr ? for__free_vm(p) : 0;
    }
};

}  // namespace

int32_t characters_left(LUB &u, int32_t tc, void *elem) {
    if (!in(tc, 5, 17)) return fail(u, msg::format_mismatch);
    const int64_t left = u.lub_a_buf_limit - u.lub_a_cur;
    store_integer(elem, tc, left > 0 ? left : 0);
    return 0;
}

void store_size(LUB &u) {
    if (u.lub_a_size_var != nullptr) store_integer(u.lub_a_size_var, u.lub_size_var_type, u.lub_size_count);
}

int32_t read_field(LUB &u, ISB &b, const dsc_itm_info &item, void *elem, bool *ends) {
    *ends = false;
    dsc_itm_info element;
    element.addr = elem;
    element.byte_len = element.elem_size = item.elem_size;
    element.type = u.lub_coerce_types ? coerced(b.isb_opcode, item.type) : item.type;
    element.descriptor = item.descriptor;
    if (const int32_t r = default_shape(b, element)) return fail(u, r);
    const int64_t w = b.isb_w > 0 ? b.isb_w : 0;
    char *const cur = u.lub_a_cur;
    const int64_t left = u.lub_a_buf_limit > cur ? u.lub_a_buf_limit - cur : 0;
    // Without PAD an internal file's field must fit its record whole, before
    // any separator is looked for.
    if (fmt_int::internal_file(u) && !u.lub_pad_active) {
        if (u.lub_a_buf == nullptr) return fail(u, msg::eof_during_read);
        if (w > left)
            return fail(u, !u.lub_std_semantics || nonadvancing(u) ? msg::eor_during_read : msg::too_much_data);
    }
    int64_t n = w < left ? w : left;
    bool separated = false;
    if (b.isb_opcode != op_a && b.isb_opcode != op_aw && n > 0) {
        if (const void *s = memchr(cur, separator(u, b), static_cast<size_t>(n))) {
            n = static_cast<const char *>(s) - cur;
            separated = true;
        }
    }
    const int64_t consumed = n + (separated ? 1 : 0);
    const char *field = cur;
    int64_t width = n;
    bool moves_on_failure = true;
    pad_copy pad;
    if (!separated && n < w) {
        const bool nonadvancing_read = nonadvancing(u);
        if (u.lub_pad_active) {
            if (!nonadvancing_read || n != 0) {
                field = pad.make(cur, n, w);
                if (field == nullptr) return fail(u, msg::insufficient_vm);
                u.lub_pad_count += w - n;
                width = w;
            }
        } else if (u.lub_std_semantics) {
            return fail(u, nonadvancing_read ? msg::eor_during_read : msg::too_much_data);
        } else {
            moves_on_failure = false;   // the field is cut to what the record holds
        }
        if (nonadvancing_read) u.lub_eor_pending = 1;
    }
    if (u.lub_size_active) u.lub_size_count += consumed;
    const int64_t w_given = b.isb_w;
    b.isb_w = width;
    const int32_t r = for__cvt_value(&b, field, &element);
    b.isb_w = w_given;
    if (r == 0 || moves_on_failure) u.lub_a_cur = cur + consumed;
    recount_readahead(u);
    const int32_t freed = pad.release();
    if (r != 0) {
        if (u.lub_size_active) store_size(u);
        return fail(u, r);
    }
    if (freed != 0) return fail(u, freed);
    *ends = u.lub_eor_pending != 0;
    return 0;
}

}  // namespace kestle::fmt_in
