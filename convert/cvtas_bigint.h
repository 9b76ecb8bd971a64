// Unsigned big integers on a fixed number of 64-bit words, for the exact
// decimal fallbacks of both engines: no heap, a size fixed per binary format
// by the largest exponent it can meet.  Only what the fallbacks need:
// multiplication by a word (with an addend), by powers of five and two,
// comparison and subtraction.
#pragma once

#include <cstdint>

#include "convert/cvtas_pow10.h"

namespace kestle {

// 5^0 .. 5^27.
inline constexpr auto cvtas_pow5_word = [] {
    struct {
        uint64_t v[28];
        constexpr uint64_t operator[](int i) const { return v[i]; }
    } t{};
    t.v[0] = 1;
    for (int i = 1; i < 28; ++i) t.v[i] = t.v[i - 1] * 5;
    return t;
}();

template <int N>
struct cvtas_bigint {
    int len = 0;          // words in use; the top one is nonzero (0 for zero)
    uint64_t w[N];

    void set(cvtas_u128 v) {
        w[0] = cvtas_lo(v);
        w[1] = cvtas_hi(v);
        len = w[1] ? 2 : (w[0] ? 1 : 0);
    }
    bool is_zero() const { return len == 0; }

    // The sizes are proven large enough for every value of the format; a
    // word beyond them is a fault of this library, never of the input.
    void grow(uint64_t top) {
        if (len >= N) __builtin_trap();
        w[len++] = top;
    }

    void mul_word(uint64_t f) {
        uint64_t carry = 0;
        for (int i = 0; i < len; ++i) {
            const cvtas_u128 t = static_cast<cvtas_u128>(w[i]) * f + carry;
            w[i] = cvtas_lo(t);
            carry = cvtas_hi(t);
        }
        if (carry) grow(carry);
    }

    // this * f + a: builds a number from chunks of digits.
    void mul_add_word(uint64_t f, uint64_t a) {
        uint64_t carry = a;
        for (int i = 0; i < len; ++i) {
            const cvtas_u128 t = static_cast<cvtas_u128>(w[i]) * f + carry;
            w[i] = cvtas_lo(t);
            carry = cvtas_hi(t);
        }
        if (carry) grow(carry);
    }

    void mul_pow5(int k) {
        for (; k >= 27; k -= 27) mul_word(cvtas_pow5_word[27]);   // 5^27, the largest below 2^64
        if (k > 0) mul_word(cvtas_pow5_word[k]);
    }

    void shl(int bits) {
        if (len == 0 || bits == 0) return;
        const int words = bits >> 6, sh = bits & 63;
        if (len + words + 1 > N) __builtin_trap();
        if (sh) {
            uint64_t spill = w[len - 1] >> (64 - sh);
            for (int i = len - 1; i > 0; --i) w[i + words] = (w[i] << sh) | (w[i - 1] >> (64 - sh));
            w[words] = w[0] << sh;
            len += words;
            if (spill) w[len++] = spill;
        } else {
            for (int i = len - 1; i >= 0; --i) w[i + words] = w[i];
            len += words;
        }
        for (int i = 0; i < words; ++i) w[i] = 0;
    }

    int bit_length() const { return len ? 64 * (len - 1) + (64 - __builtin_clzll(w[len - 1])) : 0; }

    // The 128 bits of this number from bit `pos` upward.
    cvtas_u128 bits_from(int pos) const {
        const int i = pos >> 6, sh = pos & 63;
        auto word = [&](int j) -> uint64_t { return j < len ? w[j] : 0; };
        const uint64_t a = word(i), b = word(i + 1), c = word(i + 2);
        const uint64_t lo = sh ? (a >> sh) | (b << (64 - sh)) : a;
        const uint64_t hi = sh ? (b >> sh) | (c << (64 - sh)) : b;
        return cvtas_make_u128(hi, lo);
    }

    void trim() {
        while (len > 0 && w[len - 1] == 0) --len;
    }
};

template <int N>
int cvtas_compare(const cvtas_bigint<N> &a, const cvtas_bigint<N> &b) {
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    for (int i = a.len - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// Compares 2a with b.
template <int N>
int cvtas_compare_twice(const cvtas_bigint<N> &a, const cvtas_bigint<N> &b) {
    const int top = a.len + 1 > b.len ? a.len + 1 : b.len;
    for (int i = top - 1; i >= 0; --i) {
        const uint64_t hi = i < a.len ? a.w[i] : 0;
        const uint64_t lo = (i > 0 && i - 1 < a.len) ? a.w[i - 1] : 0;
        const uint64_t x = (hi << 1) | (lo >> 63);
        const uint64_t y = i < b.len ? b.w[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// a -= q * b, where the result is known not to be negative.
template <int N>
void cvtas_sub_mul(cvtas_bigint<N> &a, const cvtas_bigint<N> &b, uint64_t q) {
    uint64_t carry = 0, borrow = 0;
    for (int i = 0; i < a.len; ++i) {
        uint64_t t = 0;
        if (i < b.len || carry) {
            const cvtas_u128 p = static_cast<cvtas_u128>(i < b.len ? b.w[i] : 0) * q + carry;
            t = cvtas_lo(p);
            carry = cvtas_hi(p);
        }
        const uint64_t x = a.w[i];
        const uint64_t d = x - t - borrow;
        borrow = (x < t) || (x - t < borrow) ? 1 : 0;
        a.w[i] = d;
    }
    a.trim();
}

// The quotient floor(a / b) for a < 2^64 b, with a reduced to the remainder.
template <int N>
uint64_t cvtas_divide_word(cvtas_bigint<N> &a, const cvtas_bigint<N> &b) {
    if (cvtas_compare(a, b) < 0) return 0;
    const int shift = b.bit_length() > 64 ? b.bit_length() - 64 : 0;
    const uint64_t btop = cvtas_lo(b.bits_from(shift));
    const cvtas_u128 atop = a.bits_from(shift);
    // Never above the true quotient (the divisor's top word is rounded up)
    // and at most a few below it.
    uint64_t q = static_cast<uint64_t>(atop / (static_cast<cvtas_u128>(btop) + (shift ? 1 : 0)));
    if (q) cvtas_sub_mul(a, b, q);
    while (cvtas_compare(a, b) >= 0) {
        cvtas_sub_mul(a, b, 1);
        ++q;
    }
    return q;
}

}  // namespace kestle
