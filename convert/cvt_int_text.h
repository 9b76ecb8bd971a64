// Pieces shared by the integer, logical and raw-data text converters.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/cvt_int.h"

namespace kestle::cvt_int {

inline constexpr char digit_chars[] = "0123456789ABCDEF";

// A run of one character; long '*' and blank fills go through the C
// library's memset, which is the fast fill on this platform.
inline void fill(char *p, int64_t n, char c) {
    if (n > 0) memset(p, c, static_cast<size_t>(n));
}

inline int32_t field_too_narrow(char *field, int32_t w) {
    fill(field, w, '*');
    return cvt_field_narrow;
}

// Bits per digit of the raw-data radices; 0 for any other radix.
constexpr unsigned bits_per_digit(int32_t radix) {
    return radix == 2 ? 1 : radix == 8 ? 3 : radix == 16 ? 4 : 0;
}

inline constexpr uint8_t not_a_digit = 0xFF;

// The value of '0'-'9', 'A'-'F', 'a'-'f'; not_a_digit for every other byte.
constexpr uint8_t digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return not_a_digit;
}

// What one character inside a number is, under the options word.
enum class char_kind : uint8_t { digit, skip, bad };

struct classified {
    char_kind kind;
    uint8_t value;   // the digit's value when kind is digit
};

// The character rules shared by every text-to-number routine: a digit below
// the radix; a tab skipped under option 1; '_' skipped under option 16; a
// blank a zero digit under BZ, else skipped under BN; anything else bad.
constexpr classified classify(unsigned char c, uint32_t options, unsigned radix) {
    const uint8_t v = digit_value(c);
    if (v != not_a_digit) return v < radix ? classified{char_kind::digit, v} : classified{char_kind::bad, 0};
    switch (c) {
    case ' ':
        if (options & blanks_zero) return {char_kind::digit, 0};
        return {(options & blanks_ignored) ? char_kind::skip : char_kind::bad, 0};
    case '\t':
        return {(options & skip_tabs) ? char_kind::skip : char_kind::bad, 0};
    case '_':
        return {(options & skip_underscore) ? char_kind::skip : char_kind::bad, 0};
    default:
        return {char_kind::bad, 0};
    }
}

}  // namespace kestle::cvt_int
