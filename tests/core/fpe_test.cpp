// Floating-point exception control, checked against the processor's own
// registers: the x87 control word and the MXCSR of the calling thread.

#include <gtest/gtest.h>
#include <fenv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace fpe = kestle::fpe;
namespace fpu = kit::fpu;

// Counting the C heap calls of this process, to show that the routines
// compiled code and the IEEE procedures call on every use never allocate.
// A sanitizer brings its own allocator, which must not be replaced.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KESTLE_COUNT_ALLOCATIONS 1
// These are glibc's own entry points. The replacements below must forward to them, since calling
// malloc from inside malloc would recurse without end.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);
namespace {
// volatile makes the compiler reread the count, so the values before and after the measured loop
// are both real loads.
volatile long heap_calls = 0;
}
// A definition in the program takes the place of the C library's, so allocations made inside the
// runtime are counted as well as those made here.
extern "C" void *malloc(size_t n) {
    heap_calls = heap_calls + 1;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m) {
    heap_calls = heap_calls + 1;
    return __libc_calloc(n, m);
}
extern "C" void *realloc(void *p, size_t n) {
    heap_calls = heap_calls + 1;
    return __libc_realloc(p, n);
}
// Replaced together with the other three so that a block returns to the allocator that supplied
// it. A release is not an allocation and is not counted.
extern "C" void free(void *p) { __libc_free(p); }
#endif

