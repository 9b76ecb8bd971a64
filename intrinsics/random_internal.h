// The two random-number generators of the library and what their scalar and
// vector entries share.
//
// RANDOM_NUMBER: a combined multiplicative congruential generator of two
// 31-bit streams, its state {s1, s2} in the process-wide block.  The
// compatibility generator of RANF and the portability routines: the
// minimal-standard generator (48271 modulo 2^31 - 1) on one process-wide
// word.  Both are plain data without a lock: concurrent callers may draw
// equal values or lose steps.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "kestle/units.h"

// The compatibility generator's state and the seed it was last set to.
extern "C" int32_t _FFrseed;
extern "C" int32_t _FFrorigseed;

namespace kestle::rng {

// A multiplicative generator x <- x * a mod m, with m below 2^31.
struct Stream {
    int64_t m;
    int64_t a;
    // 2^31 - m: folding a product's multiples of 2^31 back costs this much.
    constexpr int64_t fold() const { return (int64_t{1} << 31) - m; }
};

inline constexpr Stream stream1 = {2147483563, 40014};
inline constexpr Stream stream2 = {2147483399, 40692};
inline constexpr Stream compat = {2147483647, 48271};

// s * a mod m for 0 <= s < 2^31.  The product's multiples of 2^31 are folded
// back once; what is left lies below m plus a fold and needs one subtraction
// at most.  (This is the congruence the 32-bit Schrage form computes.)
template <const Stream &S>
inline int32_t next(int32_t s) {
    uint64_t p = static_cast<uint64_t>(static_cast<uint32_t>(s)) * static_cast<uint64_t>(S.a);
    p = (p & 0x7FFFFFFFu) + (p >> 31) * static_cast<uint64_t>(S.fold());
    const int64_t r = static_cast<int64_t>(p) - S.m;
    return static_cast<int32_t>(r < 0 ? r + S.m : r);
}

// s * k mod m for 0 <= s, k < 2^31 (the compiler divides by the constant
// with a multiplication).
template <const Stream &S>
inline int32_t mul_mod(int32_t s, uint64_t k) {
    return static_cast<int32_t>(static_cast<uint64_t>(static_cast<uint32_t>(s)) * k % static_cast<uint64_t>(S.m));
}

// ---- RANDOM_NUMBER ----

inline constexpr int32_t s1_initial = 2147483562;   // m1 - 1, the largest s1
inline constexpr int32_t s2_initial = 2147483398;   // m2 - 1
inline constexpr int32_t z_wrap = 2147483562;

// The REAL(8) scale is just below 1/m1, so that z * scale stays below 1.
inline constexpr double scale_double = std::bit_cast<double>(uint64_t{0x3E0000000A9FFFFE});
inline constexpr double scale_single = 0x1p-31;
inline constexpr __float128 scale_quad = std::bit_cast<__float128>(
    (static_cast<unsigned __int128>(0x3FE0000000AA0000ull) << 64) | 0x70E4000000000000ull);

struct State {
    int32_t s1, s2;
};

// The state moves as one 8-byte value, s1 in the low half.
inline State load_state() {
    uint64_t v;
    memcpy(&v, for__static_threadstor_private.random_state, sizeof v);
    return {static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(v >> 32)};
}

inline void store_state(int32_t s1, int32_t s2) {
    const uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(s1)) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(s2)) << 32);
    memcpy(for__static_threadstor_private.random_state, &v, sizeof v);
}

inline int32_t z_of(int32_t s1, int32_t s2) {
    const int32_t z = s1 - s2;
    return z <= 0 ? z + z_wrap : z;
}

// One step of both streams: the output integer, 1 to 2147483562.
inline int32_t step() {
    const State s = load_state();
    const int32_t s1 = next<stream1>(s.s1);
    const int32_t s2 = next<stream2>(s.s2);
    store_state(s1, s2);
    return z_of(s1, s2);
}

// Integers to REAL(4) rounded to nearest whatever the caller's rounding
// mode: rounded upward, the largest z would become 2^31 and its value 1.0.
//
// One value: z is exact in double precision; its significand is rounded to
// the 24 bits of REAL(4) (to nearest, ties to even) by integer arithmetic on
// its bits, which leaves the narrowing exact in every mode.
inline float single_nearest(int32_t z) {
    uint64_t b = std::bit_cast<uint64_t>(static_cast<double>(z));
    b += 0x0FFFFFFFu + ((b >> 29) & 1u);
    b &= ~uint64_t{0x1FFFFFFF};
    return static_cast<float>(std::bit_cast<double>(b));
}

