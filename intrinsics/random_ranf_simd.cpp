// RANF's vector entries: four or eight successive states of the shared
// compatibility generator as REAL(4), not scaled, under an optional mask
// (a lane is active when the top bit of its element is set; inactive lanes
// give +0.0 and do not advance the state).

#include "intrinsics/random_lanes.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::rng;

inline int active(unsigned bits) { return active_lanes[bits & 15u] + active_lanes[bits >> 4]; }

constexpr auto rows4 = int_rows<compat, 4>();
constexpr DoubleRows rows8 = double_rows<compat>();
constexpr auto compat_powers = powers<compat>();

[[gnu::always_inline]] inline __m128 four_states(unsigned bits) {
    const int32_t s = compat_residue(_FFrseed);
    _FFrseed = mul_mod<compat>(s, compat_powers[active(bits)]);
    return _mm_cvtepi32_ps(lanes4<compat>(s, rows4[bits]));
}

[[gnu::always_inline]] KESTLE_AVX inline __m256 eight_states(unsigned bits) {
    const int32_t s = compat_residue(_FFrseed);
    _FFrseed = mul_mod<compat>(s, compat_powers[active(bits)]);
    const __m256d x = _mm256_set1_pd(s);
    const unsigned low = bits & 15u, high = bits >> 4;
    const __m256d a = mul_mod4<compat>(x, rows8[0][low]);
    const __m256d b = mul_mod4<compat>(x, rows8[active_lanes[low]][high]);
    return join(_mm256_cvtpd_ps(a), _mm256_cvtpd_ps(b));
}

}  // namespace

__m128 for_ranf_v4(void) { return four_states(15); }

// Nothing active leaves the state as it was given, also one that the lanes
// would have put as its residue.
__m128 for_ranf_v4_mask(__m128i mask) {
    const auto bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask)));
    if (bits == 0) return _mm_setzero_ps();
    const __m128 v = four_states(bits);
    return _mm_and_ps(v, _mm_castsi128_ps(lanes_of_mask32(mask)));
}

KESTLE_AVX __m256 for_ranf_v8(void) { return eight_states(255); }

KESTLE_AVX __m256 for_ranf_v8_mask(__m256i mask) {
    const __m256 m = _mm256_castsi256_ps(mask);
    const auto bits = static_cast<unsigned>(_mm256_movemask_ps(m));
    if (bits == 0) return _mm256_setzero_ps();
    const __m256 v = eight_states(bits);
    return _mm256_blendv_ps(_mm256_setzero_ps(), v, m);
}
