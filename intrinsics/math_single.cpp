// The REAL(4) and COMPLEX(4) mathematical specifics.  Each forwarding entry
// is a tail call of the single-precision function of its name (the C
// library's, or the support layer's additions); the rest are a few
// instructions of their own.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "intrinsics/math_libm.h"
#include "intrinsics/math_sign_dim.h"
#include "kestle/math.h"
#include "support/libm_complex.h"

using namespace kestle::math;


KESTLE_FORWARD_1(float, for_r_acos_a, acosf)
KESTLE_FORWARD_1(float, for_r_acosd_a, acosdf)
KESTLE_FORWARD_1(float, for_r_asin_a, asinf)
KESTLE_FORWARD_1(float, for_r_asind_a, asindf)
KESTLE_FORWARD_1(float, for_r_atan_a, atanf)
KESTLE_FORWARD_1(float, for_r_atand_a, atandf)
KESTLE_FORWARD_2(float, for_r_atan2_a, atan2f)
KESTLE_FORWARD_1(float, for_r_acosh_a, acoshf)
KESTLE_FORWARD_1(float, for_r_asinh_a, asinhf)
KESTLE_FORWARD_1(float, for_r_atanh_a, atanhf)
KESTLE_FORWARD_1(float, for_r_besj0_a, j0f)
KESTLE_FORWARD_1(float, for_r_besj1_a, j1f)
KESTLE_FORWARD_ORDER(float, for_r_besjn_a, jnf)
KESTLE_FORWARD_1(float, for_r_besy0_a, y0f)
KESTLE_FORWARD_1(float, for_r_besy1_a, y1f)
KESTLE_FORWARD_ORDER(float, for_r_besyn_a, ynf)
KESTLE_FORWARD_1(float, for_r_cbrt_a, cbrtf)
KESTLE_FORWARD_1(float, for_r_cos_a, cosf)
KESTLE_FORWARD_1(float, for_r_cosd_a, cosdf)
KESTLE_FORWARD_1(float, for_r_cosh_a, coshf)
KESTLE_FORWARD_1(float, for_r_cotan_a, cotf)
KESTLE_FORWARD_1(float, for_r_cotand_a, cotdf)
KESTLE_FORWARD_1(float, for_r_erf_a, erff)
KESTLE_FORWARD_1(float, for_r_erfc_a, erfcf)
KESTLE_FORWARD_1(float, for_r_exp_a, expf)
KESTLE_FORWARD_1(float, for_r_exp10_a, exp10f)
KESTLE_FORWARD_1(float, for_r_log_a, logf)
KESTLE_FORWARD_1(float, for_r_log10_a, log10f)
KESTLE_FORWARD_2(float, for_r_mod_a, fmodf)
KESTLE_FORWARD_2(float, for_r_pow_a, powf)
KESTLE_FORWARD_1(float, for_r_sin_a, sinf)
KESTLE_FORWARD_1(float, for_r_sind_a, sindf)
KESTLE_FORWARD_1(float, for_r_sinh_a, sinhf)
KESTLE_FORWARD_1(float, for_r_tan_a, tanf)
KESTLE_FORWARD_1(float, for_r_tand_a, tandf)
KESTLE_FORWARD_1(float, for_r_tanh_a, tanhf)

float for_r_pow_v(float x, float y) { return powf(x, y); }

float for_r_abs_a(const float *x) { return magnitude(*x); }
float for_r_fabs_a(const float *x) { return magnitude(*x); }
float for_r_sign_a(const float *a, const float *b) { return sign_by_compare(*a, *b); }
float for_r_dim_a(const float *x, const float *y) { return positive_difference(*x, *y); }
float for_r_sqrt_a(const float *x) { return root(*x); }
float for_r_dsqrt_a(const double *x) { return static_cast<float>(root(*x)); }

namespace {

// The REAL(8) atan2 in degrees by the REAL(8) nearest 180/pi, rounded once.
float atan2_degrees(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)) * 57.29577951308232);
}

// powf with the exponent as a REAL(4) while that is exact; beyond 2^24 the
// exponent would round (an odd one to even, flipping the sign of a
// negative base's power), so the REAL(8) power, rounded once, is taken.
float integer_power(float x, int32_t n) {
    constexpr int32_t exact = 1 << 24;
    if (n >= -exact && n <= exact) return powf(x, static_cast<float>(n));
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(n)));
}

}  // namespace

float for_r_atan2d_a(const float *y, const float *x) { return atan2_degrees(*y, *x); }
float for_r_atan2d_v(float y, float x) { return atan2_degrees(y, x); }
float for_r_ipow_a(const float *x, const int32_t *n) { return integer_power(*x, *n); }
float for_r_ipow_v(float x, int32_t n) { return integer_power(x, n); }

float for_r_cabs_a(const float _Complex *z) { return cabsf(*z); }
float for_r_creal_a(const float _Complex *z) { return __real__ *z; }
float for_r_creal_v(float _Complex z) { return __real__ z; }
float for_r_cimag_a(const float _Complex *z) { return __imag__ *z; }

void for_c_conjg_a(float _Complex *result, const float _Complex *z) {
    float parts[2];
    memcpy(parts, z, sizeof parts);
    parts[1] = flip_sign(parts[1]);
    memcpy(result, parts, sizeof parts);
}

KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_cos_a, ccosf)
KESTLE_FORWARD_COMPLEX_V(float _Complex, for_c_cos_v, ccosf)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_exp_a, cexpf)
KESTLE_FORWARD_COMPLEX_V(float _Complex, for_c_exp_v, cexpf)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_exp10_a, cexp10f)
KESTLE_FORWARD_COMPLEX_V(float _Complex, for_c_exp10_v, cexp10f)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_log_a, clogf)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_log10_a, clog10f)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_sin_a, csinf)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_sqrt_a, csqrtf)
KESTLE_FORWARD_COMPLEX_A(float _Complex, for_c_tan_a, ctanf)
