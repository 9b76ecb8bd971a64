// Private to the edit-descriptor item conversion (for_fmt_val_*.cpp): how an
// opcode and a type code choose a converter, the modes both directions read
// from the ISB and the unit, and the status-to-message rules.  All of it is
// small and inline: it runs once per item.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kestle/cvt_real.h"
#include "kestle/types/cvt_status.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/extended_options.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_val {

// ---- type codes --------------------------------------------------------------

enum class group : uint8_t { other, sint, uint, logical, real_s, real_t, real_x, character };

// Raw-data size of B, O and Z editing.
inline constexpr uint8_t raw_elem_len = 0;     // the element length (character)
inline constexpr uint8_t raw_word = 0xFF;      // the first 4 bytes as an unsigned number

struct type_info {
    group g = group::other;
    uint8_t bytes = 0;          // value size of an integer or logical
    uint8_t raw = raw_word;
};

constexpr std::array<type_info, tc_max + 1> make_type_table() {
    std::array<type_info, tc_max + 1> t{};
    const auto ints = [&](int tc, group g, uint8_t n) { t[tc] = {g, n, n}; };
    for (uint8_t n = 1, tc = 5; n <= 8; n *= 2, tc += 2) {
        ints(tc, group::sint, n);
        ints(tc + 1, group::uint, n);
    }
    ints(14, group::logical, 1);
    ints(15, group::logical, 2);
    ints(16, group::logical, 4);
    ints(17, group::logical, 8);
    // The other 4-byte logical has no raw-data size of its own: B, O and Z
    // read its first 4 bytes as an unsigned number.
    t[13] = {group::logical, 4, raw_word};
    for (int tc = 26; tc <= 30; ++tc) t[tc] = {group::real_s, 0, 4};
    for (int tc : {40, 41, 44, 48, 49}) t[tc] = {group::real_t, 0, 8};
    for (int tc : {50, 52}) t[tc] = {group::real_x, 0, 16};
    t[56] = {group::character, 0, raw_elem_len};
    t[57] = {group::character, 0, raw_word};
    return t;
}

inline constexpr auto type_table = make_type_table();

inline type_info type_of(int32_t tc) {
    return tc >= 0 && tc <= tc_max ? type_table[static_cast<size_t>(tc)] : type_info{};
}

inline bool is_integer(group g) { return g == group::sint || g == group::uint; }
inline bool is_real(group g) { return g == group::real_s || g == group::real_t || g == group::real_x; }

// ---- opcodes -------------------------------------------------------------------

enum class op_kind : uint8_t { invalid, q, chars, integer, logical, raw, real, g };

struct op_info {
    op_kind kind = op_kind::invalid;
    uint8_t radix = 0;          // raw data
    bool exponent_given = false; // the forms with an Ee part
    uint32_t real_flags = 0;    // real output flags of the E, D, F, EN, ES and EX forms
};

inline constexpr int op_table_size = op_ex + 1;

constexpr std::array<op_info, op_table_size> make_op_table() {
    std::array<op_info, op_table_size> t{};
    const auto set = [&](std::initializer_list<int> ops, op_info v) { for (int o : ops) t[o] = v; };
    set({op_q}, {op_kind::q});
    set({op_a, op_literal, op_aw}, {op_kind::chars});
    set({op_i, op_iw, op_iwm}, {op_kind::integer});
    set({op_l, op_lw}, {op_kind::logical});
    set({op_o, op_ow, op_owm}, {op_kind::raw, 8});
    set({op_z, op_zw, op_zwm}, {op_kind::raw, 16});
    set({op_b, op_bw, op_bwm}, {op_kind::raw, 2});
    set({op_g, op_gwd}, {op_kind::g});
    set({op_gwde}, {op_kind::g, 0, true});
    using namespace cvt_real;
    set({op_d, op_dwd}, {op_kind::real, 0, false, e_form | d_letter});
    set({op_e, op_ewd}, {op_kind::real, 0, false, e_form});
    set({op_ewde}, {op_kind::real, 0, true, e_form | exp_digits});
    set({op_f, op_fwd}, {op_kind::real, 0, false, f_form});
    set({op_en, op_enwd}, {op_kind::real, 0, false, en});
    set({op_enwde}, {op_kind::real, 0, true, en | exp_digits});
    set({op_es, op_eswd}, {op_kind::real, 0, false, es});
    set({op_eswde}, {op_kind::real, 0, true, es | exp_digits});
    set({op_ex}, {op_kind::real, 0, false, ex_flags});
    return t;
}

