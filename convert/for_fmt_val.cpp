// Edit-descriptor item conversion: what output and input share (the unit's
// modes, the extended options, the rounding code, the status-to-message
// rules).  The two directions are for_fmt_val_output.cpp and
// for_fmt_val_input.cpp.

#include "convert/for_fmt_val.h"

#include "kestle/cvt_real.h"
#include "kestle/types/cvt_status.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_val {

unit_modes modes_of(const LUB *lub) {
    unit_modes u;
    if (lub == nullptr) return u;
    u.decimal_comma = lub->lub_decimal == 2;
    u.std_semantics = lub->lub_std_semantics;
    u.nonzero_true = lub->lub_nonzero_true;
    u.nuf_format = lub->lub_nuf_format;
    u.minus_zero = lub->lub_minus_zero;
    u.g_zero_f = lub->lub_g_zero_f;
    return u;
}

uint32_t decimal_comma_bit(const ISB &isb, const unit_modes &u) {
    // DP in the format wins over both the unit's DECIMAL= and an earlier DC.
    const bool comma = (u.decimal_comma || (isb.isb_edit_flags & isb::edit_dc)) &&
                       !(isb.isb_edit_flags & isb::edit_dp);
    return comma ? xo::decimal_comma : 0;
}

uint32_t output_ext_bits(const ISB &isb, const unit_modes &u) {
    uint32_t bits = decimal_comma_bit(isb, u);
    if (u.minus_zero) bits |= xo::minus_zero;
    if (isb.isb_edit_flags & isb::edit_default_width) bits |= xo::no_optional_zero;
    if (isb.isb_edit_flags & isb::edit_g) bits |= xo::keep_exponent_letter;
    if (isb.isb_edit_flags & isb::edit_cf40) bits |= xo::minus_on_zero_digits;
    return bits;
}

uint32_t round_flags(uint8_t round) {
    uint32_t code = 0;   // none given, NEAREST and PROCESSOR_DEFINED: nearest-even
    switch (round) {
    case isb::round_up: code = cvt_real::round_up; break;
    case isb::round_down: code = cvt_real::round_down; break;
    case isb::round_zero: code = cvt_real::round_zero; break;
    case isb::round_compatible: code = cvt_real::round_away; break;
    default: break;
    }
    return cvt_real::round_enable | code;
}

int32_t output_message(int32_t status) {
    switch (status) {
    case cvt_ok:
    case cvt_nan:
    case cvt_infinity: return msg::success;
    case cvt_record_overflow: return msg::output_overflows_record;
    default: return msg::output_conversion;
    }
}

int32_t input_message(int32_t status) {
    switch (status) {
    case cvt_ok:
    case cvt_nan:
    case cvt_infinity: return msg::success;
    default: return msg::input_conversion;
    }
}

int64_t load_signed(const void *p, uint8_t n) {
    switch (n) {
    case 1: return load<int8_t>(p);
    case 2: return load<int16_t>(p);
    case 4: return load<int32_t>(p);
    default: return load<int64_t>(p);
    }
}

}  // namespace kestle::fmt_val
