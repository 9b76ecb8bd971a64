// Text to integers: I input of signed values, and unsigned values in any
// radix from 2 to 16.  Also the reader of numeric environment variables, so
// every field, however long or odd, ends in a status and never in a wrapped
// value.

#include <limits>
#include <type_traits>

#include "convert/cvt_int_text.h"
#include "convert/cvt_text_words.h"

namespace kestle::cvt_int {
namespace {

constexpr uint64_t blanks = 0x2020202020202020ull;
constexpr uint64_t zeros = 0x3030303030303030ull;

// The field's last eight characters with those before text[i] replaced by
// `pad` (len >= 8, len - 8 <= i < len).
[[gnu::always_inline]] inline uint64_t tail_word(const char *text, int32_t len, int32_t i, uint64_t pad) {
    uint64_t v;
    memcpy(&v, text + len - 8, 8);
    const uint64_t keep = ~0ull << (8 * (8 - (len - i)));
    return (v & keep) | (pad & ~keep);
}

// Skips blanks, and tabs under option 1, from text[i]; a tab without option 1
// is a bad character.  Blanks go eight at a time, the last ones from the
// field's last word.
[[gnu::always_inline]] inline bool skip_blanks(const char *text, int32_t len, uint32_t options, int32_t &i) {
    if (len >= 8) {
        for (;;) {
            uint64_t v;
            int32_t at = i;
            if (len - i >= 8) {
                memcpy(&v, text + i, 8);
            } else {
                if (i >= len) return true;
                v = tail_word(text, len, i, blanks);
                at = len - 8;
            }
            if (const uint64_t other = v ^ blanks) {
                i = at + (__builtin_ctzll(other) >> 3);   // the first byte that is no blank
                break;
            }
            i = at + 8;
        }
    }
    for (; i < len; ++i) {
        if (text[i] == ' ') continue;
        if (text[i] != '\t') return true;
        if (!(options & skip_tabs)) return false;
    }
    return true;
}

// Per byte of v, the top bit set exactly where the byte is no decimal digit.
[[gnu::always_inline]] inline uint64_t non_digits(uint64_t v) {
    constexpr uint64_t tops = 0x8080808080808080ull, ones = 0x0101010101010101ull;
    const uint64_t low7 = v & ~tops;
    return ((low7 + 0x46 * ones) | ~((low7 | tops) - 0x30 * ones) | v) & tops;
}

// All of text[i, len) as decimal digits when it is 1 to 16 of them in a
// field of at least 8 characters: the first eight from one word, the rest
// from the field's last word.  False leaves the field to the character loop.
[[gnu::always_inline]] inline bool decimal_run(const char *text, int32_t len, int32_t i, uint64_t &acc) {
    const int32_t rest = len - i;
    if (len < 8 || rest < 1 || rest > 16) return false;
    uint64_t high = 0;
    if (rest > 8) {
        memcpy(&high, text + i, 8);
        if (non_digits(high)) return false;
        i += 8;
    }
    const uint64_t low = tail_word(text, len, i, zeros);
    if (non_digits(low)) return false;
    acc = text_words::eight_digit_value(low - zeros);
    if (rest > 8) acc += text_words::eight_digit_value(high - zeros) * cvtas_pten_word[rest - 8];
    return true;
}

// The commonest field, blanks, a sign or none, and 1 to 16 digits to its
// end, in a field of at least 8 characters: the blanks eight at a time, the
// last of them from the field's last word.  Anything else (tabs, blanks
// inside, other characters) is false, for the character loops, which give
// the same value to these fields.
[[gnu::always_inline]] inline bool plain_decimal(const char *text, int32_t len, uint64_t &magnitude,
                                                 bool &negative) {
    if (len < 8) return false;
    int32_t i = 0;
    for (;;) {
        if (len - i < 8) {
            if (i == len) return false;
            const uint64_t other = tail_word(text, len, i, blanks) ^ blanks;
            if (!other) return false;
            i = len - 8 + (__builtin_ctzll(other) >> 3);
            break;
        }
        uint64_t v;
        memcpy(&v, text + i, 8);
        if (const uint64_t other = v ^ blanks) {
            i += __builtin_ctzll(other) >> 3;
            break;
        }
        i += 8;
    }
    const char c = text[i];
    negative = c == '-';
    i += c == '-' || c == '+';
    return decimal_run(text, len, i, magnitude);
}

// The digits from text[i] to the end, accumulated in 64 bits, which is wide
// enough for every result type.
int32_t accumulate(const char *text, int32_t len, int32_t i, uint32_t options, unsigned radix,
                   uint64_t &acc) {
    // Below this no digit of any radix can carry the sum past 64 bits.
    constexpr uint64_t safe = (UINT64_MAX - 15) / 16;
    acc = 0;
    if (radix == 10 && decimal_run(text, len, i, acc)) return cvt_ok;
    for (; i < len; ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        const unsigned d = ch - unsigned{'0'};
        if (d < 10 && d < radix && acc <= safe) {
            acc = acc * radix + d;
            continue;
        }
        const classified c = classify(ch, options, radix);
        if (c.kind == char_kind::skip) continue;
        if (c.kind == char_kind::bad) return cvt_bad_char;
        if (__builtin_mul_overflow(acc, uint64_t{radix}, &acc) ||
            __builtin_add_overflow(acc, uint64_t{c.value}, &acc))
            return cvt_overflow;
    }
    return cvt_ok;
}

// A magnitude read, with its sign, into the result type.
template <class S>
[[gnu::always_inline]] inline int32_t store_signed(uint64_t magnitude, bool negative, S *result) {
    using U = std::make_unsigned_t<S>;
    constexpr uint64_t max_positive = std::numeric_limits<S>::max();
    if (magnitude > max_positive + (negative ? 1 : 0)) return cvt_overflow;
    const U bits = static_cast<U>(magnitude);
    *result = static_cast<S>(negative ? static_cast<U>(U{0} - bits) : bits);
    return cvt_ok;
}

// Every field, character by character.
template <class S>
[[gnu::noinline]] int32_t text_to_signed_general(const char *text, int32_t len, uint32_t options, S *result) {
    int32_t i = 0;
    if (!skip_blanks(text, len, options, i)) return cvt_bad_char;
    bool negative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
        negative = text[i++] == '-';
        if (!skip_blanks(text, len, options, i)) return cvt_bad_char;
    }
    uint64_t magnitude;
    if (const int32_t status = accumulate(text, len, i, options, 10, magnitude); status != cvt_ok)
        return status;
    return store_signed(magnitude, negative, result);
}

template <class S>
int32_t text_to_signed(const char *text, int32_t len, uint32_t options, S *result) {
    *result = 0;
    if (len < 0) return cvt_bad_width;
    if (options & ~integer_options) return cvt_bad_flags;
    bool negative;
    uint64_t magnitude;
    if (plain_decimal(text, len, magnitude, negative)) return store_signed(magnitude, negative, result);
    return text_to_signed_general(text, len, options, result);
}

template <class U>
int32_t text_to_unsigned(const char *text, int32_t len, int32_t radix, uint32_t options, U *result) {
    *result = 0;
    if (len < 0) return cvt_bad_width;
    if (options & ~integer_options) return cvt_bad_flags;
    if (radix < 2 || radix > 16) return cvt_bad_radix;

    int32_t i = 0;
    if (!skip_blanks(text, len, options, i)) return cvt_bad_char;
    uint64_t value;
    if (const int32_t status = accumulate(text, len, i, options, static_cast<unsigned>(radix), value);
        status != cvt_ok)
        return status;
    if (value > std::numeric_limits<U>::max()) return cvt_overflow;
    *result = static_cast<U>(value);
    return cvt_ok;
}

}  // namespace
}  // namespace kestle::cvt_int

using namespace kestle::cvt_int;

int32_t cvt_text_to_integer(const char *text, int32_t len, uint32_t options, int32_t *result) {
    return text_to_signed(text, len, options, result);
}

int32_t cvt_text_to_integer64(const char *text, int32_t len, uint32_t options, int64_t *result) {
    return text_to_signed(text, len, options, result);
}

int32_t cvt_text_to_unsigned(const char *text, int32_t len, int32_t radix, uint32_t options,
                             uint32_t *result) {
    return text_to_unsigned(text, len, radix, options, result);
}

int32_t cvt_text_to_unsigned64(const char *text, int32_t len, int32_t radix, uint32_t options,
                               uint64_t *result) {
    return text_to_unsigned(text, len, radix, options, result);
}
