// The x87 status word and the environment image of FNSTENV/FLDENV, for the
// code that sets or moves the x87 exception flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestle::fpu {

// The x87 environment as FNSTENV stores it in 32-bit protected mode.
struct x87_env {
    uint16_t control, unused0;
    uint16_t status, unused1;
    uint16_t tag, unused2;
    uint32_t ip;
    uint16_t cs, opcode;
    uint32_t dp;
    uint16_t ds, unused3;
};
static_assert(sizeof(x87_env) == 28);
static_assert(offsetof(x87_env, status) == 4);

// Status word bits beside the six exception flags: the error summary and
// busy bits, which mirror "an unmasked exception is pending".
inline constexpr uint16_t x87_error_summary = 1u << 7;
inline constexpr uint16_t x87_busy = 1u << 15;

inline uint16_t x87_status() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

// FNSTENV masks every x87 exception; the FLDENV that follows puts the
// control word back.
inline void x87_store_env(x87_env &env) { __asm__ volatile("fnstenv %0" : "=m"(env)); }
inline void x87_load_env(const x87_env &env) { __asm__ volatile("fldenv %0" : : "m"(env)); }

// The exception flags of env's status word replaced by flags (none of them
// unmasked in env's control word, so that nothing is left pending).
inline void x87_put_flags(x87_env &env, uint16_t flags) {
    env.status = static_cast<uint16_t>((env.status & ~(0x3Fu | x87_error_summary | x87_busy)) | (flags & 0x3Fu));
}

}  // namespace kestle::fpu
