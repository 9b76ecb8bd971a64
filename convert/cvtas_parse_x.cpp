// binary128 member of the decimal-to-binary engine.

#include <cstdarg>

#include "convert/cvtas_parse.h"
#include "convert/cvtas_parse_engine.h"

namespace kestle::cvtas_in {
namespace {

struct traits_x {
    static constexpr int p = 113, emin = -16381, emax = 16384, frac_bits = 112, exp_bits = 15;
    static constexpr int kept_words = 3, kept_digits = 57;
    // 10^-4966 lies below half the smallest subnormal, 10^4933 above the largest value.
    static constexpr int pre_low = -4965, pre_high = 4933;
    // (2^114 - 1) * 2^-16495, the longest midpoint, has 11564 significant
    // digits; the numbers compared stay below 2^38500 (5^16530 times a
    // 115-bit K): two numbers of 606 words, some 9.7 KB of stack, used only
    // when a value lies too close to a boundary for the 128-bit path.
    static constexpr int exact_digits = 11564, big_words = 606;
    static constexpr cvtas_u128 sticky_err = 1;    // 10^-56 of 2^128
    static constexpr bool use_64 = false;
};

}  // namespace

cvtas_u128 parse_x(const char *text, int32_t length, uint32_t options, int32_t d, int32_t k, unsigned char decimal,
                   char **end, int32_t *status) {
    return parse<traits_x>(text, length, options, d, k, decimal, end, status);
}

}  // namespace kestle::cvtas_in

extern "C" KESTLE_EXPORT cvtas_quad_bits cvtas_a_to_x(const char *text, int32_t length, uint32_t options, int32_t d,
                                                      int32_t k, char **end, int32_t *status, ...) {
    va_list ap;
    va_start(ap, status);
    const auto v = kestle::cvtas_in::entry<kestle::cvtas_in::traits_x>(text, length, options, d, k, end, status, ap);
    va_end(ap);
    return {kestle::cvtas_lo(v), kestle::cvtas_hi(v)};
}
