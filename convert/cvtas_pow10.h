// Powers of ten for both decimal engines, from the generated tables: for
// binary64 and 64-bit mantissas one directly indexed entry per power; for
// 128-bit mantissas a map entry times a main entry, and the four very large
// factors first.  Each result carries a count of the rounded values that
// went into it; every one is within half a unit of its last place, so the
// relative error is below count * 2^-64 (64-bit) or count * 2^-128
// (128-bit).  A count of 0 means exact.
#pragma once

#include <cstdint>

#include "convert/cvtas_pow10_tables.h"

namespace kestle {

using cvtas_u128 = unsigned __int128;

inline constexpr cvtas_u128 cvtas_make_u128(uint64_t hi, uint64_t lo) {
    return (static_cast<cvtas_u128>(hi) << 64) | lo;
}
inline constexpr uint64_t cvtas_hi(cvtas_u128 v) { return static_cast<uint64_t>(v >> 64); }
inline constexpr uint64_t cvtas_lo(cvtas_u128 v) { return static_cast<uint64_t>(v); }

// ---- the maps -----------------------------------------------------------------

// A map entry: 10^T or 10^-T is entry `index` of the map's table.
struct cvtas_map_entry {
    int T;
    int index;
};

// Tiny side, magnitude K: bucket K/8, or the next one when its T is below K
// (so T >= K and the rest 10^(T-K) is a small non-negative power).
inline cvtas_map_entry cvtas_map_tiny(const uint16_t *map, int K) {
    unsigned w = map[K >> 3];
    if (static_cast<int>(w >> 5) < K) w = map[(K >> 3) + 1];
    return {static_cast<int>(w >> 5), static_cast<int>(w & 31)};
}

// Huge side, power k: bucket k/8 + 1 unless its T exceeds k, else bucket k/8
// (so T <= k and the rest 10^(k-T) is a small non-negative power).
inline cvtas_map_entry cvtas_map_huge(const uint16_t *map, int k) {
    unsigned w = map[(k >> 3) + 1];
    if (static_cast<int>(w >> 5) > k) w = map[k >> 3];
    return {static_cast<int>(w >> 5), static_cast<int>(w & 31)};
}

// ---- binary64 ---------------------------------------------------------------

inline constexpr int cvtas_pow10_t_max = sizeof cvtas_pten_t_wide / sizeof cvtas_pten_t_wide[0] / 2;

// 10^k in binary64 for |k| <= cvtas_pow10_t_max (exact for 0..22).
struct cvtas_p_t {
    double value;
    int rounded;   // table entries that are not exact
    int products;  // binary64 multiplications performed
};

static_assert(sizeof cvtas_pten_t_wide / sizeof cvtas_pten_t_wide[0] == 2 * cvtas_pow10_t_max + 1);

inline cvtas_p_t cvtas_pow10_t(int k) {
    return {cvtas_pten_t_wide[k + cvtas_pow10_t_max], (k < 0 || k > 22) ? 1 : 0, 0};
}

// ---- 64-bit mantissas -------------------------------------------------------

inline constexpr int cvtas_pow10_64_min = -cvtas_pten_64_reach_tiny;
inline constexpr int cvtas_pow10_64_max = cvtas_pten_64_reach_huge;

struct cvtas_p64 {
    uint64_t m;    // top bit set
    int b;         // 10^k ~ m * 2^(b - 64)
    int rounded;
};

// 10^k for cvtas_pow10_64_min <= k <= cvtas_pow10_64_max (exact for 0..27).
static_assert(sizeof cvtas_pten_64_wide / sizeof cvtas_pten_64_wide[0] == cvtas_pow10_64_max - cvtas_pow10_64_min + 1);

inline cvtas_p64 cvtas_pow10_64(int k) {
    const int i = k - cvtas_pow10_64_min;
    return {cvtas_pten_64_wide[i], cvtas_pten_64_wide_bexp[i], static_cast<unsigned>(k) > 27 ? 1 : 0};
}

// ---- 128-bit mantissas ------------------------------------------------------

struct cvtas_p128 {
    cvtas_u128 m;  // top bit set
    int b;         // 10^k ~ m * 2^(b - 128)
    int rounded;
};

// The full 256-bit product of two 128-bit numbers.
struct cvtas_u256 {
    cvtas_u128 hi, lo;
};
inline cvtas_u256 cvtas_mul_128(cvtas_u128 x, cvtas_u128 y) {
    const cvtas_u128 ll = static_cast<cvtas_u128>(cvtas_lo(x)) * cvtas_lo(y);
    const cvtas_u128 lh = static_cast<cvtas_u128>(cvtas_lo(x)) * cvtas_hi(y);
    const cvtas_u128 hl = static_cast<cvtas_u128>(cvtas_hi(x)) * cvtas_lo(y);
    const cvtas_u128 hh = static_cast<cvtas_u128>(cvtas_hi(x)) * cvtas_hi(y);
    const cvtas_u128 mid = (ll >> 64) + cvtas_lo(lh) + cvtas_lo(hl);
    return {hh + (lh >> 64) + (hl >> 64) + (mid >> 64), (mid << 64) | cvtas_lo(ll)};
}

inline cvtas_p128 cvtas_mul_p128(cvtas_p128 x, cvtas_p128 y) {
    cvtas_u256 p = cvtas_mul_128(x.m, y.m);
    int b = x.b + y.b;
    if (!(p.hi >> 127)) {
        p.hi = (p.hi << 1) | (p.lo >> 127);
        p.lo <<= 1;
        --b;
    }
    cvtas_u128 m = p.hi;
    if (p.lo >> 127) {
        if (++m == 0) {
            m = static_cast<cvtas_u128>(1) << 127;
            ++b;
        }
    }
    return {m, b, x.rounded + y.rounded + (p.lo != 0 ? 1 : 0)};
}

inline cvtas_p128 cvtas_entry_p128(const cvtas_mant128 &e, int16_t bexp, int rounded) {
    return {cvtas_make_u128(e.hi, e.lo), bexp, rounded};
}

// 10^q for -27 <= q <= 55: exact from the 64-bit entries for 0..54, the
// first huge entry for 55, the 128-bit main table below 0.
inline cvtas_p128 cvtas_small_p128(int q) {
    if (q < 0) return cvtas_entry_p128(cvtas_pten_128[q + 27], cvtas_pten_128_bexp[q + 27], 1);
    if (q <= 27) return {static_cast<cvtas_u128>(cvtas_pten_64[q + 47]) << 64, cvtas_pten_64_bexp[q + 47], 0};
    if (q == 55) return cvtas_entry_p128(cvtas_huge_pten_128[0], cvtas_huge_pten_128_bexp[0], 0);
    const cvtas_p128 a{static_cast<cvtas_u128>(cvtas_pten_64[27 + 47]) << 64, cvtas_pten_64_bexp[27 + 47], 0};
    const cvtas_p128 c{static_cast<cvtas_u128>(cvtas_pten_64[q - 27 + 47]) << 64, cvtas_pten_64_bexp[q - 27 + 47], 0};
    return cvtas_mul_p128(a, c);   // both below 2^64 in substance: the product is exact
}

// 10^k for any k the binary128 range needs (|k| up to about 5100).
inline cvtas_p128 cvtas_pow10_128(int k) {
    int left = k < 0 ? -k : k;
    cvtas_p128 acc{static_cast<cvtas_u128>(1) << 127, 1, 0};   // 1.0
    bool have = false;
    if (left > 534) {
        // Largest first, each while it does not exceed what is left.
        static constexpr int big[4] = {4096, 2048, 1024, 512};
        for (int i = 0; i < 4; ++i) {
            const int f = big[i];
            const int idx = 3 - i;   // the tables hold 512, 1024, 2048, 4096
            while (left >= f) {
                const cvtas_p128 e = k < 0
                    ? cvtas_entry_p128(cvtas_tiny_tiny_pten_128[idx], cvtas_tiny_tiny_pten_128_bexp[idx], 1)
                    : cvtas_entry_p128(cvtas_huge_huge_pten_128[idx], cvtas_huge_huge_pten_128_bexp[idx], 1);
                acc = have ? cvtas_mul_p128(acc, e) : e;
                have = true;
                left -= f;
            }
        }
    }
    const int r = k < 0 ? -left : left;
    cvtas_p128 part;
    if (r >= -27 && r <= 55) {
        part = cvtas_small_p128(r);
    } else if (r < 0) {
        const cvtas_map_entry e = cvtas_map_tiny(cvtas_tiny_pten_128_map, -r);
        part = cvtas_mul_p128(cvtas_entry_p128(cvtas_tiny_pten_128[e.index], cvtas_tiny_pten_128_bexp[e.index], 1),
                              cvtas_small_p128(e.T + r));
    } else {
        const cvtas_map_entry e = cvtas_map_huge(cvtas_huge_pten_128_map, r);
        part = cvtas_mul_p128(cvtas_entry_p128(cvtas_huge_pten_128[e.index], cvtas_huge_pten_128_bexp[e.index], 1),
                              cvtas_small_p128(r - e.T));
    }
    return have ? cvtas_mul_p128(acc, part) : part;
}

}  // namespace kestle
