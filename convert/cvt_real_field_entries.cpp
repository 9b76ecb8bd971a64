// The six exported real output entries.  Each format is described once (its
// field widths, its engine member, the EX digit count) and everything after
// that is the format-free layout.

#include <bit>
#include <cstring>

#include "convert/cvt_real_field.h"
#include "convert/cvt_real_field_plain.h"
#include "convert/cvtas_digits_api.h"

namespace kestle::real_field {
namespace {

using u128 = unsigned __int128;

// Turns a binary32, binary64 or binary128 value into a text field of w characters, through one
// exported entry with extended options and one without for each format. The format structs give
// field widths and an engine function to the templates, so the code below them is written once. An
// entry calls field, which classifies the raw bits just enough to try the plain lane. If that
// declines, describe builds a full Source and convert starts the field again from the beginning.
// No state outlives a call.
struct binary32 {
    using bits = uint32_t;
    // The significand with its leading bit has 24 bits here, which is 6 hexadecimal digits; 53 and
    // 113 bits round up to 14 and 29.
    static constexpr int frac_bits = 23, exp_bits = 8, bias = 127, hex_count = 6;
    static constexpr cvtas_detail::digits_fn digits = cvtas_detail::digits_s;
};

struct binary64 {
    using bits = uint64_t;
    static constexpr int frac_bits = 52, exp_bits = 11, bias = 1023, hex_count = 14;
    static constexpr cvtas_detail::digits_fn digits = cvtas_detail::digits_t;
};

struct binary128 {
    using bits = u128;
    static constexpr int frac_bits = 112, exp_bits = 15, bias = 16383, hex_count = 29;
    static constexpr cvtas_detail::digits_fn digits = cvtas_detail::digits_x;
};

// 10^7 = 0x989680: its leading one at bit 23, the rest of it the fraction.
template <class F>
constexpr u128 ten_million_bits() {
    // In binary32 the biased exponent is 127 + 23 = 150 and the fraction 10000000 - 8388608 =
    // 1611392, unshifted; binary64 moves that same fraction up by 29 bits.
    return (static_cast<u128>(F::bias + 23) << F::frac_bits) |
           (static_cast<u128>(10000000 - (1 << 23)) << (F::frac_bits - 23));
}
static_assert(ten_million_bits<binary32>() == std::bit_cast<uint32_t>(1e7f));
static_assert(ten_million_bits<binary64>() == std::bit_cast<uint64_t>(1e7));

template <class F>
Source describe(const void *value) {
    using B = typename F::bits;    // the value's own width: binary64 needs no 128-bit arithmetic
    B raw;
    memcpy(&raw, value, sizeof raw);   // an I/O item need not be aligned
    constexpr B one = 1;
    // Dropping the sign bit leaves an integer that orders finite values by size, which the range
    // test below relies on.
    const B magnitude = raw & ((one << (F::frac_bits + F::exp_bits)) - 1);
    const unsigned exp = static_cast<unsigned>(magnitude >> F::frac_bits);
    const bool fraction = (magnitude & ((one << F::frac_bits) - 1)) != 0;
    const int32_t sign = (raw >> (F::frac_bits + F::exp_bits)) ? -1 : 1;
    Source s;
    s.low = static_cast<uint64_t>(raw);
    // Widened before the shift, because shifting a 32-bit or 64-bit type by 64 is undefined; those
    // formats get zero here.
    s.high = static_cast<uint64_t>(static_cast<u128>(raw) >> 64);
    // The codes are 0 for NaN, 4 for infinity, 3 for normal, 2 for subnormal and 1 for zero,
    // negated under a sign bit. They must match the engine's, since the layouts use either one and
    // print a minus for codes below -1.
    if (exp == (1u << F::exp_bits) - 1) s.cls = fraction ? 0 : 4 * sign;
    else s.cls = sign * (exp ? 3 : (fraction ? 2 : 1));
    s.zero = exp == 0 && !fraction;
    // Integer comparison from the bits of 1.0 up to but not including those of 10^7: 9999999
    // passes, 10^7 fails. NaN and infinity have the largest exponent field and so fail too.
    s.list_f_range = magnitude >= (static_cast<B>(F::bias) << F::frac_bits) &&
                     magnitude < static_cast<B>(ten_million_bits<F>());
    s.hex_count = F::hex_count;
    s.engine = F::digits;
    return s;
}

constexpr extended_options default_options{4, 0};

// A field: the plain lane, else the general layout.
template <class F>
[[gnu::always_inline]] inline int32_t field(const void *value, int32_t w, int32_t k, int32_t d, int32_t w2, int32_t e,
                                            uint32_t flags, char *buf, extended_options ext, int32_t *out_len) {
    typename F::bits raw;
    memcpy(&raw, value, sizeof raw);   // an I/O item need not be aligned
    // The mask removes the sign bit, which the shift leaves just above the exponent.
    const unsigned exp = static_cast<unsigned>(raw >> F::frac_bits) & ((1u << F::exp_bits) - 1);
    const bool fraction = (raw & ((static_cast<typename F::bits>(1) << F::frac_bits) - 1)) != 0;
    const plain::Value v{static_cast<uint64_t>(raw), static_cast<uint64_t>(static_cast<u128>(raw) >> 64)};
    const bool normal = exp != 0 && exp != (1u << F::exp_bits) - 1;
    const int32_t written =
        plain::field<F::digits>(v, normal, exp == 0 && fraction, w, k, d, w2, e, flags, buf, ext.bits, out_len);
    // Declining leaves both buf and out_len unwritten, so the general layout can start afresh.
    if (written != plain::declined) return written;
    // The temporary Source lasts until convert returns, which matters because the layouts keep a
    // pointer to it.
    return convert(describe<F>(value), w, k, d, w2, e, flags, buf, ext, out_len);
}

}  // namespace
}  // namespace kestle::real_field

