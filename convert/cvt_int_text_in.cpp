// Text to integers: I input of signed values, and unsigned values in any
// radix from 2 to 16.  Also the reader of numeric environment variables, so
// every field, however long or odd, ends in a status and never in a wrapped
// value.

#include <limits>
#include <type_traits>

#include "convert/cvt_int_text.h"

namespace kestle::cvt_int {
namespace {

// Skips blanks, and tabs under option 1, from text[i]; a tab without option 1
// is a bad character.
bool skip_blanks(const char *text, int32_t len, uint32_t options, int32_t &i) {
    for (; i < len; ++i) {
        if (text[i] == ' ') continue;
        if (text[i] != '\t') return true;
        if (!(options & skip_tabs)) return false;
    }
    return true;
}

// The digits from text[i] to the end, accumulated in 64 bits, which is wide
// enough for every result type.
int32_t accumulate(const char *text, int32_t len, int32_t i, uint32_t options, unsigned radix,
                   uint64_t &acc) {
    // Below this no digit of any radix can carry the sum past 64 bits.
    constexpr uint64_t safe = (UINT64_MAX - 15) / 16;
    acc = 0;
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

template <class S>
int32_t text_to_signed(const char *text, int32_t len, uint32_t options, S *result) {
    *result = 0;
    if (len < 0) return cvt_bad_width;
    if (options & ~integer_options) return cvt_bad_flags;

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

    using U = std::make_unsigned_t<S>;
    constexpr uint64_t max_positive = std::numeric_limits<S>::max();
    if (magnitude > max_positive + (negative ? 1 : 0)) return cvt_overflow;
    const U bits = static_cast<U>(magnitude);
    *result = static_cast<S>(negative ? static_cast<U>(U{0} - bits) : bits);
    return cvt_ok;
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
