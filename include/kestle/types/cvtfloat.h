// Floating-format codes of items in memory and the convert kinds of units.
//
// A unit's convert kind (set at OPEN, kept in the unit block) and an item's
// floating format together pick the routine that turns the item's bytes into
// the file's form and back (the routine tables of kestle/cvt_foreign.h).
#pragma once

#include <cstdint>

// The floating format of an item in memory.
enum cvtfloat : int32_t {
    cvtfloat_none   = -1,  // the type code has no floating format of its own
    cvtfloat_vax_f  = 0,
    cvtfloat_vax_d  = 1,
    cvtfloat_vax_g  = 2,
    cvtfloat_vax_h  = 3,
    cvtfloat_ieee_s = 4,   // IEEE single
    cvtfloat_ieee_t = 5,   // IEEE double
    cvtfloat_ieee_x = 6,   // IEEE quad
};

inline constexpr int cvtfloat_count = 7;

// A unit's foreign floating format.  The INQUIRE names are in the comments.
enum convert_kind : uint8_t {
    convert_native = 0,    // IEEE ("NATIVE", "BIG_ENDIAN", "LITTLE_ENDIAN")
    convert_vaxg   = 1,    // VAX F and G ("VAXG")
    convert_vaxd   = 2,    // VAX F and D ("VAXD")
    convert_ibm    = 3,    // IBM short and long ("IBM")
    convert_cray   = 4,    // Cray ("CRAY")
    convert_fdx    = 5,    // ("FDX") converts as convert_vaxd
    convert_fgx    = 6,    // ("FGX") converts as convert_vaxg
};

inline constexpr int convert_kind_count = 7;
