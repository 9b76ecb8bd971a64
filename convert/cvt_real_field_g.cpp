// The G choice between the F form and the E form.  Decided as F, the field
// keeps n blanks at its right end, where the exponent would have stood.

#include "convert/cvt_real_field.h"

namespace kestle::real_field {
namespace {

// The blanks that stand for an exponent of e digits (4 when e is not given).
int64_t exponent_room(const Call &c) { return c.e == 0 ? 4 : c.e + 2; }

}  // namespace

int32_t g_choice(Call &c, int64_t k, int64_t d) {
    using namespace cvt_real;
    const Source &x = *c.src;
    if (x.zero) {
        if (!(c.flags & (g_zero_f | g_standard))) return e_layout(c, k, d);
        int64_t wf = c.w;
        if (!c.xbit(xo::list_g_choice)) {
            wf -= exponent_room(c);
            if (--d < 0) return stars(c, c.w, cvt_field_narrow);
        }
        return f_layout(c, wf, 0, d);
    }
    // List-directed output: F for 1 <= |x| < 10^7 (a NaN or an infinity fails).
    if (c.xbit(xo::list_g_choice) && !(c.flags & g_standard)) {
        return x.list_f_range ? f_layout(c, c.w, 0, d) : e_layout(c, k, d);
    }
    // The exponent of x rounded at d places after the point decides.
    Digits g;
    c.ask(c.w - 1, d, c.flags | engine_fixed, c.work + c.half, g);
    c.g_nonnegative = g.cls >= 0;
    if (g.status != cvt_ok || g.X < 0 || g.X > d) {
        c.g_special = g.special();
        return e_layout(c, k, d);
    }
    const int64_t n = c.as_needed ? 2 + decimal_count(g.X) : exponent_room(c);
    return f_layout(c, c.w - n, 0, d - g.X);
}

}  // namespace kestle::real_field