namespace {

// Every test leaves the thread's floating-point state as it found it.
class Fpe : public ::testing::Test {
protected:
    // The state is saved before it is changed. 0x037F masks all x87 exceptions with 64-bit
    // precision and rounding to nearest, and 0x1F80 masks all SSE exceptions with no flag raised.
    // Each test therefore starts from the same registers, whatever ran before.
    void SetUp() override {
        saved_cw_ = fpu::x87_control();
        saved_mx_ = fpu::mxcsr();
        // The runtime keeps this word in memory apart from the processor registers, so it needs
        // its own save and restore.
        saved_word_ = for__l_fpe_mask;
        fpu::set_x87_control(0x037F);
        fpu::set_mxcsr(0x1F80);
    }
    void TearDown() override {
        fpu::set_x87_control(saved_cw_);
        fpu::set_mxcsr(saved_mx_);
        for__l_fpe_mask = saved_word_;
    }
    // for_set_fpe_ takes an address. The by-value parameter lets tests pass constants, and the
    // result is the state before the call.
    static uint32_t set(uint32_t w) { return for_set_fpe_(&w); }

private:
    uint16_t saved_cw_ = 0;
    uint32_t saved_mx_ = 0;
    int32_t saved_word_ = 0;
};

// The state reports denormals-are-zero only on processors that have it, so expected values add
// this bit conditionally.
uint32_t daz_bit() { return fpu::daz_supported() ? fpe::denormals_zero : 0; }

TEST_F(Fpe, FlushToZeroWithUnderflowTrapKeepsRounding) {
    // A rounding mode other than the default is chosen so that a call resetting the rounding bits
    // would be noticed.
    ASSERT_EQ(fesetround(FE_UPWARD), 0);
    const uint16_t cw_before = fpu::x87_control();
    const uint32_t mx_before = fpu::mxcsr();
    const uint32_t before = for_get_fpe_();

    // 0x10001 is flush-to-zero (0x10000) together with the underflow trap (0x1).
    const uint32_t previous = set(0x10001);
    EXPECT_EQ(previous, before);
    EXPECT_EQ(for_get_fpe_(), 0x010001u | daz_bit());

    const uint32_t mx = fpu::mxcsr();
    EXPECT_EQ(mx & fpu::mx_ftz, fpu::mx_ftz);
    EXPECT_EQ(mx & fpu::mx_masks, fpu::mx_masks) << "the SSE underflow stays masked under flush-to-zero";
    EXPECT_EQ(mx & fpu::mx_daz, fpu::daz_supported() ? fpu::mx_daz : 0u);
    const uint16_t cw = fpu::x87_control();
    // 0x3F is all six x87 masks; without the underflow mask 0x10 it is 0x2F. The two units thus
    // differ here, because the SSE mask stays set.
    EXPECT_EQ(cw & fpu::x87_masks, 0x2F) << std::hex << cw << ": only UM cleared";

    EXPECT_EQ(fegetround(), FE_UPWARD);
    EXPECT_EQ(cw & fpu::x87_rc_pc, cw_before & fpu::x87_rc_pc);
    EXPECT_EQ(mx & fpu::mx_rc, mx_before & fpu::mx_rc);
}

TEST_F(Fpe, EachTrapUnmasksBothUnits) {
    // The word orders its trap bits differently from the hardware. The overflow trap is 0x02 in
    // the word but mask 0x08 in the x87 control word, leaving 0x3F - 0x08 = 0x37. The MXCSR has
    // the same mask seven bits higher, leaving 0x1F80 - 0x400 = 0x1B80. With all five traps on,
    // the denormal mask remains: 0x02 and 0x0100.
    struct Case {
        uint32_t word;
        uint16_t x87_masks;    // masks left set in the x87 control word
        uint32_t mx_masks;     // masks left set in the MXCSR
        // The stored word gains derived bits for overflow, divide by zero and invalid, so it
        // differs from both the input and the state read back.
        uint32_t stored;       // for__l_fpe_mask afterwards
    } const cases[] = {
        {0x00, 0x3F, 0x1F80, 0x00},
        {fpe::trap_underflow, 0x2F, 0x1780, 0x01},
        {fpe::trap_overflow, 0x37, 0x1B80, 0x02 | fpe::derived_overflow},
        {fpe::trap_div0, 0x3B, 0x1D80, 0x04 | fpe::derived_div0},
        {fpe::trap_invalid, 0x3E, 0x1F00, 0x08 | fpe::derived_invalid},
        {fpe::trap_inexact, 0x1F, 0x0F80, 0x10},
        {0x1F, 0x02, 0x0100, 0x1F | 0xE0000},
        // Flush-to-zero keeps the SSE underflow masked.
        {0x1001F, 0x02, 0x0900, 0x1001F | 0xE0000},
        // Report bits are kept in the word but program nothing.
        {0x1F00 | fpe::trap_div0, 0x3B, 0x1D80, 0x1F04 | fpe::derived_div0},
    };
    for (const Case &c : cases) {
        set(c.word);
        EXPECT_EQ(fpu::x87_control() & fpu::x87_masks, c.x87_masks) << std::hex << c.word;
        EXPECT_EQ(fpu::mxcsr() & fpu::mx_masks, c.mx_masks) << std::hex << c.word;
        EXPECT_EQ(static_cast<uint32_t>(for__l_fpe_mask), c.stored) << std::hex << c.word;
        // Only traps and flush-to-zero return from the hardware. For 0x1F00 with the divide trap
        // the state is just 0x04, since neither report bits nor derived bits exist in a register.
        const uint32_t expected_state = (c.word & 0x1001F) | ((c.word & fpe::flush_to_zero) != 0 ? daz_bit() : 0);
        EXPECT_EQ(for_get_fpe_(), expected_state) << std::hex << c.word;
    }
    set(0);
    EXPECT_EQ(fpu::mxcsr() & (fpu::mx_ftz | fpu::mx_daz), 0u) << "flush-to-zero and DAZ off again";
}

TEST_F(Fpe, StateIsTheUnionOfBothUnits) {
    // The x87 unit alone traps overflow, the SSE unit alone divide by zero.
    fpu::set_x87_control(0x037F & ~0x08);
    fpu::set_mxcsr(0x1F80 & ~0x200);
    // The x87 overflow trap gives 0x02 and the SSE divide trap 0x04, together 0x06. The registers
    // were loaded directly, so this value can come only from reading both units.
    EXPECT_EQ(for_get_fpe_(), 0x06u);
    EXPECT_EQ(for_get_fpe_() & fpe::derived_div0, 0u) << "derived bits are never read back";
}

TEST_F(Fpe, StickyFlagsAreRaisedAndCleared) {
    set(fpe::sticky_inexact | fpe::sticky_underflow);
    // Underflow is flag 0x10 and inexact is 0x20 in the MXCSR.
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, 0x30u);
    EXPECT_EQ(for_get_fpe_(), fpe::sticky_inexact | fpe::sticky_underflow);
    set(0);
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, 0u);
    EXPECT_EQ(for_get_fpe_(), 0u);

    // Each bit is also set alone, because the pair above would look the same if its two flags were
    // exchanged.
    struct Case { uint32_t bit; uint32_t flag; } const cases[] = {
        {fpe::sticky_div0, 0x04}, {fpe::sticky_inexact, 0x20}, {fpe::sticky_invalid, 0x01},
        {fpe::sticky_overflow, 0x08}, {fpe::sticky_underflow, 0x10},
    };
    for (const Case &c : cases) {
        set(c.bit);
        EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, c.flag) << std::hex << c.bit;
    }
}

TEST_F(Fpe, PreviousStateRestoresTrapsFlushAndStickyFlags) {
    // The word mixes parts that survive a round trip (trap, flush, sticky flag) with the report
    // bits 0x1F00, which do not.
    const uint32_t w = 0x1F00 | fpe::trap_invalid | fpe::flush_to_zero | fpe::sticky_overflow;
    set(w);
    // Raised on purpose, so that the later check shows the x87 flags being cleared and not carried
    // through the returned state.
    fpu::raise_x87_div0_flag();
    ASSERT_NE(fpu::x87_status() & 0x04, 0);
    const uint32_t previous = set(0);
    EXPECT_EQ(previous, fpe::trap_invalid | fpe::flush_to_zero | daz_bit() | fpe::sticky_overflow);
    set(previous);
    EXPECT_EQ(for_get_fpe_(), previous);
    EXPECT_EQ(fpu::x87_status() & 0x3F, 0) << "the x87 flags are not part of the state";
    EXPECT_EQ(static_cast<uint32_t>(for__l_fpe_mask) & 0x1F00, 0u) << "the report bits are gone";
}

