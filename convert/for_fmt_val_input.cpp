// Edit-descriptor item conversion, the module's input half: for__cvt_value
// reads a field of isb_w characters into one I/O item under the data edit
// descriptor the format interpreter left in the ISB.

#include <limits>

#include "convert/for_fmt_val.h"
#include "kestle/cvt_int.h"
#include "kestle/cvt_real.h"
#include "kestle/cvtas_parse.h"
#include "kestle/fmt_val.h"
#include "kestle/types/cvt_status.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_val {
namespace {

// Input takes the rounding field that output builds.
static_assert(CVTAS_IN_EXTENDED == cvt_real::round_enable && CVTAS_IN_ROUND_UP == cvt_real::round_up &&
              CVTAS_IN_ROUND_DOWN == cvt_real::round_down && CVTAS_IN_ROUND_ZERO == cvt_real::round_zero &&
              CVTAS_IN_ROUND_AWAY == cvt_real::round_away);

// A converted value into a 1-byte or 2-byte item: stored when it fits, 0 and
// status 8 when it does not; nothing after a failed conversion, so the item
// keeps its value.
template <class N>
void to_narrow(int64_t value, void *dest, int32_t *status) {
    if (*status != cvt_ok) return;
    if (value >= std::numeric_limits<N>::min() && value <= std::numeric_limits<N>::max()) {
        store(dest, static_cast<N>(value));
    } else {
        store(dest, N{0});
        *status = cvt_overflow;
    }
}

void to_int8(int64_t value, void *dest, int32_t *status) { to_narrow<int8_t>(value, dest, status); }
void to_int16(int64_t value, void *dest, int32_t *status) { to_narrow<int16_t>(value, dest, status); }
void to_uint8(int64_t value, void *dest, int32_t *status) { to_narrow<uint8_t>(value, dest, status); }
void to_uint16(int64_t value, void *dest, int32_t *status) { to_narrow<uint16_t>(value, dest, status); }

// A converted integer or logical value into an item of n bytes.  The 4-byte
// and 8-byte converters leave 0 after a failure, and the item takes it.
void store_integer(void *dest, uint8_t n, int64_t value, int32_t *status, bool narrow_signed) {
    switch (n) {
    case 1: (narrow_signed ? to_int8 : to_uint8)(value, dest, status); break;
    case 2: (narrow_signed ? to_int16 : to_uint16)(value, dest, status); break;
    case 4: store(dest, static_cast<int32_t>(value)); break;
    default: store(dest, value); break;
    }
}

uint32_t blank_options(const ISB &isb) {
    return (isb.isb_modes & isb::mode_bz) ? cvt_int::blanks_zero : cvt_int::blanks_ignored;
}

int32_t read_boolean(const char *text, int32_t w, uint8_t n, int64_t *value) {
    if (n == 8) return cvt_text_to_boolean64(text, w, cvt_int::letter_form, value);
    int32_t r = 0;
    const int32_t status = cvt_text_to_boolean(text, w, cvt_int::letter_form, &r);
    *value = r;
    return status;
}

// I editing (and G of integers): a logical constant that list-directed or
// namelist input found for the item is read as a logical.
int32_t read_integer(const char *text, const dsc_itm_info &item, const type_info &t, const ISB &isb) {
    const int32_t w = width_of(isb);
    const uint32_t options = blank_options(isb);
    int64_t v = 0;
    int32_t status;
    if (t.g == group::uint) {
        if (t.bytes == 8) {
            uint64_t r = 0;
            status = cvt_text_to_unsigned64(text, w, 10, options, &r);
            v = static_cast<int64_t>(r);
        } else {
            uint32_t r = 0;
            status = cvt_text_to_unsigned(text, w, 10, options, &r);
            v = r;
        }
        store_integer(item.addr, t.bytes, v, &status, false);
        return input_message(status);
    }
    if (t.g != group::sint && t.g != group::logical) return msg::format_mismatch;
    if (isb.isb_item_flags & isb::item_logical_given) {
        status = read_boolean(text, w, t.bytes, &v);
    } else if (t.bytes == 8) {
        status = cvt_text_to_integer64(text, w, options, &v);
    } else {
        int32_t r = 0;
        status = cvt_text_to_integer(text, w, options, &r);
        v = r;
    }
    store_integer(item.addr, t.bytes, v, &status, true);
    return input_message(status);
}

// L editing (and G of logicals).
int32_t read_logical(const char *text, const dsc_itm_info &item, const type_info &t, const ISB &isb) {
    if (!is_integer(t.g) && t.g != group::logical) return msg::format_mismatch;
    int64_t v = 0;
    int32_t status = read_boolean(text, width_of(isb), t.bytes, &v);
    store_integer(item.addr, t.bytes, v, &status, true);
    return input_message(status);
}

// B, O and Z editing into the item's bytes.  1-byte and 2-byte items go
// through a word, so a failed field leaves them as they were.
int32_t read_raw(const char *text, const dsc_itm_info &item, const type_info &t, const ISB &isb,
                 int32_t radix) {
    const int32_t w = width_of(isb);
    const uint32_t options = blank_options(isb);
    int32_t status;
    if (t.raw == raw_word) {
        // An item shorter than a word takes only its own bytes, and a value
        // that needs more of them is out of range.
        uint32_t r = 0;
        status = cvt_text_to_unsigned(text, w, radix, options, &r);
        if (item.elem_size >= 1 && item.elem_size < 4) {
            const auto n = static_cast<size_t>(item.elem_size);
            if (status == cvt_ok && (r >> (8 * n)) != 0) {
                r = 0;
                status = cvt_overflow;
            }
            if (status == cvt_ok || status == cvt_overflow) memcpy(item.addr, &r, n);
        } else {
            store(item.addr, r);
        }
        return input_message(status);
    }
    if (t.raw == 1 || t.raw == 2) {
        uint32_t r = 0;
        status = cvt_text_to_data(text, w, t.raw, radix, options, &r);
        (t.raw == 1 ? to_uint8 : to_uint16)(r, item.addr, &status);
        return input_message(status);
    }
    const int64_t n = t.raw == raw_elem_len ? item.elem_size : t.raw;
    if (n > INT32_MAX) return msg::input_conversion;
    return input_message(cvt_text_to_data(text, w, static_cast<int32_t>(n), radix, options, item.addr));
}

// A logical constant given for a real item: F is +0.0, anything else -1.0.
int32_t store_real_truth(const char *text, int32_t w, const dsc_itm_info &item, group g) {
    const bool is_false = w >= 1 && (text[0] == 'F' || text[0] == 'f');
    const double v = is_false ? 0.0 : -1.0;
    switch (g) {
    case group::real_s: store(item.addr, static_cast<float>(v)); break;
    case group::real_t: store(item.addr, v); break;
    default: store(item.addr, static_cast<__float128>(v)); break;
    }
    return msg::success;
}

// Real editing and G of anything else.  The forms with an Ee part read
// blanks as zeros; BN wins over both.
int32_t read_real(const char *text, const dsc_itm_info &item, const type_info &t, const ISB &isb,
                  const op_info &op) {
    if (!is_real(t.g)) return msg::format_mismatch;
    const int32_t w = width_of(isb);
    if (isb.isb_item_flags & isb::item_logical_given) return store_real_truth(text, w, item, t.g);

    uint32_t options = round_flags(isb.isb_round);
    if (op.exponent_given || (isb.isb_modes & isb::mode_bz)) options |= CVTAS_IN_BLANK_ZERO;
    if (isb.isb_modes & isb::mode_bn) options |= CVTAS_IN_SKIP_BLANK;
    const int32_t k = isb.isb_scale;
    const int32_t d = isb.isb_d;
    const extended_options ext = ext_of(decimal_comma_bit(isb, modes_of(isb.isb_a_lub)));
    int32_t status;
    switch (t.g) {
    case group::real_s: {
        float r = 0;
        status = cvt_text_to_ieee_s_ex(text, w, k, d, options, &r, ext);
        store(item.addr, r);
        break;
    }
    case group::real_t: {
        double r = 0;
        status = cvt_text_to_ieee_t_ex(text, w, k, d, options, &r, ext);
        store(item.addr, r);
        break;
    }
    default: {
        cvtas_quad_bits r{};
        status = cvt_text_to_ieee_x_ex(text, w, k, d, options, &r, ext);
        store(item.addr, r);
        break;
    }
    }
    return input_message(status);
}

// An item shorter than the field takes the field's right end (its left end
// for a logical constant that list-directed input found, letter first); a
// longer one is blank-filled on the right.
int32_t copy_in(const char *text, const dsc_itm_info &item, const ISB &isb) {
    const int32_t w = width_of(isb);
    if (w < 0) return msg::input_conversion;
    const int64_t len = item.elem_size > 0 ? item.elem_size : 0;
    auto *dest = static_cast<char *>(item.addr);
    if (len < w) {
        const bool leftmost = isb.isb_item_flags & isb::item_logical_given;
        if (len > 0) memcpy(dest, text + (leftmost ? 0 : w - len), static_cast<size_t>(len));
    } else {
        if (w > 0) memcpy(dest, text, static_cast<size_t>(w));
        memset(dest + w, ' ', static_cast<size_t>(len - w));
    }
    return msg::success;
}

int32_t cvt_value(const ISB &isb, const char *text, const dsc_itm_info &item) {
    const op_info op = op_of(isb.isb_opcode);
    const type_info t = type_of(item.type);

    switch (op.kind) {
    case op_kind::invalid:
    case op_kind::q: return msg::invalid_argument;   // Q is the item loop's own
    case op_kind::chars: return copy_in(text, item, isb);
    case op_kind::integer: return read_integer(text, item, t, isb);
    case op_kind::logical: return read_logical(text, item, t, isb);
    case op_kind::raw: return read_raw(text, item, t, isb, op.radix);
    case op_kind::real: return read_real(text, item, t, isb, op);
    case op_kind::g:
        // isb_d and isb_e stay as they are: the next item under the same
        // repeated descriptor may be a real that needs them.
        if (is_integer(t.g)) return read_integer(text, item, t, isb);
        if (t.g == group::logical) return read_logical(text, item, t, isb);
        if (t.g == group::character) return copy_in(text, item, isb);
        return read_real(text, item, t, isb, op);
    }
    return msg::invalid_argument;
}

}  // namespace
}  // namespace kestle::fmt_val

int32_t for__cvt_value(const ISB *isb, const char *text, const dsc_itm_info *item) {
    return kestle::fmt_val::cvt_value(*isb, text, *item);
}