using kestle::real_field::binary128;
using kestle::real_field::binary32;
using kestle::real_field::binary64;
using kestle::real_field::default_options;
using kestle::real_field::field;

extern "C" {

// A null out_len is accepted. With w below 1, or a negative d or e, the result is cvt_bad_width
// and neither buf nor out_len is written.
KESTLE_EXPORT int32_t cvt_ieee_s_to_text_ex(const float *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len) {
    return field<binary32>(value, w, k, d, w2, e, flags, buf, ext, out_len);
}

KESTLE_EXPORT int32_t cvt_ieee_t_to_text_ex(const double *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len) {
    return field<binary64>(value, w, k, d, w2, e, flags, buf, ext, out_len);
}

// The value is read as 16 raw bytes, so no 128-bit floating type is needed in the signature.
KESTLE_EXPORT int32_t cvt_ieee_x_to_text_ex(const void *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                            int32_t e, uint32_t flags, char *buf, extended_options ext,
                                            int32_t *out_len) {
    return field<binary128>(value, w, k, d, w2, e, flags, buf, ext, out_len);
}

KESTLE_EXPORT int32_t cvt_ieee_s_to_text(const float *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf) {
    // With a null out_len the length goes to a local variable and is dropped.
    return field<binary32>(value, w, k, d, w2, e, flags, buf, default_options, nullptr);
}

KESTLE_EXPORT int32_t cvt_ieee_t_to_text(const double *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf) {
    return field<binary64>(value, w, k, d, w2, e, flags, buf, default_options, nullptr);
}

KESTLE_EXPORT int32_t cvt_ieee_x_to_text(const void *value, int32_t w, int32_t k, int32_t d, int32_t w2,
                                         int32_t e, uint32_t flags, char *buf) {
    return field<binary128>(value, w, k, d, w2, e, flags, buf, default_options, nullptr);
}

}  // extern "C"
