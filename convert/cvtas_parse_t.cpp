// binary64 member of the decimal-to-binary engine.

#include <bit>
#include <cstdarg>

#include "convert/cvtas_parse.h"
#include "convert/cvtas_parse_engine.h"

namespace kestle::cvtas_in {
namespace {

struct traits_t {
    static constexpr int p = 53, emin = -1021, emax = 1024, frac_bits = 52, exp_bits = 11;
    static constexpr int kept_words = 2, kept_digits = 38;
    // 10^-324 lies below half the smallest subnormal, 10^309 above the largest value.
    static constexpr int pre_low = -323, pre_high = 309;
    // (2^54 - 1) * 2^-1075, the longest midpoint, has 768 significant digits;
    // the numbers compared stay below 2^2600 (5^1092 times a 55-bit K).
    static constexpr int exact_digits = 768, big_words = 44;
    static constexpr cvtas_u128 sticky_err = 64;   // 10^-37 of 2^128
    static constexpr bool use_64 = true;
};

}  // namespace

uint64_t parse_t(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                 char **end, int32_t *status) {
    return static_cast<uint64_t>(parse<traits_t>(text, length, options, d, k, decimal, end, status));
}

}  // namespace kestle::cvtas_in

extern "C" KESTLE_EXPORT double cvtas_a_to_t(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k,
                                             char **end, int32_t *status, ...) {
    va_list ap;
    va_start(ap, status);
    const auto v = kestle::cvtas_in::entry<kestle::cvtas_in::traits_t>(text, length, options, d, k, end, status, ap);
    va_end(ap);
    return std::bit_cast<double>(static_cast<uint64_t>(v));
}
