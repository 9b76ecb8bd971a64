// REAL(16) AINT, ANINT, INT and NINT by address, on the support layer's
// quad routines, and IEEE_SELECTED_REAL_KIND.  The integer forms convert the
// whole value with the support layer's truncating conversions: a value
// outside the 32-bit or 64-bit range gives the most negative value with
// invalid raised; the INTEGER(2) forms keep the low 16 bits.

#include <cstdint>

#include "kestle/ieee.h"
#include "kestle/intrinsics.h"
#include "kestle/support.h"

namespace {

// The second argument the conversions take from these callers.
constexpr int32_t conversion_mode = 1;

int32_t nearest_32(const __float128 *x) {
    const __float128 n = __nintq(*x);
    return __qtoi(&n, conversion_mode);
}

int32_t truncated_32(const __float128 *x) {
    const __float128 t = __truncq(*x);
    return __qtoi(&t, conversion_mode);
}

}  // namespace

void f_lqnint(__float128 *result, const __float128 *x) { *result = __nintq(*x); }
void a_nintq(__float128 *result, const __float128 *x) { *result = __nintq(*x); }
void f_lqint(__float128 *result, const __float128 *x) { *result = __truncq(*x); }
void a_intq(__float128 *result, const __float128 *x) { *result = __truncq(*x); }

void f_qnint(int32_t *result, const __float128 *x) { *result = nearest_32(x); }
int32_t i_iqnint(const __float128 *x) { return nearest_32(x); }
int16_t h_iqnint(const __float128 *x) { return static_cast<int16_t>(nearest_32(x)); }
int64_t k_iqnint(const __float128 *x) {
    const __float128 n = __nintq(*x);
    return __qtoj(&n, conversion_mode);
}

int32_t for_i_qint_a(const __float128 *x) { return truncated_32(x); }
int16_t for_h_qint_a(const __float128 *x) { return static_cast<int16_t>(truncated_32(x)); }
int64_t for_k_qint_a(const __float128 *x) {
    const __float128 t = __truncq(*x);
    return __qtoj(&t, conversion_mode);
}

namespace {

// The kind a precision P asks for, -1 when none has it.
int32_t kind_for_precision(int64_t p) {
    if (p <= 6) return 4;
    if (p <= 15) return 8;
    if (p <= 33) return 16;
    return -1;
}

// The kind a decimal exponent range R asks for, -2 when none has it.
int32_t kind_for_range(int64_t r) {
    if (r <= 37) return 4;
    if (r <= 307) return 8;
    if (r <= 4931) return 16;
    return -2;
}

// A null address is an absent argument.
template <class P, class R>
int32_t selected_real_kind(const P *p, const R *r) {
    const int32_t kp = p != nullptr ? kind_for_precision(*p) : 0;
    const int32_t kr = r != nullptr ? kind_for_range(*r) : 0;
    const int32_t status = (kp < 0 ? -1 : 0) + (kr < 0 ? -2 : 0);
    if (status != 0) return status;
    return kp > kr ? kp : kr;
}

}  // namespace

int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k11_(const int8_t *p, const int8_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k12_(const int8_t *p, const int16_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k14_(const int8_t *p, const int32_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k18_(const int8_t *p, const int64_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k21_(const int16_t *p, const int8_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k22_(const int16_t *p, const int16_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k24_(const int16_t *p, const int32_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k28_(const int16_t *p, const int64_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k41_(const int32_t *p, const int8_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k42_(const int32_t *p, const int16_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k44_(const int32_t *p, const int32_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k48_(const int32_t *p, const int64_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k81_(const int64_t *p, const int8_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k82_(const int64_t *p, const int16_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k84_(const int64_t *p, const int32_t *r) {
    return selected_real_kind(p, r);
}
int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k88_(const int64_t *p, const int64_t *r) {
    return selected_real_kind(p, r);
}
