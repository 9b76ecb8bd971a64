// What the random-number tests share: masks as compiled code builds them,
// lanes as bits, and the decimal texts of expected values.
#pragma once

#include <immintrin.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#define RKIT_AVX __attribute__((target("avx")))

namespace rkit {

// A vector entry called under mask bits (ignored by the unmasked forms),
// its lanes stored as bits; top_only builds mask elements of the top bit.
using Call = void (*)(unsigned bits, bool top_only, uint64_t *out);

inline uint32_t bits_of(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}
inline uint64_t bits_of(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

// Mask elements of a lane: all ones when active, or (top_only) only the top
// bit, which is all that decides.
inline uint64_t element64(unsigned bits, int lane, bool top_only) {
    if (((bits >> lane) & 1u) == 0) return 0;
    return top_only ? 0x8000000000000000ull : ~0ull;
}
inline uint32_t element32(unsigned bits, int lane, bool top_only) {
    if (((bits >> lane) & 1u) == 0) return 0;
    return top_only ? 0x80000000u : ~0u;
}

inline __m128i mask2x64(unsigned bits, bool top_only) {
    return _mm_set_epi64x(static_cast<int64_t>(element64(bits, 1, top_only)),
                          static_cast<int64_t>(element64(bits, 0, top_only)));
}
inline __m128i mask4x32(unsigned bits, bool top_only) {
    return _mm_set_epi32(static_cast<int>(element32(bits, 3, top_only)), static_cast<int>(element32(bits, 2, top_only)),
                         static_cast<int>(element32(bits, 1, top_only)), static_cast<int>(element32(bits, 0, top_only)));
}
RKIT_AVX inline __m256i mask4x64(unsigned bits, bool top_only) {
    return _mm256_set_epi64x(
        static_cast<int64_t>(element64(bits, 3, top_only)), static_cast<int64_t>(element64(bits, 2, top_only)),
        static_cast<int64_t>(element64(bits, 1, top_only)), static_cast<int64_t>(element64(bits, 0, top_only)));
}
RKIT_AVX inline __m256i mask8x32(unsigned bits, bool top_only) {
    int e[8];
    for (int j = 0; j < 8; ++j) e[j] = static_cast<int>(element32(bits, j, top_only));
    return _mm256_set_epi32(e[7], e[6], e[5], e[4], e[3], e[2], e[1], e[0]);
}

// The lanes of a result as bits, lane 0 first.
inline void lanes(__m128d v, uint64_t *out) { memcpy(out, &v, 16); }
inline void lanes(__m128 v, uint64_t *out) {
    uint32_t b[4];
    memcpy(b, &v, 16);
    for (int j = 0; j < 4; ++j) out[j] = b[j];
}
RKIT_AVX inline void lanes(__m256d v, uint64_t *out) { memcpy(out, &v, 32); }
RKIT_AVX inline void lanes(__m256 v, uint64_t *out) {
    uint32_t b[8];
    memcpy(b, &v, 32);
    for (int j = 0; j < 8; ++j) out[j] = b[j];
}

// True when the value printed with as many significant digits as the
// expected decimal text has gives that text (exponent letters in either
// case): how the expected values were written down.
inline bool shows_as(double value, const char *expected) {
    int digits = 0;
    bool leading = true;
    for (const char *p = expected; *p != '\0' && *p != 'E' && *p != 'e'; ++p) {
        if (!isdigit(static_cast<unsigned char>(*p))) continue;
        if (leading && *p == '0') continue;
        leading = false;
        ++digits;
    }
    char text[64];
    if (strpbrk(expected, "Ee") != nullptr) snprintf(text, sizeof text, "%.*E", digits - 1, value);
    else snprintf(text, sizeof text, "%.*G", digits, value);
    return strcasecmp(text, expected) == 0;
}

}  // namespace rkit
