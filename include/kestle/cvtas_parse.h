// The decimal-to-binary engine: the text of a real number (decimal, or
// hexadecimal after "0x" with a P exponent, INF, INFINITY, NAN and NAN(tag))
// to an IEEE binary32, binary64 or binary128 value, correctly rounded under
// the rounding code of the options whatever the calling thread's rounding
// mode.  User programs may call these too.
//
//   char *end;
//   int32_t status;
//   double x = cvtas_a_to_t("1.5E3", 5, CVTAS_IN_WHOLE_TEXT, 0, 0, &end, &status);
//   // x = 1500.0, status 0, end = text + 5
//
// d is the number of implied decimal places of a significand written without
// the decimal character, k the scale factor kP (it applies to a text without
// exponent, and also to one with an exponent under CVTAS_IN_SCALE_ALWAYS).
// end and status may be null.  Under CVTAS_IN_DECIMAL_ARG the decimal
// character is the one int argument after status.
//
// Status: 0 success; 3 a syntax error (nothing is converted: the value is +0,
// the signed zero of a zero significand, or the infinity of an INF word); 6 a
// length below 1; 8 overflow to infinity (under CVTAS_IN_REPORT_OVERFLOW); 9
// underflow to zero (under CVTAS_IN_REPORT_UNDERFLOW); 10 and 12 a NaN or an
// infinity read (under CVTAS_IN_REPORT_SPECIAL); 11 and 15 those with 3.
#pragma once

#include <cstdint>

#include "kestle/cvtas.h"
#include "kestle/export.h"
#include "kestle/types/extended_options.h"

// The option word of the engines.
enum : uint32_t {
    CVTAS_IN_SKIP_TAB          = 0x1,        // a tab inside the number is skipped
    CVTAS_IN_SKIP_BLANK        = 0x2,        // blanks inside the number (and after INF or NAN) are skipped
    CVTAS_IN_SKIP_COMMA        = 0x4,        // even when the comma is the decimal character
    CVTAS_IN_SKIP_PERIOD       = 0x8,        // even when the period is the decimal character
    CVTAS_IN_SKIP_UNDERSCORE   = 0x10,
    CVTAS_IN_LEADING_SPACE     = 0x20,       // blanks and tab, LF, VT, FF, CR before the sign
    CVTAS_IN_BLANK_ZERO        = 0x40,       // a blank inside the number is the digit 0 (SKIP_BLANK wins)
    CVTAS_IN_WORDS             = 0x80,       // INF, INFINITY and NAN
    CVTAS_IN_HEX               = 0x100,      // "0x" significands with a P exponent
    CVTAS_IN_SCALE_ALWAYS      = 0x400,      // k applies also when the text has an exponent
    CVTAS_IN_SIGN_ENDS         = 0x800,      // a sign after the digits ends the number
    CVTAS_IN_ONLY_E            = 0x1000,     // D and Q end the number
    CVTAS_IN_REPORT_OVERFLOW   = 0x2000,     // status 8
    CVTAS_IN_REPORT_UNDERFLOW  = 0x4000,     // status 9
    CVTAS_IN_WHOLE_TEXT        = 0x8000,     // characters left over give status 3
    CVTAS_IN_DECIMAL_ARG       = 0x10000,    // the decimal character is the variadic int
    CVTAS_IN_NEED_NONZERO      = 0x20000,    // with WHOLE_TEXT: no nonzero digit gives status 3
    CVTAS_IN_END_VALID         = 0x40000,    // end marks the end of the valid number
    CVTAS_IN_ROUND_ZERO        = 0x400000,   // rounding codes, bits 22-24
    CVTAS_IN_ROUND_DOWN        = 0x800000,
    CVTAS_IN_ROUND_UP          = 0x1000000,
    CVTAS_IN_ROUND_AWAY        = 0x1800000,  // nearest, ties away from zero
    CVTAS_IN_ROUND_MASK        = 0x1C00000,
    CVTAS_IN_DECIMAL_COMMA     = 0x8000000,  // unless DECIMAL_ARG
    CVTAS_IN_SUBNORMAL_UNDERFLOW = 0x10000000,  // a subnormal result is an underflow
    CVTAS_IN_REPORT_SPECIAL    = 0x40000000, // statuses 10 and 12
    // Rounding code 0 is nearest-even (without it: ties away); NAN may carry
    // a tag; a NUL at the stop point ends the text for WHOLE_TEXT.
    CVTAS_IN_EXTENDED          = 0x80000000,
};

KESTLE_BEGIN_C

KESTLE_EXPORT float cvtas_a_to_s(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k,
                                 char **end, int32_t *status, ...);
KESTLE_EXPORT double cvtas_a_to_t(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k,
                                  char **end, int32_t *status, ...);
// The binary128 value as its low and high 64-bit halves.
KESTLE_EXPORT cvtas_quad_bits cvtas_a_to_x(const char *text, int32_t length, uint32_t options, int32_t d,
                                           int32_t k, char **end, int32_t *status, ...);

// The tag after the word NAN: blanks and tab to CR, "(", letters, digits and
// underscores, ")".  count is the number of characters up to and including
// ")", or 0 when there is no valid tag (the scan stops at a NUL and after
// length characters).  The value is the default NaN (sign bit set, only the
// top fraction bit set) whatever the tag.
struct cvtas_nan_s_result {
    int64_t count;
    float value;
};
struct cvtas_nan_t_result {
    int64_t count;
    double value;
};
struct cvtas_nan_x_result {
    int64_t count;
    cvtas_quad_bits value;
};
KESTLE_EXPORT cvtas_nan_s_result cvtas__nan_s(const char *text, int32_t length);
KESTLE_EXPORT cvtas_nan_t_result cvtas__nan_t(const char *text, int32_t length);
KESTLE_EXPORT cvtas_nan_x_result cvtas__nan_x(const char *text, int32_t length);

// The front-ends of formatted input: the engine with leading blanks skipped,
// blanks as zeros (unless the caller gives CVTAS_IN_SKIP_BLANK), the words,
// hexadecimal, overflow reported and the whole field used; the decimal comma
// under kestle::xo::decimal_comma, and for binary32 a subnormal result as an
// underflow under kestle::xo::subnormal_underflow.  Note the order k, d.  The
// value is stored whatever the outcome; the result is 0 on success, else 1.
// A length of 0 stores +0 and succeeds.
KESTLE_EXPORT int32_t cvt_text_to_ieee_s_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                            uint32_t options, float *result, extended_options ext);
KESTLE_EXPORT int32_t cvt_text_to_ieee_t_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                            uint32_t options, double *result, extended_options ext);
// The 16 bytes of the binary128 value, low half first.
KESTLE_EXPORT int32_t cvt_text_to_ieee_x_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                            uint32_t options, cvtas_quad_bits *result, extended_options ext);

KESTLE_END_C

#ifdef __cplusplus
static_assert(sizeof(cvtas_nan_s_result) == 16);
static_assert(sizeof(cvtas_nan_t_result) == 16);
static_assert(sizeof(cvtas_nan_x_result) == 24);
static_assert(sizeof(cvtas_quad_bits) == 16);
#endif
