// Which floating-point message a SIGFPE gets.

#include <cstdint>

#include "core/fpe_regs.h"
#include "core/signals_internal.h"
#include "kestle/core.h"
#include "kestle/types/messages.h"

namespace {

namespace msg = kestle::msg;

// The signalling NaNs with which compiled code marks uninitialised reals.
constexpr uint32_t uninit_single = 0x7FBADDADu;
constexpr uint64_t uninit_double = 0x7FF7BADDADBADDADull;

// Trap numbers of the saved context.
constexpr long trap_divide_error = 0;
constexpr long trap_overflow = 4;
constexpr long trap_x87 = 16;
constexpr long trap_simd = 19;

uint32_t xmm_low32(const _libc_fpstate &fp, int r) { return fp._xmm[r].element[0]; }
uint64_t xmm_low64(const _libc_fpstate &fp, int r) {
    return static_cast<uint64_t>(fp._xmm[r].element[1]) << 32 | fp._xmm[r].element[0];
}

// An invalid operation whose operand carries the uninitialised-value pattern
// gets a message of its own.  Only a legacy-encoded scalar instruction (F3
// single, F2 double) is recognised, by its first byte.
int invalid_operation(const siginfo_t *info, const ucontext_t *ctx) {
    for_excpt_info *block = for__l_excpt_info;
    if (block == nullptr) return msg::floating_invalid;
    block->fp_trap = 1;
    // si_addr is the faulting instruction only for a fault the processor
    // raised (si_code > 0); for a signal sent by a process it holds the
    // sender's ids, and reading through it would fault inside the handler.
    if (info == nullptr || info->si_code <= 0 || info->si_addr == nullptr) return msg::floating_invalid;
    if (ctx == nullptr || ctx->uc_mcontext.fpregs == nullptr) return msg::floating_invalid;
    const _libc_fpstate &fp = *ctx->uc_mcontext.fpregs;
    const unsigned char first = *static_cast<const unsigned char *>(info->si_addr);
    if (first == 0xF3 && (xmm_low32(fp, 0) == uninit_single || xmm_low32(fp, 1) == uninit_single))
        return msg::floating_invalid_uninit;
    if (first == 0xF2 && (xmm_low64(fp, 0) == uninit_double || xmm_low64(fp, 1) == uninit_double))
        return msg::floating_invalid_uninit;
    return msg::floating_invalid;
}

int underflow(ucontext_t *ctx, bool allow_fixup) {
    return allow_fixup ? kestle::handle_flt_und(ctx) : msg::floating_underflow;
}

// The exceptions in the order they are tested, with their bit in the x87
// control and status words and in the MXCSR flags (its masks are the flags
// shifted left by 7).
enum class fp_kind { invalid, div0, overflow, underflow, inexact };
struct exception_bits {
    fp_kind kind;
    uint16_t x87;
    uint32_t mx;
};
constexpr exception_bits tested[] = {
    {fp_kind::invalid, kestle::fpu::x87_invalid, kestle::fpu::mx_invalid},
    {fp_kind::div0, kestle::fpu::x87_div0, kestle::fpu::mx_div0},
    {fp_kind::overflow, kestle::fpu::x87_overflow, kestle::fpu::mx_overflow},
    {fp_kind::underflow, kestle::fpu::x87_underflow, kestle::fpu::mx_underflow},
    {fp_kind::inexact, kestle::fpu::x87_inexact, kestle::fpu::mx_inexact},
};

int by_kind(fp_kind k, const siginfo_t *info, ucontext_t *ctx, bool allow_fixup) {
    switch (k) {
    case fp_kind::invalid: return invalid_operation(info, ctx);
    case fp_kind::div0: return msg::floating_divide_by_zero;
    case fp_kind::overflow: return msg::floating_overflow;
    case fp_kind::underflow: return underflow(ctx, allow_fixup);
    case fp_kind::inexact: return msg::floating_inexact;
    }
    return msg::floating_point_exception;
}

// Without a signal code: the trap number and the unmasked, raised exception
// of the unit that trapped.
int by_trap_number(const siginfo_t *info, ucontext_t *ctx, bool allow_fixup) {
    if (ctx == nullptr) return msg::floating_point_exception;
    const long trap = static_cast<long>(ctx->uc_mcontext.gregs[REG_TRAPNO]);
    if (trap == trap_divide_error) return msg::integer_divide_by_zero;
    if (trap == trap_overflow) return msg::integer_overflow;
    if ((trap != trap_x87 && trap != trap_simd) || ctx->uc_mcontext.fpregs == nullptr)
        return msg::floating_point_exception;
    const _libc_fpstate &fp = *ctx->uc_mcontext.fpregs;
    for (const exception_bits &e : tested) {
        const bool raised = trap == trap_x87
                                ? (fp.cwd & e.x87) == 0 && (fp.swd & e.x87) != 0
                                : (fp.mxcsr & (e.mx << kestle::fpu::mx_mask_shift)) == 0 && (fp.mxcsr & e.mx) != 0;
        if (raised) return by_kind(e.kind, info, ctx, allow_fixup);
    }
    return msg::floating_point_exception;
}

}  // namespace

namespace kestle {

int classify_fpe(const siginfo_t *info, ucontext_t *ctx, bool allow_fixup) {
    if (info == nullptr) return msg::floating_point_exception;
    switch (info->si_code) {
    case 0: return by_trap_number(info, ctx, allow_fixup);
    case FPE_FLTDIV: return msg::floating_divide_by_zero;
    case FPE_FLTOVF: return msg::floating_overflow;
    case FPE_FLTUND: return underflow(ctx, allow_fixup);
    case FPE_FLTRES: return msg::floating_inexact;
    case FPE_FLTINV: return invalid_operation(info, ctx);
    case FPE_FLTSUB: return msg::bounds_trap;
    case FPE_INTDIV: return msg::integer_divide_by_zero;
    case FPE_INTOVF: return msg::integer_overflow;
    default: return msg::floating_point_exception;
    }
}

}  // namespace kestle
