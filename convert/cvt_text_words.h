// Text a word at a time, shared by the converters: runs of one character
// and short copies in a few overlapping word stores, eight decimal digits
// written from one 64-bit word or read into one, and the digit count of an
// unsigned number.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/cvtas_pow10_tables.h"

namespace kestle::text_words {

// "00" "01" ... "99".
inline constexpr char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A run of one character: up to 32 in at most four word stores, the first
// and last overlapping; longer ones through memset.
[[gnu::always_inline]] inline void fill(char *p, int64_t n, char c) {
    if (n <= 0) return;
    if (n > 32) {
        memset(p, c, static_cast<size_t>(n));
        return;
    }
    const uint64_t w = 0x0101010101010101ull * static_cast<unsigned char>(c);
    if (n >= 8) {
        for (int64_t i = 0; i + 8 < n; i += 8) memcpy(p + i, &w, 8);
        memcpy(p + n - 8, &w, 8);
    } else if (n >= 4) {
        memcpy(p, &w, 4);
        memcpy(p + n - 4, &w, 4);
    } else {
        p[0] = p[n / 2] = p[n - 1] = c;
    }
}

// n characters from src (no overlap), in word moves as `fill` does.
[[gnu::always_inline]] inline void copy(char *dst, const char *src, int64_t n) {
    if (n >= 8) {
        for (int64_t i = 0; i + 8 < n; i += 8) memcpy(dst + i, src + i, 8);
        memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        memcpy(&a, src, 4);
        memcpy(&b, src + n - 4, 4);
        memcpy(dst, &a, 4);
        memcpy(dst + n - 4, &b, 4);
    } else if (n > 0) {
        const char a = src[0], b = src[n / 2], z = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = z;
    }
}

// The eight decimal digits of v < 10^8 (leading zeros kept) as the bytes of
// one word, the first digit in the low byte.  The two halves of 4 digits go
// side by side in 32-bit lanes, the last digits lowest; adding q * (2^16 -
// 100) for each lane's quotient q by 100 leaves the remainder below it and q
// above, and the same by 10 in 8-bit lanes; the byte swap puts the first
// digit first.  Every product stays inside its lane.
[[gnu::always_inline]] inline uint64_t eight_digits(uint32_t v) {
    const uint32_t hi = v / 10000;
    uint64_t x = (static_cast<uint64_t>(hi) << 32) | (v - hi * 10000);
    const uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;   // v / 100 for v < 10^4
    x += hundreds * (0x10000 - 100);
    const uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;         // v / 10 for v < 100
    x += tens * (0x100 - 10);
    return __builtin_bswap64(x) + 0x3030303030303030ull;
}

// The value of the digits in the bytes of x (each 0-9, the first in the low
// byte; zero bytes before the first digit add nothing): pairs, then groups of
// four, then the whole, each step one multiplication.
[[gnu::always_inline]] inline uint32_t eight_digit_value(uint64_t x) {
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
    return static_cast<uint32_t>(x);
}

// Per byte of v, the top bit set where the byte is no decimal digit (bytes
// after the first such one may be marked wrongly, never bytes before it).
[[gnu::always_inline]] inline uint64_t non_digit_bytes(uint64_t v) {
    return ((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull;
}

// Decimal digits of v, 0 for 0: the bit length gives the count or one more.
template <class U>
[[gnu::always_inline]] inline int decimal_length(U v) {
    if (v == 0) return 0;
    const int t = (std::bit_width(v) * 1233) >> 12;
    return t + (v >= cvtas_pten_word[t]);
}

}  // namespace kestle::text_words
