// The scanner of the decimal-to-binary engine, the same for binary32,
// binary64 and binary128: it reads the text of a number under the option
// word and records what it saw; it converts nothing.  Then `settle` applies
// the completion checks and finds the decimal (or binary) exponent.
#pragma once

#include <cstdint>

#include "kestle/cvtas_parse.h"

namespace kestle::cvtas_in {

inline constexpr int decimal_word_digits = 19;   // the most that always stay below 2^64
inline constexpr int hex_word_digits = 16;

enum class Word : uint8_t { none, infinity, nan };

struct Scan {
    const char *stop;            // the first character not used
    const char *after_blanks;    // where the sign or the first digit may stand
    const char *sig_begin;       // the significand: after the sign ...
    const char *sig_end;         // ... up to its stop (the exponent's start)
    const char *exp_begin;       // the letter or sign that started the exponent
    bool neg, sign_given;
    bool hex;
    bool zero_digit;             // a digit 0 was read (leading zeros and blank zeros included)
    bool dec_seen;
    bool blank_zero;             // a blank was the digit 0 in the significand
    bool sticky;                 // a nonzero digit beyond the kept words
    int words;                   // significand words in use
    int last;                    // digits in the last word
    uint64_t w[3];               // 19 decimal or 16 hexadecimal digits a word, most significant first
    int64_t n;                   // significant digits (kept or not)
    int64_t frac;                // digits after the decimal character, leading zeros included
    bool has_exp, exp_sign, exp_neg;
    int exp_digits;              // all exponent digits
    int exp_sig;                 // significant ones
    int32_t exp_value;           // of the first 7 significant digits
    Word word;
};

// Reads text[0, length) under the options; max_words is the number of
// significand words the format keeps (2 or 3).
void scan(const char *text, const char *end, uint32_t options, unsigned char decimal, int max_words, Scan &s);

// What the text is, after the completion checks.
enum class Kind : uint8_t { syntax, zero, infinity, nan, overflow, underflow, decimal, hex };

struct Settled {
    Kind kind;
    bool neg;
    bool nan_positive;           // a + before NAN with a tag: the sign bit is cleared
    int status;                  // 3, 10, 12 so far
    const char *end;             // the end pointer to store
    int64_t X;                   // decimal: value = (all significant digits) * 10^X; hex: see `hex_exponent`
};

// end: the end of the text.
Settled settle(const char *end, uint32_t options, int32_t d, int32_t k, Scan &s);

// The binary exponent E of a hexadecimal significand left-aligned in its
// words: value = 0.h1h2... * 2^(X + 4 * (n - frac)) before the alignment.
inline int64_t hex_exponent(const Scan &s, int64_t X) { return X + 4 * (s.n - s.frac); }

// The number of characters of a NaN tag at text (0: no valid tag).
int64_t nan_tag_length(const char *text, int64_t length);

// The decimal character of an option word (the variadic one is the caller's).
inline unsigned char decimal_of(uint32_t options) { return (options & CVTAS_IN_DECIMAL_COMMA) ? ',' : '.'; }

}  // namespace kestle::cvtas_in
