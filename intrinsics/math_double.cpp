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


// Gives the double-precision intrinsics their callable entry points, so results for NaN,
// infinities and arguments outside the domain are mostly those of the math function behind each
// one. In the entries written out here, _a takes arguments by address and _v by value; both forms
// of ipow and of atan2d end in the same computation and agree. A forwarding line pairs an entry
// with its target, and the names may differ: for_d_mod_a goes to fmod, whose result takes the sign
// of the dividend, so fmod of -7 and 3 is -1.
KESTLE_FORWARD_1(double, for_d_acos_a, acos)
KESTLE_FORWARD_1(double, for_d_acosd_a, acosd)
KESTLE_FORWARD_1(double, for_d_asin_a, asin)
KESTLE_FORWARD_1(double, for_d_asind_a, asind)
KESTLE_FORWARD_1(double, for_d_atan_a, atan)
KESTLE_FORWARD_1(double, for_d_atand_a, atand)
KESTLE_FORWARD_2(double, for_d_atan2_a, atan2)
KESTLE_FORWARD_1(double, for_d_acosh_a, acosh)
KESTLE_FORWARD_1(double, for_d_asinh_a, asinh)
KESTLE_FORWARD_1(double, for_d_atanh_a, atanh)
KESTLE_FORWARD_1(double, for_d_besj0_a, j0)
KESTLE_FORWARD_1(double, for_d_besj1_a, j1)
KESTLE_FORWARD_ORDER(double, for_d_besjn_a, jn)
KESTLE_FORWARD_1(double, for_d_besy0_a, y0)
KESTLE_FORWARD_1(double, for_d_besy1_a, y1)
KESTLE_FORWARD_ORDER(double, for_d_besyn_a, yn)
KESTLE_FORWARD_1(double, for_d_cbrt_a, cbrt)
KESTLE_FORWARD_1(double, for_d_cos_a, cos)
KESTLE_FORWARD_1(double, for_d_cosd_a, cosd)
KESTLE_FORWARD_1(double, for_d_cosh_a, cosh)
KESTLE_FORWARD_1(double, for_d_cotan_a, cot)
KESTLE_FORWARD_1(double, for_d_cotand_a, cotd)
KESTLE_FORWARD_1(double, for_d_erf_a, erf)
KESTLE_FORWARD_1(double, for_d_erfc_a, erfc)
KESTLE_FORWARD_1(double, for_d_exp_a, exp)
KESTLE_FORWARD_1(double, for_d_exp10_a, exp10)
KESTLE_FORWARD_1(double, for_d_log_a, log)
KESTLE_FORWARD_1(double, for_d_log10_a, log10)
KESTLE_FORWARD_2(double, for_d_mod_a, fmod)
KESTLE_FORWARD_2(double, for_d_pow_a, pow)
KESTLE_FORWARD_1(double, for_d_sin_a, sin)
KESTLE_FORWARD_1(double, for_d_sind_a, sind)
KESTLE_FORWARD_1(double, for_d_sinh_a, sinh)
KESTLE_FORWARD_1(double, for_d_tan_a, tan)
KESTLE_FORWARD_1(double, for_d_tand_a, tand)
KESTLE_FORWARD_1(double, for_d_tanh_a, tanh)

double for_d_pow_v(double x, double y) { return pow(x, y); }
// Every INTEGER(4) is a REAL(8) exactly.
double for_d_ipow_a(const double *x, const int32_t *n) { return pow(*x, static_cast<double>(*n)); }
// Negative exponents need no case of their own, since pow handles them: 2 to the -3 gives 0.125.
// An exponent of 0 gives 1.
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
    // The lead is about 57.2957764 and the trail about 0.00000314589. For y = x = 1 the angle is
    // about 0.785398, the products are about 44.9999975 and 0.00000247, and their sum is 45
    // degrees.
    constexpr double lead = std::bit_cast<double>(0x404CA5DC00000000ull);
    constexpr double trail = std::bit_cast<double>(0x3ECA63C1F7B86000ull);
    const double a = atan2(y, x);
    // Each product is rounded on its own before the addition; contracting one into a fused
    // multiply-add would skip a rounding and could change the last bit.
    return rounded(a * lead) + rounded(a * trail);
}

}  // namespace

double for_d_atan2d_a(const double *y, const double *x) { return atan2_degrees(*y, *x); }
double for_d_atan2d_v(double y, double x) { return atan2_degrees(y, x); }

// cabs scales as hypot does, so 3e200 + 4e200i gives 5e200 although the squares of its parts would
// overflow.
double for_d_cabs_a(const double _Complex *z) { return cabs(*z); }
double for_d_cdabs_a(const double _Complex *z) { return cabs(*z); }
double for_d_creal_a(const double _Complex *z) { return __real__ *z; }
double for_d_creal_v(double _Complex z) { return __real__ z; }
double for_d_cdimag_a(const double _Complex *z) { return __imag__ *z; }

// A C complex is laid out as two doubles, real part first, so parts[1] is the imaginary part. Both
// halves are copied out before result is written, which lets result and z be the same address.
void for_cd_conjg_a(double _Complex *result, const double _Complex *z) {
    double parts[2];
    memcpy(parts, z, sizeof parts);
    parts[1] = flip_sign(parts[1]);
    memcpy(result, parts, sizeof parts);
}

// Cosine and the two exponentials have entries in both an _a and a _v form, the other functions
// only in the _a form. For clog and csqrt the sign of a zero imaginary part matters on the
// negative real axis: the root of -4 + 0i is 2i, that of -4 - 0i is -2i.
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_cos_a, ccos)
KESTLE_FORWARD_COMPLEX_V(double _Complex, for_cd_cos_v, ccos)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_exp_a, cexp)
KESTLE_FORWARD_COMPLEX_V(double _Complex, for_cd_exp_v, cexp)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_exp10_a, cexp10)
KESTLE_FORWARD_COMPLEX_V(double _Complex, for_cd_exp10_v, cexp10)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_log_a, clog)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_log10_a, clog10)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_sin_a, csin)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_sqrt_a, csqrt)
KESTLE_FORWARD_COMPLEX_A(double _Complex, for_cd_tan_a, ctan)