TEST_F(Fpe, ServiceInParts) {
    // store 1, clear 0: the caller's pending flags survive.
    fpu::set_mxcsr(0x1F80 | 0x01);
    uint32_t w = fpe::trap_overflow;
    // The arguments are store, clear and the word. Programming the traps must not touch the
    // invalid flag 0x01 already in the MXCSR.
    for_fpe_service(1, 0, &w);
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, 0x01u);
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_masks, 0x1B80u);
    EXPECT_EQ(static_cast<uint32_t>(for__l_fpe_mask), fpe::trap_overflow | fpe::derived_overflow);

    // store 0: nothing programmed, the word unchanged, the state returned.
    const uint16_t cw = fpu::x87_control();
    const uint32_t mx = fpu::mxcsr();
    // A raised x87 flag makes a wrongly performed clear visible, just as w = 0x1F would make a
    // wrongly performed store visible.
    fpu::raise_x87_div0_flag();
    w = 0x1F;
    EXPECT_EQ(for_fpe_service(0, 0, &w), for_get_fpe_());
    EXPECT_EQ(fpu::x87_control(), cw);
    EXPECT_EQ(fpu::mxcsr(), mx);
    EXPECT_NE(fpu::x87_status() & 0x04, 0);
    EXPECT_EQ(static_cast<uint32_t>(for__l_fpe_mask), fpe::trap_overflow | fpe::derived_overflow);

    // store 0, clear 1: only the x87 flags go.
    for_fpe_service(0, 1, &w);
    EXPECT_EQ(fpu::x87_status() & 0x3F, 0);
    // The MXCSR still holds its 0x01 flag, so the clear step alone acts on the x87 unit.
    EXPECT_EQ(fpu::mxcsr(), mx);
}

TEST_F(Fpe, PrecisionControlIsKept) {
    fpu::set_x87_control(0x027F);   // 53-bit precision, nearest
    set(0x1F);
    // 0x0200 is the 53-bit precision field with rounding bits zero, unchanged although all five
    // traps were programmed.
    EXPECT_EQ(fpu::x87_control() & fpu::x87_rc_pc, 0x0200);
}

TEST_F(Fpe, CountsAreCopiedUpToFive) {
    // The five counters get the values 1 to 5 in output order, so out[i] must be i + 1 and any
    // exchange of two counters is caught.
    for__l_undcnt = 1;
    for__l_ovfcnt = 2;
    for__l_div0cnt = 3;
    for__l_invcnt = 4;
    for__l_inecnt = 5;
    struct Case { int n; int written; } const cases[] = {{7, 5}, {5, 5}, {3, 3}, {0, 0}, {-1, 0}};
    for (const Case &c : cases) {
        // Eight elements leave room behind the five counts. For n = 7 elements 5 to 7 must keep
        // -7, and for n = -1 all of them must.
        int32_t out[8];
        for (int32_t &o : out) o = -7;
        for_get_fpe_counts_(c.n, out);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], i < c.written ? i + 1 : -7) << "n=" << c.n << " i=" << i;
    }
}

TEST_F(Fpe, EnableUnderflowChangesOnlyTheWord) {
    for__l_fpe_mask = static_cast<int32_t>(fpe::trap_div0);
    const uint16_t cw = fpu::x87_control();
    const uint32_t mx = fpu::mxcsr();
    for_enable_underflow();
    // The sum is flush-to-zero 0x10000, the underflow report 0x200, the divide trap 0x04 already
    // present and the underflow trap 0x01.
    EXPECT_EQ(static_cast<uint32_t>(for__l_fpe_mask), 0x10205u);
    EXPECT_EQ(fpu::x87_control(), cw);
    EXPECT_EQ(fpu::mxcsr(), mx);
}

TEST_F(Fpe, SetAndGetDoNotAllocate) {
#ifndef KESTLE_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
    uint32_t w = 0x10001;
    for_get_fpe_();   // any one-time processor query happens before counting
    for_set_fpe_(&w);
    const long before = heap_calls;
    for (int i = 0; i < 100; ++i) {
        // The multiplier copies i into three bytes, for example 3 becomes 0x30303, so the calls
        // vary trap, report and flush bits together.
        w = static_cast<uint32_t>(i) * 0x10101u;
        for_set_fpe_(&w);
        for_get_fpe_();
        // The low two bits of i run through the four combinations of store and clear.
        for_fpe_service(i & 1, (i >> 1) & 1, &w);
    }
    EXPECT_EQ(heap_calls, before);
#endif
}

}  // namespace
