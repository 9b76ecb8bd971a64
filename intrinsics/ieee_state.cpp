// The IEEE floating-point state: flags, halting, rounding, underflow mode,
// status and modes, and the bracket around every procedure that uses the
// IEEE modules.  The registers are programmed directly and through the
// exception-control routines, so that for__l_fpe_mask describes the traps
// in force; its trap-count report bits (which the state words lack) are
// kept in every word stored.
//
// An x87 flag left set under an unmasked x87 exception traps at the next
// x87 instruction, far from its cause.  Whenever a state about to be
// installed would unmask an exception whose x87 flag is set, that flag is
// moved into MXCSR, where it cannot trap; every flag query reads both
// units, so the answer is unchanged.

#include "intrinsics/ieee_state.h"

#include <fenv.h>

#include <atomic>
#include <cstdio>

#include "core/fpe_regs.h"
#include "kestle/core.h"
#include "kestle/ieee.h"
#include "kestle/support.h"
#include "kestle/types/fpe.h"
#include "support/x87_env.h"

namespace {

using namespace kestle::fpu;
namespace fpe = kestle::fpe;

constexpr uint32_t report_bits = 0x1F00;

// IEEE flag code (= trap bit of the state word) and exception bit.
struct flag_bits {
    uint32_t code;
    uint16_t exception;
};
constexpr flag_bits flag_table[] = {
    {1, 0x10}, {2, 0x08}, {4, 0x04}, {8, 0x01}, {16, 0x20},
};

uint16_t exception_of(int32_t flag) {
    for (const flag_bits &f : flag_table)
        if (static_cast<uint32_t>(flag) == f.code) return f.exception;
    return 0;
}

// The exceptions whose traps a state word enables.
uint16_t trapped(uint32_t state) {
    uint16_t bits = 0;
    for (const flag_bits &f : flag_table)
        if ((state & f.code) != 0) bits = static_cast<uint16_t>(bits | f.exception);
    return bits;
}

uint16_t unmasked(uint16_t control) { return static_cast<uint16_t>(~control & x87_exceptions); }

// The x87 flags among `live` move into MXCSR.
void move_x87_flags(uint16_t live) {
    const auto pending = static_cast<uint16_t>(x87_status() & live & x87_exceptions);
    if (pending != 0) {
        const fexcept_t f = pending;
        for__fesetexceptflag(&f, pending);
    }
}

// The word becomes for__l_fpe_mask with the current report bits, and the
// masks and flush-to-zero of both units follow it; every flag stays.
void install(uint32_t state) {
    uint32_t w = state | (static_cast<uint32_t>(for__l_fpe_mask) & report_bits);
    move_x87_flags(trapped(w));
    for_fpe_service(1, 0, &w);
}

// The x87 control word and exception flags (none of them unmasked by that
// control word); the rest of the status word stays.
void load_x87(uint16_t control, uint16_t flags) {
    if ((x87_status() & x87_exceptions) == flags) {
        if (x87_control() != control) x87_load_control(control);
        return;
    }
    x87_env env;
    x87_store_env(env);
    env.control = control;
    x87_put_flags(env, flags);
    x87_load_env(env);
}

void capture(ieee_status_record *record) {
    record->x87_status = x87_status();
    record->x87_control = x87_control();
    record->mxcsr = mxcsr();
    record->fpe_state = for_get_fpe_();
}

// IEEE_DUMP_FP_STATUS is read at the first bracket and kept: a lookup at
// every entry and exit would cost each call and race with a setenv.
bool dump_wanted() {
    static std::atomic<int> wanted{-1};
    int v = wanted.load(std::memory_order_relaxed);
    if (v < 0) {
        v = for_check_env_name("IEEE_DUMP_FP_STATUS") != 0 ? 1 : 0;
        wanted.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

// fegetround's values for the rounding codes 0 to 3.
constexpr int rounding_fields[] = {0x000, 0x400, 0x800, 0xC00};

}  // namespace

namespace kestle::ieee {

bool flag_signaling(int32_t flag) {
    const uint16_t bit = exception_of(flag);
    return bit != 0 && fetestexcept(bit) != 0;
}

void set_flag(int32_t flag, bool signaling) {
    const uint16_t bit = exception_of(flag);
    if (bit == 0) return;
    const fexcept_t f = signaling ? bit : 0;
    for__fesetexceptflag(&f, bit);
}

bool halting(int32_t flag) { return (static_cast<uint32_t>(flag) & for_get_fpe_()) != 0; }

void set_halting(int32_t flag, bool on) {
    const uint32_t state = for_get_fpe_();
    install(on ? state | static_cast<uint32_t>(flag) : state & ~static_cast<uint32_t>(flag));
}

bool underflow_gradual() { return (for_get_fpe_() & fpe::flush_to_zero) == 0; }

void set_underflow_gradual(bool gradual) {
    const uint32_t state = for_get_fpe_();
    install(gradual ? state & ~fpe::flush_to_zero : state | fpe::flush_to_zero);
}

}  // namespace kestle::ieee

using namespace kestle::ieee;

void __for_ieee_get_flag_(const int32_t *flag, int32_t *value) { store_logical(value, flag_signaling(*flag)); }
void __for_ieee_set_flag_(const int32_t *flag, const void *value) {
    set_flag(*flag, logical(static_cast<const unsigned char *>(value)));
}

void __for_ieee_get_halting_mode_(const int32_t *flag, int32_t *value) { store_logical(value, halting(*flag)); }
void __for_ieee_set_halting_mode_(const int32_t *flag, const void *value) {
    set_halting(*flag, logical(static_cast<const unsigned char *>(value)));
}

void __for_ieee_get_rounding_mode_(int32_t *code) {
    const int field = fegetround();
    *code = round_other;
    for (int32_t c = 0; c < 4; ++c)
        if (field == rounding_fields[c]) *code = c;
}

void __for_ieee_get_rounding_mode_radix_(int32_t *code, const int32_t *radix) {
    if (*radix == 2) __for_ieee_get_rounding_mode_(code);
    else *code = round_other;
}

void __for_ieee_set_rounding_mode_(const int32_t *code) {
    if (*code >= 0 && *code < 4) fesetround(rounding_fields[*code]);
}

void __for_ieee_set_rounding_mode_radix_(const int32_t *code, const int32_t *radix) {
    if (*radix == 2) __for_ieee_set_rounding_mode_(code);
}

void __for_ieee_get_status_(ieee_status_record *status) { capture(status); }

void __for_ieee_set_status_(const ieee_status_record *status) {
    const auto flags = static_cast<uint16_t>(status->x87_status & x87_exceptions);
    const auto live = static_cast<uint16_t>(unmasked(status->x87_control) | trapped(status->fpe_state));
    load_x87(status->x87_control, static_cast<uint16_t>(flags & ~live));
    load_mxcsr(status->mxcsr | (flags & live));
    install(status->fpe_state);
}

void __for_ieee_store_env_(ieee_status_record *saved) {
    capture(saved);
    x87_clear_exceptions();
    load_mxcsr(saved->mxcsr & ~mx_flags);
    if (dump_wanted()) ieee_dump_fp_status_info(saved, "PROLOGUE");
}

// The caller's modes come back; the flags are the union of the caller's
// and those raised inside.
void __for_ieee_restore_env_(const ieee_status_record *saved) {
    if (dump_wanted()) ieee_dump_fp_status_info(saved, "EPILOGUE");
    const auto flags = static_cast<uint16_t>((saved->x87_status | x87_status()) & x87_exceptions);
    const uint32_t inner_sse = mxcsr() & mx_flags;
    const auto live = static_cast<uint16_t>(unmasked(saved->x87_control) | trapped(saved->fpe_state));
    load_x87(saved->x87_control, static_cast<uint16_t>(flags & ~live));
    load_mxcsr(saved->mxcsr | inner_sse | (flags & live));
    install(saved->fpe_state);
}

void __for_ieee_get_modes_(ieee_modes_record *modes) {
    modes->x87_control = x87_control();
    modes->mxcsr = mxcsr();
    modes->fpe_state = for_get_fpe_();
}

// Every flag stays as it is: the flag bits of the recorded MXCSR and of the
// recorded state word are not put back.
void __for_ieee_set_modes_(const ieee_modes_record *modes) {
    const uint16_t control = modes->x87_control;
    const uint32_t mx = modes->mxcsr;
    const uint32_t state = modes->fpe_state & ~fpe::sticky_mask;
    move_x87_flags(static_cast<uint16_t>(unmasked(control) | trapped(state)));
    if (x87_control() != control) x87_load_control(control);
    load_mxcsr((mx & ~mx_flags) | (mxcsr() & mx_flags));
    install(state);
}

void ieee_dump_fp_status_info(const ieee_status_record *status, const char *title) {
    printf("---%s---\n", title);
    printf("Fortran f-p control word = %x\n", status->fpe_state);
    printf("MXCSR register           = %x\n", status->mxcsr);
    printf("FPU control word         = %x\n", status->x87_control);
    printf("FPU status word          = %x\n", status->x87_status);
}
