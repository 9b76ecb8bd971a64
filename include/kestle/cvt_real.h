// IEEE reals to Fortran output fields: F, E, D, G, EN, ES and EX editing of
// binary32, binary64 and binary128 values, right-justified in exactly w
// characters, with the NaN and Infinity texts and '*' fills of fields that
// are too narrow.  The converters never write beyond buf[w - 1].
//
//   char field[12];
//   const double x = 12345.6;
//   cvt_ieee_t_to_text(&x, 12, 0, 3, 0, 0, cvt_real::en | cvt_real::round_enable, field);
//   // field: "  12.346E+03"
//
// Arguments: w the field width (below 1: status 6, nothing written); k the
// scale factor kP; d the digits after the decimal point (E family: of the
// mantissa); w2, for F and G, the caller's own w, an integer part longer than
// it being a failure (0: no limit); e the exponent digits of Ew.dEe (0 when
// not given); flags the real edit flags below, which the digit engine (see
// kestle/cvtas.h) also receives; ext the extended options (kestle::xo).
//
// The form: EN, ES or EX (EX implies ES) is the E family; otherwise 0x2 is F;
// otherwise 0x1 is E; otherwise G chooses F or E.  A negative d or e is
// status 6 with nothing written.
//
// Statuses (kestle/types/cvt_status.h): 0 written; 2 too narrow ('*'), or no
// work buffer for a wide field (w >= 62 or d > 62; field untouched); 6 bad w,
// d or e; 10 a NaN and 12 an infinity (their text, or '*' when it does not
// fit); 14 in the E-type mode (extended bit 8 with E, EN or ES flags) a NaN
// or infinity that does not fit, or an F field too narrow.
//
// out_len (may be null) receives w, or: for F the width used (w, the reduced
// G width, or the contents' length under minimal width); for the E family the
// contents' length; for an infinity the length of its sign and text; for a
// NaN written in the E-type mode 3.
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/extended_options.h"

namespace kestle::cvt_real {

// The real edit flags.
inline constexpr uint32_t e_form          = 0x1;
inline constexpr uint32_t f_form          = 0x2;
inline constexpr uint32_t d_letter        = 0x4;       // D instead of E
inline constexpr uint32_t plus_sign       = 0x10;      // SP
inline constexpr uint32_t exp_digits      = 0x40;      // Ee given; e = 0: as many as needed
inline constexpr uint32_t strip_zeros     = 0x80;      // engine: no trailing zeros
inline constexpr uint32_t minimal_width   = 0x100;     // w = 0 editing: contents first, length in out_len
inline constexpr uint32_t en              = 0x200;
inline constexpr uint32_t es              = 0x400;
inline constexpr uint32_t ex              = 0x800;     // hexadecimal significand, binary exponent
inline constexpr uint32_t upper_hex       = 0x1000;
inline constexpr uint32_t c_texts         = 0x2000;    // engine: "nan", "infinity" and NaN classes
inline constexpr uint32_t g_zero_f        = 0x4000;    // G writes a zero in F form
inline constexpr uint32_t g_standard      = 0x100000;  // G: the standard rule over extended bit 1
inline constexpr uint32_t round_zero      = 0x400000;
inline constexpr uint32_t round_down      = 0x800000;
inline constexpr uint32_t round_up        = 0x1000000;
inline constexpr uint32_t round_away      = 0x1800000; // nearest, ties away from zero
inline constexpr uint32_t round_field     = 0x1C00000;
inline constexpr uint32_t round_enable    = 0x80000000;
inline constexpr uint32_t ex_flags        = ex | es | exp_digits | upper_hex;   // 0x1C40

}  // namespace kestle::cvt_real

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t cvt_ieee_s_to_text_ex(const float *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len);
KESTLE_EXPORT int32_t cvt_ieee_t_to_text_ex(const double *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len);
// The binary128 value is 16 bytes, low half first.
KESTLE_EXPORT int32_t cvt_ieee_x_to_text_ex(const void *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len);

// The same with the extended options {4, 0}.
KESTLE_EXPORT int32_t cvt_ieee_s_to_text(const float *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf);
KESTLE_EXPORT int32_t cvt_ieee_t_to_text(const double *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf);
KESTLE_EXPORT int32_t cvt_ieee_x_to_text(const void *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf);

KESTLE_END_C