inline constexpr auto op_table = make_op_table();

inline op_info op_of(int8_t opcode) {
    return opcode >= 0 && opcode < op_table_size ? op_table[static_cast<size_t>(opcode)] : op_info{};
}

// ---- modes ---------------------------------------------------------------------

// The unit's modes that the conversions read; all off without a unit.
struct unit_modes {
    bool decimal_comma = false;
    bool std_semantics = false;
    bool nonzero_true = false;
    bool nuf_format = false;
    bool minus_zero = false;
    bool g_zero_f = false;
};

inline unit_modes modes_of(const LUB *lub) {
    if (lub == nullptr) return {};
    return {lub->lub_decimal == 2,       lub->lub_std_semantics != 0, lub->lub_nonzero_true != 0,
            lub->lub_nuf_format != 0,    lub->lub_minus_zero != 0,    lub->lub_g_zero_f != 0};
}

// The extended options bits of input: only the decimal comma.  DP in the
// format wins over both the unit's DECIMAL= and an earlier DC.
inline uint32_t decimal_comma_bit(const ISB &isb, const unit_modes &u) {
    const bool comma = (u.decimal_comma || (isb.isb_edit_flags & isb::edit_dc)) &&
                       !(isb.isb_edit_flags & isb::edit_dp);
    return comma ? xo::decimal_comma : 0;
}

// Those of output (the nonzero-true and list-G bits are the caller's).
inline uint32_t output_ext_bits(const ISB &isb, const unit_modes &u) {
    uint32_t bits = decimal_comma_bit(isb, u);
    if (u.minus_zero) bits |= xo::minus_zero;
    if (isb.isb_edit_flags & isb::edit_default_width) bits |= xo::no_optional_zero;
    if (isb.isb_edit_flags & isb::edit_g) bits |= xo::keep_exponent_letter;
    if (isb.isb_edit_flags & isb::edit_cf40) bits |= xo::minus_on_zero_digits;
    return bits;
}

// Round-enable and the rounding code of isb_round, for the real converters.
inline uint32_t round_flags(uint8_t round) {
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

inline extended_options ext_of(uint32_t bits) { return extended_options{4, bits}; }

// The converters take the low 32 bits of the width.
inline int32_t width_of(const ISB &isb) { return static_cast<int32_t>(isb.isb_w); }

// Cvt statuses to message numbers: a NaN or an infinity written or read is
// no error.
inline int32_t output_message(int32_t status) {
    switch (status) {
    case cvt_ok:
    case cvt_nan:
    case cvt_infinity: return msg::success;
    case cvt_record_overflow: return msg::output_overflows_record;
    default: return msg::output_conversion;
    }
}

inline int32_t input_message(int32_t status) {
    switch (status) {
    case cvt_ok:
    case cvt_nan:
    case cvt_infinity: return msg::success;
    default: return msg::input_conversion;
    }
}

// ---- item values -----------------------------------------------------------------

template <class T>
T load(const void *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(void *p, T v) {
    memcpy(p, &v, sizeof v);
}

// A signed load of an integer or logical value of n bytes.
inline int64_t load_signed(const void *p, uint8_t n) {
    switch (n) {
    case 1: return load<int8_t>(p);
    case 2: return load<int16_t>(p);
    case 4: return load<int32_t>(p);
    default: return load<int64_t>(p);
    }
}

}  // namespace kestle::fmt_val
