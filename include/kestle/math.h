// The mathematical specifics of the three real kinds and their complex
// kinds, and the functions of the math library they call beyond the C
// library and libquadmath.
//
// Passing: `_a` forms take every argument by address, `_v` forms by value
// (COMPLEX(4) as float _Complex, one vector register; COMPLEX(8) as double
// _Complex, two).  A complex result of an `_a` form, and every REAL(16) or
// COMPLEX(16) result of an `_a` or `_av` form, is stored through the result
// address passed first; `_av` passes its integer argument by value.
// COMPLEX(16) values passed by value travel in memory, with the result
// through the hidden result address (the C convention for __complex128).
// Every entry is pure: no state, no message, no check of its arguments; the
// flags and errno are those of the arithmetic and the functions called.
#pragma once

#include <stdint.h>

#include "kestle/export.h"
#include "kestle/support.h"

// ---------------------------------------------------------------------------
// The math library's additions.  The degree forms reduce the angle exactly
// (modulo 360, then to a quadrant, a whole degree and a rest of at most half
// a degree) and carry about twice the format's precision up to one final
// rounding: within an ulp of the true value everywhere, and exact, without
// inexact, at the angles whose values are 0, +-1/2 or +-1 (sind(30) 0.5,
// cosd(60) 0.5, tand(45) 1).  Signed zeros and poles: sind(180k) is a zero
// with x's sign and cosd(90 + 180k) is +0; tand is sind/cosd and cotd is
// cosd/sind of those values, so tand(180) is -0, cotd(270) -0, and the
// poles, with divide-by-zero, are tand(90 + 360k) +Inf, tand(270 + 360k)
// -Inf, cotd(+0) +Inf, cotd(-0) -Inf, cotd(180) -Inf, cotd(-180) +Inf.
// The inverse forms return degrees (asind(1) 90, acosd(-1) 180, atand(1)
// 45) within an ulp.  The REAL(4) forms are the REAL(8) ones rounded to
// REAL(4).  cot is 1/tan.  __exp10q is exact for whole x from 0 to 48 and
// within an ulp elsewhere; cexp10 is 10 to a complex power, within 2 ulps
// per part for |z| <= 100, with cexp's special values; __powiq is powq with
// the exponent converted exactly.

KESTLE_BEGIN_C

double sind(double x) KESTLE_BOUND(sind);
double cosd(double x) KESTLE_BOUND(cosd);
double tand(double x) KESTLE_BOUND(tand);
double cotd(double x) KESTLE_BOUND(cotd);
double asind(double x) KESTLE_BOUND(asind);
double acosd(double x) KESTLE_BOUND(acosd);
double atand(double x) KESTLE_BOUND(atand);
float sindf(float x) KESTLE_BOUND(sindf);
float cosdf(float x) KESTLE_BOUND(cosdf);
float tandf(float x) KESTLE_BOUND(tandf);
float cotdf(float x) KESTLE_BOUND(cotdf);
float asindf(float x) KESTLE_BOUND(asindf);
float acosdf(float x) KESTLE_BOUND(acosdf);
float atandf(float x) KESTLE_BOUND(atandf);
__float128 __sindq(__float128 x) KESTLE_BOUND(__sindq);
__float128 __cosdq(__float128 x) KESTLE_BOUND(__cosdq);
__float128 __tandq(__float128 x) KESTLE_BOUND(__tandq);
__float128 __cotdq(__float128 x) KESTLE_BOUND(__cotdq);
__float128 __asindq(__float128 x) KESTLE_BOUND(__asindq);
__float128 __acosdq(__float128 x) KESTLE_BOUND(__acosdq);
__float128 __atandq(__float128 x) KESTLE_BOUND(__atandq);
// The arc tangent of y/x in degrees, in (-180, 180].
__float128 __atand2q(__float128 y, __float128 x) KESTLE_BOUND(__atand2q);

