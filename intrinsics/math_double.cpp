// The REAL(8) and COMPLEX(8) mathematical specifics.  Each forwarding entry
// is a tail call of the double-precision function of its name (the C
// library's, or the support layer's additions); the rest are a few
// instructions of their own.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "intrinsics/math_libm.h"
#include "intrinsics/math_sign_dim.h"
#include "kestle/math.h"
#include "support/libm_complex.h"

using namespace kestle::math;

#define KESTLE_D_1(entry, fn) \
    double entry(const double *x) { return fn(*x); }
#define KESTLE_D_2(entry, fn) \
    double entry(const double *x, const double *y) { return fn(*x, *y); }
#define KESTLE_D_ORDER(entry, fn) \
    double entry(const int32_t *n, const double *x) { return fn(*n, *x); }
#define KESTLE_CD_A(entry, fn) \
    void entry(double _Complex *result, const double _Complex *z) { *result = fn(*z); }
#define KESTLE_CD_V(entry, fn) \
    double _Complex entry(double _Complex z) { return fn(z); }

KESTLE_D_1(for_d_acos_a, acos)
KESTLE_D_1(for_d_acosd_a, acosd)
KESTLE_D_1(for_d_asin_a, asin)
KESTLE_D_1(for_d_asind_a, asind)
KESTLE_D_1(for_d_atan_a, atan)
KESTLE_D_1(for_d_atand_a, atand)
KESTLE_D_2(for_d_atan2_a, atan2)
KESTLE_D_1(for_d_acosh_a, acosh)
KESTLE_D_1(for_d_asinh_a, asinh)
KESTLE_D_1(for_d_atanh_a, atanh)
KESTLE_D_1(for_d_besj0_a, j0)
KESTLE_D_1(for_d_besj1_a, j1)
KESTLE_D_ORDER(for_d_besjn_a, jn)
KESTLE_D_1(for_d_besy0_a, y0)
KESTLE_D_1(for_d_besy1_a, y1)
KESTLE_D_ORDER(for_d_besyn_a, yn)
KESTLE_D_1(for_d_cbrt_a, cbrt)
KESTLE_D_1(for_d_cos_a, cos)
KESTLE_D_1(for_d_cosd_a, cosd)
KESTLE_D_1(for_d_cosh_a, cosh)
KESTLE_D_1(for_d_cotan_a, cot)
KESTLE_D_1(for_d_cotand_a, cotd)
KESTLE_D_1(for_d_erf_a, erf)
KESTLE_D_1(for_d_erfc_a, erfc)
KESTLE_D_1(for_d_exp_a, exp)
KESTLE_D_1(for_d_exp10_a, exp10)
KESTLE_D_1(for_d_log_a, log)
KESTLE_D_1(for_d_log10_a, log10)
KESTLE_D_2(for_d_mod_a, fmod)
KESTLE_D_2(for_d_pow_a, pow)
KESTLE_D_1(for_d_sin_a, sin)
KESTLE_D_1(for_d_sind_a, sind)
KESTLE_D_1(for_d_sinh_a, sinh)
KESTLE_D_1(for_d_tan_a, tan)
KESTLE_D_1(for_d_tand_a, tand)
KESTLE_D_1(for_d_tanh_a, tanh)

double for_d_pow_v(double x, double y) { return pow(x, y); }
// Every INTEGER(4) is a REAL(8) exactly.
double for_d_ipow_a(const double *x, const int32_t *n) { return pow(*x, static_cast<double>(*n)); }
double for_d_ipow_v(double x, int32_t n) { return pow(x, static_cast<double>(n)); }

double for_d_abs_a(const double *x) { return magnitude(*x); }
double for_d_fabs_a(const double *x) { return magnitude(*x); }
double for_d_sign_a(const double *a, const double *b) { return sign_by_compare(*a, *b); }
double for_d_dim_a(const double *x, const double *y) { return positive_difference(*x, *y); }
double for_d_sqrt_a(const double *x) { return root(*x); }
// Two 24-bit significands: the product is exact.
double for_d_prod_a(const float *x, const float *y) { return static_cast<double>(*x) * static_cast<double>(*y); }

namespace {

// atan2 times 180/pi in two parts (21 and 40 significant bits, about 61
// together): each product rounded, then their sum.
double atan2_degrees(double y, double x) {
    constexpr double lead = std::bit_cast<double>(0x404CA5DC00000000ull);
    constexpr double trail = std::bit_cast<double>(0x3ECA63C1F7B86000ull);
    const double a = atan2(y, x);
    return rounded(a * lead) + rounded(a * trail);
}

}  // namespace

double for_d_atan2d_a(const double *y, const double *x) { return atan2_degrees(*y, *x); }
double for_d_atan2d_v(double y, double x) { return atan2_degrees(y, x); }

double for_d_cabs_a(const double _Complex *z) { return cabs(*z); }
double for_d_cdabs_a(const double _Complex *z) { return cabs(*z); }
double for_d_creal_a(const double _Complex *z) { return __real__ *z; }
double for_d_creal_v(double _Complex z) { return __real__ z; }
double for_d_cdimag_a(const double _Complex *z) { return __imag__ *z; }

void for_cd_conjg_a(double _Complex *result, const double _Complex *z) {
    double parts[2];
    memcpy(parts, z, sizeof parts);
    parts[1] = flip_sign(parts[1]);
    memcpy(result, parts, sizeof parts);
}

KESTLE_CD_A(for_cd_cos_a, ccos)
KESTLE_CD_V(for_cd_cos_v, ccos)
KESTLE_CD_A(for_cd_exp_a, cexp)
KESTLE_CD_V(for_cd_exp_v, cexp)
KESTLE_CD_A(for_cd_exp10_a, cexp10)
KESTLE_CD_V(for_cd_exp10_v, cexp10)
KESTLE_CD_A(for_cd_log_a, clog)
KESTLE_CD_A(for_cd_log10_a, clog10)
KESTLE_CD_A(for_cd_sin_a, csin)
KESTLE_CD_A(for_cd_sqrt_a, csqrt)
KESTLE_CD_A(for_cd_tan_a, ctan)
