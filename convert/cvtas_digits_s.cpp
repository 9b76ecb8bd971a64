// binary32 member of the digit engine, and the binary32 constant record.

#include <bit>

#include "convert/cvtas_digits.h"
#include "kestle/cvtas.h"

namespace kestle::cvtas_detail {
namespace {

// Feeds the shared digit engine its binary32 constants; digits_s and cvtas_s_to_a both instantiate
// it with this struct, so a change here reaches both.
struct traits_s {
    using bits_type = uint32_t;
    // The implicit leading one is not counted: 1 + 8 + 23 = 32 bits.
    static constexpr int frac_bits = 23, exp_bits = 8, bias = 127;
    static constexpr int hex_avail = 16;            // one word
    // |x| * 10^k stays below 2^150 * 10^46: three words, with room to spare.
    static constexpr int big_words = 6;
    static constexpr bool has_fast = true;
    static bool fast_range(int X) { return X > -37; }
    static cvtas_u128 raw(bits_type b) { return b; }
    // Clearing bit 31 drops the sign, and widening float to double is exact even for subnormals:
    // 0xC0000000 gives 2.0.
    static double magnitude(bits_type b) { return static_cast<double>(std::bit_cast<float>(b & 0x7FFFFFFFu)); }
};

}  // namespace

Answer digits_s(uint64_t low, [[maybe_unused]] uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags,
                char *buf) {
    // The value sits in the low 32 bits; `high` is there to match digits_fn.
    return digits<traits_s>(static_cast<uint32_t>(low), ndigits, frac, flags, buf);
}

}  // namespace kestle::cvtas_detail

extern "C" KESTLE_EXPORT char *cvtas_s_to_a(int32_t ndigits, int32_t frac, uint32_t flags, char *buf, int32_t *start,
                                            int32_t *end, int32_t *exponent, int32_t *class_code, int32_t *status,
                                            float value) {
    using namespace kestle::cvtas_detail;
    // The bit pattern is passed, not the number, so -0.0f arrives as 0x80000000 with its sign.
    return convert<traits_s>(std::bit_cast<uint32_t>(value), ndigits, frac, flags, buf, start, end, exponent,
                             class_code, status);
}

// Positive first, then negative. cvtas__nan_s returns quiet_nan[1], so swapping that pair would
// flip its sign.
extern "C" KESTLE_EXPORT const cvtas_globals_binary32 cvtas_globals_s = {
    {0x00000000u, 0x80000000u},
    {0x7FC00000u, 0xFFC00000u},
    {0x7F800000u, 0xFF800000u},
    {0x00000001u, 0x80000001u},
    {0x007FFFFFu, 0x807FFFFFu},
    {0x00800000u, 0x80800000u},
    {0x7F7FFFFFu, 0xFF7FFFFFu},
};