float cotf(float x) KESTLE_BOUND(cotf);
double cot(double x) KESTLE_BOUND(cot);
__float128 __cotq(__float128 x) KESTLE_BOUND(__cotq);

__float128 __exp10q(__float128 x) KESTLE_BOUND(__exp10q);
float _Complex cexp10f(float _Complex z) KESTLE_BOUND(cexp10f);
double _Complex cexp10(double _Complex z) KESTLE_BOUND(cexp10);
__complex128 __cexp10q(__complex128 z) KESTLE_BOUND(__cexp10q);

__float128 __powiq(__float128 x, int32_t n) KESTLE_BOUND(__powiq);

KESTLE_END_C

// ---------------------------------------------------------------------------
// REAL(4) and COMPLEX(4).  Almost every entry is a tail call of the
// single-precision function of its name.  Own code: ABS and CONJG by the
// sign bit (no flag, NaNs kept); the square roots by the processor's
// instruction (dsqrt: the REAL(8) root rounded to REAL(4)); DIM (x - y when
// x > y, else +0, the difference computed either way); SIGN (|a| when
// b >= 0, else -|a|: a NaN b gives -|a|, -0.0 gives |a|); ATAN2D (the
// REAL(8) atan2 times the REAL(8) nearest 180/pi, rounded once); IPOW
// (powf with the exponent as REAL(4) while that is exact, |n| <= 2^24, the
// REAL(8) pow rounded once beyond).

KESTLE_BEGIN_C

KESTLE_EXPORT float for_r_abs_a(const float *x);
KESTLE_EXPORT float for_r_fabs_a(const float *x);
KESTLE_EXPORT float for_r_acos_a(const float *x);
KESTLE_EXPORT float for_r_acosd_a(const float *x);
KESTLE_EXPORT float for_r_asin_a(const float *x);
KESTLE_EXPORT float for_r_asind_a(const float *x);
KESTLE_EXPORT float for_r_atan_a(const float *x);
KESTLE_EXPORT float for_r_atand_a(const float *x);
KESTLE_EXPORT float for_r_atan2_a(const float *y, const float *x);
KESTLE_EXPORT float for_r_atan2d_a(const float *y, const float *x);
KESTLE_EXPORT float for_r_atan2d_v(float y, float x);
KESTLE_EXPORT float for_r_acosh_a(const float *x);
KESTLE_EXPORT float for_r_asinh_a(const float *x);
KESTLE_EXPORT float for_r_atanh_a(const float *x);
KESTLE_EXPORT float for_r_besj0_a(const float *x);
KESTLE_EXPORT float for_r_besj1_a(const float *x);
KESTLE_EXPORT float for_r_besjn_a(const int32_t *n, const float *x);
KESTLE_EXPORT float for_r_besy0_a(const float *x);
KESTLE_EXPORT float for_r_besy1_a(const float *x);
KESTLE_EXPORT float for_r_besyn_a(const int32_t *n, const float *x);
KESTLE_EXPORT float for_r_cbrt_a(const float *x);
KESTLE_EXPORT float for_r_cos_a(const float *x);
KESTLE_EXPORT float for_r_cosd_a(const float *x);
KESTLE_EXPORT float for_r_cosh_a(const float *x);
KESTLE_EXPORT float for_r_cotan_a(const float *x);
KESTLE_EXPORT float for_r_cotand_a(const float *x);
KESTLE_EXPORT float for_r_dim_a(const float *x, const float *y);
KESTLE_EXPORT float for_r_erf_a(const float *x);
KESTLE_EXPORT float for_r_erfc_a(const float *x);
KESTLE_EXPORT float for_r_exp_a(const float *x);
KESTLE_EXPORT float for_r_exp10_a(const float *x);
KESTLE_EXPORT float for_r_log_a(const float *x);
KESTLE_EXPORT float for_r_log10_a(const float *x);
KESTLE_EXPORT float for_r_mod_a(const float *a, const float *p);
KESTLE_EXPORT float for_r_pow_a(const float *x, const float *y);
KESTLE_EXPORT float for_r_pow_v(float x, float y);
KESTLE_EXPORT float for_r_ipow_a(const float *x, const int32_t *n);
KESTLE_EXPORT float for_r_ipow_v(float x, int32_t n);
KESTLE_EXPORT float for_r_sign_a(const float *a, const float *b);
KESTLE_EXPORT float for_r_sin_a(const float *x);
KESTLE_EXPORT float for_r_sind_a(const float *x);
KESTLE_EXPORT float for_r_sinh_a(const float *x);
KESTLE_EXPORT float for_r_sqrt_a(const float *x);
KESTLE_EXPORT float for_r_dsqrt_a(const double *x);
KESTLE_EXPORT float for_r_tan_a(const float *x);
KESTLE_EXPORT float for_r_tand_a(const float *x);
KESTLE_EXPORT float for_r_tanh_a(const float *x);

