// The floating formats the foreign conversions know, each described by its
// fields and rules so that one engine (cvt_foreign_engine.h) serves every
// pair.
//
// A finite value of a format is  sig * 2^(radix_log2 * (field - bias) - scale)
// where field is the exponent field and sig the integer significand: the
// stored fraction, with the leading 1 put back above it when it is hidden.
#pragma once

#include <cstdint>

#include "convert/cvt_foreign_substitutes.h"

namespace kestle {

enum class byte_layout : uint8_t {
    little,      // IEEE: low byte first (big-endian under cvt_opt_big_endian)
    big,         // IBM, Cray: sign byte first
    vax_words,   // 16-bit words, each low byte first; word 0 holds sign and exponent
};

// Where each substitute entry's image lies, for a little-endian and for a
// big-endian IEEE operand (formats without that choice point both alike).
struct subst_images {
    const uint8_t *image[subst_count][2];
};

struct fp_format {
    uint8_t bytes;
    byte_layout layout;
    uint8_t exp_bits;
    uint8_t frac_bits;       // stored significand bits below the exponent field
    bool hidden;             // the leading 1 is not stored
    uint8_t radix_log2;      // 1 for binary, 4 for hexadecimal exponents
    int32_t bias;
    int32_t scale;
    int32_t min_field_in;    // exponent fields a finite value may have when read
    int32_t max_field;
    int32_t min_field_out;   // smallest exponent field ever written
    bool ieee;               // infinities, NaNs and denormals; byte order per option
    bool vax_zero;           // exponent field 0 is zero (sign clear) or reserved (sign set)
    bool inf_is_error;       // an infinity arriving here returns 15 or 16
    uint8_t default_round;   // the rounding bit an option word of 0 stands for
    subst_images subst;

    constexpr int precision() const { return frac_bits + (hidden ? 1 : 0); }
    constexpr int total_bits() const { return 8 * bytes; }
    // The range of E for a value 1.m * 2^E that the format writes (for IEEE
    // the normal range), and the weight of the lowest denormal bit.
    constexpr int32_t e_max() const { return radix_log2 * (max_field - bias) - scale + precision() - 1; }
    constexpr int32_t e_min() const {
        return radix_log2 * (min_field_out - bias) - scale + precision() - radix_log2;
    }
    constexpr int32_t denormal_lsb() const { return radix_log2 * (1 - bias) - scale; }
};

namespace format_build {

template <class Table> constexpr subst_images ieee(const Table &t) {
    subst_images s{};
    for (int i = 0; i < subst_count; ++i) s.image[i][0] = t[i][0].data(), s.image[i][1] = t[i][1].data();
    return s;
}

template <class Table> constexpr subst_images big_endian(const Table &t) {
    subst_images s{};
    for (int i = 0; i < subst_count; ++i) s.image[i][0] = s.image[i][1] = t[i].data();
    return s;
}

// VAX has one zero, and its reserved operand stands for NaN and both
// infinities.
constexpr subst_images vax() {
    constexpr vax_entry of[subst_count] = {vax_reserved,         vax_zero,           vax_zero,
                                           vax_largest_positive, vax_largest_negative,
                                           vax_reserved,         vax_reserved};
    subst_images s{};
    for (int i = 0; i < subst_count; ++i) s.image[i][0] = s.image[i][1] = vax_c[of[i]].data();
    return s;
}

}  // namespace format_build

inline constexpr uint8_t round_ieee_default = 1;   // nearest, ties to even
inline constexpr uint8_t round_vax_default = 16;   // half away from zero

// clang-format off
//                                    bytes layout                exp frac hidden radix bias   scale  field in     max     out     ieee   vaxzero inferr default              substitutes
inline constexpr fp_format ieee_single{4,  byte_layout::little,    8,  23,  true,  1,   127,    23,     1,         254,    1,      true,  false,  false, round_ieee_default, format_build::ieee(ieee_s)};
inline constexpr fp_format ieee_double{8,  byte_layout::little,    11, 52,  true,  1,   1023,   52,     1,         2046,   1,      true,  false,  false, round_ieee_default, format_build::ieee(ieee_t)};
inline constexpr fp_format vax_f      {4,  byte_layout::vax_words, 8,  23,  true,  1,   128,    24,     1,         255,    1,      false, true,   true,  round_vax_default,  format_build::vax()};
inline constexpr fp_format vax_d      {8,  byte_layout::vax_words, 8,  55,  true,  1,   128,    56,     1,         255,    1,      false, true,   true,  round_vax_default,  format_build::vax()};
inline constexpr fp_format vax_g      {8,  byte_layout::vax_words, 11, 52,  true,  1,   1024,   53,     1,         2047,   1,      false, true,   true,  round_vax_default,  format_build::vax()};
inline constexpr fp_format vax_h      {16, byte_layout::vax_words, 15, 112, true,  1,   16384,  113,    1,         32767,  1,      false, true,   true,  round_vax_default,  format_build::vax()};
// An IBM value reads with any exponent field, but field 0 is never written.
inline constexpr fp_format ibm_short  {4,  byte_layout::big,       7,  24,  false, 4,   64,     24,     0,         127,    1,      false, false,  false, round_ieee_default, format_build::big_endian(ibm_s)};
inline constexpr fp_format ibm_long   {8,  byte_layout::big,       7,  56,  false, 4,   64,     56,     0,         127,    1,      false, false,  false, round_ieee_default, format_build::big_endian(ibm_l)};
inline constexpr fp_format cray_64    {8,  byte_layout::big,       15, 48,  false, 1,   16384,  48,     0x2000,    0x5FFF, 0x2000, false, false,  true,  round_ieee_default, format_build::big_endian(cray)};
// clang-format on

static_assert(ieee_single.e_max() == 127 && ieee_single.e_min() == -126 && ieee_single.denormal_lsb() == -149);
static_assert(ieee_double.e_max() == 1023 && ieee_double.e_min() == -1022 && ieee_double.denormal_lsb() == -1074);
static_assert(vax_f.e_max() == 126 && vax_f.e_min() == -128);
static_assert(vax_d.e_max() == 126 && vax_d.e_min() == -128 && vax_d.precision() == 56);
static_assert(vax_g.e_max() == 1022 && vax_g.e_min() == -1024);
static_assert(vax_h.e_max() == 16382 && vax_h.e_min() == -16384 && vax_h.precision() == 113);
static_assert(ibm_short.e_max() == 251 && ibm_short.e_min() == -256);
static_assert(ibm_long.e_max() == 251 && ibm_long.e_min() == -256);
static_assert(cray_64.e_max() == 8190 && cray_64.e_min() == -8193);
static_assert(vax_h.total_bits() == 1 + 15 + 112 && vax_d.total_bits() == 1 + 8 + 55 && cray_64.total_bits() == 1 + 15 + 48);

}  // namespace kestle
