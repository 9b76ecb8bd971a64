// The signal handler on prepared machine contexts: every row of the
// floating-point classification and every instruction form of the underflow
// fix-up, including those no test can make the processor raise on demand.
// The handler is called as the kernel calls it, with a siginfo_t and a
// ucontext_t whose saved floating-point state points at our own bytes.

#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"

namespace {

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// The three arguments a signal handler receives, owned by one object. uc points into fp of the
// same object, so a Prepared must stay where it was built: a copy would still point at the
// original's state.
struct Prepared {
    ucontext_t uc{};
    _libc_fpstate fp{};
    siginfo_t si{};
    // Everything else is zero from the member initialisers, including the trap number and the x87
    // instruction and data pointers. Tests rely on that when they leave a field unset.
    explicit Prepared(int code) {
        uc.uc_mcontext.fpregs = &fp;
        si.si_signo = SIGFPE;
        si.si_code = code;
        fp.cwd = 0x037F;
        fp.mxcsr = 0x1F80;
    }
    // An ordinary call, not a real signal. If the handler decides to resume, it returns here and
    // the changes it made to fp can be inspected.
    void deliver() { for__signal_handler(SIGFPE, &si, &uc); }
};

// Gives the runtime its exception word, then puts the real registers back to all masked. The
// handler then works under the wanted settings while the test's own code cannot trap.
void start(uint32_t word) {
    for_rtl_init_(nullptr, nullptr);
    for_set_fpe_(&word);
    // The process itself keeps running with every trap masked.
    uint32_t mx = 0x1F80;
    __asm__ volatile("ldmxcsr %0" : : "m"(mx));
    uint16_t cw = 0x037F;
    // fnclex drops raised x87 flags first, so that none is pending when the control word is
    // loaded.
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}

struct Outcome {
    const char *err;
    int exit_status;   // -1: ends by SIGABRT
};

// Standard error is compared whole, so an extra or repeated message fails the test even when the
// process ends in the right way.
void expect_outcome(const kit::ChildResult &r, const Outcome &o, const std::string &name) {
    if (o.exit_status >= 0) EXPECT_TRUE(r.exited && r.status == o.exit_status) << name << describe(r);
    else EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << name << describe(r);
    EXPECT_EQ(r.err, o.err) << name;
}

// Floating-point conditions end by SIGABRT after their message. The integer and array-bounds
// conditions further down exit with their message number instead.
constexpr Outcome fp_exception = {"viruvi: error (75): floating point exception\n", -1};
constexpr Outcome fp_div0 = {"viruvi: error (73): floating divide by zero\n", -1};
constexpr Outcome fp_overflow = {"viruvi: error (72): floating overflow\n", -1};
constexpr Outcome fp_underflow = {"viruvi: error (74): floating underflow\n", -1};
constexpr Outcome fp_inexact = {"viruvi: error (140): floating inexact\n", -1};
constexpr Outcome fp_invalid = {"viruvi: error (65): floating invalid\n", -1};
constexpr Outcome fp_uninit = {"viruvi: error (182): floating invalid - possible uninitialized real/complex variable.\n",
                               -1};
constexpr Outcome int_div0 = {"viruvi: severe (71): integer divide by zero\n", 71};
constexpr Outcome int_overflow = {"viruvi: severe (70): integer overflow\n", 70};
constexpr Outcome bounds = {"viruvi: severe (138): array index out of bounds (SIGTRAP)\n", 138};

TEST(Classification, BySignalCode) {
    struct Case { int code; Outcome out; } const cases[] = {
        {FPE_FLTDIV, fp_div0}, {FPE_FLTOVF, fp_overflow}, {FPE_FLTUND, fp_underflow}, {FPE_FLTRES, fp_inexact},
        {FPE_FLTINV, fp_invalid}, {FPE_FLTSUB, bounds}, {FPE_INTDIV, int_div0}, {FPE_INTOVF, int_overflow},
        {99, fp_exception}, {SI_QUEUE, fp_exception},
    };
    for (const Case &c : cases) {
        // Captured by value, so the child works on its own copy of the code.
        const int code = c.code;
        const auto r = kit::run_child([code] {
            start(0);
            Prepared p(code);
            p.deliver();
        }, quiet());
        expect_outcome(r, c.out, "code " + std::to_string(c.code));
    }
    const auto r = kit::run_child([] {
        start(0);
        Prepared p(FPE_FLTDIV);
        // The prepared divide code is out of reach without siginfo. The context holds trap number
        // 0, which the next test reads as an integer divide error, yet the general exception is
        // expected here: the trap number is not consulted either.
        for__signal_handler(SIGFPE, nullptr, &p.uc);
    }, quiet());
    expect_outcome(r, fp_exception, "no signal information");
}

TEST(Classification, WithoutACodeByTrapNumberAndSavedState) {
    // Signal code 0 says nothing about the cause, so the handler has to go by the trap number. For
    // 16 (x87) and 19 (SSE) it then looks at the saved state of that unit alone.
    struct Case {
        const char *name;
        long trapno;
        // A status flag counts only if the mask bit at the same place in cwd is clear. Flag 0x08
        // with mask 0x08 cleared is overflow; the same flag with the mask set, or flag 0x04 with
        // only mask 0x08 cleared, is not classified.
        uint16_t cwd, swd;
        // Flags are the low six bits, and each mask lies seven bits above its flag. Divide by zero
        // is flag 0x04 with mask 0x200 cleared. In the last row 0x0B80 leaves overflow and
        // precision both unmasked and 0x28 raises both, so the order of testing decides.
        uint32_t mxcsr;
        Outcome out;
    } const cases[] = {
        {"divide error", 0, 0x037F, 0, 0x1F80, int_div0},
        {"overflow trap", 4, 0x037F, 0, 0x1F80, int_overflow},
        {"page fault", 14, 0x037F, 0, 0x1F80, fp_exception},
        {"x87 overflow", 16, 0x037F & ~0x08, 0x08, 0x1F80, fp_overflow},
        {"x87 flag set but masked", 16, 0x037F, 0x08, 0x1F80, fp_exception},
        {"x87 unmasked but no flag", 16, 0x037F & ~0x08, 0x04, 0x1F80, fp_exception},
        // Invalid is tested first; without a code the fault address means nothing.
        {"x87 invalid and divide by zero", 16, 0x037F & ~0x05, 0x05, 0x1F80, fp_invalid},
        {"x87 precision", 16, 0x037F & ~0x20, 0x20, 0x1F80, fp_inexact},
        {"x87 underflow, no flush", 16, 0x037F & ~0x10, 0x10, 0x1F80, fp_underflow},
        {"SSE divide by zero", 19, 0x037F, 0, (0x1F80 & ~0x200u) | 0x04, fp_div0},
        {"SSE flags of the x87 kind ignored", 19, 0x037F & ~0x04, 0x04, 0x1F80, fp_exception},
        {"SSE overflow before precision", 19, 0x037F, 0, 0x0B80 | 0x28, fp_overflow},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child([&c] {
            start(0);
            Prepared p(0);
            p.uc.uc_mcontext.gregs[REG_TRAPNO] = c.trapno;
            p.fp.cwd = c.cwd;
            p.fp.swd = c.swd;
            p.fp.mxcsr = c.mxcsr;
            p.deliver();
        }, quiet());
        expect_outcome(r, c.out, c.name);
    }
}

TEST(Classification, InvalidOperationOnTheUninitialisedPattern) {
    static const unsigned char f3[] = {0xF3, 0x0F, 0x58, 0xC1};
    static const unsigned char f2[] = {0xF2, 0x0F, 0x58, 0xC1};
    static const unsigned char vex[] = {0xC5, 0xFA, 0x58, 0xC1};
    struct Case {
        const char *name;
        // The handler reads the instruction at the fault address to learn which width to compare.
        // In the rows an F3 prefix goes with the single pattern and F2 with the double one.
        const unsigned char *insn;
        // Either operand register may hold the pattern. Width matters: the low half of the double
        // pattern is 0xADBADDAD, not 0x7FBADDAD, so a single instruction does not match it and the
        // plain invalid message results.
        uint64_t xmm0, xmm1;
        bool block;
        Outcome out;
    } const cases[] = {
        {"single in xmm0", f3, 0x7FBADDAD, 0, true, fp_uninit},
        {"single in xmm1", f3, 0, 0x7FBADDAD, true, fp_uninit},
        {"double in xmm1", f2, 0, 0x7FF7BADDADBADDADull, true, fp_uninit},
        {"double pattern under a single instruction", f3, 0x7FF7BADDADBADDADull, 0, true, fp_invalid},
        {"single pattern under a double instruction", f2, 0x7FBADDAD, 0, true, fp_invalid},
        {"VEX-encoded", vex, 0x7FBADDAD, 0, true, fp_invalid},
        {"no fault address", nullptr, 0x7FBADDAD, 0, true, fp_invalid},
        {"no exception block", f3, 0x7FBADDAD, 0, false, fp_invalid},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child([&c] {
            start(0);
            // Done after start, since the rows with a block rely on the pointer as start leaves
            // it.
            if (!c.block) for__l_excpt_info = nullptr;
            Prepared p(FPE_FLTINV);
            p.si.si_addr = const_cast<unsigned char *>(c.insn);
            // Eight bytes cover both widths. The upper half of each register stays zero.
            memcpy(&p.fp._xmm[0], &c.xmm0, sizeof c.xmm0);
            memcpy(&p.fp._xmm[1], &c.xmm1, sizeof c.xmm1);
            p.deliver();
        }, quiet());
        expect_outcome(r, c.out, c.name);
    }
}

// The underflow fix-up: a saved x87 stack of eight recognisable registers
// (register k holds bytes k+1) with TOP = 3, a data operand of 16 bytes
// 0xAA, and the instruction bytes of each form at the last-instruction
// pointer.
struct Form {
    const char *name;
    std::vector<unsigned char> bytes;
    // Counted in the saved stack before the handler's own pop. For FADDP ST(3),ST(0) it is 2,
    // because the processor has already popped and the old ST(3) is now ST(2). FMULP ST(0),ST(0)
    // has -1: its result went with the popped register.
    int zero_st;     // register zeroed (-1 none)
    int mem_bytes;   // bytes zeroed at the data pointer
    // True for storing forms whose pop the handler must carry out itself, as the trapped store has
    // not done it.
    bool pop;
};

const Form fixable[] = {
    {"FMUL ST(0),ST(1)", {0xD8, 0xC9}, 0, 0, false},
    {"FDIV m32", {0xD8, 0x35, 0, 0, 0, 0}, 0, 0, false},
    {"FSUBR ST(0),ST(7) with prefixes", {0x66, 0x2E, 0xD8, 0xEF}, 0, 0, false},
    {"FST m32", {0xD9, 0x17}, -1, 4, false},
    {"FSTP m32", {0xD9, 0x1F}, -1, 4, true},
    {"FSCALE", {0xD9, 0xFD}, 0, 0, false},
    {"F2XM1", {0xD9, 0xF0}, 0, 0, false},
    {"FPTAN", {0xD9, 0xF2}, 1, 0, false},
    {"FIMUL m32int", {0xDA, 0x0F}, 0, 0, false},
    {"FSTP m80", {0xDB, 0x3F}, -1, 10, true},
    {"FMUL ST(5),ST(0)", {0xDC, 0xCD}, 5, 0, false},
    {"FDIV m64", {0xDC, 0x37}, 0, 0, false},
    {"FST ST(4)", {0xDD, 0xD4}, 4, 0, false},
    {"FSTP ST(2)", {0xDD, 0xDA}, 2, 0, true},
    {"FST m64", {0xDD, 0x17}, -1, 8, false},
    {"FSTP m64", {0xDD, 0x1F}, -1, 8, true},
    {"FADDP ST(3),ST(0)", {0xDE, 0xC3}, 2, 0, false},
    {"FDIVP ST(1),ST(0)", {0xDE, 0xF9}, 0, 0, false},
    {"FMULP ST(0),ST(0)", {0xDE, 0xC8}, -1, 0, false},
    {"FIDIV m16int", {0xDE, 0x37}, 0, 0, false},
};

// Runs the handler on one form in a child and returns the resulting state as a line of text, to be
// compared with the line expected_after builds from the table.
std::string stack_after(const Form &f) {
    const auto r = kit::run_child([&f] {
        start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero);
        Prepared p(FPE_FLTUND);
        // Ten bytes is the size of an x87 register. The rest of each saved slot is padding.
        for (int k = 0; k < 8; ++k) memset(&p.fp._st[k], k + 1, 10);
        // TOP sits in bits 11 to 13. The low byte is underflow 0x10, precision 0x20 and the error
        // summary 0x80, together 0xB0.
        p.fp.swd = static_cast<uint16_t>(3u << 11 | 0x30 | 0x80);   // TOP 3, UE and PE raised
        p.fp.ftw = 0xF8;                                             // physical 3 to 7 in use
        unsigned char operand[16];
        memset(operand, 0xAA, sizeof operand);
        // The saved pointers name the last x87 instruction and its memory operand. The handler
        // decodes the form from the first and stores zero through the second.
        p.fp.rip = reinterpret_cast<uintptr_t>(f.bytes.data());
        p.fp.rdp = reinterpret_cast<uintptr_t>(operand);
        p.deliver();
        // Registers by their first byte (0 for +0), memory bytes zeroed, TOP,
        // tag byte, the flags left.
        for (int k = 0; k < 8; ++k) {
            unsigned char b[10];
            memcpy(b, &p.fp._st[k], 10);
            int same = 1;
            for (unsigned char x : b) same &= x == b[0];
            // Registers are printed as the digits 1 to 8, or 0 when zeroed, so 9 is free to mark
            // one whose ten bytes are not all alike, such as a partly zeroed one.
            printf("%d", same ? b[0] : 9);
        }
        // Counts zeros from the start of the operand. It is 16 bytes long while the longest store
        // is 10, so writing too far raises the count.
        int zeroed = 0;
        while (zeroed < 16 && operand[zeroed] == 0) ++zeroed;
        printf(" mem %d top %d tags %02x flags %02x", zeroed, (p.fp.swd >> 11) & 7, p.fp.ftw & 0xFF, p.fp.swd & 0xFF);
    }, quiet());
    // If the child did not finish normally its description is returned instead, so the failed
    // comparison shows the reason.
    return r.exited && r.status == 0 ? r.out : describe(r);
}

