// The numeric-token lexer of list-directed and namelist input: it finds
// where a numeric value ends, one character at a time, and converts nothing.
//
// A reader uses it so:
//   cvt_lex_state s = cvt_lex_start(decimal_comma ? ',' : '.');
//   while (i < len && cvt__lex_number_char(&s, text[i])) ++i;   // the refused character stays
//   if (!cvt__lex_number_complete(&s)) -> syntax error of the value (59, or 17 in a namelist)
//   s & CVT_LEX_DECIMAL_TAKEN tells whether the value had a decimal character.
// Accepted forms, either case: digits with one decimal character and an
// exponent after D, E, Q or a bare sign; 0x hexadecimal digits with a P
// exponent; INF, INFINITY, NAN and NAN(tag).
#pragma once

#include <cstdint>

#include "kestle/export.h"

// One word owned by the caller.  Bits 0-11 are the lexer's; bits 12-19 hold
// the decimal character, set by the caller; bits 20-31 are left alone.
typedef uint32_t cvt_lex_state;

enum : uint32_t {
    CVT_LEX_SIGN          = 0x1,    // a sign in the current part (significand, then exponent)
    CVT_LEX_INFINITY_WORD = 0x2,
    CVT_LEX_NAN_WORD      = 0x4,
    CVT_LEX_FIRST_ZERO    = 0x8,    // the significand's first 0 (also the 0 of "0x")
    CVT_LEX_HEXADECIMAL   = 0x10,
    CVT_LEX_DIGIT         = 0x20,   // a digit in the current part
    CVT_LEX_DECIMAL_TAKEN = 0x40,
    CVT_LEX_EXPONENT      = 0x80,
    CVT_LEX_WORD_POS_SHIFT = 8,     // letters of INF/INFINITY or NAN(...) taken, bits 8-11
    CVT_LEX_WORD_POS_MASK  = 0xF00,
    CVT_LEX_DECIMAL_SHIFT  = 12,    // the decimal character, bits 12-19
    CVT_LEX_DECIMAL_MASK   = 0xFF000,
    CVT_LEX_OWN_BITS       = 0xFFF,
};

// A fresh state whose decimal character is c ('.' or ',').
inline constexpr cvt_lex_state cvt_lex_start(char c) {
    return static_cast<cvt_lex_state>(static_cast<unsigned char>(c)) << CVT_LEX_DECIMAL_SHIFT;
}

KESTLE_BEGIN_C

// 1 when c (its low 8 bits) extends the token, the state advanced; 0 when it
// does not, the state unchanged.
KESTLE_EXPORT int32_t cvt__lex_number_char(cvt_lex_state *state, int32_t c);

// 1 when the characters accepted so far form a whole number.
KESTLE_EXPORT int32_t cvt__lex_number_complete(const cvt_lex_state *state);

KESTLE_END_C
