// The extended options record of the conversion front-ends: unit and edit
// modes that the flags and options words have no room for.  Passed by value;
// at 8 bytes it travels in one integer register, as a 64-bit word would.
#pragma once

#include <cstdint>

struct extended_options {
    uint32_t size;   // callers set 4; no converter examines it
    uint32_t bits;
};
static_assert(sizeof(extended_options) == 8);
static_assert(alignof(extended_options) == 4);

// The bits word, by value.
namespace kestle::xo {

// Logical L and G output: any non-zero value is true (the unit's nonzero-true
// convention).  Real G output: the list-directed choice of F or E form.
inline constexpr uint32_t nonzero_true        = 1;
inline constexpr uint32_t list_g_choice       = 1;
inline constexpr uint32_t minus_zero          = 2;    // -0.0 keeps its minus sign
inline constexpr uint32_t decimal_comma       = 4;
inline constexpr uint32_t no_optional_zero    = 8;    // also the E-type mode with the E-family flags
inline constexpr uint32_t keep_exponent_letter = 16;
inline constexpr uint32_t minus_on_zero_digits = 64;  // a negative value printed as all zeros keeps '-'
// binary32 input: a result in the subnormal range is an underflow.
inline constexpr uint32_t subnormal_underflow = 0x100;

}  // namespace kestle::xo
