// Arguments for the mathematical specifics of the three real kinds: special
// values (zeros, infinities, NaNs with payloads, subnormal and overflow
// edges, domain edges of the elementary functions) and random values, the
// bits of a result, and the flags and errno a call leaves.
#pragma once

#include <fenv.h>
#include <quadmath.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/quad_samples.h"

namespace mathtest {

template <class T>
std::string hex(const T &v) {
    unsigned char b[sizeof(T)];
    memcpy(b, &v, sizeof b);
    std::string s;
    char d[3];
    for (size_t i = sizeof b; i-- > 0;) {
        snprintf(d, sizeof d, "%02x", b[i]);
        s += d;
    }
    return s;
}

template <class T, class U>
T bits_as(U u) {
    static_assert(sizeof(T) == sizeof(U));
    T v;
    memcpy(&v, &u, sizeof v);
    return v;
}

// The values both signs of which are taken.
inline std::vector<float> specials4() {
    const float positive[] = {0.0f, INFINITY, NAN, bits_as<float>(0x7FA00001u) /* signaling */,
                              bits_as<float>(0x7FC12345u), FLT_TRUE_MIN, bits_as<float>(0x007FFFFFu), FLT_MIN,
                              FLT_MAX, 1.0f, 0.5f, 2.0f, nextafterf(1.0f, 2.0f), nextafterf(1.0f, 0.0f), 30.0f,
                              45.0f, 90.0f, 180.0f, 88.72f, 89.5f, 1e10f, 3.1415927f};
    std::vector<float> v;
    for (float p : positive) {
        v.push_back(p);
        v.push_back(bits_as<float>(bits_as<uint32_t>(p) ^ 0x80000000u));
    }
    return v;
}

inline std::vector<double> specials8() {
    const double positive[] = {0.0, INFINITY, NAN, bits_as<double>(0x7FF4000000000001ull),
                               bits_as<double>(0x7FF8000000012345ull), DBL_TRUE_MIN,
                               bits_as<double>(0x000FFFFFFFFFFFFFull), DBL_MIN, DBL_MAX, 1.0, 0.5, 2.0,
                               nextafter(1.0, 2.0), nextafter(1.0, 0.0), 30.0, 45.0, 90.0, 180.0, 709.78,
                               710.0, 1e22, 1e300, 3.141592653589793};
    std::vector<double> v;
    for (double p : positive) {
        v.push_back(p);
        v.push_back(bits_as<double>(bits_as<uint64_t>(p) ^ 0x8000000000000000ull));
    }
    return v;
}

// Random finite values: any exponent (spread 0) or within spread binades of 1.
inline float random4(std::mt19937_64 &rng, int spread) {
    const uint32_t e = spread == 0 ? static_cast<uint32_t>(rng() % 255)
                                   : static_cast<uint32_t>(127 - spread + static_cast<int>(rng() % (2 * spread + 1)));
    return bits_as<float>((static_cast<uint32_t>(rng()) & 0x807FFFFFu) | (e << 23));
}

inline double random8(std::mt19937_64 &rng, int spread) {
    const uint64_t e = spread == 0 ? rng() % 2047
                                   : static_cast<uint64_t>(1023 - spread + static_cast<int>(rng() % (2 * spread + 1)));
    return bits_as<double>((rng() & 0x800FFFFFFFFFFFFFull) | (e << 52));
}

template <class T>
T random_of(std::mt19937_64 &rng, int spread);
template <>
inline float random_of<float>(std::mt19937_64 &rng, int spread) { return random4(rng, spread); }
template <>
inline double random_of<double>(std::mt19937_64 &rng, int spread) { return random8(rng, spread); }
template <>
inline __float128 random_of<__float128>(std::mt19937_64 &rng, int spread) { return quadtest::random_quad(rng, spread); }

template <class T>
std::vector<T> specials_of();
template <>
inline std::vector<float> specials_of<float>() { return specials4(); }
template <>
inline std::vector<double> specials_of<double>() { return specials8(); }
template <>
inline std::vector<__float128> specials_of<__float128>() {
    std::vector<__float128> v = quadtest::specials();
    const __float128 more[] = {2, 30, 45, 90, 180, 11356.5Q, 1e30Q, 3.14159265358979323846264338327950288Q};
    for (__float128 m : more) {
        v.push_back(m);
        v.push_back(-m);
    }
    return v;
}

// Specials, then random values over the whole range and near 1.
template <class T>
std::vector<T> arguments_of(uint64_t seed, int count = 40) {
    std::vector<T> v = specials_of<T>();
    std::mt19937_64 rng(seed);
    for (int i = 0; i < count; ++i) v.push_back(random_of<T>(rng, 0));
    for (int i = 0; i < count; ++i) v.push_back(random_of<T>(rng, 6));
    return v;
}

// What a call leaves besides its result.
struct Effects {
    int flags = 0;
    int error = 0;
    bool operator==(const Effects &) const = default;
};

template <class Call>
Effects effects_of(Call call) {
    errno = 0;
    feclearexcept(FE_ALL_EXCEPT);
    call();
    Effects e;
    e.flags = fetestexcept(FE_ALL_EXCEPT);
    e.error = errno;
    return e;
}

// The ulps between a REAL(4) or REAL(8) result and a binary128 reference,
// in the result format's last place at the reference.
template <class T>
double ulps(T got, __float128 ref) {
    constexpr int p = std::numeric_limits<T>::digits;
    constexpr int min_exponent = std::numeric_limits<T>::min_exponent - 1;   // of the smallest normal
    if (std::isnan(got)) return isnanq(ref) ? 0 : INFINITY;
    if (std::isinf(got)) return static_cast<T>(ref) == got ? 0 : INFINITY;   // ref beyond the largest value
    if (isinfq(ref)) return INFINITY;
    int e = 0;
    frexpq(ref, &e);
    const int place = std::max(e - 1, min_exponent) - (p - 1);
    return static_cast<double>(fabsq(static_cast<__float128>(got) - ref) / ldexpq(1, place));
}

}  // namespace mathtest
