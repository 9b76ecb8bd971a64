// The arithmetic paths of the decimal-to-binary engine.  Each one turns the
// kept digits N and the decimal exponent e into 0.M * 2^E with an error
// bound in units of M's last bit, for `decide`:
//   small powers  N * 5^e for 0 <= e <= 27, exact (the power of two is free)
//   64-bit path   N rounded to 64 bits times a 64-bit mantissa of 10^e
//   128-bit path  N rounded to 128 bits times a 128-bit mantissa of 10^e
// A rounded power of ten or a rounded N makes the result approximate; what
// the bound cannot decide goes to the exact comparison.
#pragma once

#include <cstdint>

#include "convert/cvtas_bigint.h"
#include "convert/cvtas_parse_round.h"
#include "convert/cvtas_parse_scan.h"
#include "convert/cvtas_pow10.h"

namespace kestle::cvtas_in {

inline int clz128(cvtas_u128 v) {
    return cvtas_hi(v) ? __builtin_clzll(cvtas_hi(v)) : 64 + __builtin_clzll(cvtas_lo(v));
}

// The kept decimal digits as one number: w0 * 10^19 ... + w_last.
// (At most 57 digits times 10^27 stay within four words.)
using Limbs = cvtas_bigint<4>;

inline Limbs decimal_limbs(const Scan &s) {
    Limbs L;
    L.set(s.w[0]);
    for (int i = 1; i < s.words; ++i)
        L.mul_add_word(cvtas_pten_word[i == s.words - 1 ? s.last : decimal_word_digits], s.w[i]);
    return L;
}

// A nonzero number normalised: its top 128 bits with the top bit set, and
// what lies below them.
struct Significand {
    cvtas_u128 top;
    int bits;          // 2^(bits-1) <= N < 2^bits
    bool cut;          // nonzero bits below the top 128
    bool round;        // the first of them
};

inline Significand significand_of(const Limbs &L) {
    int t = L.len - 1;
    while (L.w[t] == 0) --t;
    const int lz = __builtin_clzll(L.w[t]);
    auto word = [&](int i) -> uint64_t { return i >= 0 ? L.w[i] : 0; };
    // The words from t down, shifted left by lz.
    auto shifted = [&](int i) -> uint64_t { return lz ? (word(i) << lz) | (word(i - 1) >> (64 - lz)) : word(i); };
    Significand s;
    s.top = cvtas_make_u128(shifted(t), shifted(t - 1));
    s.bits = 64 * t + 64 - lz;
    const uint64_t next = shifted(t - 2);
    bool rest = next != 0;
    for (int i = t - 3; i >= 0 && !rest; --i) rest = shifted(i) != 0;
    s.cut = rest;
    s.round = next >> 63;
    return s;
}

[[gnu::always_inline]] inline Significand significand_of_word(uint64_t w) {
    const int lz = __builtin_clzll(w);
    return {static_cast<cvtas_u128>(w << lz) << 64, 64 - lz, false, false};
}

// w * 5^e * 2^e for 0 <= e <= 27: exact.
[[gnu::always_inline]] inline Approx word_power(uint64_t w, int e) {
    const cvtas_u128 P = static_cast<cvtas_u128>(w) * cvtas_pow5_word[e];   // below 2^127
    const int lz = clz128(P);
    return {P << lz, 128 - lz + e, false, 0};
}

// N * 5^e * 2^e for 0 <= e <= 27: exact.
inline Approx small_power(const Scan &s, int e) {
    if (s.words == 1) return word_power(s.w[0], e);
    Limbs L = decimal_limbs(s);
    L.mul_word(cvtas_pow5_word[e]);
    const Significand N = significand_of(L);
    return {N.top, N.bits + static_cast<int64_t>(e), N.cut, 0};
}

// 64 x 64 bits.  Every rounded factor is within 2^-64 of its value, so the
// product is within (rounded + 1) * 2^64 units of the last of its 128 bits
// (the one spared also covering digits dropped beyond the kept 38, 2^-123).
[[gnu::always_inline]] inline Approx path_64(const Significand &N, int e, bool sticky) {
    uint64_t n64 = cvtas_hi(N.top);
    int64_t EN = N.bits;
    int rounded = 0;
    const uint64_t low = cvtas_lo(N.top);
    if (low || N.cut) {
        rounded = 1;
        if ((low >> 63) && ++n64 == 0) {
            n64 = 1ULL << 63;
            ++EN;
        }
    }
    const cvtas_p64 p = cvtas_pow10_64(e);
    cvtas_u128 P = static_cast<cvtas_u128>(n64) * p.m;
    int64_t E = EN + p.b;
    if (!(P >> 127)) {
        P <<= 1;
        --E;
    }
    rounded += p.rounded;
    const cvtas_u128 err = (rounded || sticky) ? static_cast<cvtas_u128>(rounded + 1) << 64 : 0;
    return {P, E, false, err};
}

// 128 x 128 bits: within `rounded` units of M's last bit, one more for the
// cut product and two for the slack; digits dropped beyond the kept ones add
// sticky_err units.
inline Approx path_128(const Significand &N, int e, bool sticky, cvtas_u128 sticky_err) {
    cvtas_u128 n = N.top;
    int64_t EN = N.bits;
    int rounded = 0;
    if (N.cut) {
        rounded = 1;
        if (N.round && ++n == 0) {
            n = static_cast<cvtas_u128>(1) << 127;
            ++EN;
        }
    }
    const cvtas_p128 p = cvtas_pow10_128(e);
    cvtas_u256 P = cvtas_mul_128(n, p.m);
    int64_t E = EN + p.b;
    if (!(P.hi >> 127)) {
        P.hi = (P.hi << 1) | (P.lo >> 127);
        P.lo <<= 1;
        --E;
    }
    rounded += p.rounded;
    cvtas_u128 err = 0;
    if (rounded || sticky) err = static_cast<cvtas_u128>(rounded) + 2 + (sticky ? sticky_err : 0);
    return {P.hi, E, P.lo != 0, err};
}

// A hexadecimal significand: the words side by side from the top (all but the
// last are full), shifted so that the top bit is set.  Exact.
inline Approx hex_significand(const Scan &s, int64_t X) {
    uint64_t t[3] = {0, 0, 0};
    for (int i = 0; i < s.words; ++i) t[i] = s.w[i];
    const int tail = 4 * s.last;
    if (tail < 64) t[s.words - 1] <<= 64 - tail;
    const int lead = __builtin_clzll(t[0]);    // 0 to 3: the first digit is not zero
    auto shifted = [&](int i) -> uint64_t {
        const uint64_t next = i + 1 < 3 ? t[i + 1] : 0;
        return lead ? (t[i] << lead) | (next >> (64 - lead)) : t[i];
    };
    return {cvtas_make_u128(shifted(0), shifted(1)), hex_exponent(s, X) - lead, shifted(2) != 0 || s.sticky, 0};
}

}  // namespace kestle::cvtas_in
