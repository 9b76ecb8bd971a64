// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

#include "kestle/export.h"

KESTLE_BEGIN_C

// Seconds since the Unix epoch, with microseconds, minus *base; 0.0 for a
// difference below 1e-7 or a clock that cannot be read.  Floating-point
// traps are off around the arithmetic and restored afterwards.
KESTLE_EXPORT double for_since_epoch_t(const double *base);

KESTLE_END_C

// ---- Rounding, conversion and numeric-model specifics ----------------------
// By value: the _v and _val forms (REAL(16) as one __float128 in a vector
// register); by address: the _a forms and the names without for_ that do
// not end in _val.  REAL(16) results of _a forms go through the result
// address passed first.

#include <stdint.h>

KESTLE_BEGIN_C

// CEILING and FLOOR to INTEGER(4), (8) (k) and (2) (h).  A result that does
// not fit gives the kind's most negative value without a flag; a NaN gives
// it too (0 for INTEGER(2)) with invalid.
KESTLE_EXPORT int32_t for_ceil4_v(float x);
KESTLE_EXPORT int32_t for_floor4_v(float x);
KESTLE_EXPORT int64_t for_ceilk4_v(float x);
KESTLE_EXPORT int64_t for_floork4_v(float x);
KESTLE_EXPORT int16_t for_ceilh4_v(float x);
KESTLE_EXPORT int16_t for_floorh4_v(float x);
KESTLE_EXPORT int32_t for_ceil8_v(double x);
KESTLE_EXPORT int32_t for_floor8_v(double x);
KESTLE_EXPORT int64_t for_ceilk8_v(double x);
KESTLE_EXPORT int64_t for_floork8_v(double x);
KESTLE_EXPORT int16_t for_ceilh8_v(double x);
KESTLE_EXPORT int16_t for_floorh8_v(double x);

// EXPONENT (2147483647 for an infinity or a NaN, 0 for zero) and FRACTION
// (a NaN for an infinity or a NaN).
KESTLE_EXPORT int32_t for_exponent4_v(float x);
KESTLE_EXPORT int32_t for_exponent8_v(double x);
KESTLE_EXPORT int32_t for_exponent16_v(__float128 x);
KESTLE_EXPORT int32_t for_exponent16_a(const __float128 *x);
KESTLE_EXPORT float for_fraction4_v(float x);
KESTLE_EXPORT double for_fraction8_v(double x);
KESTLE_EXPORT __float128 for_fraction16_v(__float128 x);
KESTLE_EXPORT void for_fraction16_a(__float128 *result, const __float128 *x);

// AINT: the for_ forms by bit mask (+0.0 for |x| < 1), the others with the
// sign of x.  for_r_dint_a truncates a REAL(8) and rounds it to REAL(4).
KESTLE_EXPORT float for_r_int_a(const float *x);
KESTLE_EXPORT float for_r_int_v(float x);
KESTLE_EXPORT double for_d_int_a(const double *x);
KESTLE_EXPORT double for_d_int_v(double x);
KESTLE_EXPORT float for_r_dint_a(const double *x);
KESTLE_EXPORT float r_int(const float *x);
KESTLE_EXPORT float r_int_val(float x);
KESTLE_EXPORT double d_int(const double *x);
KESTLE_EXPORT double d_int_val(double x);

// ANINT, halves away from zero, exact in every rounding mode.  The for_
// forms give +0.0 for -0.0 (and -0.0 for -0.5 < x < 0); the others keep
// the sign of x.
KESTLE_EXPORT float for_r_nint_a(const float *x);
KESTLE_EXPORT float for_r_nint_v(float x);
KESTLE_EXPORT float for_r_dnint_a(const double *x);
KESTLE_EXPORT double for_d_nint_a(const double *x);
KESTLE_EXPORT double for_d_nint_v(double x);
KESTLE_EXPORT float r_nint(const float *x);
KESTLE_EXPORT float f_lanint_val(float x);
KESTLE_EXPORT double d_nint(const double *x);
KESTLE_EXPORT double f_ldnint_val(double x);

// NINT: the low 8, 16 or 32 bits of the C library's lround, unsaturated.
KESTLE_EXPORT int8_t b_nint(const float *x);
KESTLE_EXPORT int16_t h_nint(const float *x);
KESTLE_EXPORT int32_t i_nint(const float *x);
KESTLE_EXPORT int64_t k_nint(const float *x);
KESTLE_EXPORT int8_t b_dnnt(const double *x);
KESTLE_EXPORT int16_t h_dnnt(const double *x);
KESTLE_EXPORT int32_t i_dnnt(const double *x);
KESTLE_EXPORT int64_t k_dnnt(const double *x);

// RRSPACING, SPACING, SET_EXPONENT (a NaN for an infinity or a NaN), NEAREST
// (toward the infinity of s's sign bit) and SCALE.
KESTLE_EXPORT float for_rrspacing4_v(float x);
KESTLE_EXPORT double for_rrspacing8_v(double x);
KESTLE_EXPORT __float128 for_rrspacing16_v(__float128 x);
KESTLE_EXPORT void for_rrspacing16_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT float for_spacing4_v(float x);
KESTLE_EXPORT double for_spacing8_v(double x);
KESTLE_EXPORT __float128 for_spacing16_v(__float128 x);
KESTLE_EXPORT void for_spacing16_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT float for_setexp4_v(float x, int32_t i);
KESTLE_EXPORT double for_setexp8_v(double x, int32_t i);
KESTLE_EXPORT __float128 for_setexp16_v(__float128 x, int32_t i);
KESTLE_EXPORT void for_setexp16_a(__float128 *result, const __float128 *x, const int32_t *i);
KESTLE_EXPORT float for_nearest4_v(float x, float s);
KESTLE_EXPORT double for_nearest8_v(double x, double s);
KESTLE_EXPORT __float128 for_nearest16_v(__float128 x, __float128 s);
KESTLE_EXPORT void for_nearest16_a(__float128 *result, const __float128 *x, const __float128 *s);
KESTLE_EXPORT float for_scale4_v(float x, int32_t i);
KESTLE_EXPORT double for_scale8_v(double x, int32_t i);
KESTLE_EXPORT __float128 for_scale16_v(__float128 x, int32_t i);
KESTLE_EXPORT void for_scale16_a(__float128 *result, const __float128 *x, const int32_t *i);

// REAL(16) AINT and ANINT (a REAL(16) result), INT and NINT (INTEGER(4),
// (2) as its low 16 bits, (8)); outside the 32-bit or 64-bit range the most
// negative value, with invalid.
KESTLE_EXPORT void f_lqnint(__float128 *result, const __float128 *x);
KESTLE_EXPORT void a_nintq(__float128 *result, const __float128 *x);
KESTLE_EXPORT void f_lqint(__float128 *result, const __float128 *x);
KESTLE_EXPORT void a_intq(__float128 *result, const __float128 *x);
KESTLE_EXPORT void f_qnint(int32_t *result, const __float128 *x);
KESTLE_EXPORT int32_t i_iqnint(const __float128 *x);
KESTLE_EXPORT int16_t h_iqnint(const __float128 *x);
KESTLE_EXPORT int64_t k_iqnint(const __float128 *x);
KESTLE_EXPORT int32_t for_i_qint_a(const __float128 *x);
KESTLE_EXPORT int16_t for_h_qint_a(const __float128 *x);
KESTLE_EXPORT int64_t for_k_qint_a(const __float128 *x);

KESTLE_END_C
