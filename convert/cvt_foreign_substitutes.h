// The special values that the foreign conversions write in place of a value
// the target cannot hold: its invalid value, signed zeros, largest values
// and the stand-ins for infinities.  Each entry is the byte image as it lies
// in memory; the IEEE tables hold a little-endian and a big-endian image of
// every entry, chosen by cvt_opt_big_endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestle {

// Order of the seven entries of the IEEE, IBM and Cray tables.
enum subst_entry : uint8_t {
    subst_invalid,
    subst_plus_zero,
    subst_minus_zero,
    subst_plus_huge,
    subst_minus_huge,
    subst_plus_inf,
    subst_minus_inf,
    subst_count,
};

template <size_t N> using byte_image = std::array<uint8_t, N>;

namespace subst_build {

template <size_t N> constexpr byte_image<N> big_endian(uint64_t v) {
    byte_image<N> b{};
    for (size_t i = 0; i < N; ++i) b[N - 1 - i] = uint8_t(v >> (8 * i));
    return b;
}

template <size_t N> constexpr byte_image<N> little_endian(uint64_t v) {
    byte_image<N> b{};
    for (size_t i = 0; i < N; ++i) b[i] = uint8_t(v >> (8 * i));
    return b;
}

// Every entry as {little-endian image, big-endian image}.
template <size_t N>
constexpr std::array<std::array<byte_image<N>, 2>, subst_count> ieee_table(
        const std::array<uint64_t, subst_count> &values) {
    std::array<std::array<byte_image<N>, 2>, subst_count> t{};
    for (size_t i = 0; i < subst_count; ++i) t[i] = {little_endian<N>(values[i]), big_endian<N>(values[i])};
    return t;
}

template <size_t N>
constexpr std::array<byte_image<N>, subst_count> big_endian_table(
        const std::array<uint64_t, subst_count> &values) {
    std::array<byte_image<N>, subst_count> t{};
    for (size_t i = 0; i < subst_count; ++i) t[i] = big_endian<N>(values[i]);
    return t;
}

// A VAX value of 16-bit words, each stored low byte first, word 0 first.
constexpr byte_image<16> vax_words(uint16_t word0, uint16_t other_words) {
    byte_image<16> b{};
    for (size_t w = 0; w < 8; ++w) {
        const uint16_t v = w == 0 ? word0 : other_words;
        b[2 * w] = uint8_t(v);
        b[2 * w + 1] = uint8_t(v >> 8);
    }
    return b;
}

}  // namespace subst_build

// NaN has its quiet bit clear and every other fraction bit set; huge is the
// largest finite value.
inline constexpr auto ieee_s = subst_build::ieee_table<4>({
    0x7FBFFFFF, 0x00000000, 0x80000000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000});
inline constexpr auto ieee_t = subst_build::ieee_table<8>({
    0x7FF7FFFFFFFFFFFF, 0x0000000000000000, 0x8000000000000000, 0x7FEFFFFFFFFFFFFF,
    0xFFEFFFFFFFFFFFFF, 0x7FF0000000000000, 0xFFF0000000000000});

// VAX entries: a conversion uses the first 4, 8 or 16 bytes of each.
enum vax_entry : uint8_t { vax_reserved, vax_zero, vax_largest_positive, vax_largest_negative, vax_entry_count };
inline constexpr std::array<byte_image<16>, vax_entry_count> vax_c = {
    subst_build::vax_words(0x8000, 0x0000),   // reserved operand: sign set, exponent 0
    subst_build::vax_words(0x0000, 0x0000),
    subst_build::vax_words(0x7FFF, 0xFFFF),
    subst_build::vax_words(0xFFFF, 0xFFFF),
};

// IBM has no infinity: its infinity entries are the largest values.  The
// Cray invalid value and +infinity share the exponent field 0x6000, the first
// one that reads as invalid.
inline constexpr auto ibm_s = subst_build::big_endian_table<4>({
    0xFF000000, 0x00000000, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF});
inline constexpr auto ibm_l = subst_build::big_endian_table<8>({
    0xFF00000000000000, 0x0000000000000000, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF,
    0xFFFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF});
inline constexpr auto cray = subst_build::big_endian_table<8>({
    0x6000000000000000, 0x0000000000000000, 0x8000000000000000, 0x5FFFFFFFFFFFFFFF,
    0xDFFFFFFFFFFFFFFF, 0x6000000000000000, 0xE000000000000000});

}  // namespace kestle
