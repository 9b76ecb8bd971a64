// Edit-descriptor item conversion, the module's output half: for__format_value
// writes one I/O item into a field of isb_w characters under the data edit
// descriptor the format interpreter left in the ISB.  The input half is
// for_fmt_val_input.cpp.


#include "convert/for_fmt_val.h"
#include "kestle/cvt_int.h"
#include "kestle/cvt_real.h"
#include "kestle/fmt_val.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_val {
namespace {

uint64_t load_unsigned(const void *p, uint8_t n) {
    switch (n) {
    case 1: return load<uint8_t>(p);
    case 2: return load<uint16_t>(p);
    case 4: return load<uint32_t>(p);
    default: return load<uint64_t>(p);
    }
}

// A field wider than the item is blank on the left; a narrower one takes the
// item's first w characters.
int32_t copy_out(const dsc_itm_info &item, int32_t w, char *field) {
    if (w < 0) return msg::output_conversion;
    const int64_t len = item.elem_size > 0 ? item.elem_size : 0;
    if (w > len) {
        memset(field, ' ', static_cast<size_t>(w - len));
        if (len > 0) memcpy(field + (w - len), item.addr, static_cast<size_t>(len));
    } else if (w > 0) {
        memcpy(field, item.addr, static_cast<size_t>(w));
    }
    return msg::success;
}

// I editing, and G editing of integers with m = 1.
int32_t write_integer(const dsc_itm_info &item, const type_info &t, const ISB &isb, int32_t m,
                      char *field) {
    const int32_t w = width_of(isb);
    int32_t status;
    if (t.g == group::uint) {
        const uint64_t v = load_unsigned(item.addr, t.bytes);
        status = t.bytes == 8 ? cvt_unsigned64_to_text(v, w, 10, m, field)
                              : cvt_unsigned_to_text(static_cast<uint32_t>(v), w, 10, m, field);
    } else if (t.g == group::sint || t.g == group::logical) {
        const uint32_t flags = (isb.isb_modes & isb::mode_sp) ? cvt_int::plus_sign : 0;
        const int64_t v = load_signed(item.addr, t.bytes);
        status = t.bytes == 8 ? cvt_integer64_to_text(v, w, m, flags, field)
                              : cvt_integer_to_text(static_cast<int32_t>(v), w, m, flags, field);
    } else {
        return msg::format_mismatch;
    }
    return output_message(status);
}

// L editing (and G of logicals).  The 8-byte converter takes no extended
// options, so there the lowest bit alone decides.
int32_t write_logical(const dsc_itm_info &item, const type_info &t, int32_t w, uint32_t ext_bits,
                      char *field) {
    if (!is_integer(t.g) && t.g != group::logical) return msg::format_mismatch;
    const int64_t v = load_signed(item.addr, t.bytes);
    const int32_t status =
        t.bytes == 8 ? cvt_boolean64_to_text(v, w, cvt_int::letter_form, field)
                     : cvt_boolean_to_text_ex(static_cast<int32_t>(v), w, cvt_int::letter_form, field,
                                              ext_of(ext_bits));
    return output_message(status);
}

// The first bytes of an item without a raw-data size of its own, as an
// unsigned number; an item shorter than a word gives only its own bytes.
uint32_t first_word(const dsc_itm_info &item) {
    const size_t n = item.elem_size >= 1 && item.elem_size < 4 ? static_cast<size_t>(item.elem_size) : 4;
    uint32_t v = 0;
    memcpy(&v, item.addr, n);
    return v;
}

// B, O and Z editing of the item's bytes.
int32_t write_raw(const dsc_itm_info &item, const type_info &t, int32_t w, int32_t radix, int32_t m,
                  char *field) {
    if (t.raw == raw_word) return output_message(cvt_unsigned_to_text(first_word(item), w, radix, m, field));
    const int64_t n = t.raw == raw_elem_len ? item.elem_size : t.raw;
    if (n > INT32_MAX) return msg::output_conversion;
    return output_message(cvt_data_to_text(item.addr, w, static_cast<int32_t>(n), radix, m, field));
}

// The real converter of the item's precision, with the rounding code and SP
// added to the descriptor's flags.
int32_t format_real(const dsc_itm_info &item, const type_info &t, const ISB &isb, int32_t w2, int32_t e,
                    uint32_t flags, uint32_t ext_bits, char *field) {
    flags |= round_flags(isb.isb_round);
    if (isb.isb_modes & isb::mode_sp) flags |= cvt_real::plus_sign;
    const int32_t w = width_of(isb);
    const int32_t k = isb.isb_scale;
    const int32_t d = isb.isb_d;
    const extended_options ext = ext_of(ext_bits);
    int32_t len = 0;
    int32_t status;
    switch (t.g) {
    case group::real_s:
        status = cvt_ieee_s_to_text_ex(static_cast<const float *>(item.addr), w, k, d, w2, e, flags, field,
                                       ext, &len);
        break;
    case group::real_t:
        status = cvt_ieee_t_to_text_ex(static_cast<const double *>(item.addr), w, k, d, w2, e, flags, field,
                                       ext, &len);
        break;
    case group::real_x:
        status = cvt_ieee_x_to_text_ex(item.addr, w, k, d, w2, e, flags, field, ext, &len);
        break;
    default: return msg::format_mismatch;
    }
    return output_message(status);
}

// G editing of a real: the exponent width of Gw.dEe (not of a bare G, whose
// shape the item loop chose), the namelist WRITE's own zero rules, the
// standard rule elsewhere, and minimal width for a part written without
// leading blanks.
uint32_t g_real_flags(const ISB &isb, const op_info &op, const unit_modes &u) {
    uint32_t flags = 0;
    if (op.exponent_given && !(isb.isb_edit_flags & isb::edit_g)) flags |= cvt_real::exp_digits;
    if (isb.isb_item_flags & isb::item_converter_option) {
        if (u.g_zero_f) flags |= cvt_real::g_zero_f;
        if (isb.isb_edit_flags & isb::edit_std_g_zero) flags |= cvt_real::g_standard;
    } else if (u.std_semantics) {
        flags |= cvt_real::g_standard;
    }
    if (isb.isb_modes & isb::mode_no_leading_blanks) flags |= cvt_real::minimal_width;
    return flags;
}

int32_t format_value(const dsc_itm_info &item, const ISB &isb, char *field) {
    const op_info op = op_of(isb.isb_opcode);
    const type_info t = type_of(item.type);
    const int32_t w = width_of(isb);
    const auto logical_ext = [&] {
        const unit_modes u = modes_of(isb.isb_a_lub);
        return output_ext_bits(isb, u) | (u.nonzero_true ? xo::nonzero_true : 0);
    };

    switch (op.kind) {
    case op_kind::invalid: return msg::invalid_argument;
    case op_kind::q: return msg::success;
    case op_kind::chars: return copy_out(item, w, field);
    case op_kind::integer: return write_integer(item, t, isb, isb.isb_d, field);
    case op_kind::logical: return write_logical(item, t, w, logical_ext(), field);
    case op_kind::raw: return write_raw(item, t, w, op.radix, isb.isb_d, field);
    case op_kind::real: {
        const uint32_t ext = output_ext_bits(isb, modes_of(isb.isb_a_lub));
        uint32_t flags = op.real_flags;
        if (flags == cvt_real::f_form) {
            if (isb.isb_modes & isb::mode_no_leading_blanks) flags |= cvt_real::minimal_width;
            return format_real(item, t, isb, w, 0, flags, ext, field);
        }
        return format_real(item, t, isb, 0, isb.isb_e, flags, ext, field);
    }
    case op_kind::g: {
        if (is_integer(t.g)) return write_integer(item, t, isb, 1, field);
        if (t.g == group::logical) return write_logical(item, t, w, logical_ext(), field);
        if (t.g == group::character) return copy_out(item, w, field);
        const unit_modes u = modes_of(isb.isb_a_lub);
        return format_real(item, t, isb, w, isb.isb_e, g_real_flags(isb, op, u),
                           output_ext_bits(isb, u) | (u.nuf_format ? xo::list_g_choice : 0), field);
    }
    }
    return msg::invalid_argument;
}

}  // namespace
}  // namespace kestle::fmt_val

int32_t for__format_value(const dsc_itm_info *item, const ISB *isb, char *field) {
    return kestle::fmt_val::format_value(*item, *isb, field);
}