// Models the fix-up from the table row alone: zero first, then pop. FSTP ST(2) turns 12345678 into
// 12045678 and then into 20456781, with TOP 4 and tags f0.
std::string expected_after(const Form &f) {
    int st[8];
    for (int k = 0; k < 8; ++k) st[k] = k + 1;
    if (f.zero_st >= 0) st[f.zero_st] = 0;
    int top = 3;
    unsigned tags = 0xF8;
    if (f.pop) {
        const int old0 = st[0];
        // The saved registers are in stack order with ST(0) first, so a pop moves each one down a
        // place and the old ST(0) becomes ST(7).
        for (int k = 0; k < 7; ++k) st[k] = st[k + 1];
        st[7] = old0;
        // Tags go by physical register, not by stack position. Popping at TOP 3 clears bit 3, and
        // 0xF8 becomes 0xF0.
        tags &= ~(1u << top);
        // TOP is three bits wide and wraps from 7 to 0.
        top = (top + 1) & 7;
    }
    char out[80];
    // The flags are expected as 0x80: of the 0xB0 set up, underflow and precision must be cleared
    // and the summary bit is left.
    snprintf(out, sizeof out, "%d%d%d%d%d%d%d%d mem %d top %d tags %02x flags 80", st[0], st[1], st[2], st[3], st[4],
             st[5], st[6], st[7], f.mem_bytes, top, tags);
    return out;
}

