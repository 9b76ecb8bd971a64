// Integer, logical and raw-data (B, O, Z) values to and from fixed-width text
// fields: the I, L, B, O and Z edit descriptors, and numbers read from the
// environment.
//
// Every routine returns a cvt status (kestle/types/cvt_status.h).  Fields are
// an address and a width and are never NUL-terminated.  Output routines write
// all w characters on success and on overflow (then every character is '*',
// status 2) and nothing on an argument error; input routines never write to
// the text.  The routines keep no state and allocate nothing.
//
// Argument checks, first failure decides: output: w = 0 returns 0 at once;
// then w < 0, m < 0 (nbytes < 1 for raw data) gives 6; then flags (4) or radix
// (5).  Input: len < 0 gives 6; then options (4); then radix (5); len = 0
// gives a zero result.  The raw-data and logical input routines return for
// len = 0 before any check (raw data after clearing the destination).
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/cvt_status.h"
#include "kestle/types/extended_options.h"

namespace kestle::cvt_int {

// Flags of the integer output routines: '+' before a non-negative value.
// Flags 1 to 15 are accepted and ignored; above 16 is status 4.
inline constexpr uint32_t plus_sign = 16;

// Flags of the logical routines; 0 is the digit form ('0' true, '1' false).
inline constexpr int32_t letter_form = 0x4000000;   // 'T' / 'F'; tested first
inline constexpr int32_t word_form   = 0x2000000;   // "TRUE" / "FALSE"

// Options of the text-to-number routines.
inline constexpr uint32_t skip_tabs       = 1;
inline constexpr uint32_t blanks_ignored  = 2;    // BN
inline constexpr uint32_t skip_underscore = 16;
inline constexpr uint32_t blanks_zero     = 64;   // BZ; wins over blanks_ignored
inline constexpr uint32_t inert_option    = 0x2000;
// Any other bit is status 4 for the integer and unsigned routines; the raw-data
// routines instead refuse an options word whose value is above 83.
inline constexpr uint32_t integer_options = skip_tabs | blanks_ignored | skip_underscore |
                                            blanks_zero | inert_option;
inline constexpr uint32_t data_options_max = 83;

}  // namespace kestle::cvt_int

KESTLE_BEGIN_C

// ---- Output: right-justified in exactly w characters -----------------------

// Iw.m: at least m digits, '-' before a negative value, '+' under flags 16.
// A zero with m = 0 is w blanks, with no '+'.
KESTLE_EXPORT int32_t cvt_integer_to_text(int32_t value, int32_t w, int32_t m, uint32_t flags,
                                          char *field);
KESTLE_EXPORT int32_t cvt_integer64_to_text(int64_t value, int32_t w, int32_t m, uint32_t flags,
                                            char *field);

// Digits in any radix from 2 to 16 (upper-case letters), at least m of them.
KESTLE_EXPORT int32_t cvt_unsigned_to_text(uint32_t value, int32_t w, int32_t radix, int32_t m,
                                           char *field);
KESTLE_EXPORT int32_t cvt_unsigned64_to_text(uint64_t value, int32_t w, int32_t radix, int32_t m,
                                             char *field);

// Bw.m, Ow.m, Zw.m of nbytes bytes in little-endian order, radix 2, 8 or 16
// (another radix from 2 to 16 is status 2, nothing written).  A field
// narrower than m is no overflow: the zeros stop at its left end.
KESTLE_EXPORT int32_t cvt_data_to_text(const void *data, int32_t w, int32_t nbytes, int32_t radix,
                                       int32_t m, char *field);
KESTLE_EXPORT int32_t cvt_data64_to_text(const void *data, int32_t w, int32_t nbytes,
                                         int32_t radix, int32_t m, char *field);

// Lw and its digit and word forms.  The digit and letter forms test the
// lowest bit (odd is true; under extended bit 1 the letter form also takes
// any non-zero value as true); the word form takes any non-zero value.
// A non-zero flags word naming neither form writes nothing and returns 0.
KESTLE_EXPORT int32_t cvt_boolean_to_text(int32_t value, int32_t w, int32_t flags, char *field);
KESTLE_EXPORT int32_t cvt_boolean_to_text_ex(int32_t value, int32_t w, int32_t flags, char *field,
                                             extended_options ext);
KESTLE_EXPORT int32_t cvt_boolean64_to_text(int64_t value, int32_t w, int32_t flags, char *field);

// ---- Input: a field of len characters --------------------------------------
// On any status but 0 the result holds 0 (raw data: what was stored so far).

// Leading blanks, an optional sign, decimal digits; blanks inside the number
// as the options say.  A field of blanks, or a sign alone, reads as 0.
KESTLE_EXPORT int32_t cvt_text_to_integer(const char *text, int32_t len, uint32_t options,
                                          int32_t *result);
KESTLE_EXPORT int32_t cvt_text_to_integer64(const char *text, int32_t len, uint32_t options,
                                            int64_t *result);

// As cvt_text_to_integer without a sign, digits in radix 2 to 16.
KESTLE_EXPORT int32_t cvt_text_to_unsigned(const char *text, int32_t len, int32_t radix,
                                           uint32_t options, uint32_t *result);
KESTLE_EXPORT int32_t cvt_text_to_unsigned64(const char *text, int32_t len, int32_t radix,
                                             uint32_t options, uint64_t *result);

// B, O, Z input of nbytes bytes (little-endian), radix 2, 8 or 16.  The
// destination is cleared first; a significant byte beyond nbytes is status 8.
KESTLE_EXPORT int32_t cvt_text_to_data(const char *text, int32_t len, int32_t nbytes,
                                       int32_t radix, uint32_t options, void *result);
KESTLE_EXPORT int32_t cvt_text_to_data64(const char *text, int32_t len, int32_t nbytes,
                                         int32_t radix, uint32_t options, void *result);

// Logical input.  Letter and word forms: the first non-blank character (or
// the one after a leading '.') decides, 'T' stores -1 and 'F' 0, either case;
// blanks read as false.  Digit form (flags 0): '0' stores 1, '1' stores 0.
KESTLE_EXPORT int32_t cvt_text_to_boolean(const char *text, int32_t len, int32_t flags,
                                          int32_t *result);
KESTLE_EXPORT int32_t cvt_text_to_boolean64(const char *text, int32_t len, int32_t flags,
                                            int64_t *result);

KESTLE_END_C
