// The vector forms of the generators: N lanes take N independent products
// of the entry state with powers of the multiplier instead of N dependent
// steps.  Under a mask, lane j takes the power c_j, the number of active
// lanes among 0..j, so that the i-th active lane receives the i-th next
// value and the state advances by the number of active lanes; the last
// lane's power is that number, so the last lane always holds the new state.
//
// The rows of multipliers are computed at compile time, one row per mask
// value (the unmasked forms take the all-active row).  The new state is
// computed apart, as one scalar product with the power of the number of
// active lanes: the next call waits for that short product only, not for
// the lanes.
#pragma once

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#include "intrinsics/random_internal.h"

namespace kestle::rng {

constexpr int64_t pow_mod(int64_t a, int k, int64_t m) {
    int64_t r = 1;
    for (int i = 0; i < k; ++i) r = r * a % m;
    return r;
}

// a^0 .. a^8 mod m: the state after as many steps is s times one of them.
template <const Stream &S>
constexpr std::array<uint64_t, 9> powers() {
    std::array<uint64_t, 9> p{};
    for (int k = 0; k <= 8; ++k) p[k] = static_cast<uint64_t>(pow_mod(S.a, k, S.m));
    return p;
}

// The active lanes of four mask bits, by table: the baseline processor has
// no population-count instruction.
inline constexpr uint8_t active_lanes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The power of lane j under mask bits, after `before` active lanes of
// another half.
constexpr int lane_power(unsigned bits, int j, int before) {
    return before + std::popcount(bits & ((2u << j) - 1u));
}

// ---- 128-bit integer lanes ----

// The multipliers of N lanes as 64-bit lanes (the products are 64-bit).
template <int N>
struct IntRow {
    alignas(16) uint64_t mult[N];
};

template <const Stream &S, int N>
constexpr std::array<IntRow<N>, (1u << N)> int_rows() {
    std::array<IntRow<N>, (1u << N)> rows{};
    for (unsigned bits = 0; bits < (1u << N); ++bits)
        for (int j = 0; j < N; ++j) rows[bits].mult[j] = static_cast<uint64_t>(pow_mod(S.a, lane_power(bits, j, 0), S.m));
    return rows;
}

// x (the state in the low dword of both 64-bit lanes) times the two lane
// multipliers, folded twice: each lane's low dword then holds a value below
// m + 2^17 congruent to the product.
template <const Stream &S>
inline __m128i mul_fold2(__m128i x, const uint64_t *mult) {
    const __m128i low31 = _mm_set1_epi64x(0x7FFFFFFF);
    const __m128i fold = _mm_set1_epi64x(S.fold());
    __m128i p = _mm_mul_epu32(x, _mm_load_si128(reinterpret_cast<const __m128i *>(mult)));
    p = _mm_add_epi64(_mm_and_si128(p, low31), _mm_mul_epu32(_mm_srli_epi64(p, 31), fold));
    p = _mm_add_epi64(_mm_and_si128(p, low31), _mm_mul_epu32(_mm_srli_epi64(p, 31), fold));
    return p;
}

// Four 32-bit lanes below m + 2^17 reduced below m.
template <const Stream &S>
inline __m128i reduce4(__m128i p) {
    const __m128i m = _mm_set1_epi32(static_cast<int32_t>(S.m));
    const __m128i t = _mm_sub_epi32(p, m);
    return _mm_add_epi32(t, _mm_and_si128(_mm_srai_epi32(t, 31), m));
}

inline __m128i broadcast_state(int32_t s) { return _mm_set1_epi32(s); }

// The low dwords of two lane pairs as four 32-bit lanes.
inline __m128i pack_low(__m128i p01, __m128i p23) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(p01), _mm_castsi128_ps(p23), _MM_SHUFFLE(2, 0, 2, 0)));
}

// s times the multipliers of four lanes, modulo m, as 32-bit lanes.
template <const Stream &S>
inline __m128i lanes4(int32_t s, const IntRow<4> &row) {
    const __m128i x = broadcast_state(s);
    return reduce4<S>(pack_low(mul_fold2<S>(x, row.mult), mul_fold2<S>(x, row.mult + 2)));
}

// Two lanes, in lanes 0 and 1.
template <const Stream &S>
inline __m128i lanes2(int32_t s, const IntRow<2> &row) {
    const __m128i p = mul_fold2<S>(broadcast_state(s), row.mult);
    return reduce4<S>(_mm_shuffle_epi32(p, _MM_SHUFFLE(2, 0, 2, 0)));
}

// The all-ones or all-zeros lane masks from the top bits of 32-bit and of
// 64-bit mask elements.
inline __m128i lanes_of_mask32(__m128i mask) { return _mm_srai_epi32(mask, 31); }
inline __m128i lanes_of_mask64(__m128i mask) {
    return _mm_shuffle_epi32(_mm_srai_epi32(mask, 31), _MM_SHUFFLE(3, 3, 1, 1));
}

// ---- 256-bit double lanes ----
// Each multiplier k of a row is held as high = k with its low 12 bits
// cleared, low = k mod 4096 and ratio = k / m.  With q the nearest whole
// number to x * ratio, x * k - q * m = (x * high - q * 2^31) + (x * low +
// q * (2^31 - m)), every product and sum exact in double precision: the
// result is x * k mod m, or that less m.

struct DoubleRow {
    alignas(32) double high[4];
    alignas(32) double low[4];
    alignas(32) double ratio[4];
};

// Rows by the number of active lanes before these four (0 to 4) and by their
// four mask bits.
using DoubleRows = std::array<std::array<DoubleRow, 16>, 5>;

template <const Stream &S>
constexpr DoubleRows double_rows() {
    DoubleRows rows{};
    for (int before = 0; before <= 4; ++before)
        for (unsigned bits = 0; bits < 16; ++bits)
            for (int j = 0; j < 4; ++j) {
                const int64_t k = pow_mod(S.a, lane_power(bits, j, before), S.m);
                DoubleRow &row = rows[before][bits];
                row.high[j] = static_cast<double>(k & ~int64_t{0xFFF});
                row.low[j] = static_cast<double>(k & 0xFFF);
                row.ratio[j] = static_cast<double>(k) / static_cast<double>(S.m);
            }
    return rows;
}

#define KESTLE_AVX __attribute__((target("avx")))

template <const Stream &S>
KESTLE_AVX inline __m256d mul_mod4(__m256d x, const DoubleRow &row) {
    const __m256d m = _mm256_set1_pd(static_cast<double>(S.m));
    const __m256d q = _mm256_round_pd(_mm256_mul_pd(x, _mm256_load_pd(row.ratio)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d high = _mm256_add_pd(_mm256_mul_pd(x, _mm256_load_pd(row.high)),
                                       _mm256_mul_pd(q, _mm256_set1_pd(-0x1p31)));
    const __m256d low = _mm256_add_pd(_mm256_mul_pd(x, _mm256_load_pd(row.low)),
                                      _mm256_mul_pd(q, _mm256_set1_pd(static_cast<double>(S.fold()))));
    const __m256d r = _mm256_add_pd(high, low);
    return _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), m));
}

// Two halves of four REAL(4) lanes as eight.
KESTLE_AVX inline __m256 join(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

}  // namespace kestle::rng
