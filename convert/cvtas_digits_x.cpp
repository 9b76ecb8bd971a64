// binary128 member of the digit engine, and the binary128 constant record.
// The value arrives as two 64-bit halves; nothing of the digits comes from
// quad-precision arithmetic.

#include "convert/cvtas_digits.h"
#include "kestle/cvtas.h"

namespace kestle::cvtas_detail {
namespace {

struct traits_x {
    using bits_type = cvtas_u128;
    static constexpr int frac_bits = 112, exp_bits = 15, bias = 16383;
    static constexpr int hex_avail = 32;            // two words
    // The exact path's numbers stay below 2^11540 (5^4965 against 2^11529 for
    // the smallest subnormal, 2^11451 against 5^4933 for the largest value,
    // a decade more for a low estimate and one digit step): 181 words.
    static constexpr int big_words = 184;
    static constexpr bool has_fast = false;
    static bool fast_range(int) { return false; }
    static cvtas_u128 raw(bits_type b) { return b; }
    static double magnitude(bits_type) { return 0.0; }
};

}  // namespace

Answer digits_x(uint64_t low, uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags,
                char *buf) {
    return digits<traits_x>(cvtas_make_u128(high, low), ndigits, frac, flags, buf);
}

}  // namespace kestle::cvtas_detail

extern "C" KESTLE_EXPORT char *cvtas_x_to_a(uint64_t value_low, uint64_t value_high, int32_t ndigits, int32_t frac,
                                            uint32_t flags, char *buf, int32_t *start, int32_t *end,
                                            int32_t *exponent, int32_t *class_code, int32_t *status) {
    using namespace kestle::cvtas_detail;
    return convert<traits_x>(kestle::cvtas_make_u128(value_high, value_low), ndigits, frac, flags, buf, start, end,
                             exponent, class_code, status);
}

extern "C" KESTLE_EXPORT const cvtas_globals_binary128 cvtas_globals_x = {
    {{0, 0}, {0, 0x8000000000000000ull}},
    {{0, 0x7FFF800000000000ull}, {0, 0xFFFF800000000000ull}},
    {{0, 0x7FFF000000000000ull}, {0, 0xFFFF000000000000ull}},
    {{1, 0}, {1, 0x8000000000000000ull}},
    {{~0ull, 0x0000FFFFFFFFFFFFull}, {~0ull, 0x8000FFFFFFFFFFFFull}},
    {{0, 0x0001000000000000ull}, {0, 0x8001000000000000ull}},
    {{~0ull, 0x7FFEFFFFFFFFFFFFull}, {~0ull, 0xFFFEFFFFFFFFFFFFull}},
};
