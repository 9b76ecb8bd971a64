// IEEE_RINT with a ROUND argument and IEEE_INT: rounding to an integral
// value under a given rounding code, the caller's mode put back after.

#include <fenv.h>

#include <cstdint>

#include "intrinsics/ieee_arith.h"
#include "kestle/ieee.h"

namespace {

using namespace kestle::ieee_ops;

// fegetround's values for the rounding codes 0 to 3.
constexpr int rounding_fields[] = {0x000, 0x400, 0x800, 0xC00};
constexpr int32_t code_other = 4;

int32_t current_code() {
    const int field = fegetround();
    for (int32_t c = 0; c < 4; ++c)
        if (field == rounding_fields[c]) return c;
    return code_other;
}

// x rounded under the rounding code; a code outside 0-3 keeps the current
// mode.  The mode is set and put back only when it changes, and a mode of
// no code (4) is never put back.
template <class T>
T rint_under(T x, int32_t code) {
    const int32_t saved = current_code();
    const bool change = code >= 0 && code < 4 && code != saved;
    if (change) fesetround(rounding_fields[code]);
    const T r = fenced(rint_of(fenced(x)));
    if (change && saved != code_other) fesetround(rounding_fields[saved]);
    return r;
}

// Invalid raised as the processor's own conversions raise it: an enabled
// trap is taken here.
void raise_invalid() {
    float f = 0.0f;
    __asm__ volatile("divss %0, %0" : "+x"(f));
}

// Whether an integral value lies in the range of INTEGER(4), without a
// flag for a NaN.
template <class T>
bool within_32_bits(T r) {
    return !is_nan(r) && r >= static_cast<T>(-2147483648.0) && r < static_cast<T>(2147483648.0);
}

// A 32-bit conversion cut to kind S.  A value beyond 32 bits has signaled
// invalid in the conversion already; one that fits 32 bits but not S
// signals it here.
template <class S, class T>
int32_t narrowed(int32_t v, T rounded) {
    if constexpr (sizeof(S) < sizeof(int32_t)) {
        if (within_32_bits(rounded) && v != static_cast<S>(v)) raise_invalid();
        return static_cast<S>(v);
    }
    return v;
}

// The truncating conversions of the processor: invalid and the most
// negative value when the value does not fit.
int32_t convert_32(double r) {
    int32_t v;
    __asm__ volatile("cvttsd2si %1, %0" : "=r"(v) : "x"(r));
    return v;
}
int64_t convert_64(double r) {
    int64_t v;
    __asm__ volatile("cvttsd2si %1, %0" : "=r"(v) : "x"(r));
    return v;
}

template <class S>
int32_t int_of(const double *x, const int32_t *round) {
    const double r = rint_under(*x, *round);
    return narrowed<S>(convert_32(r), r);
}

template <class S>
int32_t int_of(const __float128 *x, const int32_t *round) {
    const __float128 r = rint_under(*x, *round);
    return narrowed<S>(__qtoi(&r, 0), r);
}

}  // namespace

float __for_ieee_rint_k4_rndmode_(const float *x, const int32_t *round) { return rint_under(*x, *round); }
double __for_ieee_rint_k8_rndmode_(const double *x, const int32_t *round) { return rint_under(*x, *round); }
void __for_ieee_rint_k16_rndmode_(__float128 *result, const __float128 *x, const int32_t *round) {
    *result = rint_under(*x, *round);
}

int32_t __for_ieee_int_r8_k1_(const double *x, const int32_t *round) { return int_of<int8_t>(x, round); }
int32_t __for_ieee_int_r8_k2_(const double *x, const int32_t *round) { return int_of<int16_t>(x, round); }
int32_t __for_ieee_int_r8_k4_(const double *x, const int32_t *round) { return int_of<int32_t>(x, round); }
int64_t __for_ieee_int_r8_k8_(const double *x, const int32_t *round) { return convert_64(rint_under(*x, *round)); }

int32_t __for_ieee_int_r16_k1_(const __float128 *x, const int32_t *round) { return int_of<int8_t>(x, round); }
int32_t __for_ieee_int_r16_k2_(const __float128 *x, const int32_t *round) { return int_of<int16_t>(x, round); }
int32_t __for_ieee_int_r16_k4_(const __float128 *x, const int32_t *round) { return int_of<int32_t>(x, round); }
int64_t __for_ieee_int_r16_k8_(const __float128 *x, const int32_t *round) {
    const __float128 r = rint_under(*x, *round);
    return __qtoj(&r, 0);
}
