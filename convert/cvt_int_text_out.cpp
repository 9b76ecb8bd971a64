// Integers to text: Iw.m of signed values, and unsigned values in any radix
// from 2 to 16.  One template per integer width.  The digit count is known
// before anything is written (decimal fields of 8 or more characters count
// first, the others convert into a small stack buffer), so an overflowing
// field is filled with '*' once, never half written.

#include <algorithm>
#include <limits>
#include <type_traits>

#include "convert/cvt_int_text.h"
#include "convert/cvt_text_words.h"

namespace kestle::cvt_int {
namespace {

using text_words::digit_pairs;

// Writes the digits of v leftward ending just before end; returns their
// count, 0 for a zero value (the minimum digit count supplies any zeros).
template <class U>
int decimal_digits(U v, char *end) {
    char *p = end;
    while (v >= 100) {
        const unsigned r = static_cast<unsigned>(v % 100);
        v /= 100;
        p -= 2;
        memcpy(p, &digit_pairs[2 * r], 2);
    }
    if (v >= 10) {
        p -= 2;
        memcpy(p, &digit_pairs[2 * static_cast<unsigned>(v)], 2);
    } else if (v > 0) {
        *--p = static_cast<char>('0' + static_cast<unsigned>(v));
    }
    return static_cast<int>(end - p);
}

// A decimal field of 8 or more characters, written in place from the right:
// the digits in words of eight (the leftmost word may put zeros left of
// them), then zeros up to m digits, the sign and the blanks over the rest.
template <class U>
[[gnu::always_inline]] inline int32_t put_decimal_field(U magnitude, char sign, int32_t w, int32_t m, char *field) {
    const int n = text_words::decimal_length(magnitude);
    const int64_t shown = std::max<int64_t>(n, m);
    const int64_t used = shown + (sign != 0);
    if (used > w) return field_too_narrow(field, w);
    char *const end = field + w;
    char *p = end;
    uint64_t v = magnitude;
    for (; v >= 100000000; p -= 8) {
        const uint64_t q = v / 100000000;
        const uint64_t word = text_words::eight_digits(static_cast<uint32_t>(v - q * 100000000));
        memcpy(p - 8, &word, 8);
        v = q;
    }
    if (p - field >= 8) {
        const uint64_t word = text_words::eight_digits(static_cast<uint32_t>(v));
        memcpy(p - 8, &word, 8);
    } else {
        decimal_digits(static_cast<uint32_t>(v), p);
    }
    text_words::fill(end - shown, shown - n, '0');
    if (sign != 0) end[-used] = sign;
    text_words::fill(field, w - used, ' ');
    return cvt_ok;
}

template <class U>
int radix_digits(U v, unsigned radix, char *end) {
    if (radix == 10) return decimal_digits(v, end);
    char *p = end;
    const unsigned shift = bits_per_digit(static_cast<int32_t>(radix));
    if (shift != 0) {
        for (; v != 0; v >>= shift) *--p = digit_chars[static_cast<unsigned>(v) & (radix - 1)];
    } else {
        for (; v != 0; v /= radix) *--p = digit_chars[static_cast<unsigned>(v % radix)];
    }
    return static_cast<int>(end - p);
}

// The field: blanks, the sign (0 for none), zeros up to m digits, the digits.
template <class U>
[[gnu::noinline]] int32_t put_any_field(U magnitude, char sign, int32_t w, int32_t m, unsigned radix, char *field) {
    char buf[std::numeric_limits<U>::digits];   // radix 2 needs one per bit
    char *const end = buf + sizeof buf;
    const int n = radix_digits(magnitude, radix, end);
    const int64_t shown = std::max<int64_t>(n, m);
    if (shown + (sign != 0) > w) return field_too_narrow(field, w);

    char *p = field + w - n;
    memcpy(p, end - n, static_cast<size_t>(n));
    fill(p - (shown - n), shown - n, '0');
    p -= shown - n;
    if (sign != 0) *--p = sign;
    fill(field, p - field, ' ');
    return cvt_ok;
}

template <class U>
[[gnu::always_inline]] inline int32_t put_field(U magnitude, char sign, int32_t w, int32_t m, unsigned radix,
                                                char *field) {
    if (radix == 10 && w >= 8) return put_decimal_field(magnitude, sign, w, m, field);
    return put_any_field(magnitude, sign, w, m, radix, field);
}

template <class S>
int32_t signed_to_text(S value, int32_t w, int32_t m, uint32_t flags, char *field) {
    if (w == 0) return cvt_ok;
    if (w < 0 || m < 0) return cvt_bad_width;
    if (flags > plus_sign) return cvt_bad_flags;
    using U = std::make_unsigned_t<S>;
    const bool negative = value < 0;
    // Unsigned negation gives the most negative value its own magnitude.
    const U magnitude = negative ? static_cast<U>(U{0} - static_cast<U>(value)) : static_cast<U>(value);
    // A zero shown with no digits is all blanks: no '+' either.
    const bool plus = (flags & plus_sign) != 0 && !(value == 0 && m == 0);
    const char sign = negative ? '-' : plus ? '+' : 0;
    return put_field(magnitude, sign, w, m, 10, field);
}

template <class U>
int32_t unsigned_to_text(U value, int32_t w, int32_t radix, int32_t m, char *field) {
    if (w == 0) return cvt_ok;
    if (w < 0 || m < 0) return cvt_bad_width;
    if (radix < 2 || radix > 16) return cvt_bad_radix;
    return put_field(value, 0, w, m, static_cast<unsigned>(radix), field);
}

}  // namespace
}  // namespace kestle::cvt_int

using namespace kestle::cvt_int;

int32_t cvt_integer_to_text(int32_t value, int32_t w, int32_t m, uint32_t flags, char *field) {
    return signed_to_text(value, w, m, flags, field);
}

int32_t cvt_integer64_to_text(int64_t value, int32_t w, int32_t m, uint32_t flags, char *field) {
    return signed_to_text(value, w, m, flags, field);
}

int32_t cvt_unsigned_to_text(uint32_t value, int32_t w, int32_t radix, int32_t m, char *field) {
    return unsigned_to_text(value, w, radix, m, field);
}

int32_t cvt_unsigned64_to_text(uint64_t value, int32_t w, int32_t radix, int32_t m, char *field) {
    return unsigned_to_text(value, w, radix, m, field);
}
