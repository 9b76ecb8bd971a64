// The numeric-token lexer: decides, character by character, whether the
// next character still belongs to a numeric value of list-directed or
// namelist input.  All its memory is the caller's state word.

#include "kestle/cvt_lex.h"

namespace kestle {
namespace {

constexpr uint32_t sign = CVT_LEX_SIGN, inf_word = CVT_LEX_INFINITY_WORD, nan_word = CVT_LEX_NAN_WORD,
                   first_zero = CVT_LEX_FIRST_ZERO, hex = CVT_LEX_HEXADECIMAL, digit = CVT_LEX_DIGIT,
                   decimal = CVT_LEX_DECIMAL_TAKEN, exponent = CVT_LEX_EXPONENT;

// Word positions: I N F I N I T Y are 1 to 8; N A N ( ) are 1 to 5.
constexpr uint32_t inf_complete_short = 3, inf_complete_long = 8;
constexpr uint32_t nan_complete = 3, nan_tag_open = 4, nan_tag_closed = 5;

constexpr uint32_t word_pos(uint32_t s) { return (s & CVT_LEX_WORD_POS_MASK) >> CVT_LEX_WORD_POS_SHIFT; }
constexpr uint32_t at_pos(uint32_t s, uint32_t pos) {
    return (s & ~CVT_LEX_WORD_POS_MASK) | (pos << CVT_LEX_WORD_POS_SHIFT);
}
constexpr uint32_t next_pos(uint32_t s) { return at_pos(s, word_pos(s) + 1); }
// From here on sign and digit speak of the exponent.
constexpr uint32_t start_exponent(uint32_t s) { return (s | exponent) & ~(sign | digit); }

constexpr char upper(unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}
constexpr bool is_letter_or_digit(char u) {
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// The letter may begin the word INF or NAN: a sign may precede, nothing else.
constexpr bool word_may_start(uint32_t s) { return !(s & (first_zero | digit | decimal | exponent)); }

// The next state after c, or 0 when c ends the token (no accepted character
// leaves every bit of a state clear, since each sets or keeps at least one).
uint32_t step(uint32_t s, unsigned char c) {
    const bool in_inf = s & inf_word, in_nan = s & nan_word, in_word = in_inf || in_nan;
    const uint32_t pos = word_pos(s);
    const bool in_tag = in_nan && pos == nan_tag_open;
    const bool hex_digit_ok = !in_word && (s & hex) && !(s & exponent);
    const char u = upper(c);

    switch (u) {
    case '(':
        return in_nan && pos == nan_complete ? at_pos(s, nan_tag_open) : 0;
    case ')':
        return in_tag ? at_pos(s, nan_tag_closed) : 0;
    case '+':
    case '-':
        if (in_word) return 0;
        if (s & exponent) return (s & (sign | digit)) ? 0 : s | sign;
        if (s & hex) return 0;
        if (s & (digit | first_zero)) return start_exponent(s) | sign;
        // A leading sign only: after a bare decimal character it would make
        // ".-5" pass as a number.
        return (s & (sign | decimal)) ? 0 : s | sign;
    case '0':
        if (in_inf) return 0;
        if (in_nan) return in_tag ? s : 0;
        return (s & (exponent | first_zero)) ? s | digit : s | first_zero;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (in_inf) return 0;
        if (in_nan) return in_tag ? s : 0;
        return s | digit;
    case 'A':
        if (in_tag) return s;
        if (in_nan) return pos == 1 ? next_pos(s) : 0;
        return hex_digit_ok ? s | digit : 0;
    case 'B':
    case 'C':
        if (in_tag) return s;
        return hex_digit_ok ? s | digit : 0;
    case 'D':
    case 'E':
        if (in_tag) return s;
        if (in_word || (s & exponent)) return 0;
        if (s & hex) return s | digit;
        return (s & (digit | first_zero)) ? start_exponent(s) : 0;
    case 'F':
        if (in_tag) return s;
        if (in_inf) return pos == 2 ? next_pos(s) : 0;
        return hex_digit_ok ? s | digit : 0;
    case 'I':
        if (in_tag) return s;
        if (in_inf) return pos == 3 || pos == 5 ? next_pos(s) : 0;
        if (in_nan) return 0;
        return word_may_start(s) ? at_pos(s | inf_word, 1) : 0;
    case 'N':
        if (in_tag) return s;
        if (in_nan) return pos == 2 ? next_pos(s) : 0;
        if (in_inf) return pos == 1 || pos == 4 ? next_pos(s) : 0;
        return word_may_start(s) ? at_pos(s | nan_word, 1) : 0;
    case 'P':
        if (in_tag) return s;
        return !in_word && (s & hex) && (s & digit) && !(s & exponent) ? start_exponent(s) : 0;
    case 'Q':
        if (in_tag) return s;
        return !in_word && !(s & (hex | exponent)) && (s & (digit | first_zero)) ? start_exponent(s) : 0;
    case 'T':
        if (in_tag) return s;
        return in_inf && pos == 6 ? next_pos(s) : 0;
    case 'X':
        if (in_tag) return s;
        return !in_word && (s & first_zero) && !(s & (hex | digit | decimal | exponent)) ? s | hex : 0;
    case 'Y':
        if (in_tag) return s;
        return in_inf && pos == 7 ? next_pos(s) : 0;
    default:
        break;
    }
    if (is_letter_or_digit(u)) return in_tag ? s : 0;
    // Only a character no rule above names can be the decimal character.
    const auto dc = static_cast<unsigned char>((s & CVT_LEX_DECIMAL_MASK) >> CVT_LEX_DECIMAL_SHIFT);
    if (c == dc && !in_word && !(s & (decimal | exponent))) return s | decimal;
    return 0;
}

bool complete(uint32_t s) {
    const uint32_t pos = word_pos(s);
    if (s & inf_word) return pos == inf_complete_short || pos == inf_complete_long;
    if (s & nan_word) return pos == nan_complete || pos == nan_tag_closed;
    if (s & exponent) {
        if (s & digit) return true;
        // "1E" ends a whole number, "1E+" does not; a hexadecimal one needs
        // its exponent digits.
        return !(s & hex) && !(s & sign);
    }
    if (s & hex) return false;   // a P exponent is required
    return (s & (first_zero | digit)) != 0;
}

}  // namespace
}  // namespace kestle

int32_t cvt__lex_number_char(cvt_lex_state *state, int32_t c) {
    const uint32_t next = kestle::step(*state, static_cast<unsigned char>(c));
    if (next == 0) return 0;
    *state = next;
    return 1;
}

int32_t cvt__lex_number_complete(const cvt_lex_state *state) { return kestle::complete(*state) ? 1 : 0; }
