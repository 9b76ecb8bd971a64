// binary32 member of the decimal-to-binary engine.

#include <bit>
#include <cstdarg>

#include "convert/cvtas_parse.h"
#include "convert/cvtas_parse_engine.h"

namespace kestle::cvtas_in {
namespace {

struct traits_s {
    static constexpr int p = 24, emin = -125, emax = 128, frac_bits = 23, exp_bits = 8;
    static constexpr int kept_words = 2, kept_digits = 38;
    // 10^-46 lies below half the smallest subnormal, 10^39 above the largest value.
    static constexpr int pre_low = -45, pre_high = 39;
    // (2^25 - 1) * 2^-150, the longest midpoint, has 113 significant digits;
    // the numbers compared stay below 2^400 (5^159 times a 26-bit K).
    static constexpr int exact_digits = 113, big_words = 10;
    static constexpr cvtas_u128 sticky_err = 64;   // 10^-37 of 2^128
    static constexpr bool use_64 = true;
};

}  // namespace

uint32_t parse_s(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                 char **end, int32_t *status) {
    return static_cast<uint32_t>(parse<traits_s>(text, length, options, d, k, decimal, end, status));
}

}  // namespace kestle::cvtas_in

extern "C" KESTLE_EXPORT float cvtas_a_to_s(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k,
                                             char **end, int32_t *status, ...) {
    va_list ap;
    va_start(ap, status);
    const auto v = kestle::cvtas_in::entry<kestle::cvtas_in::traits_s>(text, length, options, d, k, end, status, ap);
    va_end(ap);
    return std::bit_cast<float>(static_cast<uint32_t>(v));
}
