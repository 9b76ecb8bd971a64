// The bits of a binary128 value: the low and high 64-bit halves of its 16
// little-endian bytes (sign in bit 63 of the high half, then 15 exponent
// bits, then 112 fraction bits).
#pragma once

#include <cstdint>
#include <cstring>

namespace kestle::quad {

struct bits {
    uint64_t low;
    uint64_t high;
};

inline constexpr uint64_t sign_bit = 1ull << 63;
inline constexpr uint64_t exponent_mask = 0x7FFFull << 48;
inline constexpr uint64_t fraction_high_mask = (1ull << 48) - 1;

inline bits bits_of(__float128 x) {
    bits b;
    memcpy(&b, &x, sizeof b);
    return b;
}

inline __float128 value_of(bits b) {
    __float128 x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// A test on the bits raises nothing, not even for a signaling NaN.
inline bool is_nan(__float128 x) {
    const bits b = bits_of(x);
    return (b.high & exponent_mask) == exponent_mask && ((b.high & fraction_high_mask) | b.low) != 0;
}

}  // namespace kestle::quad
