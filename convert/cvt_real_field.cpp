// The common set-up of every real output field: argument checks, the form,
// the work buffer, and the hand-over to the F, E-family or G layout.

#include "convert/cvt_real_field.h"

#include <algorithm>
#include <climits>

#include "kestle/core.h"

namespace kestle::real_field {

void copy_digits_padded(char *dst, const Digits &g, int64_t from, int64_t n) {
    if (n <= 0) return;
    int64_t lo = from < 0 ? -from : 0;                       // zeros before the string
    if (lo > n) lo = n;
    int64_t hi = g.count - from;                             // end of the string in dst
    if (hi > n) hi = n;
    if (hi < lo) hi = lo;
    fill(dst, lo, '0');
    text_words::copy(dst + lo, g.p + from + lo, hi - lo);
    fill(dst + hi, n - hi, '0');
}

int32_t convert(const Source &src, int32_t w, int32_t k, int32_t d, int32_t w2, int32_t e, uint32_t flags,
                char *buf, extended_options ext, int32_t *out_len) {
    using namespace cvt_real;
    if (w < 1 || d < 0 || e < 0) return cvt_bad_width;
    int32_t own_len;
    if (out_len == nullptr) out_len = &own_len;
    *out_len = w;

    Call c{};
    c.src = &src;
    c.out = buf;
    c.w = w;
    c.w2 = w2;
    c.e = e;
    c.flags = flags;
    c.ext = ext.bits;
    c.out_len = out_len;
    // EX is a form of ES; EN and ES override a stray F bit.
    const bool e_family = flags & (en | es | ex);
    const bool f = !e_family && (flags & f_form);
    const bool g = !e_family && !f && !(flags & e_form);
    c.etype = (ext.bits & xo::no_optional_zero) && (flags & (e_form | en | es));
    c.as_needed = (flags & exp_digits) && e == 0;

    if (f && w == 1) {
        buf[0] = '*';
        return cvt_field_narrow;
    }

    char stack[stack_buffer];
    void *heap = nullptr;
    if (d > wide_field || w >= wide_field) {
        const int64_t size = 2 * (std::max<int64_t>(d, w) + 2) + 4;
        if (for__get_vm(size, 0, &heap) != 0) return cvt_field_narrow;
        c.work = static_cast<char *>(heap);
        c.half = size / 2;
    } else {
        c.work = stack;
        c.half = stack_buffer / 2;
    }

    int64_t kk = k, dd = d;
    if (flags & en) {
        kk = 3;
        dd += 2;
    } else if (flags & (es | ex)) {
        kk = 1;
    }
    const bool plain = !(flags & plain_excluded) && !(ext.bits & ~plain_ext);
    int32_t status;
    if (f) status = plain ? f_layout_as<true>(c, w, kk, dd) : f_layout(c, w, kk, dd);
    else if (g) status = g_choice(c, kk, dd);
    else status = plain ? e_layout_as<true>(c, kk, dd) : e_layout(c, kk, dd);
    if (heap != nullptr) for__free_vm(heap);
    return status;
}

}  // namespace kestle::real_field
