// The scaling paths of the binary-to-decimal engine.  Each one computes the
// leading m decimal digits of V = |x| * 10^q (integer part of V, which has m
// digits once the decimal exponent is right) and the fraction of V left over,
// with a bound on the error of that fraction:
//   fast path     binary64 products (the caller's rounding mode may apply)
//   64-bit path   64-bit significand times a 64-bit mantissa of 10^q
//   128-bit path  the significand times a 128-bit mantissa of 10^(q-m)
//   exact path    big integers, no error at all
// A path answers "settled" only when the error bound cannot change the
// decision; otherwise the next path is tried.
#pragma once

#include <cstdint>

#include "convert/cvtas_bigint.h"
#include "convert/cvt_text_words.h"
#include "convert/cvtas_pow10.h"

namespace kestle::cvtas_detail {

// A finite nonzero magnitude: |x| = 0.M * 2^E (M read as a binary fraction,
// its top bit set).
struct Number {
    bool neg;
    int E;
    cvtas_u128 M;
    uint64_t M64;        // top 64 bits of M
    bool M64_exact;      // M has no bits below its top 64
    double mag;          // |x| as binary64 (binary32 and binary64 only)
};

// The fraction left after the digits, in units of the last digit: F is its
// top 64 bits, `below` tells whether anything nonzero lies under them, and
// err bounds |computed - exact| in units of 2^-64 (0: exact).
struct Remainder {
    uint64_t F;
    bool below;
    uint64_t err;
};

enum class Scaled { digits, too_big, unsure };

// Writes exactly m digits of d (d < 10^m, leading zeros kept): blocks of 8
// from the right, then the rest from the last bytes of one more block.
[[gnu::always_inline]] inline void write_digits(char *out, uint64_t d, int m) {
    char *p = out + m;
    while (p - out >= 8) {
        const uint64_t q = d / 100000000;
        const uint64_t w = text_words::eight_digits(static_cast<uint32_t>(d - q * 100000000));
        p -= 8;
        __builtin_memcpy(p, &w, 8);
        d = q;
    }
    const int r = static_cast<int>(p - out);
    if (r <= 1) {
        if (r) *out = static_cast<char>('0' + d);
        return;
    }
    uint64_t w = text_words::eight_digits(static_cast<uint32_t>(d)) >> (8 * (8 - r));
    if (r & 4) {
        __builtin_memcpy(out, &w, 4);
        w >>= 32;
        out += 4;
    }
    if (r & 2) {
        __builtin_memcpy(out, &w, 2);
        w >>= 16;
        out += 2;
    }
    if (r & 1) *out = static_cast<char>(w);
}

// The integer-part paths share the boundary checks: an integer part of m + 1
// digits means the exponent was one too low; one that the error could carry
// across 10^m is left to a better path (the carry decides the start offset).
[[gnu::always_inline]] inline Scaled finish_integer(uint64_t d, int m, char *digits, Remainder &rem) {
    const uint64_t top = cvtas_pten_word[m];
    if (d >= top) return (d > top || rem.F > rem.err) ? Scaled::too_big : Scaled::unsure;
    if (rem.err && d == top - 1 && ~rem.F < rem.err) return Scaled::unsure;
    write_digits(digits, d, m);
    return Scaled::digits;
}

// ---- fast path: binary64 arithmetic ------------------------------------------

[[gnu::always_inline]] inline Scaled fast_path(const Number &x, int q, int m, char *digits, Remainder &rem) {
    const cvtas_p_t p = cvtas_pow10_t(q);
    const double v = x.mag * p.value;
    if (!(v >= 1.0 && v < 1e16)) return Scaled::unsure;
    const uint64_t d = static_cast<uint64_t>(v);          // truncates in every rounding mode
    const double f = v - static_cast<double>(d);           // exact
    // f * 2^64 exactly (v >= 1 has no bits below 2^-52), as twice the signed
    // conversion of f * 2^63 < 2^63: no compare and branch on its top bit.
    rem.F = static_cast<uint64_t>(static_cast<int64_t>(f * 9223372036854775808.0)) << 1;
    rem.below = false;
    // At most two rounded table entries (2^-53 each) and two products (2^-52
    // each in any rounding mode): below 3 * 2^-52 relative, 12288 * v in
    // units of 2^-64; 12300 leaves room for the rounding of this estimate.
    rem.err = static_cast<uint64_t>(v * 12300.0) + 2;
    return finish_integer(d, m, digits, rem);
}

// ---- 64-bit path --------------------------------------------------------------

[[gnu::always_inline]] inline Scaled path_64(const Number &x, int q, int m, char *digits, Remainder &rem) {
    const cvtas_p64 p = cvtas_pow10_64(q);
    const cvtas_u128 prod = static_cast<cvtas_u128>(x.M64) * p.m;
    // V = prod * 2^(E + b - 128): the integer part lies above bit sh.
    const int sh = 128 - x.E - p.b;
    if (sh < 64 || sh > 127) return Scaled::unsure;
    const uint64_t d = static_cast<uint64_t>(prod >> sh);
    const cvtas_u128 frac = prod << (128 - sh);
    rem.F = cvtas_hi(frac);
    rem.below = cvtas_lo(frac) != 0;
    const int rounded = p.rounded + (x.M64_exact ? 0 : 2);  // a cut significand: 2^-63
    if (rounded == 0) {
        rem.err = 0;
    } else {
        const cvtas_u128 e = static_cast<cvtas_u128>(rounded) * (static_cast<cvtas_u128>(d) + 1) + 2;
        rem.err = cvtas_hi(e) ? ~0ULL : cvtas_lo(e);
    }
    return finish_integer(d, m, digits, rem);
}

// ---- 128-bit path -------------------------------------------------------------

// y = |x| * 10^(q - m) as a fixed-point number Y[4].Y[3..0] (one integer
// word, four fraction words); its digits come from multiplying the fraction
// by powers of ten.
inline bool all_nines(const char *digits, int m) {
    for (int i = 0; i < m; ++i)
        if (digits[i] != '9') return false;
    return true;
}

inline Scaled path_128(const Number &x, int q, int m, char *digits, Remainder &rem) {
    const int k = q - m;
    const cvtas_p128 p = cvtas_pow10_128(k);
    // The product of the 128-bit significand and the power: 256 bits, for
    // binary32 and binary64 the low 64 bits of M are zero.
    const cvtas_u256 prod = cvtas_mul_128(x.M, p.m);
    const uint64_t pw[4] = {cvtas_lo(prod.lo), cvtas_hi(prod.lo), cvtas_lo(prod.hi), cvtas_hi(prod.hi)};
    // y = prod * 2^(E + b - 256), so Y = y * 2^256 = prod << (E + b).
    const int s = x.E + p.b;
    if (s > 60 || s < -60) return Scaled::unsure;
    uint64_t Y[5];
    bool dropped = false;
    for (int i = 0; i < 5; ++i) {
        // Bits 64i .. 64i+63 of Y are bits 64i - s .. of prod.
        const int pos = 64 * i - s;
        const int j = pos >> 6, sh = pos & 63;   // arithmetic shift: floor division
        auto word = [&](int t) -> uint64_t { return (t >= 0 && t < 4) ? pw[t] : 0; };
        Y[i] = sh ? (word(j) >> sh) | (word(j + 1) << (64 - sh)) : word(j);
    }
    if (s < 0) dropped = (pw[0] << (64 + s)) != 0;   // the -s bits shifted out below
    const int rounded = p.rounded;
    // 128 bits hold some 38 digits: with a rounded power, more are never sure.
    if (rounded && m > 36) return Scaled::unsure;
    if (Y[4]) {
        if (rounded == 0 || Y[4] > 1 || Y[3] >= (1ULL << 32)) return Scaled::too_big;
        return Scaled::unsure;
    }
    // Up to 19 digits a step: the fraction times 10^n leaves the next n
    // digits in the integer word, as n steps of ten would one by one.
    for (int i = 0; i < m;) {
        const int n = m - i < 19 ? m - i : 19;
        const uint64_t scale = cvtas_pten_word[n];
        uint64_t carry = 0;
        for (int w = 0; w < 4; ++w) {
            const cvtas_u128 t = static_cast<cvtas_u128>(Y[w]) * scale + carry;
            Y[w] = cvtas_lo(t);
            carry = cvtas_hi(t);
        }
        write_digits(digits + i, carry, n);
        i += n;
    }
    rem.F = Y[3];
    rem.below = dropped || Y[0] || Y[1] || Y[2];
    if (rounded == 0) {
        rem.err = 0;
    } else {
        // Relative error below rounded * 2^-128, times 10^m units of the
        // last digit: rounded * 10^m / 2^64 in units of 2^-64 (and the cut
        // fraction words, one more).
        const cvtas_u128 pm = m <= 19 ? cvtas_pten_word[m]
                                      : static_cast<cvtas_u128>(cvtas_pten_word[19]) * cvtas_pten_word[m - 19];
        rem.err = (static_cast<uint64_t>(rounded) + 1) * (cvtas_hi(pm) + 1) + 1;
        if (all_nines(digits, m) && ~rem.F < rem.err) return Scaled::unsure;
    }
    return Scaled::digits;
}

// ---- exact path ----------------------------------------------------------------

template <int N>
Scaled exact_path(const Number &x, int q, int m, char *digits, Remainder &rem) {
    // |x| = sig * 2^e2 with sig odd; y = sig * 2^e2 * 10^(q - m) = R / S.
    const int tz = cvtas_lo(x.M) ? __builtin_ctzll(cvtas_lo(x.M)) : 64 + __builtin_ctzll(cvtas_hi(x.M));
    const cvtas_u128 sig = x.M >> tz;
    const int e2 = x.E - 128 + tz;
    const int k = q - m;
    cvtas_bigint<N> R, S;
    R.set(sig);
    S.set(1);
    if (k >= 0) R.mul_pow5(k); else S.mul_pow5(-k);
    const int two = e2 + k;
    if (two >= 0) R.shl(two); else S.shl(-two);
    if (cvtas_compare(R, S) >= 0) return Scaled::too_big;
    // Up to 19 digits per step: R < S, so R * 10^19 / S fits in a word.
    for (int i = 0; i < m; i += 19) {
        const int n = m - i < 19 ? m - i : 19;
        R.mul_word(cvtas_pten_word[n]);
        write_digits(digits + i, cvtas_divide_word(R, S), n);
    }
    rem.err = 0;
    rem.below = false;
    const int half = cvtas_compare_twice(R, S);
    // Only the class of the remainder matters: zero, below, at or above one half.
    rem.F = R.is_zero() ? 0 : half < 0 ? 1 : half == 0 ? (1ULL << 63) : (1ULL << 63) + 1;
    return Scaled::digits;
}

}  // namespace kestle::cvtas_detail
