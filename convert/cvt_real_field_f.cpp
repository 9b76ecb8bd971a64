// The F layout: the value times 10^k with d digits after the decimal
// character, right-justified in the first wf characters of the field (the
// rest, the blanks of a G field decided as F, stays blank).

#include "convert/cvt_real_field.h"

#include <algorithm>

namespace kestle::real_field {

template <bool Plain>
int32_t f_layout_as(Call &c, int64_t wf, int64_t k, int64_t d) {
    using namespace cvt_real;
    // A plain field has none of these modes; their tests fold away.
    const uint32_t flags = Plain ? c.flags & ~plain_excluded : c.flags;
    const uint32_t ext = Plain ? c.ext & plain_ext : c.ext;
    const bool etype = !Plain && c.etype;
    // A scale factor that puts every value far below the last place shown
    // gives zero or one unit there whatever its size; keeping it above
    // -2^30 keeps that unit's exponent inside the engine's range.
    k = std::max<int64_t>(k, -(int64_t{1} << 30) - d);
    Digits g;
    // At most wf - 1 digits fit beside the decimal character.
    c.ask(wf - 1, d + k, flags | engine_fixed, c.work + c.half, g);
    int32_t cls = g.cls;
    int64_t X = g.X;
    if (g.status == cvt_zero_digits) {
        cls = sign_to_print_for_zero(c.src->zero, cls, (ext & 64) != 0, (ext & 2) != 0, c.sp());
        k = 0;
        X = 0;
        g.count = 0;
    }
    if (g.special()) {
        fill(c.out, c.w, ' ');
        return special_field(c, wf, g);
    }

    const int64_t s = cls < -1 || c.sp();
    const int64_t ip = k + X;   // integer digits
    const bool no_lead_zero = ext & (16 | 8);
    int64_t len = d + 1 + s;
    if (ip >= 1) {
        len += ip;
    } else if (d == 0) {
        ++len;                  // "0." : the zero is the only digit
    } else if (ip == 0 && len < wf && !no_lead_zero) {
        ++len;                  // the optional zero, counted only where it is written
    }
    if (len > wf || (c.w2 != 0 && ip > c.w2)) return stars(c, c.w, etype ? cvt_record_overflow : cvt_field_narrow);
    if (flags & minimal_width) wf = len;
    *c.out_len = static_cast<int32_t>(wf);

    char *p = put_fixed(c.out + wf, g, ip, d, (ext & xo::decimal_comma) ? ',' : '.');
    if (ip < 1 && (d == 0 || !(no_lead_zero || d + 2 > wf || (d + 2 == wf && s)))) {
        // The zero before the point takes place d + 2 from the right; it
        // never takes the sign's place.
        *--p = '0';
    }
    // A zero shown without its minus gets no '+' either: its place stays blank.
    if (cls < -1) *--p = '-';
    else if (cls > 0 && c.sp()) *--p = '+';
    // Blanks before the number and after its wf characters.
    fill(c.out, p - c.out, ' ');
    fill(c.out + wf, c.w - wf, ' ');
    return cvt_ok;
}

template int32_t f_layout_as<true>(Call &c, int64_t wf, int64_t k, int64_t d);
template int32_t f_layout_as<false>(Call &c, int64_t wf, int64_t k, int64_t d);

}  // namespace kestle::real_field
