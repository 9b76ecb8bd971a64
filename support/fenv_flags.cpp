// Setting floating-point flags without a trap.  A flag set in the x87
// status word while the x87 control word unmasks its exception traps at the
// next x87 instruction, which may be far from here (the C library's
// fesetexceptflag does that); a flag set in MXCSR never traps, whatever its
// mask.  So every flag is set in MXCSR alone, and the flags being set or
// cleared leave the x87 status word.

#include <fenv.h>

#include <cstddef>
#include <cstdint>

#include "core/fpe_regs.h"
#include "kestle/support.h"
#include "support/export_alias.h"

namespace {

using namespace kestle::fpu;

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

constexpr uint16_t x87_error_summary = 1u << 7;
constexpr uint16_t x87_busy = 1u << 15;

uint16_t x87_status() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

void clear_x87_flags(uint16_t which) {
    x87_env env;
    // FNSTENV masks every x87 exception; FLDENV puts the control word back.
    __asm__ volatile("fnstenv %0" : "=m"(env));
    env.status = static_cast<uint16_t>(env.status & ~which);
    if ((env.status & ~env.control & x87_exceptions) == 0)
        env.status = static_cast<uint16_t>(env.status & ~(x87_error_summary | x87_busy));
    __asm__ volatile("fldenv %0" : : "m"(env));
}

}  // namespace

int for__fesetexceptflag(const fexcept_t *flags, int excepts) {
    const auto which = static_cast<uint16_t>(static_cast<unsigned>(excepts) & x87_exceptions);
    if ((x87_status() & which) != 0) clear_x87_flags(which);
    const uint32_t mx = mxcsr();
    const uint32_t next = (mx & ~static_cast<uint32_t>(which)) | (*flags & which);
    if (next != mx) load_mxcsr(next);
    return 0;
}

KESTLE_EXPORT_BOUND(for__fesetexceptflag)
