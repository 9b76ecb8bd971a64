// The REAL(16) mathematical specifics: every result is stored through the
// result address.  The forwarding entries store the value of the math
// library's quad function of their name unchanged; SIGN, DIM and the
// product work on the support layer's arithmetic by address.

#include <cstdint>
#include <cstring>

#include "kestle/math.h"
#include "kestle/support.h"
#include "support/quad_bits.h"

#define KESTLE_Q_1(entry, fn) \
    void entry(__float128 *result, const __float128 *x) { *result = fn(*x); }
#define KESTLE_Q_2(entry, fn) \
    void entry(__float128 *result, const __float128 *x, const __float128 *y) { *result = fn(*x, *y); }
#define KESTLE_Q_ORDER(entry, entry_v, fn)                                                                   \
    void entry(__float128 *result, const int32_t *n, const __float128 *x) { *result = fn(*n, *x); } \
    void entry_v(__float128 *result, int32_t n, const __float128 *x) { *result = fn(n, *x); }
#define KESTLE_Q_INT(entry, entry_v, fn)                                                                     \
    void entry(__float128 *result, const __float128 *x, const int32_t *n) { *result = fn(*x, *n); } \
    void entry_v(__float128 *result, const __float128 *x, int32_t n) { *result = fn(*x, n); }

KESTLE_Q_1(for_q_abs_a, __fabsq)
KESTLE_Q_1(for_q_fabs_a, __fabsq)
KESTLE_Q_1(for_q_acos_a, __acosq)
KESTLE_Q_1(for_q_acosd_a, __acosdq)
KESTLE_Q_1(for_q_asin_a, __asinq)
KESTLE_Q_1(for_q_asind_a, __asindq)
KESTLE_Q_1(for_q_atan_a, __atanq)
KESTLE_Q_1(for_q_atand_a, __atandq)
KESTLE_Q_2(for_q_atan2_a, __atan2q)
KESTLE_Q_2(for_q_atan2d_a, __atand2q)
KESTLE_Q_1(for_q_acosh_a, __acoshq)
KESTLE_Q_1(for_q_asinh_a, __asinhq)
KESTLE_Q_1(for_q_atanh_a, __atanhq)
KESTLE_Q_1(for_q_besj0_a, __j0q)
KESTLE_Q_1(for_q_besj1_a, __j1q)
KESTLE_Q_ORDER(for_q_besjn_a, for_q_besjn_av, __jnq)
KESTLE_Q_1(for_q_besy0_a, __y0q)
KESTLE_Q_1(for_q_besy1_a, __y1q)
KESTLE_Q_ORDER(for_q_besyn_a, for_q_besyn_av, __ynq)
KESTLE_Q_1(for_q_cbrt_a, __cbrtq)
KESTLE_Q_1(for_q_ceil_a, __ceilq)
KESTLE_Q_1(for_q_floor_a, __floorq)
KESTLE_Q_1(for_q_cos_a, __cosq)
KESTLE_Q_1(for_q_cosd_a, __cosdq)
KESTLE_Q_1(for_q_cosh_a, __coshq)
KESTLE_Q_1(for_q_cot_a, __cotq)
KESTLE_Q_1(for_q_cotan_a, __cotq)
KESTLE_Q_1(for_q_cotand_a, __cotdq)
KESTLE_Q_1(for_q_erf_a, __erfq)
KESTLE_Q_1(for_q_erfc_a, __erfcq)
KESTLE_Q_1(for_q_exp_a, __expq)
KESTLE_Q_1(for_q_exp2_a, __exp2q)
KESTLE_Q_1(for_q_exp10_a, __exp10q)
KESTLE_Q_1(for_q_gamma_a, __gammaq)
KESTLE_Q_INT(for_q_ldexp_a, for_q_ldexp_av, __ldexpq)
KESTLE_Q_1(for_q_log_a, __logq)
KESTLE_Q_1(for_q_log2_a, __log2q)
KESTLE_Q_1(for_q_log10_a, __log10q)
KESTLE_Q_2(for_q_mod_a, __fmodq)
KESTLE_Q_2(for_q_fmod_a, __fmodq)
KESTLE_Q_2(for_q_pow_a, __powq)
KESTLE_Q_INT(for_q_ipow_a, for_q_ipow_av, __powiq)
KESTLE_Q_1(for_q_sin_a, __sinq)
KESTLE_Q_1(for_q_sind_a, __sindq)
KESTLE_Q_1(for_q_sinh_a, __sinhq)
KESTLE_Q_1(for_q_sqrt_a, __sqrtq)
KESTLE_Q_1(for_q_tan_a, __tanq)
KESTLE_Q_1(for_q_tand_a, __tandq)
KESTLE_Q_1(for_q_tanh_a, __tanhq)

void for_q_frexp_a(__float128 *result, const __float128 *x, int32_t *e) { *result = __frexpq(*x, e); }

namespace {

// The whole 64-bit exponent takes part: within the INTEGER(4) range the
// INTEGER(4) power, beyond it powq of the exponent made exact.
void integer8_power(__float128 *result, const __float128 *x, int64_t n) {
    if (n >= INT32_MIN && n <= INT32_MAX) {
        *result = __powiq(*x, static_cast<int32_t>(n));
        return;
    }
    __float128 y;
    __jtoq(&y, n);
    *result = __powq(*x, y);
}

bool sign_set(const __float128 *x) { return (kestle::quad::bits_of(*x).high & kestle::quad::sign_bit) != 0; }

}  // namespace

void for_q_kpow_a(__float128 *result, const __float128 *x, const int64_t *n) { integer8_power(result, x, *n); }
void for_q_kpow_av(__float128 *result, const __float128 *x, int64_t n) { integer8_power(result, x, n); }

// By the sign bits, not by comparison: b = -0, or a NaN b with its sign bit
// set, gives the negative magnitude.
void for_q_sign_a(__float128 *result, const __float128 *a, const __float128 *b) {
    __float128 t = *a;
    if (sign_set(a)) __negq(&t, a);
    if (sign_set(b)) __negq(&t, &t);
    *result = t;
}

// __compareq says "less" only for ordered operands: a NaN gives a - b.
void for_q_dim_a(__float128 *result, const __float128 *a, const __float128 *b) {
    if (__compareq(a, b) < 0) {
        memset(result, 0, sizeof *result);
        return;
    }
    __subq(result, a, b);
}

// Two 53-bit significands: the product fits 113 bits exactly.
void for_q_prod_a(__float128 *result, const double *x, const double *y) {
    __float128 qx, qy;
    __dtoq(&qx, *x);
    __dtoq(&qy, *y);
    __mulq(result, &qx, &qy);
}