TEST(UnderflowFixupForms, EachFormStoresZeroWhereItsResultWent) {
    for (const Form &f : fixable) EXPECT_EQ(stack_after(f), expected_after(f)) << f.name;
}

// An underflow at the instruction bytes given (with a data operand or
// without one) in a child whose fix-up is on.
kit::ChildResult underflow_at(const unsigned char *insn, bool with_operand) {
    return kit::run_child([insn, with_operand] {
        start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero);
        Prepared p(FPE_FLTUND);
        unsigned char operand[16];
        memset(operand, 0xAA, sizeof operand);
        // The pointer stays usable in the child because the callers' instruction bytes outlive the
        // call.
        p.fp.rip = reinterpret_cast<uintptr_t>(insn);
        p.fp.rdp = with_operand ? reinterpret_cast<uintptr_t>(operand) : 0;
        p.deliver();
    }, quiet());
}

// These share opcode bytes with fixable forms and differ in the operation field, or belong to
// groups with no fixable form. Guessing would store zero in the wrong place, so even with the
// fix-up on the underflow must end the program.
TEST(UnderflowFixupForms, FormsThatCannotBeFixedUp) {
    // Only the name and the bytes of these rows are used; no resulting state is compared.
    const Form not_fixable[] = {
        {"FCOM m32", {0xD8, 0x17}, -1, 0, false},
        {"FNOP (register form of D9 /2)", {0xD9, 0xD0}, -1, 0, false},
        {"FCHS", {0xD9, 0xE0}, -1, 0, false},
        {"FILD m32int (DB /0)", {0xDB, 0x07}, -1, 0, false},
        {"FISTP m32int (DB /3)", {0xDB, 0x1F}, -1, 0, false},
        {"FCMOVNB (DB register form)", {0xDB, 0xC1}, -1, 0, false},
        {"FCOMP ST(i) (DC /3)", {0xDC, 0xD9}, -1, 0, false},
        {"FFREE (DD C0)", {0xDD, 0xC0}, -1, 0, false},
        {"FLD m64 (DD /0)", {0xDD, 0x07}, -1, 0, false},
        {"FCOMPP (DE D9)", {0xDE, 0xD9}, -1, 0, false},
        {"FICOM m16int (DE /2)", {0xDE, 0x17}, -1, 0, false},
        {"DF group", {0xDF, 0x3F}, -1, 0, false},
        {"REX prefix", {0x41, 0xDD, 0x18}, -1, 0, false},
    };
    for (const Form &f : not_fixable) expect_outcome(underflow_at(f.bytes.data(), true), fp_underflow, f.name);
}

