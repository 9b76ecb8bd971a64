// The E-family layout: E, D, EN, ES, EX and G decided as E.  A mantissa of
// d digits after the decimal character (k of them moved before it), the
// exponent letter, the exponent's sign and its digits, right-justified.

#include "convert/cvt_real_field.h"

#include <algorithm>

namespace kestle::real_field {
namespace {

using namespace cvt_real;

// Bare G's default shape (extended bit 16) fills fewer asterisks for a scale
// factor outside -d < k < d + 2; the sign counts unless the G choice saw a
// non-negative value and SP is off.
int32_t scale_failure(const Call &c, int64_t k, int64_t d) {
    if (!c.xbit(xo::keep_exponent_letter)) return stars(c, c.w, cvt_field_narrow);
    const int64_t s = c.g_nonnegative && !c.sp() ? 0 : 1;
    return stars(c, d + (k > 0) + 5 + s, cvt_field_narrow);
}

int32_t exponent_failure(const Call &c, int64_t ndigits, int64_t s) {
    if (!c.xbit(xo::keep_exponent_letter)) return stars(c, c.w, cvt_field_narrow);
    return stars(c, ndigits + 5 + s, cvt_field_narrow);
}

// EN: the exponent a multiple of 3, so 1 to 3 digits before the point.
// Fewer than 3 means fewer digits in all, asked again; a rounding carry
// then adds a digit before the point and a zero after the last one.
void engineering(Call &c, uint32_t engine_flags, bool zero, Digits &g, int64_t &k, int64_t &d, int64_t &X,
                 int64_t &ndigits) {
    if (zero) {
        k = 1;
        d -= 2;
        X = 1;
        return;
    }
    k = ((X % 3) + 3) % 3;
    if (k == 0) k = 3;
    if (k == 3) return;
    d -= 3 - k;
    ndigits = std::min(d + 1, c.w + 1);
    c.ask(ndigits, 0, engine_flags, c.work, g);
    if (g.X != X) {
        ++k;
        ++d;    // the appended zero: reads past the digits are zeros
    }
    X = g.X;
}

}  // namespace

template <bool Plain>
int32_t e_layout_as(Call &c, int64_t k, int64_t d) {
    // A plain field has none of these modes; their tests fold away.
    const uint32_t flags = Plain ? c.flags & ~plain_excluded : c.flags;
    const uint32_t ext = Plain ? c.ext & plain_ext : c.ext;
    const bool etype = !Plain && c.etype;
    const bool g_special = !Plain && c.g_special;
    const bool hex = flags & ex;
    // Exponent mode even under a stray F bit; hexadecimal digits exist in the
    // engine only with the round-enable bit.
    const uint32_t engine_flags = (flags & ~f_form) | engine_exp | (hex ? round_enable : 0);
    uint32_t first_flags = engine_flags;
    int64_t ndigits;
    if (g_special) {
        ndigits = c.w - 1;
    } else if (hex && d == 0) {
        ndigits = c.src->hex_count;
        first_flags |= strip_zeros;
    } else {
        if (k <= -d || k >= d + 2) return scale_failure(c, k, d);
        ndigits = k > 0 ? d + 1 : d + k;
        // More digits than the field holds can only end in asterisks, which
        // the length of d alone decides: asking for no more than that gives
        // the same ones and bounds the work.
        ndigits = std::min(ndigits, c.w + 1);
    }
    Digits g;
    c.ask(ndigits, 0, first_flags, c.work, g);
    int32_t cls = g.cls;
    int64_t X = g.X;
    const bool zero = g.status == cvt_zero_digits;
    if (zero) {
        // EX shows the sign of a negative zero; a positive one stays unsigned.
        cls = hex && cls < 0 ? -3 : sign_to_print_for_zero(c.src->zero, cls, (ext & 64) != 0, (ext & 2) != 0, c.sp());
        k = 0;
        X = 0;
        g.count = 0;
    }
    if (g.special()) {
        fill(c.out, c.w, ' ');
        return special_field(c, c.w, g);
    }
    if (hex && d == 0 && g.count >= 2) d = g.count - 1;
    if (flags & en) engineering(c, engine_flags, zero, g, k, d, X, ndigits);

    const int64_t P = hex ? X - 4 * k : X - k;
    const int64_t digits = decimal_count(P);
    const int64_t s = cls < -1 || c.sp();
    bool letter = true;
    int64_t t;
    if (flags & exp_digits) {
        if (!c.as_needed && digits > c.e) return exponent_failure(c, ndigits, s);
        t = c.as_needed ? digits : c.e;
    } else {
        if (c.e == 0 && !(ext & xo::keep_exponent_letter)) {
            if (digits > 3) return stars(c, c.w, cvt_field_narrow);
            letter = digits < 3;   // a three-digit exponent takes the letter's place: +ddd
        }
        t = std::max<int64_t>({c.e, digits, 2});
    }
    if (etype) letter = false;

    const bool no_lead_zero = ext & (16 | 8);
    int64_t len = d + 2 + t + s + (hex ? 3 : letter);
    bool lead = false, optional = false;
    if (k <= 0) {
        lead = d == 0 || hex || ((flags & minimal_width) && !no_lead_zero);
        optional = !lead && !no_lead_zero;
        len += lead;
    } else {
        ++len;
    }
    if (len > c.w) return stars(c, c.w, cvt_field_narrow);
    const int64_t w = (flags & minimal_width) ? len : c.w;
    if (optional && len < w) {
        lead = true;
        ++len;
    }
    *c.out_len = static_cast<int32_t>(len);

    // Written leftward from the end of its w characters; blanks before it
    // and, in a minimal-width field, after it.
    char *p = put_exponent(c.out + w, P, t);
    if (hex) *--p = 'P';
    else if (letter) *--p = (flags & d_letter) ? 'D' : 'E';
    p = put_significand(p, g, k, d, (ext & xo::decimal_comma) ? ',' : '.', lead);
    if (hex) {
        *--p = 'X';
        *--p = '0';
    }
    if (cls < -1) *--p = '-';
    else if (c.sp() && p > c.out) *--p = '+';
    fill(c.out, p - c.out, ' ');
    fill(c.out + w, c.w - w, ' ');
    return cvt_ok;
}

template int32_t e_layout_as<true>(Call &c, int64_t k, int64_t d);
template int32_t e_layout_as<false>(Call &c, int64_t k, int64_t d);

}  // namespace kestle::real_field
