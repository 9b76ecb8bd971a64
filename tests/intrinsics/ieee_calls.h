// The IEEE procedures called as compiled code calls them (every argument by
// address), and the processor's flags raised in each unit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kestle/ieee.h"
#include "tests/kit/traps.h"

namespace ieeetest {

inline constexpr int32_t underflow = 1, overflow = 2, divide_by_zero = 4, invalid = 8, inexact = 16;

inline int32_t get_flag(int32_t flag) {
    int32_t v = 7;
    __for_ieee_get_flag_(&flag, &v);
    return v;
}
inline void set_flag(int32_t flag, bool on) {
    const int32_t v = on ? -1 : 0;
    __for_ieee_set_flag_(&flag, &v);
}
inline int32_t get_halting(int32_t flag) {
    int32_t v = 7;
    __for_ieee_get_halting_mode_(&flag, &v);
    return v;
}
inline void set_halting(int32_t flag, bool on) {
    const int32_t v = on ? -1 : 0;
    __for_ieee_set_halting_mode_(&flag, &v);
}
inline int32_t get_rounding() {
    int32_t c = 77;
    __for_ieee_get_rounding_mode_(&c);
    return c;
}
inline void set_rounding(int32_t code) { __for_ieee_set_rounding_mode_(&code); }
inline int32_t get_gradual() {
    int32_t v = 7;
    ieee_arithmetic_mp_for_ieee_get_underflow_mode_k4_(&v);
    return v;
}
inline void set_gradual(bool on) {
    const int32_t v = on ? -1 : 0;
    ieee_arithmetic_mp_for_ieee_set_underflow_mode_k4_(&v);
}

// The five flags as GET_FLAG reads them, "-1 0 ..." in the order
// underflow, overflow, divide by zero, invalid, inexact.
inline std::string flags() {
    char s[64];
    snprintf(s, sizeof s, "%d %d %d %d %d", get_flag(underflow), get_flag(overflow), get_flag(divide_by_zero),
             get_flag(invalid), get_flag(inexact));
    return s;
}

// Flags raised by one instruction of one unit (a trap, when enabled, is
// taken at it).
inline void sse_overflow() { (void)kit::trap::sse_mulss(0x7F000000u, 0x7F000000u); }
inline void sse_divide_by_zero() { (void)kit::trap::sse_divss(0x3F800000u, 0); }
inline void sse_invalid() { (void)kit::trap::sse_divss(0, 0); }
inline void x87_divide_by_zero() { kit::fpu::raise_x87_div0_flag(); }
inline void x87_overflow() { (void)kit::trap::x87_fmul(1e4000L, 1e4000L); }

// A long double and an SSE operation that raise nothing themselves: they
// trap only on a flag left pending.
inline void harmless_arithmetic() {
    volatile long double a = 1.5L, b = 2.25L;
    volatile long double sum = a + b;
    (void)sum;
    (void)kit::trap::sse_addss(0x3F800000u, 0x40000000u);
}

}  // namespace ieeetest