KESTLE_EXPORT float for_r_cabs_a(const float _Complex *z);
KESTLE_EXPORT float for_r_creal_a(const float _Complex *z);
KESTLE_EXPORT float for_r_creal_v(float _Complex z);
KESTLE_EXPORT float for_r_cimag_a(const float _Complex *z);

KESTLE_EXPORT void for_c_conjg_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT void for_c_cos_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT float _Complex for_c_cos_v(float _Complex z);
KESTLE_EXPORT void for_c_exp_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT float _Complex for_c_exp_v(float _Complex z);
KESTLE_EXPORT void for_c_exp10_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT float _Complex for_c_exp10_v(float _Complex z);
KESTLE_EXPORT void for_c_log_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT void for_c_log10_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT void for_c_sin_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT void for_c_sqrt_a(float _Complex *result, const float _Complex *z);
KESTLE_EXPORT void for_c_tan_a(float _Complex *result, const float _Complex *z);

KESTLE_END_C

// ---------------------------------------------------------------------------
// REAL(8) and COMPLEX(8).  As REAL(4), with: ATAN2D as atan2 times 180/pi
// held in two parts (each product rounded, then their sum); DPROD, the
// exact REAL(8) product of two REAL(4) values; IPOW, pow with the exponent
// converted exactly.

KESTLE_BEGIN_C

