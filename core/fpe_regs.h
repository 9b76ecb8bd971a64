// The calling thread's x87 control word and MXCSR, read and programmed
// directly: the C library's fenv calls program both units together and
// cannot express a state in which they differ.
#pragma once

#include <cstdint>

namespace kestle::fpu {

// x87 control word and status word: exception bits 0 IM/IE, 1 DM/DE, 2 ZM/ZE,
// 3 OM/OE, 4 UM/UE, 5 PM/PE.
inline constexpr uint16_t x87_invalid = 1u << 0;
inline constexpr uint16_t x87_denormal = 1u << 1;
inline constexpr uint16_t x87_div0 = 1u << 2;
inline constexpr uint16_t x87_overflow = 1u << 3;
inline constexpr uint16_t x87_underflow = 1u << 4;
inline constexpr uint16_t x87_inexact = 1u << 5;
inline constexpr uint16_t x87_exceptions = 0x3F;

// MXCSR: flags in bits 0 to 5, DAZ bit 6, masks in bits 7 to 12 (flag << 7),
// FTZ bit 15.
inline constexpr uint32_t mx_invalid = 1u << 0;
inline constexpr uint32_t mx_denormal = 1u << 1;
inline constexpr uint32_t mx_div0 = 1u << 2;
inline constexpr uint32_t mx_overflow = 1u << 3;
inline constexpr uint32_t mx_underflow = 1u << 4;
inline constexpr uint32_t mx_inexact = 1u << 5;
inline constexpr uint32_t mx_flags = 0x3F;
inline constexpr uint32_t mx_daz = 1u << 6;
inline constexpr int mx_mask_shift = 7;
inline constexpr uint32_t mx_masks = mx_flags << mx_mask_shift;
inline constexpr uint32_t mx_ftz = 1u << 15;

inline uint16_t x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

inline void x87_load_control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

inline void x87_clear_exceptions() { __asm__ volatile("fnclex"); }

inline uint32_t mxcsr() {
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}

inline void load_mxcsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v)); }

// Whether the processor accepts DAZ: bit 6 of the MXCSR_MASK field of an
// FXSAVE image (a zero field means the original mask 0xFFBF, without DAZ).
bool daz_supported();

}  // namespace kestle::fpu
