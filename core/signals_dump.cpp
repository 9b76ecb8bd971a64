// The exception dump of FOR_DUMP_EXCEPTION_INFO: the signal, its information
// and the machine context, on standard output.  The labels are the ones
// users' tools look for and do not change with the platform's names; fields
// the platform does not keep are printed from the nearest thing it does.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/signals_internal.h"

namespace {

using ulong = unsigned long;

struct named_register {
    const char *name;
    int index;   // into gregs; -1, -2, -3 for cs, fs, gs out of REG_CSGSFS
};
constexpr int seg_cs = -1, seg_fs = -2, seg_gs = -3;
constexpr named_register general_registers[] = {
    {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX},   {"rdi", REG_RDI},
    {"rsi", REG_RSI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},     {"r9", REG_R9},
    {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},   {"r14", REG_R14},
    {"r15", REG_R15}, {"rip", REG_RIP}, {"rflags", REG_EFL}, {"cs", seg_cs}, {"fs", seg_fs},
    {"gs", seg_gs},
};

ulong general_register(const mcontext_t &mc, int index) {
    const auto csgsfs = static_cast<uint64_t>(mc.gregs[REG_CSGSFS]);   // cs, gs, fs, ss: 16 bits each
    switch (index) {
    case seg_cs: return csgsfs & 0xFFFF;
    case seg_gs: return (csgsfs >> 16) & 0xFFFF;
    case seg_fs: return (csgsfs >> 32) & 0xFFFF;
    default: return static_cast<ulong>(mc.gregs[index]);
    }
}

struct bit_field {
    const char *name;
    int shift;
    int width;
};
constexpr bit_field control_word_fields[] = {
    {"invalid", 0, 1}, {"denorm", 1, 1}, {"zdiv", 2, 1}, {"ovrfl", 3, 1},
    {"undfl", 4, 1},   {"precis", 5, 1}, {"pc", 8, 2},   {"rc", 10, 2},
};
constexpr bit_field status_word_fields[] = {
    {"invalid", 0, 1}, {"denorm", 1, 1}, {"zdiv", 2, 1}, {"ovrfl", 3, 1},  {"undfl", 4, 1},
    {"precis", 5, 1},  {"stkflt", 6, 1}, {"errsumm", 7, 1}, {"c0", 8, 1}, {"c1", 9, 1},
    {"c2", 10, 1},     {"tos", 11, 3},   {"c3", 14, 1},  {"busy", 15, 1},
};

template <size_t N>
void print_bits(const char *word, unsigned value, const bit_field (&fields)[N]) {
    for (const bit_field &f : fields)
        printf("p_ctx->uc_mcontext->fs.%s.%-7s = %x\n", word, f.name, (value >> f.shift) & ((1u << f.width) - 1));
}

void print_siginfo(const siginfo_t &info) {
    printf("\nDump of siginfo struct:\n\n");
    printf("p_siginfo->si_signo = %d\np_siginfo->si_errno = %d\np_siginfo->si_code  = %d\n"
           "p_siginfo->_sifields._sigfault.si_addr = %16.16lx\n",
           info.si_signo, info.si_errno, info.si_code, reinterpret_cast<ulong>(info.si_addr));
}

void print_context_header(const ucontext_t &ctx) {
    uint32_t mask32 = 0;
    memcpy(&mask32, &ctx.uc_sigmask, sizeof mask32);
    printf("p_ctx->uc_sigmask = %8.8x\n", mask32);
    printf("p_ctx->uc_link    = %16.16lx\n", reinterpret_cast<ulong>(ctx.uc_link));
    printf("p_ctx->uc_stack.ss_sp    = %16.16lx\n", reinterpret_cast<ulong>(ctx.uc_stack.ss_sp));
    printf("p_ctx->uc_stack.ss_flags = %8.8x\n", static_cast<unsigned>(ctx.uc_stack.ss_flags));
    printf("p_ctx->uc_stack.ss_size  = %lu\n", static_cast<ulong>(ctx.uc_stack.ss_size));
    printf("p_ctx->uc_mcsize = %lu\n", static_cast<ulong>(sizeof(mcontext_t)));
    const mcontext_t &mc = ctx.uc_mcontext;
    printf("p_ctx->uc_mcontext->es.trapno     = %8.8x\n", static_cast<unsigned>(mc.gregs[REG_TRAPNO]));
    printf("p_ctx->uc_mcontext->es.err        = %8.8x\n", static_cast<unsigned>(mc.gregs[REG_ERR]));
    printf("p_ctx->uc_mcontext->es.faultvaddr = %16.16lx\n", static_cast<ulong>(mc.gregs[REG_CR2]));
    for (const named_register &r : general_registers)
        printf("p_ctx->uc_mcontext->ss.%-6s = %16.16lx\n", r.name, general_register(mc, r.index));
}

// The 64-bit save image has no selectors: the words where the 32-bit image
// keeps them hold the upper halves of the instruction and operand pointers.
void print_fp_state(const _libc_fpstate &fp) {
    print_bits("fpu_fcw", fp.cwd, control_word_fields);
    print_bits("fpu_fsw", fp.swd, status_word_fields);
    const struct {
        const char *name;
        unsigned value;
    } words[] = {
        {"fpu_ftw", fp.ftw & 0xFFu},
        {"fpu_fop", fp.fop},
        {"fpu_ip", static_cast<unsigned>(fp.rip)},
        {"fpu_cs", static_cast<unsigned>(fp.rip >> 32)},
        {"fpu_dp", static_cast<unsigned>(fp.rdp)},
        {"fpu_ds", static_cast<unsigned>(fp.rdp >> 32)},
        {"fpu_mxcsr", fp.mxcsr},
        {"fpu_mxcsrmask", fp.mxcr_mask},
    };
    for (const auto &w : words) printf("p_ctx->uc_mcontext->fs.%-13s = %8.8x\n", w.name, w.value);
    for (int r = 0; r < 8; ++r) {
        unsigned char bytes[10];
        memcpy(bytes, &fp._st[r], sizeof bytes);
        printf("p_ctx->uc_mcontext->fs.fpu_stmm%d.mmst_reg  = ", r);
        for (int b = 9; b >= 0; --b) printf("%02x", bytes[b]);
        printf("\n");
    }
    for (int r = 0; r < 16; ++r) {
        unsigned char bytes[16];
        memcpy(bytes, &fp._xmm[r], sizeof bytes);
        printf("p_ctx->uc_mcontext->fs.fpu_xmm%d.xmm_reg%s= ", r, r < 10 ? "  " : " ");
        for (int b = 0; b < 16; ++b) printf("%02x", bytes[b]);
        printf("\n");
    }
}

}  // namespace

namespace kestle {

void dump_dfil_exception_info(int sig, const siginfo_t *info, const ucontext_t *ctx) {
    printf("signum = %d, p_siginfo = %16.16lx, p_ctx = %16.16lx.\n", sig, reinterpret_cast<ulong>(info),
           reinterpret_cast<ulong>(ctx));
    if (info != nullptr) print_siginfo(*info);
    if (ctx != nullptr) {
        printf("\nDump of ucontext struct:\n\n");
        print_context_header(*ctx);
        static const _libc_fpstate no_fp_state{};
        print_fp_state(ctx->uc_mcontext.fpregs != nullptr ? *ctx->uc_mcontext.fpregs : no_fp_state);
    }
    // Standard output may be a file, buffered: the dump must be out before
    // the message on standard error and before the process ends by abort().
    fflush(stdout);
}

}  // namespace kestle