TEST(UnderflowFixupForms, AStoreWithoutADataPointerIsNotFixedUp) {
    static const unsigned char fstp_m64[] = {0xDD, 0x1F};
    // The same FSTP m64 is fixed up when an operand is given. With a null data pointer there is
    // nowhere to store the zero.
    expect_outcome(underflow_at(fstp_m64, false), fp_underflow, "null data pointer");
}

TEST(UnderflowFixupForms, WithoutAnInstructionPointer) {
    // Under flush-to-zero and bit 9 the underflow is counted and reported,
    // then ends the program as one that could not be fixed up; without bit
    // 16 it is counted and ends at once.
    auto r = kit::run_child([] {
        // The three bits are the underflow trap, flush-to-zero and the underflow report. Prepared
        // leaves the instruction pointer at zero, so no form can be decoded.
        start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero | kestle::fpe::report_underflow);
        Prepared p(FPE_FLTUND);
        p.deliver();
    }, quiet());
    // The message stands twice, once from the report and once from the ending, yet the closing
    // count is 1: the underflow is counted a single time.
    expect_outcome(r, {"viruvi: error (74): floating underflow\nviruvi: error (74): floating underflow\n"
                       "viruvi: info (300): 1 floating underflow traps\n", -1}, "flush-to-zero");
    r = kit::run_child([] {
        start(kestle::fpe::trap_underflow | kestle::fpe::report_underflow);
        Prepared p(FPE_FLTUND);
        p.deliver();
    }, quiet());
    expect_outcome(r, {"viruvi: error (74): floating underflow\nviruvi: info (300): 1 floating underflow traps\n", -1},
                   "no flush-to-zero");
}

}  // namespace
