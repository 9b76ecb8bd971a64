// Integers to text: Iw.m of signed values, and unsigned values in any radix
// from 2 to 16.  One template per integer width; the digits go to a small
// stack buffer first so that an overflowing field is filled with '*' once,
// never half written.

#include <algorithm>
#include <limits>
#include <type_traits>

#include "convert/cvt_int_text.h"

namespace kestle::cvt_int {
namespace {

// "00" "01" ... "99": two decimal digits per division keep I editing well
// ahead of the C library's printf.
constexpr auto make_digit_pairs() {
    struct pairs { char c[200]; } t{};
    for (int i = 0; i < 100; ++i) {
        t.c[2 * i] = static_cast<char>('0' + i / 10);
        t.c[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}
constexpr auto digit_pairs = make_digit_pairs();

// Writes the digits of v leftward ending just before end; returns their
// count, 0 for a zero value (the minimum digit count supplies any zeros).
template <class U>
int decimal_digits(U v, char *end) {
    char *p = end;
    while (v >= 100) {
        const unsigned r = static_cast<unsigned>(v % 100);
        v /= 100;
        p -= 2;
        memcpy(p, &digit_pairs.c[2 * r], 2);
    }
    if (v >= 10) {
        p -= 2;
        memcpy(p, &digit_pairs.c[2 * static_cast<unsigned>(v)], 2);
    } else if (v > 0) {
        *--p = static_cast<char>('0' + static_cast<unsigned>(v));
    }
    return static_cast<int>(end - p);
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
int32_t put_field(U magnitude, char sign, int32_t w, int32_t m, unsigned radix, char *field) {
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
