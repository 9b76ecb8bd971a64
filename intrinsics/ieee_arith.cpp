// The IEEE arithmetic operations on operands of one kind: NEXT_AFTER, FMA,
// MAX_NUM, MIN_NUM and their magnitude forms, REM, RINT and SCALB.  Each
// is the math routine of its kind; REAL(16) is computed in binary128, so
// its results are those of the quad format, never of a narrower one.

#include <cstdint>

#include "intrinsics/ieee_arith.h"
#include "kestle/ieee.h"

namespace {

using namespace kestle::ieee_ops;

// The larger and the smaller magnitude by the bits, which order the
// magnitudes of all values but NaNs; equal magnitudes and NaNs go to the
// ordinary maximum or minimum.
template <class T>
T max_num_mag(T x, T y) {
    using L = layout<T>;
    const auto ax = bits_of(x) & L::magnitude_mask, ay = bits_of(y) & L::magnitude_mask;
    if (!is_nan(x) && !is_nan(y)) {
        if (ay > ax) return y;
        if (ax > ay) return x;
    }
    return max_num(x, y);
}

template <class T>
T min_num_mag(T x, T y) {
    using L = layout<T>;
    const auto ax = bits_of(x) & L::magnitude_mask, ay = bits_of(y) & L::magnitude_mask;
    if (!is_nan(x) && !is_nan(y)) {
        if (ay > ax) return x;
        if (ax > ay) return y;
    }
    return min_num(x, y);
}

}  // namespace

float __for_ieee_next_after_k4_(const float *x, const float *y) { return next_after(*x, *y); }
double __for_ieee_next_after_k8_(const double *x, const double *y) { return next_after(*x, *y); }
void __for_ieee_next_after_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = next_after(*x, *y);
}

float __for_ieee_fma_k4_(const float *a, const float *b, const float *c) { return fused(*a, *b, *c); }
double __for_ieee_fma_k8_(const double *a, const double *b, const double *c) { return fused(*a, *b, *c); }
void __for_ieee_fma_k16_(__float128 *result, const __float128 *a, const __float128 *b, const __float128 *c) {
    *result = fused(*a, *b, *c);
}

float __for_ieee_max_num_k4_(const float *x, const float *y) { return max_num(*x, *y); }
double __for_ieee_max_num_k8_(const double *x, const double *y) { return max_num(*x, *y); }
void __for_ieee_max_num_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = max_num(*x, *y);
}
float __for_ieee_min_num_k4_(const float *x, const float *y) { return min_num(*x, *y); }
double __for_ieee_min_num_k8_(const double *x, const double *y) { return min_num(*x, *y); }
void __for_ieee_min_num_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = min_num(*x, *y);
}

float __for_ieee_max_num_mag_k4_(const float *x, const float *y) { return max_num_mag(*x, *y); }
double __for_ieee_max_num_mag_k8_(const double *x, const double *y) { return max_num_mag(*x, *y); }
void __for_ieee_max_num_mag_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = max_num_mag(*x, *y);
}
float __for_ieee_min_num_mag_k4_(const float *x, const float *y) { return min_num_mag(*x, *y); }
double __for_ieee_min_num_mag_k8_(const double *x, const double *y) { return min_num_mag(*x, *y); }
void __for_ieee_min_num_mag_k16_(__float128 *result, const __float128 *x, const __float128 *y) {
    *result = min_num_mag(*x, *y);
}

float __for_ieee_rem_k4_(const float *x, const float *y) { return rem(*x, *y); }
double __for_ieee_rem_k8_(const double *x, const double *y) { return rem(*x, *y); }
void __for_ieee_rem_k16_(__float128 *result, const __float128 *x, const __float128 *y) { *result = rem(*x, *y); }

float __for_ieee_rint_k4_(const float *x) { return rint_of(*x); }
double __for_ieee_rint_k8_(const double *x) { return rint_of(*x); }
void __for_ieee_rint_k16_(__float128 *result, const __float128 *x) { *result = rint_of(*x); }

float __for_ieee_scalb_k44_(const float *x, const int32_t *i) { return scaled(*x, *i); }
double __for_ieee_scalb_k84_(const double *x, const int32_t *i) { return scaled(*x, *i); }
void __for_ieee_scalb_k164_(__float128 *result, const __float128 *x, const int32_t *i) {
    *result = scaled(*x, *i);
}
