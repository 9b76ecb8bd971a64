// The values of the IEEE module constants, and the opaque IEEE_STATUS_TYPE
// and IEEE_MODES_TYPE values, whose storage compiled code owns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestle::ieee {

// IEEE flag codes: each is also the trap-enable bit of its exception in
// for__l_fpe_mask.
inline constexpr int32_t flag_underflow = 1;
inline constexpr int32_t flag_overflow = 2;
inline constexpr int32_t flag_divide_by_zero = 4;
inline constexpr int32_t flag_invalid = 8;
inline constexpr int32_t flag_inexact = 16;

// IEEE rounding codes; 0 to 3 are the processor's rounding-field values
// 0x000, 0x400, 0x800 and 0xC00.
inline constexpr int32_t round_nearest = 0;
inline constexpr int32_t round_down = 1;
inline constexpr int32_t round_up = 2;
inline constexpr int32_t round_to_zero = 3;
inline constexpr int32_t round_other = 4;
inline constexpr int32_t round_away = 5;

// IEEE class codes.  Every class but the NaNs is even for a clear sign bit
// and odd for a set one.
inline constexpr int32_t class_signaling_nan = 0;
inline constexpr int32_t class_quiet_nan = 1;
inline constexpr int32_t class_positive_inf = 2;
inline constexpr int32_t class_negative_inf = 3;
inline constexpr int32_t class_positive_normal = 4;
inline constexpr int32_t class_negative_normal = 5;
inline constexpr int32_t class_positive_subnormal = 6;
inline constexpr int32_t class_negative_subnormal = 7;
inline constexpr int32_t class_positive_zero = 8;
inline constexpr int32_t class_negative_zero = 9;
inline constexpr int32_t class_other_value = 10;

}  // namespace kestle::ieee

// IEEE_STATUS_TYPE: the whole floating-point state.
struct ieee_status_record {
    uint16_t x87_status;    // exception flags in bits 0-5
    uint16_t x87_control;
    uint32_t mxcsr;
    uint32_t fpe_state;     // the for_get_fpe_ state word (for__l_fpe_mask layout)
};
static_assert(sizeof(ieee_status_record) == 12);
static_assert(offsetof(ieee_status_record, x87_status) == 0);
static_assert(offsetof(ieee_status_record, x87_control) == 2);
static_assert(offsetof(ieee_status_record, mxcsr) == 4);
static_assert(offsetof(ieee_status_record, fpe_state) == 8);

// IEEE_MODES_TYPE: the modes without the flags, packed into 10 bytes.
struct __attribute__((packed)) ieee_modes_record {
    uint16_t x87_control;
    uint32_t mxcsr;
    uint32_t fpe_state;
};
static_assert(sizeof(ieee_modes_record) == 10);
static_assert(offsetof(ieee_modes_record, x87_control) == 0);
static_assert(offsetof(ieee_modes_record, mxcsr) == 2);
static_assert(offsetof(ieee_modes_record, fpe_state) == 6);
