// The conversion of a scanned value into an element of list-directed
// input: numbers, logical values and strings of the element's own kind go
// straight to the value converter; the rest takes the two-step conversion
// (a number into an integer through a real and truncation, T and F as -1
// and 0, a string into a logical as an integer).

#include <cmath>
#include <cstring>
#include <limits>

#include "kestle/fmt_val.h"
#include "kestle/listnml.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_lis.h"

namespace kestle::ldir::in {
namespace {

// This test and the next are range checks, so they depend on the numbering of the type codes: a
// code placed between the two bounds counts as part of the family.
bool logical_type(int32_t tc) { return tc >= tc_log4 && tc <= tc_log8; }
bool integer_type(int32_t tc) { return tc >= tc_int1 && tc <= tc_uint8; }
// control_flags bit 37 (stamped per statement) refuses numbers for logical
// elements and T or F for the others, on external units.
bool strict_of(const LUB &u) { return !is_internal(u) && u.lub_stamp37; }

bool unsigned_type(int32_t tc) { return tc == tc_uint1 || tc == tc_uint2 || tc == tc_uint4 || tc == tc_uint8; }

// Only a failure is recorded, so a later success does not clear an error already in the state
// block.
int32_t stored(ldir_isb &s, int32_t r) {
    if (r != 0) s.ldir_error = r;
    return r;
}

// A truncated value into an integer or logical element of its width: 64
// when it does not fit.
int32_t store_whole(const dsc_itm_info &item, __float128 v) {
    // Narrowing to double keeps a NaN a NaN, and a magnitude too large for double becomes an
    // infinity, so the range tests below still judge the full value.
    if (std::isnan(static_cast<double>(v))) return msg::input_conversion;
    const int64_t n = item.elem_size;
    if (unsigned_type(item.type)) {
        // The 8-byte limit is written out because shifting a 64-bit one by 64 is undefined.
        const __float128 top = n >= 8 ? 18446744073709551616.0Q : static_cast<__float128>(uint64_t{1} << (8 * n));
        // The bounds are tested before truncation, so both are open: for one byte -0.9 is stored
        // as 0 and 255.9 as 255, while -1 and 256 are refused.
        if (!(v > -1) || !(v < top)) return msg::input_conversion;
        const uint64_t k = __qtok(&v, 0);
        memcpy(item.addr, &k, static_cast<size_t>(n));
        return 0;
    }
    const __float128 bound = n >= 8 ? 9223372036854775808.0Q : static_cast<__float128>(int64_t{1} << (8 * n - 1));
    // For one byte -128.9 passes and becomes -128, while -129 and 128 are refused. In the 8-byte
    // case -2^63 - 1 is exact only because the arithmetic is in quad precision; in double it would
    // round to -2^63 and shut out the lowest integer.
    if (!(v > -bound - 1) || !(v < bound)) return msg::input_conversion;
    const int64_t k = __qtoj(&v, 0);
    // The range test has made each narrowing lossless. Sizes other than 1, 2 and 4 write eight
    // bytes, so the element must be one of the four widths.
    switch (n) {
    case 1: { const auto x = static_cast<int8_t>(k); memcpy(item.addr, &x, 1); break; }
    case 2: { const auto x = static_cast<int16_t>(k); memcpy(item.addr, &x, 2); break; }
    case 4: { const auto x = static_cast<int32_t>(k); memcpy(item.addr, &x, 4); break; }
    default: memcpy(item.addr, &k, 8); break;
    }
    return 0;
}

// A number for an integer or logical element: read as REAL(8), or REAL(16)
// for the 8-byte kinds, then truncated toward zero.
int32_t number_to_whole(ldir_isb &s, const dsc_itm_info &item, bool decimal, ISB &edit) {
    if (item.type == tc_log4) return msg::input_conversion;
    // A double holds 53 significant bits, so 9007199254740993 would arrive as 9007199254740992;
    // quad precision holds every 64-bit integer exactly.
    const bool wide = item.elem_size == 8;
    const int32_t via = wide ? tc_real16 : tc_real8;
    const wfs_entry &f = for__wfs_table[via];
    edit.isb_d = decimal ? f.d : 0;
    edit.isb_e = f.e;
    edit.isb_opcode = static_cast<int8_t>(f.opcode);
    edit.isb_w = s.ldir_field_len;
    __float128 q = 0;
    double d = 0;
    // The converter writes to a local through this descriptor, so the element keeps its old value
    // if the text is bad or the number does not fit.
    dsc_itm_info r{};
    r.type = via;
    r.addr = wide ? static_cast<void *>(&q) : static_cast<void *>(&d);
    r.byte_len = r.elem_size = wide ? 16 : 8;
    if (const int32_t e = for__cvt_value(&edit, s.ldir_a_field, &r)) return e;
    return store_whole(item, wide ? q : static_cast<__float128>(d));
}

// A string for a logical element: its text read as an INTEGER(4).
int32_t string_to_logical(ldir_isb &s, const dsc_itm_info &item, ISB &edit) {
    // The caller's edit block is reused with the integer's settings. The result still passes the
    // range test of store_whole: '200' is refused for a one-byte logical.
    const wfs_entry &f = for__wfs_table[tc_int4];
    edit.isb_d = 0;
    edit.isb_e = f.e;
    edit.isb_opcode = static_cast<int8_t>(f.opcode);
    edit.isb_w = s.ldir_field_len;
    int32_t v = 0;
    dsc_itm_info r{};
    r.type = tc_int4;
    r.addr = &v;
    r.byte_len = r.elem_size = 4;
    if (const int32_t e = for__cvt_value(&edit, s.ldir_a_field, &r)) return e;
    return store_whole(item, v);
}

// The imaginary part of a complex element that was given a plain value.
void zero_part(const dsc_itm_info &part) { memset(part.addr, 0, static_cast<size_t>(part.elem_size)); }

int32_t real_text(LUB &u, const dsc_itm_info &v, const char *text, int64_t len, bool decimal) {
    ISB e;
    set_edit(e, u, for__wfs_table[v.type], len, decimal);
    return for__cvt_value(&e, text, &v);
}

int32_t convert_complex(LUB &u, ldir_isb &s, const dsc_itm_info &re, const dsc_itm_info &im) {
    const uint8_t kind = s.ldir_value_flags;
    // A pair's parts are converted one after the other, so if the imaginary text fails, the real
    // part has already been stored.
    if ((kind & val_pair) != 0) {
        if (const int32_t r = real_text(u, re, s.ldir_a_saved_text[0], s.ldir_saved_len[0],
                                        (s.ldir_token_flags & tok_decimal) != 0))
            return r;
        return real_text(u, im, s.ldir_a_saved_text[1], s.ldir_saved_len[1],
                         (s.ldir_token_flags & tok_decimal_imag) != 0);
    }
    int32_t r;
    if ((kind & val_number) != 0) {
        r = real_text(u, re, s.ldir_a_field, s.ldir_field_len, (s.ldir_token_flags & tok_decimal) != 0);
    } else {
        ISB e;
        set_edit(e, u, for__wfs_table[re.type], s.ldir_field_len, false);
        r = cvt_2step(s, re, 0, e, strict_of(u));
    }
    // The imaginary part is cleared only after the real part succeeded: 2.5 gives (2.5, 0), and a
    // failed value leaves it alone.
    if (r == 0) zero_part(im);
    return r;
}

}  // namespace

void set_edit(ISB &e, LUB &u, const wfs_entry &f, int64_t w, bool decimal) {
    e.isb_a_lub = &u;
    e.isb_w = w;
    // Fortran editing takes the last d digits of a field without a decimal point as its fraction,
    // so such text needs d = 0; with d = 2, 25 would read as 0.25.
    e.isb_d = decimal ? f.d : 0;
    e.isb_e = f.e;
    e.isb_scale = 0;
    e.isb_opcode = static_cast<int8_t>(f.opcode);
    e.isb_round = u.lub_round;
    e.isb_modes = is_internal(u) && !u.lub_endfile_record ? isb::mode_bn : 0;
    // The item flags are reset here, so a caller that needs item_logical_given must set it after
    // this call.
    e.isb_item_flags = 0;
    e.isb_edit_flags = 0;
}

// The logical branch uses the opcode and other settings the caller put in edit, changing only the
// width and a flag; the number and string branches replace the opcode. Of d, only whether it is
// zero matters.
int32_t cvt_2step(ldir_isb &s, const dsc_itm_info &item, int32_t d, ISB &edit, bool strict) {
    const uint8_t kind = s.ldir_value_flags;
    // A null value or a slash is a success that leaves the element as it was.
    if ((kind & val_null) != 0 || (s.ldir_scan_flags & scan_slash) != 0) return 0;
    const bool logical = logical_type(item.type);
    const bool whole = logical || integer_type(item.type);
    edit.isb_w = s.ldir_field_len;
    int32_t r;
    if ((kind & val_logical) != 0) {
        if (strict && !logical) return stored(s, msg::input_conversion);
        edit.isb_item_flags |= isb::item_logical_given;
        r = for__cvt_value(&edit, s.ldir_a_field, &item);
    } else if ((kind & val_number) != 0 && whole) {
        if (strict && logical) return stored(s, msg::input_conversion);
        r = number_to_whole(s, item, d != 0, edit);
    } else if ((kind & val_string) != 0 && logical) {
        r = string_to_logical(s, item, edit);
    } else {
        r = msg::input_conversion;
    }
    return stored(s, r);
}

int32_t convert(LUB &u, ldir_isb &s, const dsc_itm_info &v, const dsc_itm_info *imag) {
    const uint8_t kind = s.ldir_value_flags;
    if ((kind & val_null) != 0) return 0;
    const bool strict = strict_of(u);
    const wfs_entry &f = field_of(for__wfs_table, v.type);
    const bool decimal = (s.ldir_token_flags & tok_decimal) != 0;
    ISB e;
    set_edit(e, u, f, s.ldir_field_len, decimal);
    int32_t r;
    switch (kind_of(v.type)) {
    case value_kind::integer:
        // Only a token of plain digits and sign is val_integer. 12.7 and 1E2 go through a real
        // instead and store 12 and 100.
        r = (kind & val_integer) != 0 ? for__cvt_value(&e, s.ldir_a_field, &v) : cvt_2step(s, v, decimal, e, strict);
        break;
    case value_kind::logical:
        if ((kind & val_logical) != 0) {
            e.isb_item_flags = isb::item_logical_given;
            r = for__cvt_value(&e, s.ldir_a_field, &v);
        } else {
            r = cvt_2step(s, v, decimal, e, strict);
        }
        break;
    case value_kind::real:
        // Whole tokens carry val_number too, so 3 is read directly as a real. A pair given to a
        // real element supplies its first part alone: (1.5,2) stores 1.5, and the second is not
        // converted.
        if ((kind & val_number) != 0) r = for__cvt_value(&e, s.ldir_a_field, &v);
        else if ((kind & val_pair) != 0) r = real_text(u, v, s.ldir_a_saved_text[0], s.ldir_saved_len[0], decimal);
        else r = cvt_2step(s, v, 0, e, strict);
        break;
    case value_kind::complex:
        // A complex element needs a descriptor for each part; the other kinds ignore imag.
        r = imag != nullptr ? convert_complex(u, s, v, *imag) : msg::invalid_argument;
        break;
    case value_kind::character:
        if ((kind & val_string) != 0) {
            e.isb_item_flags = isb::item_logical_given;
            r = for__cvt_value(&e, s.ldir_a_field, &v);
        } else {
            // An unquoted 12 can reach a character element as a number when lub_std_semantics is
            // off, and it is reported as a syntax error rather than a conversion error.
            r = msg::list_syntax;
        }
        break;
    default:
        r = msg::input_conversion;
        break;
    }
    return stored(s, r);
}

}  // namespace kestle::ldir::in

// This entry is never strict, so lub_stamp37 has no influence on it.
int32_t for_ri_cvt_2step(ldir_isb *s, const dsc_itm_info *item, int32_t d, ISB *edit) {
    return kestle::ldir::in::cvt_2step(*s, *item, d, *edit, false);
}
