// The math library's double classification additions, on the bits: a
// signaling NaN raises nothing.

#include <cstdint>
#include <cstring>

#include "kestle/support.h"
#include "support/export_alias.h"

namespace {

constexpr uint64_t magnitude_mask = ~(1ull << 63);
constexpr uint64_t infinity_bits = 0x7FFull << 52;

uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

}  // namespace

int __isinfd(double x) {
    const uint64_t b = bits_of(x);
    if ((b & magnitude_mask) != infinity_bits) return 0;
    return (b >> 63) != 0 ? -1 : 1;
}

int __isnand(double x) { return (bits_of(x) & magnitude_mask) > infinity_bits ? 1 : 0; }

KESTLE_EXPORT_BOUND(__isinfd)
KESTLE_EXPORT_BOUND(__isnand)
