// binary64 member of the digit engine, and the binary64 constant record.

#include <bit>

#include "convert/cvtas_digits.h"
#include "kestle/cvtas.h"

namespace kestle::cvtas_detail {
namespace {

// Supplies the binary64 layout and limits to the same engine templates that binary32 uses, for
// both digits_t and cvtas_t_to_a.
struct traits_t {
    using bits_type = uint64_t;
    // 1.0 is 0x3FF0000000000000: its exponent field, 1023, less the bias gives 0.
    static constexpr int frac_bits = 52, exp_bits = 11, bias = 1023;
    static constexpr int hex_avail = 16;            // one word
    // The exact path's numbers stay below 2^770 (5^323 against 2^751 for the
    // smallest subnormal, 2^715 against 5^309 for the largest value): 13 words.
    static constexpr int big_words = 16;
    // Binary128 sets this false and stubs fast_range and magnitude; here both must give real
    // answers.
    static constexpr bool has_fast = true;
    // Both ends are included: -306 and 306 pass, 307 does not. The binary32 test has no upper
    // limit.
    static bool fast_range(int X) { return X >= -306 && X <= 306; }
    static cvtas_u128 raw(bits_type b) { return b; }
    // Only bit 63 is cleared, so nothing is rounded: 0xC000000000000000 gives 2.0.
    static double magnitude(bits_type b) { return std::bit_cast<double>(b & 0x7FFFFFFFFFFFFFFFull); }
};

}  // namespace

Answer digits_t(uint64_t low, [[maybe_unused]] uint64_t high, int32_t ndigits, int32_t frac, uint32_t flags,
                char *buf) {
    return digits<traits_t>(low, ndigits, frac, flags, buf);
}

}  // namespace kestle::cvtas_detail

// The value comes last, whereas cvtas_x_to_a takes its two halves first, so the exported entries
// do not share one function type.
extern "C" KESTLE_EXPORT char *cvtas_t_to_a(int32_t ndigits, int32_t frac, uint32_t flags, char *buf, int32_t *start,
                                            int32_t *end, int32_t *exponent, int32_t *class_code, int32_t *status,
                                            double value) {
    using namespace kestle::cvtas_detail;
    return convert<traits_t>(std::bit_cast<uint64_t>(value), ndigits, frac, flags, buf, start, end, exponent,
                             class_code, status);
}

// The initialiser is positional, so rows must keep the struct's member order. The final entry is a
// single word with no negative partner.
extern "C" KESTLE_EXPORT const cvtas_globals_binary64 cvtas_globals_t = {
    {0x0000000000000000ull, 0x8000000000000000ull},
    {0x7FF8000000000000ull, 0xFFF8000000000000ull},
    {0x7FF0000000000000ull, 0xFFF0000000000000ull},
    {0x0000000000000001ull, 0x8000000000000001ull},
    {0x000FFFFFFFFFFFFFull, 0x800FFFFFFFFFFFFFull},
    {0x001FFFFFFFFFFFFFull, 0x801FFFFFFFFFFFFFull},
    {0x7FEFFFFFFFFFFFFFull, 0xFFEFFFFFFFFFFFFFull},
    0x47EFFFFFEFFFFFFFull,
};
