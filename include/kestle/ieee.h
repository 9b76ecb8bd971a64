// The IEEE modules' run-time side: the floating-point state (flags, halting,
// rounding, underflow mode, status and modes), the support inquiries, the
// module constants, and the classification of real values.
//
// Every argument is passed by address.  Logical arguments are tested by the
// low bit of their first byte; logical results are -1 for true and 0 for
// false, in the width of their kind.  Compiled code calls the __for_ieee_
// routines for the default kinds and the module procedures for the others.
// A procedure that uses the IEEE modules is bracketed so:
//     ieee_status_record saved;
//     __for_ieee_store_env_(&saved);      // entry: flags start quiet
//     ...                                 // the body
//     __for_ieee_restore_env_(&saved);    // every return: modes back, flags merged
#pragma once

#include <stdint.h>

#include "kestle/export.h"
#include "kestle/types/ieee.h"

KESTLE_BEGIN_C

// ---- Floating-point state --------------------------------------------------

// Flags, by IEEE flag code (1 underflow, 2 overflow, 4 divide by zero,
// 8 invalid, 16 inexact); another code reads false and sets nothing.
// Setting never traps, whatever the halting mode.
KESTLE_EXPORT void __for_ieee_get_flag_(const int32_t *flag, int32_t *value);
KESTLE_EXPORT void __for_ieee_set_flag_(const int32_t *flag, const void *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_flag_k1_(const int32_t *flag, int8_t *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_flag_k2_(const int32_t *flag, int16_t *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_flag_k8_(const int32_t *flag, int64_t *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_flag_k1_(const int32_t *flag, const int8_t *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_flag_k2_(const int32_t *flag, const int16_t *value);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_flag_k8_(const int32_t *flag, const int64_t *value);

// Halting (traps): the flag code is a mask of trap bits, so a combination
// of codes acts on each trap it names.  The trap-count report bits of
// for__l_fpe_mask are kept.
KESTLE_EXPORT void __for_ieee_get_halting_mode_(const int32_t *flag, int32_t *halting);
KESTLE_EXPORT void __for_ieee_set_halting_mode_(const int32_t *flag, const void *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_halting_mode_k1_(const int32_t *flag, int8_t *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_halting_mode_k2_(const int32_t *flag, int16_t *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_get_halting_mode_k8_(const int32_t *flag, int64_t *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_halting_mode_k1_(const int32_t *flag, const int8_t *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_halting_mode_k2_(const int32_t *flag, const int16_t *halting);
KESTLE_EXPORT void ieee_exceptions_mp_for_ieee_set_halting_mode_k8_(const int32_t *flag, const int64_t *halting);

// Rounding codes 0 nearest, 1 down, 2 up, 3 toward zero, 4 other (read
// only), 5 away (never).  The radix forms act only for radix 2.
KESTLE_EXPORT void __for_ieee_get_rounding_mode_(int32_t *code);
KESTLE_EXPORT void __for_ieee_get_rounding_mode_radix_(int32_t *code, const int32_t *radix);
KESTLE_EXPORT void __for_ieee_set_rounding_mode_(const int32_t *code);
KESTLE_EXPORT void __for_ieee_set_rounding_mode_radix_(const int32_t *code, const int32_t *radix);

// Underflow: gradual (true) or flush-to-zero (false).
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k1_(int8_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k2_(int16_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k4_(int32_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k8_(int64_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k1_(const int8_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k2_(const int16_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k4_(const int32_t *gradual);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k8_(const int64_t *gradual);

// Status and modes.  No x87 flag is ever left pending under an unmasked
// x87 exception: such a flag is kept in MXCSR instead (the flag reads the
// same).
KESTLE_EXPORT void __for_ieee_get_status_(ieee_status_record *status);
KESTLE_EXPORT void __for_ieee_set_status_(const ieee_status_record *status);
KESTLE_EXPORT void __for_ieee_store_env_(ieee_status_record *saved);
KESTLE_EXPORT void __for_ieee_restore_env_(const ieee_status_record *saved);
KESTLE_EXPORT void __for_ieee_get_modes_(ieee_modes_record *modes);
KESTLE_EXPORT void __for_ieee_set_modes_(const ieee_modes_record *modes);
// Prints the record on standard output under "---<title>---".  The entry
// and exit brackets print it so when IEEE_DUMP_FP_STATUS is yes at the
// first of them.
KESTLE_EXPORT void ieee_dump_fp_status_info(const ieee_status_record *status, const char *title);

KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_round_eq_(const int32_t *a, const int32_t *b);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_round_neq_(const int32_t *a, const int32_t *b);

// ---- Support inquiries: true, but IEEE_SUPPORT_ROUNDING for codes 4, 5 ----

KESTLE_EXPORT int32_t ieee_exceptions_mp_for_ieee_support_flag_(const int32_t *flag, const void *x);
KESTLE_EXPORT int32_t ieee_exceptions_mp_for_ieee_support_flag_all_(const int32_t *flag);
KESTLE_EXPORT int32_t ieee_exceptions_mp_for_ieee_support_halting_(const int32_t *flag);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_datatype_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_datatype_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_denormal_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_denormal_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_subnormal_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_subnormal_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_divide_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_divide_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_inf_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_inf_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_io_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_io_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_nan_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_nan_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_sqrt_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_sqrt_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_standard_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_standard_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_underflow_control_(const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_underflow_control_all_(void);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_rounding_(const int32_t *code, const void *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_support_rounding_all_(const int32_t *code);

// ---- Module constants (32-bit values; scalars in 8-byte slots) -------------

KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_underflow_;
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_overflow_;
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_divide_by_zero_;
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_invalid_;
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_inexact_;
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_usual_[3];
KESTLE_EXPORT extern const int32_t ieee_exceptions_mp_ieee_all_[5];
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_nearest_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_down_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_up_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_to_zero_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_other_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_away_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_signaling_nan_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_quiet_nan_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_positive_inf_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_negative_inf_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_positive_normal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_negative_normal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_positive_denormal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_positive_subnormal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_negative_denormal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_negative_subnormal_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_positive_zero_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_negative_zero_;
KESTLE_EXPORT extern const int32_t ieee_arithmetic_mp_ieee_other_value_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_datatype_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_denormal_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_divide_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_halting_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_inexact_flag_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_inf_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_invalid_flag_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_nan_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_rounding_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_sqrt_;
KESTLE_EXPORT extern const int32_t ieee_features_mp_ieee_underflow_flag_;
KESTLE_EXPORT extern const int32_t iso_fortran_env_mp_real_kinds_[3];
KESTLE_EXPORT extern const int32_t iso_fortran_env_mp_integer_kinds_[4];
KESTLE_EXPORT extern const int32_t iso_fortran_env_mp_logical_kinds_[4];
KESTLE_EXPORT extern const int32_t iso_fortran_env_mp_character_kinds_[1];
// The modules' marker entries "iso_fortran_env._", "ieee_exceptions._",
// "ieee_arithmetic._", "ieee_features._" and "iso_c_binding._" (names with
// a period, reached through the symbol table) only return.

// ---- Classification, on the bits: no flag, no state ------------------------
// s, t, x and k4, k8, k16: REAL(4), REAL(8), REAL(16).

KESTLE_EXPORT int32_t for_fp_class_s_(const float *x);
KESTLE_EXPORT int32_t for_fp_class_t_(const double *x);
KESTLE_EXPORT int32_t for_fp_class_x_(const __float128 *x);
KESTLE_EXPORT int32_t for_is_nan_s_(const float *x);
KESTLE_EXPORT int32_t for_is_nan_t_(const double *x);
KESTLE_EXPORT int32_t for_is_nan_x_(const __float128 *x);
KESTLE_EXPORT int32_t *ieee_arithmetic_mp_for_ieee_class_k4_(int32_t *result, const float *x);
KESTLE_EXPORT int32_t *ieee_arithmetic_mp_for_ieee_class_k8_(int32_t *result, const double *x);
KESTLE_EXPORT int32_t *ieee_arithmetic_mp_for_ieee_class_k16_(int32_t *result, const __float128 *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_class_eq_(const int32_t *a, const int32_t *b);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_class_neq_(const int32_t *a, const int32_t *b);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_nan_k4_(const float *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_nan_k8_(const double *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_nan_k16_(const __float128 *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_negative_k4_(const float *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_negative_k8_(const double *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_negative_k16_(const __float128 *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_normal_k4_(const float *x);   // zeros count as normal
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_normal_k8_(const double *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_normal_k16_(const __float128 *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_finite_k4_(const float *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_finite_k8_(const double *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_is_finite_k16_(const __float128 *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_signbit_k4_(const float *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_signbit_k8_(const double *x);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_signbit_k16_(const __float128 *x);
// A value of the class; x is not read.  A code outside 0-9 gives +0.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_value_k4_(const float *x, const int32_t *code);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_value_k8_(const double *x, const int32_t *code);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_value_k16_(__float128 *result, const __float128 *x,
                                                         const int32_t *code);

// ---- IEEE_SELECTED_REAL_KIND(P, R), P and R of any INTEGER kind -----------
// A null address is an absent argument.  The smallest kind that has both;
// -1 when no kind has the precision, -2 the range, -3 neither.
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k11_(const int8_t *p, const int8_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k12_(const int8_t *p, const int16_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k14_(const int8_t *p, const int32_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k18_(const int8_t *p, const int64_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k21_(const int16_t *p, const int8_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k22_(const int16_t *p, const int16_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k24_(const int16_t *p, const int32_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k28_(const int16_t *p, const int64_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k41_(const int32_t *p, const int8_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k42_(const int32_t *p, const int16_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k44_(const int32_t *p, const int32_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k48_(const int32_t *p, const int64_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k81_(const int64_t *p, const int8_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k82_(const int64_t *p, const int16_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k84_(const int64_t *p, const int32_t *r);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_selected_real_kind_k88_(const int64_t *p, const int64_t *r);

// ---- Arithmetic operations -------------------------------------------------
// Operands by address.  A REAL(4) or REAL(8) result comes back by value; a
// REAL(16) result is stored through the address passed first.  Every kind is
// computed in its own precision, in the current rounding mode, with the
// operation's own flags.

KESTLE_EXPORT float __for_ieee_next_after_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_next_after_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_next_after_k16_(__float128 *result, const __float128 *x, const __float128 *y);
// a * b + c, rounded once.
KESTLE_EXPORT float __for_ieee_fma_k4_(const float *a, const float *b, const float *c);
KESTLE_EXPORT double __for_ieee_fma_k8_(const double *a, const double *b, const double *c);
KESTLE_EXPORT void __for_ieee_fma_k16_(__float128 *result, const __float128 *a, const __float128 *b,
                                       const __float128 *c);
// The larger (smaller) operand; a quiet NaN loses against a number.
KESTLE_EXPORT float __for_ieee_max_num_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_max_num_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_max_num_k16_(__float128 *result, const __float128 *x, const __float128 *y);
KESTLE_EXPORT float __for_ieee_min_num_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_min_num_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_min_num_k16_(__float128 *result, const __float128 *x, const __float128 *y);
// The operand of larger (smaller) magnitude, itself; equal magnitudes and
// NaNs are decided as by MAX_NUM (MIN_NUM).
KESTLE_EXPORT float __for_ieee_max_num_mag_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_max_num_mag_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_max_num_mag_k16_(__float128 *result, const __float128 *x, const __float128 *y);
KESTLE_EXPORT float __for_ieee_min_num_mag_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_min_num_mag_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_min_num_mag_k16_(__float128 *result, const __float128 *x, const __float128 *y);
// x - n * y, n the integer nearest x / y (ties to even).
KESTLE_EXPORT float __for_ieee_rem_k4_(const float *x, const float *y);
KESTLE_EXPORT double __for_ieee_rem_k8_(const double *x, const double *y);
KESTLE_EXPORT void __for_ieee_rem_k16_(__float128 *result, const __float128 *x, const __float128 *y);
// x rounded to an integral value in the current rounding mode, or under a
// rounding code (0-3; another code keeps the current mode), after which the
// caller's mode is back.
KESTLE_EXPORT float __for_ieee_rint_k4_(const float *x);
KESTLE_EXPORT double __for_ieee_rint_k8_(const double *x);
KESTLE_EXPORT void __for_ieee_rint_k16_(__float128 *result, const __float128 *x);
KESTLE_EXPORT float __for_ieee_rint_k4_rndmode_(const float *x, const int32_t *round);
KESTLE_EXPORT double __for_ieee_rint_k8_rndmode_(const double *x, const int32_t *round);
KESTLE_EXPORT void __for_ieee_rint_k16_rndmode_(__float128 *result, const __float128 *x, const int32_t *round);
// x * 2^i.
KESTLE_EXPORT float __for_ieee_scalb_k44_(const float *x, const int32_t *i);
KESTLE_EXPORT double __for_ieee_scalb_k84_(const double *x, const int32_t *i);
KESTLE_EXPORT void __for_ieee_scalb_k164_(__float128 *result, const __float128 *x, const int32_t *i);

// IEEE_INT: x rounded under the rounding code as by IEEE_RINT, converted to
// the INTEGER kind that ends the name (kinds 1 and 2 sign-extended to 32
// bits).  A value that does not fit the kind signals IEEE_INVALID; the
// result is then the low bits of the 32-bit (64-bit for kind 8) conversion,
// which gives the most negative value when it overflows itself.
KESTLE_EXPORT int32_t __for_ieee_int_r8_k1_(const double *x, const int32_t *round);
KESTLE_EXPORT int32_t __for_ieee_int_r8_k2_(const double *x, const int32_t *round);
KESTLE_EXPORT int32_t __for_ieee_int_r8_k4_(const double *x, const int32_t *round);
KESTLE_EXPORT int64_t __for_ieee_int_r8_k8_(const double *x, const int32_t *round);
KESTLE_EXPORT int32_t __for_ieee_int_r16_k1_(const __float128 *x, const int32_t *round);
KESTLE_EXPORT int32_t __for_ieee_int_r16_k2_(const __float128 *x, const int32_t *round);
KESTLE_EXPORT int32_t __for_ieee_int_r16_k4_(const __float128 *x, const int32_t *round);
KESTLE_EXPORT int64_t __for_ieee_int_r16_k8_(const __float128 *x, const int32_t *round);

// ---- Arithmetic module procedures ------------------------------------------
// k<a><b>: a the kind of x, b that of the second argument.

// The neighbour of x toward y, in x's kind.  y is compared with x exactly,
// so a y that x's kind cannot hold still gives x's neighbour.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_next_after_k48_(const float *x, const double *y);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_next_after_k416_(const float *x, const __float128 *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_next_after_k84_(const double *x, const float *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_next_after_k816_(const double *x, const __float128 *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_next_after_k164_(__float128 *result, const __float128 *x,
                                                               const float *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_next_after_k168_(__float128 *result, const __float128 *x,
                                                               const double *y);
// The neighbour above (below) x; an infinity of that side stays.  No flag
// is raised but invalid for a signaling NaN, which comes back quiet.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_next_up_k4_(const float *x);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_next_up_k8_(const double *x);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_next_up_k16_(__float128 *result, const __float128 *x);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_next_down_k4_(const float *x);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_next_down_k8_(const double *x);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_next_down_k16_(__float128 *result, const __float128 *x);
// The remainder in the larger kind of the two, which the result has.
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_rem_k48_(const float *x, const double *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_rem_k84_(const double *x, const float *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_rem_k416_(__float128 *result, const float *x, const __float128 *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_rem_k164_(__float128 *result, const __float128 *x, const float *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_rem_k816_(__float128 *result, const double *x, const __float128 *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_rem_k168_(__float128 *result, const __float128 *x, const double *y);
// x * 2^i for an INTEGER(1), (2) or (8) i; an INTEGER(8) i beyond the
// 32-bit range acts as the nearest 32-bit value (overflow or underflow as
// the true power would give).
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_scalb_k41_(const float *x, const int8_t *i);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_scalb_k42_(const float *x, const int16_t *i);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_scalb_k48_(const float *x, const int64_t *i);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_scalb_k81_(const double *x, const int8_t *i);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_scalb_k82_(const double *x, const int16_t *i);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_scalb_k88_(const double *x, const int64_t *i);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_scalb_k161_(__float128 *result, const __float128 *x, const int8_t *i);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_scalb_k162_(__float128 *result, const __float128 *x, const int16_t *i);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_scalb_k168_(__float128 *result, const __float128 *x, const int64_t *i);
// The bits of x with the sign bit of y (in y's own kind), NaNs included;
// no flag.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_copy_sign_k4_(const float *x, const float *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_copy_sign_k8_(const double *x, const double *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_copy_sign_k16_(__float128 *result, const __float128 *x,
                                                             const __float128 *y);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_copy_sign_k48_(const float *x, const double *y);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_copy_sign_k416_(const float *x, const __float128 *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_copy_sign_k84_(const double *x, const float *y);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_copy_sign_k816_(const double *x, const __float128 *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_copy_sign_k164_(__float128 *result, const __float128 *x,
                                                              const float *y);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_copy_sign_k168_(__float128 *result, const __float128 *x,
                                                              const double *y);
// The unbiased exponent of x as a real, subnormals included; -Inf with
// IEEE_DIVIDE_BY_ZERO signaling (never trapping) for a zero, +Inf for an
// infinity, x itself for a NaN.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_logb_k4_(const float *x);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_logb_k8_(const double *x);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_logb_k16_(__float128 *result, const __float128 *x);
// IEEE_REAL of an INTEGER(8) value (rounded in the current mode) and of a
// REAL(16) value, to the kind that ends the name.
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_real_i_k4_(const int64_t *i);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_real_i_k8_(const int64_t *i);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_real_i_k16_(__float128 *result, const int64_t *i);
KESTLE_EXPORT float ieee_arithmetic_mp_for_ieee_real_r16_k4_(const __float128 *x);
KESTLE_EXPORT double ieee_arithmetic_mp_for_ieee_real_r16_k8_(const __float128 *x);
KESTLE_EXPORT void ieee_arithmetic_mp_for_ieee_real_r16_k16_(__float128 *result, const __float128 *x);
// LOGICAL(4): x or y is a NaN; no flag.
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k48_(const float *x, const double *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k416_(const float *x, const __float128 *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k84_(const double *x, const float *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k816_(const double *x, const __float128 *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k164_(const __float128 *x, const float *y);
KESTLE_EXPORT int32_t ieee_arithmetic_mp_for_ieee_unordered_k168_(const __float128 *x, const double *y);

// ---- Comparisons and OUT_OF_RANGE ------------------------------------------
// 1 for true and 0 for false (REAL(16): nonzero for true).  With a NaN
// operand every relation is false but ne, which is true.  The quiet forms
// signal IEEE_INVALID for a signaling NaN, the signaling forms for any NaN;
// the flag is set without a trap, whatever the halting mode.

KESTLE_EXPORT int32_t __for_ieee_quiet_eq_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_eq_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_eq_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ne_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ne_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ne_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_gt_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_gt_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_gt_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ge_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ge_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_ge_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_lt_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_lt_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_lt_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_le_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_le_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_quiet_le_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_eq_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_eq_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_eq_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ne_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ne_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ne_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_gt_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_gt_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_gt_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ge_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ge_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_ge_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_lt_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_lt_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_lt_k16_(const __float128 *x, const __float128 *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_le_k4_(const float *x, const float *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_le_k8_(const double *x, const double *y);
KESTLE_EXPORT int32_t __for_ieee_signaling_le_k16_(const __float128 *x, const __float128 *y);

// OUT_OF_RANGE(x, mold, round): -1 when x (of type code 5, 7, 9, 11
// INTEGER(1) to (8), 26, 48, 50 REAL(4), (8), (16)) does not fit the mold's
// type, else 0.  A real x goes to an integer mold truncated, or rounded
// half away from zero when round is nonzero; to a real mold rounded in the
// caller's mode.  A NaN fits every real kind and no integer kind.  The
// caller's flags and modes are left as they were.
KESTLE_EXPORT int32_t __for_out_of_range(const void *x, int32_t x_type, int32_t mold_type, int32_t round);

KESTLE_END_C
