// Floating-point exception control: for__l_fpe_mask, the one word in which
// the program's choice of traps, flush-to-zero and trap reports is kept, and
// the routines that read and program the calling thread's x87 unit and MXCSR
// in its layout.  The word and the counters are process-wide plain words;
// the registers are the calling thread's.  Nothing here allocates: the IEEE
// procedures and the clock routines call these on every use.

#include <cstring>

#include "core/fpe_regs.h"
#include "kestle/core.h"
#include "kestle/types/fpe.h"

int32_t for__l_fpe_mask = 0;
int32_t for__l_undcnt = 0;
int32_t for__l_ovfcnt = 0;
int32_t for__l_div0cnt = 0;
int32_t for__l_invcnt = 0;
int32_t for__l_inecnt = 0;

namespace kestle::fpu {

bool daz_supported() {
    // -1 until the first query; the answer is a property of the processor,
    // so a benign race between threads stores the same value.
    static int cached = -1;
    if (cached < 0) {
        alignas(16) unsigned char image[512];
        memset(image, 0, sizeof image);
        __asm__ volatile("fxsave %0" : "=m"(image));
        uint32_t mask;
        memcpy(&mask, image + 28, sizeof mask);
        if (mask == 0) mask = 0xFFBF;
        cached = (mask & mx_daz) != 0 ? 1 : 0;
    }
    return cached == 1;
}

}  // namespace kestle::fpu

namespace {

using namespace kestle::fpu;
namespace fpe = kestle::fpe;

// Each trap enable of the word and its mask bit in the two units.
struct trap_bits {
    uint32_t word;
    uint16_t x87;
    uint32_t mx;
};
constexpr trap_bits traps[] = {
    {fpe::trap_underflow, x87_underflow, mx_underflow << mx_mask_shift},
    {fpe::trap_overflow, x87_overflow, mx_overflow << mx_mask_shift},
    {fpe::trap_div0, x87_div0, mx_div0 << mx_mask_shift},
    {fpe::trap_invalid, x87_invalid, mx_invalid << mx_mask_shift},
    {fpe::trap_inexact, x87_inexact, mx_inexact << mx_mask_shift},
};

// Each sticky bit of the word and its MXCSR flag.
struct sticky_bits {
    uint32_t word;
    uint32_t mx;
};
constexpr sticky_bits stickies[] = {
    {fpe::sticky_div0, mx_div0},         {fpe::sticky_inexact, mx_inexact},
    {fpe::sticky_invalid, mx_invalid},   {fpe::sticky_overflow, mx_overflow},
    {fpe::sticky_underflow, mx_underflow},
};

// A trap is on when either unit has it unmasked; flush-to-zero, DAZ and the
// sticky flags come from the MXCSR alone.
uint32_t state_of(uint16_t cw, uint32_t mx) {
    uint32_t s = 0;
    for (const trap_bits &t : traps)
        if ((cw & t.x87) == 0 || (mx & t.mx) == 0) s |= t.word;
    if ((mx & mx_ftz) != 0) s |= fpe::flush_to_zero;
    if ((mx & mx_daz) != 0) s |= fpe::denormals_zero;
    for (const sticky_bits &f : stickies)
        if ((mx & f.mx) != 0) s |= f.word;
    return s;
}

uint32_t with_derived_bits(uint32_t w) {
    if ((w & fpe::trap_div0) != 0) w |= fpe::derived_div0;
    if ((w & fpe::trap_invalid) != 0) w |= fpe::derived_invalid;
    if ((w & fpe::trap_overflow) != 0) w |= fpe::derived_overflow;
    return w;
}

// DM stays set in both units: denormal-operand traps are never asked for.
uint16_t x87_control_for(uint16_t old, uint32_t w) {
    uint16_t cw = static_cast<uint16_t>(old | x87_exceptions);
    for (const trap_bits &t : traps)
        if ((w & t.word) != 0) cw = static_cast<uint16_t>(cw & ~t.x87);
    return cw;
}

uint32_t mxcsr_for(uint32_t old, uint32_t w, bool clear_flags) {
    uint32_t mx = old | mx_masks;
    if (clear_flags) mx &= ~mx_flags;
    for (const trap_bits &t : traps)
        if ((w & t.word) != 0) mx &= ~t.mx;
    const bool daz = daz_supported();
    if ((w & fpe::flush_to_zero) != 0) {
        // Flush-to-zero keeps the SSE underflow masked even when the word asks
        // for the trap: an x87 underflow can be fixed up by the signal
        // handler, an SSE one cannot.
        mx |= mx_ftz | (mx_underflow << mx_mask_shift);
        if (daz) mx |= mx_daz;
    } else {
        mx &= ~mx_ftz;
        if (daz) mx &= ~mx_daz;
    }
    return mx;
}

uint32_t sticky_flags_for(uint32_t w) {
    uint32_t mx = 0;
    for (const sticky_bits &f : stickies)
        if ((w & f.word) != 0) mx |= f.mx;
    return mx;
}

}  // namespace

uint32_t for_get_fpe_(void) { return state_of(x87_control(), mxcsr()); }

uint32_t for_fpe_service(int32_t store, int32_t clear_flags, const uint32_t *mask) {
    const uint32_t w = with_derived_bits(*mask);
    if (store != 0) for__l_fpe_mask = static_cast<int32_t>(w);

    const uint16_t old_cw = x87_control();
    // The x87 flags go first: a flag left set under a newly unmasked
    // exception would trap at the next x87 instruction.
    if (clear_flags != 0) x87_clear_exceptions();
    if (store != 0) x87_load_control(x87_control_for(old_cw, w));

    const uint32_t old_mx = mxcsr();
    uint32_t mx = mxcsr_for(old_mx, w, clear_flags != 0);
    if (clear_flags != 0) x87_clear_exceptions();
    if (store != 0) {
        mx |= sticky_flags_for(w);
        load_mxcsr(mx);
    }
    return state_of(old_cw, old_mx);
}

uint32_t for_set_fpe_(const uint32_t *mask) { return for_fpe_service(1, 1, mask); }

void for_get_fpe_counts_(int32_t n, int32_t *counts) {
    const int32_t *const counters[] = {&for__l_undcnt, &for__l_ovfcnt, &for__l_div0cnt, &for__l_invcnt,
                                       &for__l_inecnt};
    for (int32_t i = 0; i < n && i < 5; ++i) counts[i] = *counters[i];
}

void for_enable_underflow(void) {
    for__l_fpe_mask = static_cast<int32_t>(static_cast<uint32_t>(for__l_fpe_mask) | fpe::trap_underflow |
                                           fpe::report_underflow | fpe::flush_to_zero);
}
