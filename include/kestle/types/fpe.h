// for__l_fpe_mask: the process-wide floating-point exception word, in the one
// layout that for_set_fpe_, for_get_fpe_ and for_fpe_service take and return.
#pragma once

#include <cstdint>

namespace kestle::fpe {

inline constexpr uint32_t trap_underflow = 1u << 0;
inline constexpr uint32_t trap_overflow  = 1u << 1;
inline constexpr uint32_t trap_div0      = 1u << 2;
inline constexpr uint32_t trap_invalid   = 1u << 3;
inline constexpr uint32_t trap_inexact   = 1u << 4;
inline constexpr uint32_t trap_mask      = 0x1Fu;

inline constexpr uint32_t report_overflow  = 1u << 8;
inline constexpr uint32_t report_underflow = 1u << 9;
inline constexpr uint32_t report_div0      = 1u << 10;
inline constexpr uint32_t report_invalid   = 1u << 11;
inline constexpr uint32_t report_inexact   = 1u << 12;

inline constexpr uint32_t flush_to_zero    = 1u << 16;
inline constexpr uint32_t derived_overflow = 1u << 17;   // copies of bits 1 to 3
inline constexpr uint32_t derived_div0     = 1u << 18;
inline constexpr uint32_t derived_invalid  = 1u << 19;
inline constexpr uint32_t denormals_zero   = 1u << 20;   // read back only

inline constexpr uint32_t sticky_div0      = 1u << 21;
inline constexpr uint32_t sticky_inexact   = 1u << 22;
inline constexpr uint32_t sticky_invalid   = 1u << 23;
inline constexpr uint32_t sticky_overflow  = 1u << 24;
inline constexpr uint32_t sticky_underflow = 1u << 25;
inline constexpr uint32_t sticky_mask      = 0x1Fu << 21;

}  // namespace kestle::fpe