// Lanes: converted as they are when the SSE unit rounds to nearest (nearly
// always); otherwise with the unit switched to nearest for the conversion
// and the caller's mode given back, with the flags raised meanwhile.
//
// Two conversions whose results tell the four modes apart answer whether it
// rounds to nearest: reading the control register waits for every pending
// floating-point operation and costs more than a call's arithmetic.
inline bool rounds_to_nearest() {
    // 1 + 3/4 and 1 + 1/4 of a REAL(4) unit: only rounding to nearest gives
    // 1 + 2^-23 and 1.
    __m128d probe = _mm_set_pd(1.0 + 0x1p-25, 1.0 + 3 * 0x1p-25);
    __asm__ volatile("" : "+x"(probe));
    const __m128 r = _mm_cvtpd_ps(probe);
    return _mm_cvtsi128_si64(_mm_castps_si128(r)) == 0x3F8000003F800001;
}

inline constexpr uint32_t mxcsr_rounding = 0x6000;
inline constexpr uint32_t mxcsr_flags = 0x3F;

inline uint32_t read_mxcsr() {
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}

// The SSE unit switched to round to nearest, and back to the caller's mode
// with the flags raised meanwhile.  What runs between is a call the
// compiler cannot see into (noipa), which keeps it between the two.
inline uint32_t switch_to_nearest() {
    const uint32_t csr = read_mxcsr();
    const uint32_t nearest = csr & ~mxcsr_rounding;
    __asm__ volatile("ldmxcsr %0" : : "m"(nearest) : "memory");
    return csr;
}

inline void switch_back(uint32_t csr) {
    const uint32_t back = csr | (read_mxcsr() & mxcsr_flags);
    __asm__ volatile("ldmxcsr %0" : : "m"(back) : "memory");
}

[[gnu::noipa]] inline __m128 singles_of(__m128i z) { return _mm_cvtepi32_ps(z); }

[[gnu::noinline, gnu::cold]] inline __m128 single_nearest4_switched(__m128i z) {
    const uint32_t csr = switch_to_nearest();
    const __m128 r = singles_of(z);
    switch_back(csr);
    return r;
}

inline __m128 single_nearest4(__m128i z) {
    return rounds_to_nearest() ? _mm_cvtepi32_ps(z) : single_nearest4_switched(z);
}

// ---- The compatibility generator ----

inline constexpr int32_t compat_m = 2147483647;
// What the RANF entries put in place of a state with no successor of its own
// (a multiple of the modulus); the portability entries put -1, which has
// the same successor.
inline constexpr int32_t ranf_zero_state = 2147483646;
inline constexpr int32_t portable_zero_state = -1;

// 0, 2147483647 and -2147483647 are the multiples of the modulus.
inline bool multiple_of_compat_m(int32_t s) { return s == 0 || s == compat_m || s == -compat_m; }

// The state as the residue 1 to m - 1 whose successor it shares, for the
// vector forms, which multiply unsigned.
inline int32_t compat_residue(int32_t s) {
    int64_t r = s % int64_t{compat_m};
    if (r < 0) r += compat_m;
    return r == 0 ? ranf_zero_state : static_cast<int32_t>(r);
}

// One step of the Schrage form in 32-bit signed arithmetic: any state but a
// multiple of the modulus gives the residue of s * a, 1 to m - 1.
inline int32_t compat_next(int32_t s, int32_t zero_state) {
    constexpr int32_t q = 44488, r = 3399;   // m = a * q + r
    if (multiple_of_compat_m(s)) s = zero_state;
    int32_t t = static_cast<int32_t>(compat.a) * (s % q) - r * (s / q);
    if (t <= 0) t += compat_m;
    return t;
}

inline int32_t compat_step(int32_t zero_state) {
    const int32_t s = compat_next(_FFrseed, zero_state);
    _FFrseed = s;
    return s;
}

// A clock seed: the low 32 bits of time(null) + clock(), rotated left by 16.
uint32_t clock_seed();

}  // namespace kestle::rng
