// The COMPLEX(16) mathematical specifics and the REAL(16) parts of a
// COMPLEX(16) value.  The math library's complex functions take the value
// in memory and return through a hidden result address: the entries hand
// them a temporary and copy its 32 bytes to the result address.

#include <cstdint>
#include <cstring>

#include "kestle/math.h"
#include "kestle/support.h"

#define KESTLE_CQ_1(entry, fn) \
    void entry(__complex128 *result, const __complex128 *z) { *result = fn(*z); }

KESTLE_CQ_1(for_cq_cos_a, __ccosq)
KESTLE_CQ_1(for_cq_cosh_a, __ccoshq)
KESTLE_CQ_1(for_cq_exp_a, __cexpq)
KESTLE_CQ_1(for_cq_exp10_a, __cexp10q)
KESTLE_CQ_1(for_cq_log_a, __clogq)
KESTLE_CQ_1(for_cq_log10_a, __clog10q)
KESTLE_CQ_1(for_cq_sin_a, __csinq)
KESTLE_CQ_1(for_cq_sinh_a, __csinhq)
KESTLE_CQ_1(for_cq_sqrt_a, __csqrtq)
KESTLE_CQ_1(for_cq_tan_a, __ctanq)
KESTLE_CQ_1(for_cq_tanh_a, __ctanhq)

void for_cq_pow_a(__complex128 *result, const __complex128 *z, const __complex128 *w) { *result = __cpowq(*z, *w); }

namespace {

// The 16 bytes of a part, moved as they are (a NaN's payload included).
__float128 part(const __complex128 *z, size_t offset) {
    __float128 p;
    memcpy(&p, reinterpret_cast<const unsigned char *>(z) + offset, sizeof p);
    return p;
}

// z to the power (e + 0i), e an exact REAL(16) exponent.
void power_of_real(__complex128 *result, const __complex128 *z, const __float128 &e) {
    __complex128 w;
    memset(&w, 0, sizeof w);
    memcpy(&w, &e, sizeof e);
    *result = __cpowq(*z, w);
}

}  // namespace

void for_q_cqabs_a(__float128 *result, const __complex128 *z) { *result = __cabsq(*z); }
void for_q_cqreal_a(__float128 *result, const __complex128 *z) { *result = part(z, 0); }
__float128 for_q_cqreal_v(const __complex128 *z) { return part(z, 0); }
void for_q_cqimag_a(__float128 *result, const __complex128 *z) { *result = part(z, 16); }
__float128 for_q_cqimag_v(const __complex128 *z) { return part(z, 16); }

void for_cq_abs_a(__complex128 *result, const __complex128 *z) {
    const __float128 a = __cabsq(*z);
    memset(result, 0, sizeof *result);
    memcpy(result, &a, sizeof a);
}

void for_cq_conjg_a(__complex128 *result, const __complex128 *z) {
    const __float128 re = part(z, 0), im = part(z, 16);
    __float128 parts[2] = {re, 0};
    __negq(&parts[1], &im);
    memcpy(result, parts, sizeof parts);
}

__complex128 for_cq_conjg_v(__complex128 z) {
    __complex128 r;
    for_cq_conjg_a(&r, &z);
    return r;
}

void for_cq_ipow_av(__complex128 *result, const __complex128 *z, int32_t n) {
    __float128 e;
    __itoq(&e, n);
    power_of_real(result, z, e);
}

void for_cq_kpow_av(__complex128 *result, const __complex128 *z, int64_t n) {
    __float128 e;
    __jtoq(&e, n);
    power_of_real(result, z, e);
}
