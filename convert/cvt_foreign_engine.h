// The one engine behind every foreign floating conversion: unpack the
// source into a class, sign, exponent and mantissa; round to what the target
// keeps; handle the target's range; pack.  The formats are described in
// cvt_foreign_formats.h, and each conversion is this engine instantiated on a
// pair of them.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/cvt_foreign_formats.h"
#include "kestle/cvt_foreign.h"
#include "kestle/types/cvt_status.h"

namespace kestle::foreign {

using u128 = unsigned __int128;

enum class value_class : uint8_t { zero, finite, infinity, invalid };

// A finite value is 1.m * 2^exp, the mantissa with its leading 1 at bit 127.
struct unpacked {
    value_class cls;
    bool negative;
    int32_t exp;
    u128 mant;
};

inline int bit_width(u128 v) {
    const uint64_t hi = uint64_t(v >> 64), lo = uint64_t(v);
    if (hi != 0) return 128 - __builtin_clzll(hi);
    return lo != 0 ? 64 - __builtin_clzll(lo) : 0;
}

// The rounding bit the option word asks for, or 0 for a bad word.
inline int rounding_mode(cvt_options options, int default_mode) {
    const cvt_options r = options & ~(cvt_opt_big_endian | cvt_opt_underflow_status);
    switch (r) {
    case 0: return default_mode;
    case cvt_opt_round_nearest:
    case cvt_opt_round_zero:
    case cvt_opt_round_up:
    case cvt_opt_round_down:
    case cvt_opt_round_vax: return int(r);
    default: return 0;
    }
}

// ---- Bytes and images -------------------------------------------------------
// An image is the value's bits as one integer, sign at the top of its width.

template <const fp_format &F> constexpr bool big_endian_bytes(bool option_big_endian) {
    return F.layout == byte_layout::big || (F.ieee && option_big_endian);
}

// The host is little-endian: a VAX value read as one integer has its words
// in reverse order, an IBM or Cray value its bytes.
inline uint32_t swap_words(uint32_t v) { return v << 16 | v >> 16; }
inline uint64_t swap_words(uint64_t v) {
    v = v << 32 | v >> 32;
    return (v & 0x0000FFFF0000FFFFull) << 16 | ((v >> 16) & 0x0000FFFF0000FFFFull);
}
inline uint32_t swap_bytes(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap_bytes(uint64_t v) { return __builtin_bswap64(v); }

template <const fp_format &F, class Word> Word to_image(Word v, bool option_big_endian) {
    if constexpr (F.layout == byte_layout::vax_words) return swap_words(v);
    if (big_endian_bytes<F>(option_big_endian)) return swap_bytes(v);
    return v;
}

template <const fp_format &F> u128 load_image(const void *in, bool option_big_endian) {
    static_assert(F.bytes == 4 || F.bytes == 8 || (F.bytes == 16 && F.layout == byte_layout::vax_words));
    if constexpr (F.bytes == 4) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        return to_image<F>(v, option_big_endian);
    } else if constexpr (F.bytes == 8) {
        uint64_t v;
        std::memcpy(&v, in, 8);
        return to_image<F>(v, option_big_endian);
    } else {
        uint64_t v[2];   // words 0 to 3, then 4 to 7
        std::memcpy(v, in, 16);
        return u128(swap_words(v[0])) << 64 | swap_words(v[1]);
    }
}

template <const fp_format &F> void store_image(u128 image, void *out, bool option_big_endian) {
    if constexpr (F.bytes == 4) {
        const uint32_t v = to_image<F>(uint32_t(image), option_big_endian);
        std::memcpy(out, &v, 4);
    } else if constexpr (F.bytes == 8) {
        const uint64_t v = to_image<F>(uint64_t(image), option_big_endian);
        std::memcpy(out, &v, 8);
    } else {
        const uint64_t v[2] = {swap_words(uint64_t(image >> 64)), swap_words(uint64_t(image))};
        std::memcpy(out, v, 16);
    }
}

template <const fp_format &F> void store_substitute(subst_entry e, void *out, bool option_big_endian) {
    std::memcpy(out, F.subst.image[e][F.ieee && option_big_endian ? 1 : 0], F.bytes);
}

// ---- Unpack -----------------------------------------------------------------

template <const fp_format &F> unpacked unpack(const void *in, bool option_big_endian) {
    constexpr u128 sign_bit = u128(1) << (F.total_bits() - 1);
    constexpr u128 frac_mask = (u128(1) << F.frac_bits) - 1;
    constexpr int32_t field_mask = (1 << F.exp_bits) - 1;

    const u128 image = load_image<F>(in, option_big_endian);
    const bool negative = (image & sign_bit) != 0;
    const int32_t field = int32_t(image >> F.frac_bits) & field_mask;
    u128 sig = image & frac_mask;

    if constexpr (F.vax_zero) {
        // Whatever the fraction: a dirty zero reads as zero.
        if (field == 0) return {negative ? value_class::invalid : value_class::zero, false, 0, 0};
    }
    if ((image & ~sign_bit) == 0) return {value_class::zero, negative, 0, 0};

    int32_t scale_field = field;
    if constexpr (F.ieee) {
        if (field == field_mask) return {sig == 0 ? value_class::infinity : value_class::invalid, negative, 0, 0};
        // A denormal has the scale of the smallest normal and no hidden bit.
        if (field == 0) scale_field = 1;
        else sig |= frac_mask + 1;
    } else {
        if (field < F.min_field_in || field > F.max_field) return {value_class::invalid, negative, 0, 0};
        if constexpr (F.hidden) {
            sig |= frac_mask + 1;
        } else if ((sig >> (F.frac_bits - F.radix_log2)) == 0) {
            return {value_class::invalid, negative, 0, 0};   // no leading digit: unnormalised
        }
    }
    const int top = bit_width(sig) - 1;
    return {value_class::finite, negative, F.radix_log2 * (scale_field - F.bias) - F.scale + top, sig << (127 - top)};
}

// ---- Round ------------------------------------------------------------------

// The value rounded to `keep` bits below and including its leading 1:
// kept * 2^lsb_exp.  keep may be 0 or negative when the target's lowest bit
// (an IEEE denormal's) lies at or above the leading 1.
struct rounded {
    u128 kept;
    int32_t lsb_exp;
};

inline rounded round_mantissa(const unpacked &u, int keep, int mode) {
    u128 kept = 0;
    bool r, s;   // the first discarded bit, and whether any after it is set
    if (keep > 0) {
        kept = u.mant >> (128 - keep);
        const u128 rest = u.mant << keep;
        r = (rest >> 127) != 0;
        s = (rest << 1) != 0;
    } else if (keep == 0) {
        r = true;   // the leading 1 itself
        s = (u.mant << 1) != 0;
    } else {
        r = false;  // the first discarded bit lies above the leading 1
        s = true;
    }
    bool up;
    switch (mode) {
    case cvt_opt_round_nearest: up = r && (s || (kept & 1) != 0); break;
    case cvt_opt_round_vax: up = r; break;
    case cvt_opt_round_up: up = !u.negative && (r || s); break;
    case cvt_opt_round_down: up = u.negative && (r || s); break;
    default: up = false; break;
    }
    return {kept + (up ? 1 : 0), u.exp - keep + 1};
}

// A hexadecimal exponent moves the leading 1 down by 0 to 3 places so that
// the top digit of the fraction is not zero; those places are not kept.
struct placement {
    int32_t field;
    int shift;
};

template <const fp_format &F> placement place(int32_t exp) {
    const int32_t x = exp + F.scale - (F.precision() - 1);
    const int32_t q = x >= 0 ? (x + F.radix_log2 - 1) / F.radix_log2 : -(-x / F.radix_log2);
    return {q + F.bias, int(F.radix_log2 * q - x)};
}

template <const fp_format &F> int bits_kept(int32_t exp) {
    if constexpr (F.radix_log2 != 1) return F.precision() - place<F>(exp).shift;
    if constexpr (F.ieee) {
        // Down to the lowest denormal bit, wherever the leading 1 lies: a
        // denormal result is rounded once, at its own precision.
        const int32_t to_lowest = exp - F.denormal_lsb() + 1;
        return to_lowest < F.precision() ? int(to_lowest) : F.precision();
    }
    return F.precision();
}

// ---- Pack -------------------------------------------------------------------

inline subst_entry overflow_substitute(int mode, bool negative) {
    bool infinite;
    switch (mode) {
    case cvt_opt_round_zero: infinite = false; break;
    case cvt_opt_round_up: infinite = !negative; break;
    case cvt_opt_round_down: infinite = negative; break;
    default: infinite = true; break;
    }
    if (infinite) return negative ? subst_minus_inf : subst_plus_inf;
    return negative ? subst_minus_huge : subst_plus_huge;
}

template <const fp_format &F> int pack_finite(const unpacked &u, int mode, cvt_options options, void *out) {
    const bool big = (options & cvt_opt_big_endian) != 0;
    const rounded r = round_mantissa(u, bits_kept<F>(u.exp), mode);
    const int width = bit_width(r.kept);
    const int32_t exp = r.lsb_exp + width - 1;

    if (r.kept == 0 || (!F.ieee && exp < F.e_min())) {
        store_substitute<F>(u.negative ? subst_minus_zero : subst_plus_zero, out, big);
        return (options & cvt_opt_underflow_status) != 0 ? cvt_underflow : cvt_ok;
    }
    if (exp > F.e_max()) {
        store_substitute<F>(overflow_substitute(mode, u.negative), out, big);
        return cvt_overflow;
    }
    const u128 mant = r.kept << (128 - width);
    u128 field, sig;
    if (F.ieee && exp < F.e_min()) {
        field = 0;
        sig = mant >> (127 - (exp - F.denormal_lsb()));
    } else {
        const placement p = place<F>(exp);
        field = u128(p.field);
        sig = mant >> (128 - F.precision() + p.shift);
        if constexpr (F.hidden) sig &= ~(u128(1) << F.frac_bits);
    }
    const u128 sign = u128(u.negative ? 1 : 0) << (F.total_bits() - 1);
    store_image<F>(sign | field << F.frac_bits | sig, out, big);
    return cvt_ok;
}

// ---- The conversion -----------------------------------------------------------

template <const fp_format &From, const fp_format &To>
int convert(const void *in, cvt_options options, void *out) {
    const int mode = rounding_mode(options, To.default_round);
    if (mode == 0) return cvt_bad_flags;
    const bool big = (options & cvt_opt_big_endian) != 0;
    const unpacked u = unpack<From>(in, big);
    switch (u.cls) {
    case value_class::zero:
        store_substitute<To>(u.negative ? subst_minus_zero : subst_plus_zero, out, big);
        return cvt_ok;
    case value_class::invalid:
        store_substitute<To>(subst_invalid, out, big);
        return cvt_invalid_operand;
    case value_class::infinity:
        store_substitute<To>(u.negative ? subst_minus_inf : subst_plus_inf, out, big);
        if (!To.inf_is_error) return cvt_ok;
        return u.negative ? cvt_minus_infinity : cvt_plus_infinity;
    case value_class::finite: break;
    }
    return pack_finite<To>(u, mode, options, out);
}

}  // namespace kestle::foreign

// The three entry names of one conversion (kestle/cvt_foreign.h).
#define KESTLE_FOREIGN_CONVERSION(lower, UPPER, FROM, TO)                              \
    int lower(const void *in, cvt_options options, void *out) {                         \
        return ::kestle::foreign::convert<::kestle::FROM, ::kestle::TO>(in, options, out); \
    }                                                                                  \
    int lower##_(const void *in, const cvt_options *options, void *out) {               \
        return ::kestle::foreign::convert<::kestle::FROM, ::kestle::TO>(in, *options, out); \
    }                                                                                  \
    int UPPER(const void *in, const cvt_options *options, void *out) {                  \
        return ::kestle::foreign::convert<::kestle::FROM, ::kestle::TO>(in, *options, out); \
    }