KESTLE_EXPORT double for_d_abs_a(const double *x);
KESTLE_EXPORT double for_d_fabs_a(const double *x);
KESTLE_EXPORT double for_d_acos_a(const double *x);
KESTLE_EXPORT double for_d_acosd_a(const double *x);
KESTLE_EXPORT double for_d_asin_a(const double *x);
KESTLE_EXPORT double for_d_asind_a(const double *x);
KESTLE_EXPORT double for_d_atan_a(const double *x);
KESTLE_EXPORT double for_d_atand_a(const double *x);
KESTLE_EXPORT double for_d_atan2_a(const double *y, const double *x);
KESTLE_EXPORT double for_d_atan2d_a(const double *y, const double *x);
KESTLE_EXPORT double for_d_atan2d_v(double y, double x);
KESTLE_EXPORT double for_d_acosh_a(const double *x);
KESTLE_EXPORT double for_d_asinh_a(const double *x);
KESTLE_EXPORT double for_d_atanh_a(const double *x);
KESTLE_EXPORT double for_d_besj0_a(const double *x);
KESTLE_EXPORT double for_d_besj1_a(const double *x);
KESTLE_EXPORT double for_d_besjn_a(const int32_t *n, const double *x);
KESTLE_EXPORT double for_d_besy0_a(const double *x);
KESTLE_EXPORT double for_d_besy1_a(const double *x);
KESTLE_EXPORT double for_d_besyn_a(const int32_t *n, const double *x);
KESTLE_EXPORT double for_d_cbrt_a(const double *x);
KESTLE_EXPORT double for_d_cos_a(const double *x);
KESTLE_EXPORT double for_d_cosd_a(const double *x);
KESTLE_EXPORT double for_d_cosh_a(const double *x);
KESTLE_EXPORT double for_d_cotan_a(const double *x);
KESTLE_EXPORT double for_d_cotand_a(const double *x);
KESTLE_EXPORT double for_d_dim_a(const double *x, const double *y);
KESTLE_EXPORT double for_d_erf_a(const double *x);
KESTLE_EXPORT double for_d_erfc_a(const double *x);
KESTLE_EXPORT double for_d_exp_a(const double *x);
KESTLE_EXPORT double for_d_exp10_a(const double *x);
KESTLE_EXPORT double for_d_log_a(const double *x);
KESTLE_EXPORT double for_d_log10_a(const double *x);
KESTLE_EXPORT double for_d_mod_a(const double *a, const double *p);
KESTLE_EXPORT double for_d_pow_a(const double *x, const double *y);
KESTLE_EXPORT double for_d_pow_v(double x, double y);
KESTLE_EXPORT double for_d_ipow_a(const double *x, const int32_t *n);
KESTLE_EXPORT double for_d_ipow_v(double x, int32_t n);
KESTLE_EXPORT double for_d_prod_a(const float *x, const float *y);
KESTLE_EXPORT double for_d_sign_a(const double *a, const double *b);
KESTLE_EXPORT double for_d_sin_a(const double *x);
KESTLE_EXPORT double for_d_sind_a(const double *x);
KESTLE_EXPORT double for_d_sinh_a(const double *x);
KESTLE_EXPORT double for_d_sqrt_a(const double *x);
KESTLE_EXPORT double for_d_tan_a(const double *x);
KESTLE_EXPORT double for_d_tand_a(const double *x);
KESTLE_EXPORT double for_d_tanh_a(const double *x);

KESTLE_EXPORT double for_d_cabs_a(const double _Complex *z);
KESTLE_EXPORT double for_d_cdabs_a(const double _Complex *z);
KESTLE_EXPORT double for_d_creal_a(const double _Complex *z);
KESTLE_EXPORT double for_d_creal_v(double _Complex z);
KESTLE_EXPORT double for_d_cdimag_a(const double _Complex *z);

KESTLE_EXPORT void for_cd_conjg_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT void for_cd_cos_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT double _Complex for_cd_cos_v(double _Complex z);
KESTLE_EXPORT void for_cd_exp_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT double _Complex for_cd_exp_v(double _Complex z);
KESTLE_EXPORT void for_cd_exp10_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT double _Complex for_cd_exp10_v(double _Complex z);
KESTLE_EXPORT void for_cd_log_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT void for_cd_log10_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT void for_cd_sin_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT void for_cd_sqrt_a(double _Complex *result, const double _Complex *z);
KESTLE_EXPORT void for_cd_tan_a(double _Complex *result, const double _Complex *z);

KESTLE_END_C

// ---------------------------------------------------------------------------
// REAL(16) and COMPLEX(16).  Each forwarding entry stores the function's
// value through the result address.  Own code on the support layer's
// arithmetic: SIGN by the sign bits (b = -0 gives -|a|); DIM (+0, 16 zero
// bytes, when a < b by __compareq, else a - b: a NaN gives the NaN); the
// exact product of two REAL(8) values; CONJG by __negq; the INTEGER(8)
// power (__powiq in the INTEGER(4) range, __powq beyond); the complex
// integer powers (__cpowq with the exponent as the real part, +0 imaginary).

KESTLE_BEGIN_C

