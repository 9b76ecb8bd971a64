// RANDOM_NUMBER's vector entries: two or four values in 128-bit integer
// lanes, four or eight in 256-bit double lanes, each leaving the state
// where as many scalar calls would.  The mask arrives in the first vector
// argument register, the values return in the vector result register; a
// lane is active when the top bit of its mask element is set, and an
// inactive lane returns +0.0.

#include "intrinsics/random_lanes.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::rng;

inline int active(unsigned bits) { return active_lanes[bits & 15u] + active_lanes[bits >> 4]; }

constexpr auto rows2_s1 = int_rows<stream1, 2>();
constexpr auto rows2_s2 = int_rows<stream2, 2>();
constexpr auto rows4_s1 = int_rows<stream1, 4>();
constexpr auto rows4_s2 = int_rows<stream2, 4>();
constexpr DoubleRows double_rows_s1 = double_rows<stream1>();
constexpr DoubleRows double_rows_s2 = double_rows<stream2>();
constexpr auto powers1 = powers<stream1>();
constexpr auto powers2 = powers<stream2>();

// The state after `steps` steps.
inline void advance(const State &s, int steps) {
    store_state(mul_mod<stream1>(s.s1, powers1[steps]), mul_mod<stream2>(s.s2, powers2[steps]));
}

// The output integers of the lanes, from the two streams' lanes.
inline __m128i z_lanes(__m128i r1, __m128i r2) {
    const __m128i z = _mm_sub_epi32(r1, r2);
    return _mm_add_epi32(z, _mm_and_si128(_mm_cmplt_epi32(z, _mm_set1_epi32(1)), _mm_set1_epi32(z_wrap)));
}

[[gnu::always_inline]] inline __m128d two_doubles(unsigned bits) {
    const State s = load_state();
    advance(s, active(bits));
    const __m128i r1 = lanes2<stream1>(s.s1, rows2_s1[bits]);
    const __m128i r2 = lanes2<stream2>(s.s2, rows2_s2[bits]);
    return _mm_mul_pd(_mm_cvtepi32_pd(z_lanes(r1, r2)), _mm_set1_pd(scale_double));
}

[[gnu::always_inline]] inline __m128 four_singles(unsigned bits) {
    const State s = load_state();
    advance(s, active(bits));
    const __m128i r1 = lanes4<stream1>(s.s1, rows4_s1[bits]);
    const __m128i r2 = lanes4<stream2>(s.s2, rows4_s2[bits]);
    return _mm_mul_ps(single_nearest4(z_lanes(r1, r2)), _mm_set1_ps(static_cast<float>(scale_single)));
}

// ---- 256-bit double lanes ----

KESTLE_AVX inline __m256d z_lanes(__m256d r1, __m256d r2) {
    const __m256d z = _mm256_sub_pd(r1, r2);
    const __m256d wrap = _mm256_and_pd(_mm256_cmp_pd(z, _mm256_setzero_pd(), _CMP_LE_OQ), _mm256_set1_pd(z_wrap));
    return _mm256_add_pd(z, wrap);
}

// z of four lanes after `before` active lanes; x1 and x2 are the entry
// states.
KESTLE_AVX inline __m256d four_z(__m256d x1, __m256d x2, int before, unsigned bits) {
    return z_lanes(mul_mod4<stream1>(x1, double_rows_s1[before][bits]),
                   mul_mod4<stream2>(x2, double_rows_s2[before][bits]));
}

[[gnu::always_inline]] KESTLE_AVX inline __m256d four_doubles(unsigned bits) {
    const State s = load_state();
    advance(s, active(bits));
    const __m256d z = four_z(_mm256_set1_pd(s.s1), _mm256_set1_pd(s.s2), 0, bits);
    return _mm256_mul_pd(z, _mm256_set1_pd(scale_double));
}

// z * 2^-31 is exact in double precision; rounding it to REAL(4) is rounding
// z.
KESTLE_AVX inline __m256 singles_of(__m256d low, __m256d high) {
    return join(_mm256_cvtpd_ps(low), _mm256_cvtpd_ps(high));
}

[[gnu::noipa]] KESTLE_AVX __m256 singles_opaque(__m256d low, __m256d high) { return singles_of(low, high); }

[[gnu::noinline, gnu::cold]] KESTLE_AVX __m256 singles_switched(__m256d low, __m256d high) {
    const uint32_t csr = switch_to_nearest();
    const __m256 r = singles_opaque(low, high);
    switch_back(csr);
    return r;
}

[[gnu::always_inline]] KESTLE_AVX inline __m256 eight_singles(unsigned bits) {
    const State s = load_state();
    const __m256d x1 = _mm256_set1_pd(s.s1), x2 = _mm256_set1_pd(s.s2);
    advance(s, active(bits));
    const unsigned low = bits & 15u, high = bits >> 4;
    const __m256d a = four_z(x1, x2, 0, low);
    const __m256d b = four_z(x1, x2, active_lanes[low], high);
    const __m256d scale = _mm256_set1_pd(scale_single);
    const __m256d first = _mm256_mul_pd(a, scale), second = _mm256_mul_pd(b, scale);
    return rounds_to_nearest() ? singles_of(first, second) : singles_switched(first, second);
}

}  // namespace

__m128d for_simd_random_number(void) { return two_doubles(3); }

__m128d for_simd_random_number_mask(__m128i mask) {
    const __m128d v = two_doubles(static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(mask))));
    return _mm_and_pd(v, _mm_castsi128_pd(lanes_of_mask64(mask)));
}

__m128 for_simd_random_number_single(void) { return four_singles(15); }

__m128 for_simd_random_number_single_mask(__m128i mask) {
    const __m128 v = four_singles(static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask))));
    return _mm_and_ps(v, _mm_castsi128_ps(lanes_of_mask32(mask)));
}

KESTLE_AVX __m256d for_simd_random_number_avx(void) { return four_doubles(15); }

KESTLE_AVX __m256d for_simd_random_number_avx_mask(__m256i mask) {
    const __m256d m = _mm256_castsi256_pd(mask);
    const __m256d v = four_doubles(static_cast<unsigned>(_mm256_movemask_pd(m)));
    return _mm256_blendv_pd(_mm256_setzero_pd(), v, m);
}

KESTLE_AVX __m256 for_simd_random_number_single_avx(void) { return eight_singles(255); }

KESTLE_AVX __m256 for_simd_random_number_single_avx_mask(__m256i mask) {
    const __m256 m = _mm256_castsi256_ps(mask);
    const __m256 v = eight_singles(static_cast<unsigned>(_mm256_movemask_ps(m)));
    return _mm256_blendv_ps(_mm256_setzero_ps(), v, m);
}
