// The x87 underflow fix-up.  Under flush-to-zero the SSE unit never traps on
// underflow, but the x87 unit has no flush mode: when its underflow trap is
// on, the handler finds the instruction at the saved last-instruction
// pointer and stores +0 where that instruction put (or would have put) its
// tiny result, in the saved context, so the program resumes as if the unit
// had flushed.

#include <cstdint>
#include <cstring>

#include "core/fpe_regs.h"
#include "core/signals_internal.h"
#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "kestle/types/messages.h"

namespace {

// An instruction is at most 15 bytes long: more prefixes than that are no
// instruction, and the decoder stops there.
constexpr int max_prefixes = 14;

bool is_prefix(uint8_t b) {
    switch (b) {
    case 0xF0: case 0xF2: case 0xF3: case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67:
        return true;
    default:
        return false;   // REX prefixes included: they end the prefixes
    }
}

// What the fix-up does for one instruction form.
struct fixup {
    enum kind_t { not_handled, zero_register, zero_memory, nothing } kind = not_handled;
    int st = 0;          // zero_register: the stack register ST(st)
    int bytes = 0;       // zero_memory: the operand size at the data pointer
    bool pop = false;    // then pop the stack, as the instruction would have
};

constexpr fixup not_handled{};
constexpr fixup zero_st(int k, bool pop = false) { return {fixup::zero_register, k, 0, pop}; }
constexpr fixup zero_memory(int bytes, bool pop) { return {fixup::zero_memory, 0, bytes, pop}; }
constexpr fixup nothing_stored{fixup::nothing, 0, 0, false};

fixup decode_d9(uint8_t modrm, int reg, bool register_form) {
    // Only the single-precision stores have a known memory operand size;
    // the register forms of /2 and /3 (FNOP and a reserved form) store nothing.
    if (!register_form && (reg == 2 || reg == 3)) return zero_memory(4, reg == 3);
    switch (modrm) {
    case 0xF0: case 0xF1: case 0xF3: case 0xF5: case 0xF8: case 0xF9: case 0xFD: case 0xFE:
        return zero_st(0);        // F2XM1, FYL2X, FPATAN, FPREM1, FPREM, FYL2XP1, FSCALE, FSIN
    case 0xF2:
        return zero_st(1);        // FPTAN pushed 1.0 over its result
    default:
        return not_handled;
    }
}

fixup decode_dd(uint8_t modrm, int reg, int i, bool register_form) {
    if (modrm >= 0xD0 && modrm <= 0xD7) return zero_st(i);                // FST ST(i)
    if (modrm >= 0xD8 && modrm <= 0xDF) return zero_st(i, true);          // FSTP ST(i)
    if (!register_form && (reg == 2 || reg == 3)) return zero_memory(8, reg == 3);
    return not_handled;
}

fixup decode_de(uint8_t modrm, int reg, int i, bool register_form) {
    if (register_form) {
        if (modrm >= 0xD0 && modrm <= 0xDF) return not_handled;
        // FADDP, FMULP, FSUBRP, FSUBP, FDIVRP, FDIVP have popped already: the
        // result that was ST(i) is now ST(i-1); with i = 0 it was popped away.
        return i == 0 ? nothing_stored : zero_st(i - 1);
    }
    return (reg == 2 || reg == 3) ? not_handled : zero_st(0);
}

fixup decode(uint8_t opcode, uint8_t modrm) {
    const int reg = (modrm >> 3) & 7;
    const int i = modrm & 7;
    const bool register_form = modrm >= 0xC0;
    switch (opcode) {
    case 0xD8: return (reg == 2 || reg == 3) ? not_handled : zero_st(0);
    case 0xD9: return decode_d9(modrm, reg, register_form);
    case 0xDA: return zero_st(0);
    // Of the DB group only FSTP m80 has a known operand size.
    case 0xDB: return (!register_form && reg == 7) ? zero_memory(10, true) : not_handled;
    case 0xDC:
        if (reg == 2 || reg == 3) return not_handled;
        return register_form ? zero_st(i) : zero_st(0);
    case 0xDD: return decode_dd(modrm, reg, i, register_form);
    case 0xDE: return decode_de(modrm, reg, i, register_form);
    default: return not_handled;
    }
}

void zero_register(_libc_fpstate &fp, int k) { memset(&fp._st[k], 0, 10); }

// Pops the saved stack as the processor would: the registers move up one
// place (ST(0) goes round to ST(7)), the physical register at TOP becomes
// empty and TOP advances.
void pop(_libc_fpstate &fp) {
    const _libc_fpxreg old0 = fp._st[0];
    for (int k = 0; k < 7; ++k) fp._st[k] = fp._st[k + 1];
    fp._st[7] = old0;
    unsigned top = (fp.swd >> 11) & 7u;
    fp.ftw = static_cast<uint16_t>(fp.ftw & ~(1u << top));
    top = (top + 1) & 7u;
    fp.swd = static_cast<uint16_t>((fp.swd & ~0x3800u) | top << 11);
}

bool apply(_libc_fpstate &fp, const fixup &f) {
    switch (f.kind) {
    case fixup::not_handled:
        return false;
    case fixup::zero_register:
        zero_register(fp, f.st);
        break;
    case fixup::zero_memory:
        if (fp.rdp == 0) return false;
        memset(reinterpret_cast<void *>(fp.rdp), 0, static_cast<size_t>(f.bytes));
        break;
    case fixup::nothing:
        break;
    }
    if (f.pop) pop(fp);
    return true;
}

// The report of an underflow that was fixed up (or that had no instruction
// to fix): counted under bit 9, the first two reported.
void report_fixed_underflow(ucontext_t *ctx) {
    if ((static_cast<uint32_t>(for__l_fpe_mask) & kestle::fpe::report_underflow) != 0) {
        if (++for__l_undcnt < 3) {
            for_excpt_info *block = for__l_excpt_info;
            if (block != nullptr) block->fp_trap = 1;
            for__issue_diagnostic(kestle::msg::floating_underflow, 0);
            block = for__l_excpt_info;
            if (block != nullptr) block->fp_trap = 0;
        }
    }
    if (for_check_env_name("FOR_DUMP_EXCEPTION_INFO")) kestle::dump_dfil_exception_info(SIGFPE, nullptr, ctx);
}

int not_fixed() {
    ++for__l_undcnt;
    return kestle::msg::floating_underflow;
}

}  // namespace

namespace kestle {

int handle_flt_und(ucontext_t *ctx) {
    const bool flush = (static_cast<uint32_t>(for__l_fpe_mask) & fpe::flush_to_zero) != 0;
    _libc_fpstate *fp = ctx != nullptr ? ctx->uc_mcontext.fpregs : nullptr;
    const auto *ip = fp != nullptr ? reinterpret_cast<const uint8_t *>(fp->rip) : nullptr;
    if (!flush) return not_fixed();
    if (ip == nullptr) {
        report_fixed_underflow(ctx);
        return msg::floating_underflow;
    }
    int n = 0;
    while (n < max_prefixes && is_prefix(ip[n])) ++n;
    if (!apply(*fp, decode(ip[n], ip[n + 1]))) return not_fixed();
    fp->swd = static_cast<uint16_t>(fp->swd & ~(fpu::x87_underflow | fpu::x87_inexact));
    report_fixed_underflow(ctx);
    return 0;
}

}  // namespace kestle