KESTLE_EXPORT void for_q_abs_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_fabs_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_acos_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_acosd_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_asin_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_asind_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_atan_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_atand_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_atan2_a(__float128 *result, const __float128 *y, const __float128 *x);
KESTLE_EXPORT void for_q_atan2d_a(__float128 *result, const __float128 *y, const __float128 *x);
KESTLE_EXPORT void for_q_acosh_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_asinh_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_atanh_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_besj0_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_besj1_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_besjn_a(__float128 *result, const int32_t *n, const __float128 *x);
KESTLE_EXPORT void for_q_besjn_av(__float128 *result, int32_t n, const __float128 *x);
KESTLE_EXPORT void for_q_besy0_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_besy1_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_besyn_a(__float128 *result, const int32_t *n, const __float128 *x);
KESTLE_EXPORT void for_q_besyn_av(__float128 *result, int32_t n, const __float128 *x);
KESTLE_EXPORT void for_q_cbrt_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_ceil_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_floor_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cos_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cosd_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cosh_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cot_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cotan_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_cotand_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_dim_a(__float128 *result, const __float128 *a, const __float128 *b);
KESTLE_EXPORT void for_q_erf_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_erfc_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_exp_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_exp2_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_exp10_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_frexp_a(__float128 *result, const __float128 *x, int32_t *e);
KESTLE_EXPORT void for_q_gamma_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_ldexp_a(__float128 *result, const __float128 *x, const int32_t *n);
KESTLE_EXPORT void for_q_ldexp_av(__float128 *result, const __float128 *x, int32_t n);
KESTLE_EXPORT void for_q_log_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_log2_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_log10_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_mod_a(__float128 *result, const __float128 *a, const __float128 *p);
KESTLE_EXPORT void for_q_fmod_a(__float128 *result, const __float128 *a, const __float128 *p);
KESTLE_EXPORT void for_q_pow_a(__float128 *result, const __float128 *x, const __float128 *y);
KESTLE_EXPORT void for_q_ipow_a(__float128 *result, const __float128 *x, const int32_t *n);
KESTLE_EXPORT void for_q_ipow_av(__float128 *result, const __float128 *x, int32_t n);
KESTLE_EXPORT void for_q_kpow_a(__float128 *result, const __float128 *x, const int64_t *n);
KESTLE_EXPORT void for_q_kpow_av(__float128 *result, const __float128 *x, int64_t n);
KESTLE_EXPORT void for_q_prod_a(__float128 *result, const double *x, const double *y);
KESTLE_EXPORT void for_q_sign_a(__float128 *result, const __float128 *a, const __float128 *b);
KESTLE_EXPORT void for_q_sin_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_sind_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_sinh_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_sqrt_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_tan_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_tand_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT void for_q_tanh_a(__float128 *result, const __float128 *x);

KESTLE_EXPORT void for_q_cqabs_a(__float128 *result, const __complex128 *z);
KESTLE_EXPORT void for_q_cqreal_a(__float128 *result, const __complex128 *z);
KESTLE_EXPORT __float128 for_q_cqreal_v(const __complex128 *z);
KESTLE_EXPORT void for_q_cqimag_a(__float128 *result, const __complex128 *z);
KESTLE_EXPORT __float128 for_q_cqimag_v(const __complex128 *z);

KESTLE_EXPORT void for_cq_abs_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_conjg_a(__complex128 *result, const __complex128 *z);
// The result goes through the hidden result address, which is returned.
KESTLE_EXPORT __complex128 for_cq_conjg_v(__complex128 z);
KESTLE_EXPORT void for_cq_cos_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_cosh_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_exp_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_exp10_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_log_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_log10_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_sin_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_sinh_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_sqrt_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_tan_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_tanh_a(__complex128 *result, const __complex128 *z);
KESTLE_EXPORT void for_cq_pow_a(__complex128 *result, const __complex128 *z, const __complex128 *w);
KESTLE_EXPORT void for_cq_ipow_av(__complex128 *result, const __complex128 *z, int32_t n);
KESTLE_EXPORT void for_cq_kpow_av(__complex128 *result, const __complex128 *z, int64_t n);

KESTLE_END_C
