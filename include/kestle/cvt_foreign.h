// Conversions between IEEE values and the VAX, IBM and Cray floating formats,
// and the routine tables through which unformatted transfers pick one.
//
// Every conversion has three entry names that behave alike:
//   cvt_x_to_y (in, options, out)     the option word by value; the tables
//                                     hold these
//   cvt_x_to_y_ (in, &options, out)   for Fortran callers, which pass
//   CVT_X_TO_Y (in, &options, out)    every argument by address
// Each reads the whole value at `in` before it writes `out`, and returns a
// cvt status (kestle/types/cvt_status.h):
//   0 done; 4 bad option word (nothing written); 8 overflow (a substitute
//   from the overflow rules is written); 9 underflow to zero, only under
//   cvt_opt_underflow_status; 13 invalid operand (a VAX reserved operand, an
//   IEEE NaN, an unnormalised IBM or Cray value: the target's invalid value is
//   written); 15 and 16 +Infinity and -Infinity into VAX or Cray (the target's
//   invalid value is written).
//
// Byte layouts: IEEE operands are little-endian, big-endian under
// cvt_opt_big_endian; VAX operands are 16-bit little-endian words with the
// sign and exponent in word 0; IBM and Cray operands are big-endian.
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/cvtfloat.h"

KESTLE_BEGIN_C

// The option word of every foreign conversion.  With the two flag bits
// removed it must be 0 or exactly one rounding bit; 0 rounds half away from
// zero into VAX formats and to nearest-even into every other format.
typedef uint64_t cvt_options;

inline constexpr cvt_options cvt_opt_round_nearest   = 1;   // ties to even
inline constexpr cvt_options cvt_opt_round_zero      = 2;   // truncate
inline constexpr cvt_options cvt_opt_round_up        = 4;   // toward +infinity
inline constexpr cvt_options cvt_opt_round_down      = 8;   // toward -infinity
inline constexpr cvt_options cvt_opt_round_vax       = 16;  // half away from zero
inline constexpr cvt_options cvt_opt_big_endian      = 32;  // the IEEE operand is big-endian
inline constexpr cvt_options cvt_opt_underflow_status = 64; // underflow to zero returns 9

// The element type of the routine tables.
typedef int (*cvt_routine)(const void *in, cvt_options options, void *out);

// ---- VAX F, D, G and H -----------------------------------------------------

KESTLE_EXPORT int cvt_vax_f_to_ieee_single(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_vax_f_to_ieee_single_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_VAX_F_TO_IEEE_SINGLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_vax_d_to_ieee_double(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_vax_d_to_ieee_double_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_VAX_D_TO_IEEE_DOUBLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_vax_g_to_ieee_double(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_vax_g_to_ieee_double_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_VAX_G_TO_IEEE_DOUBLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_vax_h_to_ieee_double(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_vax_h_to_ieee_double_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_VAX_H_TO_IEEE_DOUBLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_single_to_vax_f(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_single_to_vax_f_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_SINGLE_TO_VAX_F(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_double_to_vax_d(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_double_to_vax_d_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_DOUBLE_TO_VAX_D(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_double_to_vax_g(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_double_to_vax_g_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_DOUBLE_TO_VAX_G(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_double_to_vax_h(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_double_to_vax_h_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_DOUBLE_TO_VAX_H(const void *in, const cvt_options *options, void *out);

// ---- IBM short and long, Cray ----------------------------------------------

KESTLE_EXPORT int cvt_ibm_short_to_ieee_single(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ibm_short_to_ieee_single_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IBM_SHORT_TO_IEEE_SINGLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ibm_long_to_ieee_double(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ibm_long_to_ieee_double_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IBM_LONG_TO_IEEE_DOUBLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_cray_to_ieee_single(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_cray_to_ieee_single_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_CRAY_TO_IEEE_SINGLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_cray_to_ieee_double(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_cray_to_ieee_double_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_CRAY_TO_IEEE_DOUBLE(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_single_to_ibm_short(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_single_to_ibm_short_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_SINGLE_TO_IBM_SHORT(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_double_to_ibm_long(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_double_to_ibm_long_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_DOUBLE_TO_IBM_LONG(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_single_to_cray(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_single_to_cray_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_SINGLE_TO_CRAY(const void *in, const cvt_options *options, void *out);

KESTLE_EXPORT int cvt_ieee_double_to_cray(const void *in, cvt_options options, void *out);
KESTLE_EXPORT int cvt_ieee_double_to_cray_(const void *in, const cvt_options *options, void *out);
KESTLE_EXPORT int CVT_IEEE_DOUBLE_TO_CRAY(const void *in, const cvt_options *options, void *out);

// ---- Routine tables of unformatted transfer ----------------------------------
//
// Per real or complex item (type codes 25 to 31, 40 to 48, 50 to 52) the
// transfer layer takes the item's cvtfloat from forfloat_to_cvtfloat (-1
// fails the item with message 95) and the routine of its direction; a null
// entry moves the item unchanged, any other is called with options 0 and a
// separate result buffer of the target's size, and a non-zero status fails
// the item with message 95.  Byte swapping for big-endian units is the
// transfer layer's own.

// The cvtfloat of item type codes 25 to 52, at index type code - 25.
KESTLE_EXPORT extern const int32_t forfloat_to_cvtfloat[28];

// [cvtfloat of the item][convert kind of the unit]: file form to memory form.
KESTLE_EXPORT extern const cvt_routine cvt_read_routine[cvtfloat_count][convert_kind_count];
// [convert kind of the unit][cvtfloat of the item]: memory form to file form.
KESTLE_EXPORT extern const cvt_routine cvt_write_routine[convert_kind_count][cvtfloat_count];

KESTLE_END_C

// The cvtfloat of any type code: cvtfloat_none outside 25 to 52.
inline int32_t cvtfloat_of_type_code(int type_code) {
    return type_code >= 25 && type_code <= 52 ? forfloat_to_cvtfloat[type_code - 25] : cvtfloat_none;
}
