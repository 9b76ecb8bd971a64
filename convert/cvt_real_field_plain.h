// The plain lane of the real output layouts: Ew.d[Ee], Dw.d[Ee],
// ESw.d[Ee] and Fw.d of nonzero finite values, in fields with none of the
// modes only the general layout knows (EN, EX, G, minimal width, extended
// bits other than the decimal comma and the signs of zeros, which no value
// here shows) and small enough for the stack buffer.  Most fields a program
// writes are such fields, and here they skip the general set-up.  The rules
// are those of e_layout and f_layout for such fields; a field they would
// fill with asterisks, and the all-zero digits of F, are declined before
// anything is written, and the general layout starts again.
//
// The lane is one template over the format's member of the digit engine,
// inlined into each entry: the value's bits go to the engine directly.
#pragma once

#include <algorithm>

#include "convert/cvt_real_field.h"

namespace kestle::real_field::plain {

using namespace cvt_real;

inline constexpr int32_t declined = -1;
inline constexpr uint32_t subnormal_zero = 0x10000000;   // engine flag: subnormals give zeros

// The value as the lane needs it.
struct Value {
    uint64_t low, high;
};

// The engine's digits for the value, in `buf` (64 bytes).
template <cvtas_detail::digits_fn Engine>
[[gnu::always_inline]] inline Digits digits_of(Value v, int64_t ndigits, int64_t frac, uint32_t engine_flags,
                                               char *buf) {
    const cvtas_detail::Answer a = Engine(v.low, v.high, clamp32(ndigits), clamp32(frac), engine_flags, buf);
    Digits g;
    g.p = buf + a.start;
    g.count = a.count;
    g.X = a.exponent;
    g.cls = a.class_code;
    g.status = a.status;
    return g;
}

inline char decimal_char(uint32_t ext) { return (ext & xo::decimal_comma) ? ',' : '.'; }

// E, D and ES: as e_layout without its modes.
template <cvtas_detail::digits_fn Engine>
[[gnu::always_inline]] inline int32_t e_field(Value v, int64_t w, int64_t k, int64_t d, int64_t e, uint32_t flags,
                                              char *out, uint32_t ext, int32_t *out_len) {
    if (flags & es) k = 1;
    if (k <= -d || k >= d + 2) return declined;
    const int64_t ndigits = std::min(k > 0 ? d + 1 : d + k, w + 1);
    char work[stack_buffer / 2];
    const Digits g = digits_of<Engine>(v, ndigits, 0, (flags & ~f_form) | engine_exp, work);
    if (g.status != cvt_ok) return declined;

    const int64_t P = g.X - k;
    const int64_t digits = decimal_count(P);
    const bool sp = flags & plus_sign;
    const int64_t s = g.cls < -1 || sp;
    bool letter = true;
    int64_t t;
    if (flags & exp_digits) {
        if (e != 0 && digits > e) return declined;
        t = e == 0 ? digits : e;
    } else {
        if (e == 0) {
            if (digits > 3) return declined;
            letter = digits < 3;   // a three-digit exponent takes the letter's place: +ddd
        }
        t = std::max<int64_t>({e, digits, 2});
    }
    int64_t len = d + 2 + t + s + letter;
    bool lead = false;
    if (k <= 0) {
        lead = d == 0;
        len += lead;
    } else {
        ++len;
    }
    if (len > w) return declined;
    if (k <= 0 && !lead && len < w) {   // the optional zero, where there is room
        lead = true;
        ++len;
    }
    *out_len = static_cast<int32_t>(len);

    char *p = put_exponent(out + w, P, t);
    if (letter) *--p = (flags & d_letter) ? 'D' : 'E';
    p = put_significand(p, g, k, d, decimal_char(ext), lead);
    if (g.cls < -1) *--p = '-';
    else if (sp && p > out) *--p = '+';
    fill(out, p - out, ' ');
    return cvt_ok;
}

// F: as f_layout without its modes, in the whole field.
template <cvtas_detail::digits_fn Engine>
[[gnu::always_inline]] inline int32_t f_field(Value v, int64_t w, int64_t k, int64_t d, int64_t w2, uint32_t flags,
                                              char *out, uint32_t ext, int32_t *out_len) {
    k = std::max<int64_t>(k, -(int64_t{1} << 30) - d);
    char work[stack_buffer / 2];
    const Digits g = digits_of<Engine>(v, w - 1, d + k, flags | engine_fixed, work);
    if (g.status != cvt_ok) return declined;

    const bool sp = flags & plus_sign;
    const int64_t s = g.cls < -1 || sp;
    const int64_t ip = k + g.X;   // integer digits
    int64_t len = d + 1 + s;
    if (ip >= 1) len += ip;
    else if (d == 0 || (ip == 0 && len < w)) ++len;   // "0.", or the optional zero where it is written
    if (len > w || (w2 != 0 && ip > w2)) return declined;
    *out_len = static_cast<int32_t>(w);

    char *p = put_fixed(out + w, g, ip, d, decimal_char(ext));
    if (ip < 1 && (d == 0 || !(d + 2 > w || (d + 2 == w && s)))) *--p = '0';   // place d + 2, never the sign's
    if (g.cls < -1) *--p = '-';
    else if (g.cls > 0 && sp) *--p = '+';
    fill(out, p - out, ' ');
    return cvt_ok;
}

// The field written, or `declined` with nothing written.  The lane takes
// normal numbers, and subnormals the engine gives digits for.
template <cvtas_detail::digits_fn Engine>
[[gnu::always_inline]] inline int32_t field(Value v, bool normal, bool subnormal, int32_t w, int32_t k, int32_t d,
                                            int32_t w2, int32_t e, uint32_t flags, char *buf, uint32_t ext,
                                            int32_t *out_len) {
    if (w < 2 || d < 0 || e < 0 || w >= wide_field || d > wide_field) return declined;
    if ((flags & plain_excluded) || (ext & ~plain_ext)) return declined;
    if (!normal && (!subnormal || (flags & subnormal_zero))) return declined;
    int32_t own_len;
    if (out_len == nullptr) out_len = &own_len;
    if (flags & es) return e_field<Engine>(v, w, k, d, e, flags, buf, ext, out_len);
    if (flags & f_form) return f_field<Engine>(v, w, k, d, w2, flags, buf, ext, out_len);
    if (flags & e_form) return e_field<Engine>(v, w, k, d, e, flags, buf, ext, out_len);
    return declined;   // G
}

}  // namespace kestle::real_field::plain
