// Setting floating-point flags without a trap.  A flag set in the x87
// status word while the x87 control word unmasks its exception traps at the
// next x87 instruction, which may be far from here (the C library's
// fesetexceptflag does that); a flag set in MXCSR never traps, whatever its
// mask.  So every flag is set in MXCSR alone, and the flags being set or
// cleared leave the x87 status word.

#include <fenv.h>

#include <cstdint>

#include "core/fpe_regs.h"
#include "kestle/support.h"
#include "support/export_alias.h"
#include "support/x87_env.h"

namespace {

using namespace kestle::fpu;

void clear_x87_flags(uint16_t which) {
    x87_env env;
    x87_store_env(env);
    const auto kept = static_cast<uint16_t>(env.status & x87_exceptions & ~which);
    // A flag of another caller's making may still be pending under an
    // unmasked exception: its summary bits stay then.
    const auto summary = static_cast<uint16_t>(env.status & (x87_error_summary | x87_busy));
    x87_put_flags(env, kept);
    if ((kept & ~env.control) != 0) env.status = static_cast<uint16_t>(env.status | summary);
    x87_load_env(env);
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
