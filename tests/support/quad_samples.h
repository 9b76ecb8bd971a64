// Binary128 test values: bits by hand, special values, random operands, and
// the flags an operation leaves.
#pragma once

#include <fenv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quadtest {

struct Bits {
    uint64_t low, high;
    bool operator==(const Bits &) const = default;
};

inline Bits bits(__float128 x) {
    Bits b;
    memcpy(&b, &x, sizeof b);
    return b;
}
inline __float128 quad(uint64_t high, uint64_t low = 0) {
    __float128 x;
    const Bits b{low, high};
    memcpy(&x, &b, sizeof x);
    return x;
}
inline std::string hex(__float128 x) {
    const Bits b = bits(x);
    char s[40];
    snprintf(s, sizeof s, "%016llx%016llx", static_cast<unsigned long long>(b.high),
             static_cast<unsigned long long>(b.low));
    return s;
}

inline const __float128 q_inf = quad(0x7FFF000000000000ull);
inline const __float128 q_qnan = quad(0x7FFF800000000000ull);
inline const __float128 q_snan = quad(0x7FFF000000000000ull, 1);
inline const __float128 q_min_sub = quad(0, 1);
inline const __float128 q_max_sub = quad(0x0000FFFFFFFFFFFFull, ~0ull);
inline const __float128 q_min_normal = quad(0x0001000000000000ull);
inline const __float128 q_max = quad(0x7FFEFFFFFFFFFFFFull, ~0ull);

// Zeros, infinities, NaNs, the subnormal and normal edges, with both signs.
inline std::vector<__float128> specials() {
    const __float128 positive[] = {0, q_inf, q_qnan, q_snan, q_min_sub, q_max_sub, q_min_normal, q_max, 1, 0.5};
    std::vector<__float128> v;
    for (__float128 p : positive) {
        v.push_back(p);
        v.push_back(quad(bits(p).high ^ (1ull << 63), bits(p).low));
    }
    return v;
}

// Random finite values: a random sign and fraction, the exponent within
// `spread` of the bias (0 for any exponent), so that pairs of operands
// interact instead of one swallowing the other.
inline __float128 random_quad(std::mt19937_64 &rng, int spread = 40) {
    uint64_t e;
    if (spread == 0) e = rng() % 0x7FFF;
    else e = static_cast<uint64_t>(16383 - spread + static_cast<int>(rng() % (2 * spread + 1)));
    const uint64_t high = (rng() & (1ull << 63)) | (e << 48) | (rng() & 0x0000FFFFFFFFFFFFull);
    return quad(high, rng());
}

// The four rounding directions, as fesetround takes them.
inline constexpr int rounding_modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

inline int flags() { return fetestexcept(FE_ALL_EXCEPT); }

}  // namespace quadtest
