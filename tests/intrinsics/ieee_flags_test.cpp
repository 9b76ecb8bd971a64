// IEEE flags, halting and underflow modes, and rounding, as the procedures
// of the IEEE modules see them; every case in a child process, on the
// processor's registers.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kestle/core.h"
#include "kestle/ieee.h"
#include "kestle/types/fpe.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

using namespace ieeetest;

// Drives the flag, halting, underflow and rounding procedures and checks them against the
// processor's own registers and the library's trap mask. The cases that change state run their
// bodies through run_child with the quiet() environment, print what the getters return and compare
// the whole text; the support and comparison inquiries at the end run in the test process itself.
// Logical results are -1 for true and 0 for false. Flag and trap codes are single bits, 1 for
// underflow up to 16 for inexact, while rounding codes are plain numbers from 0 to 3.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// The output of a child that ends normally.
std::string output_of(const std::function<void()> &body) {
    // A child that traps or fails is reported here with its description, and the text it did
    // produce is still returned for the caller's comparison.
    const kit::ChildResult r = kit::run_child(body, quiet());
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    return r.out;
}

// Follows one child through four prints, each starting from the flags the step before left.
// Clearing invalid must leave the overflow and inexact that sse_overflow raised.
TEST(IeeeFlags, SetGetAndClearOneFlagOnly) {
    EXPECT_EQ(output_of([] {
                  set_flag(invalid, true);
                  printf("set: %s\n", flags().c_str());
                  sse_overflow();
                  set_flag(invalid, false);
                  printf("cleared: %s\n", flags().c_str());
                  // As a mask, 3 would mean underflow and overflow together. Overflow is raised at
                  // this point, so the 0 from get_flag(3) shows that the code is not tested bit by
                  // bit, and underflow staying 0 shows that the set did nothing.
                  set_flag(3, true);   // not a flag code
                  printf("code 3: %d %s\n", get_flag(3), flags().c_str());
                  feclearexcept(FE_ALL_EXCEPT);
                  // This flag is raised on the x87 unit alone, so a getter that read only MXCSR
                  // would print zeros.
                  x87_divide_by_zero();
                  printf("x87: %s\n", flags().c_str());
              }),
              "set: 0 0 0 -1 0\n"
              "cleared: 0 -1 0 0 -1\n"
              "code 3: 0 0 -1 0 0 -1\n"
              "x87: 0 0 -1 0 0\n");
}

// The other LOGICAL kinds store exactly their width; a guard of 0x5A
// around the result shows any other byte written.
TEST(IeeeFlags, OtherLogicalKindsWriteTheirWidthOnly) {
    EXPECT_EQ(output_of([] {
                  // One getter reduced to a common shape: a name for the output, the number of
                  // bytes it may write, and a call taking the raw address.
                  struct Form {
                      const char *name;
                      int width;
                      void (*call)(unsigned char *);
                  };
                  // Static because the lambdas below convert to plain function pointers and so
                  // cannot capture; they may still take the address of a static variable.
                  static const int32_t code = invalid;
                  const Form forms[] = {
                      {"get_flag_k1", 1, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_flag_k1_(&code, reinterpret_cast<int8_t *>(p)); }},
                      {"get_flag_k2", 2, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_flag_k2_(&code, reinterpret_cast<int16_t *>(p)); }},
                      {"get_flag_k8", 8, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_flag_k8_(&code, reinterpret_cast<int64_t *>(p)); }},
                      {"get_halting_k1", 1, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_halting_mode_k1_(&code, reinterpret_cast<int8_t *>(p)); }},
                      {"get_halting_k2", 2, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_halting_mode_k2_(&code, reinterpret_cast<int16_t *>(p)); }},
                      {"get_halting_k8", 8, [](unsigned char *p) { ieee_exceptions_mp_for_ieee_get_halting_mode_k8_(&code, reinterpret_cast<int64_t *>(p)); }},
                      {"get_underflow_k1", 1, [](unsigned char *p) { ieee_arithmetic_mp_for_ieee_get_underflow_mode_k1_(reinterpret_cast<int8_t *>(p)); }},
                      {"get_underflow_k2", 2, [](unsigned char *p) { ieee_arithmetic_mp_for_ieee_get_underflow_mode_k2_(reinterpret_cast<int16_t *>(p)); }},
                      {"get_underflow_k4", 4, [](unsigned char *p) { ieee_arithmetic_mp_for_ieee_get_underflow_mode_k4_(reinterpret_cast<int32_t *>(p)); }},
                      {"get_underflow_k8", 8, [](unsigned char *p) { ieee_arithmetic_mp_for_ieee_get_underflow_mode_k8_(reinterpret_cast<int64_t *>(p)); }},
                  };
                  // With the flag and the trap on, and gradual underflow on from the start, every
                  // getter in the table answers true. True is -1, which is 0xFF in each byte at
                  // any width, so one expected byte serves all forms.
                  set_flag(invalid, true);
                  set_halting(invalid, true);
                  for (const Form &f : forms) {
                      // Eight guard bytes lie in front of the result and at least eight behind it.
                      // The alignment makes buf + 8 a proper address for the 8-byte forms too.
                      alignas(8) unsigned char buf[24];
                      memset(buf, 0x5A, sizeof buf);
                      f.call(buf + 8);
                      int wrong = 0;
                      for (int i = 0; i < 24; ++i) {
                          // For width 2, bytes 8 and 9 must be 0xFF and the other 22 still 0x5A. A
                          // byte missing from the result and a byte written outside it both add to
                          // the count, so 0 is the only good answer.
                          const bool inside = i >= 8 && i < 8 + f.width;
                          if (buf[i] != (inside ? 0xFF : 0x5A)) ++wrong;
                      }
                      printf("%s %d\n", f.name, wrong);
                  }
              }),
              "get_flag_k1 0\nget_flag_k2 0\nget_flag_k8 0\n"
              "get_halting_k1 0\nget_halting_k2 0\nget_halting_k8 0\n"
              "get_underflow_k1 0\nget_underflow_k2 0\nget_underflow_k4 0\nget_underflow_k8 0\n");
}

// The value 2 is the telling one: it is not zero, but its low bit is clear, so it has to act as
// false. The 1 and the -1 both have that bit set and act as true, whatever their width.
TEST(IeeeFlags, LogicalArgumentsAreTheLowBitOfTheFirstByte) {
    EXPECT_EQ(output_of([] {
                  const int32_t code = invalid;
                  const int8_t t1 = -1;
                  const int16_t t2 = 1;
                  const int64_t two = 2, one = 1;
                  ieee_exceptions_mp_for_ieee_set_flag_k1_(&code, &t1);
                  printf("%d ", get_flag(invalid));
                  ieee_exceptions_mp_for_ieee_set_flag_k8_(&code, &two);   // low bit clear: false
                  printf("%d ", get_flag(invalid));
                  ieee_exceptions_mp_for_ieee_set_flag_k2_(&code, &t2);
                  printf("%d ", get_flag(invalid));
                  ieee_exceptions_mp_for_ieee_set_halting_mode_k8_(&code, &one);
                  printf("%d ", get_halting(invalid));
                  // The trap was turned on just before by the value 1, so the final 0 comes from
                  // this call and not from the starting state.
                  ieee_exceptions_mp_for_ieee_set_halting_mode_k8_(&code, &two);
                  printf("%d", get_halting(invalid));
              }),
              "-1 0 -1 -1 0");
}

// Unlike the flag procedures, the halting ones accept several codes at once. With invalid (8)
// already on, turning on overflow and divide-by-zero (2 and 4) gives e, and turning the two off
// leaves 8.
TEST(IeeeHalting, TrapBitsFollowTheFlagCodeAsAMask) {
    EXPECT_EQ(output_of([] {
                  set_halting(overflow, true);
                  printf("%x %d\n", for_get_fpe_() & 0x1F, get_halting(overflow));
                  set_halting(invalid, true);
                  set_halting(overflow, false);
                  printf("%x %d %d\n", for_get_fpe_() & 0x1F, get_halting(overflow), get_halting(invalid));
                  set_halting(overflow | divide_by_zero, true);
                  printf("%x %d\n", for_get_fpe_() & 0x1F, get_halting(overflow | divide_by_zero));
                  set_halting(overflow | divide_by_zero, false);
                  // The second number looks at the internal mask, where the invalid trap shows as
                  // bit 3 and also as bit 19, hence 80008. Bits 17 and 18 must be clear again by
                  // now.
                  printf("%x %x\n", for_get_fpe_() & 0x1F, static_cast<uint32_t>(for__l_fpe_mask) & 0xE001F);
              }),
              "2 -1\n"
              "8 0 -1\n"
              "e -1\n"
              "8 80008\n");
}

// Uses run_child directly, since the child is expected to die and output_of would report that as a
// failure.
TEST(IeeeHalting, AnEnabledOverflowTrapEndsTheProgramWithItsMessage) {
    const kit::ChildResult r = kit::run_child(
        [] {
            for_rtl_init_(nullptr, nullptr);
            set_halting(overflow, true);
            sse_overflow();
            printf("not trapped");
        },
        quiet());
    // The program ends by the abort signal, not by an exit status, after its message has gone to
    // standard error.
    EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << describe(r);
    EXPECT_NE(r.err.find("viruvi: error (72): floating overflow"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The x87 unit raises a pending exception at its next waiting instruction once the exception is
// unmasked. Turning the trap on must therefore deal with the old flag, yet still report it as
// raised.
TEST(IeeeHalting, EnablingATrapWithItsX87FlagPendingDoesNotTrapLater) {
    EXPECT_EQ(output_of([] {
                  x87_overflow();
                  set_halting(overflow, true);
                  harmless_arithmetic();
                  printf("%d %d", get_flag(overflow), get_halting(overflow));
              }),
              "-1 -1");
}

// The first number is the starting state, gradual. The next four are read in abrupt mode, the last
// three after the return to gradual.
TEST(IeeeUnderflow, AbruptModeIsFlushToZeroAndKeepsTheFlags) {
    EXPECT_EQ(output_of([] {
                  sse_overflow();
                  printf("%d ", get_gradual());
                  set_gradual(false);
                  // One mode is read in three places that have to agree: the getter, bit 16 of the
                  // trap mask and the flush-to-zero bit of MXCSR. The overflow flag is read along
                  // with them because changing the mode must not clear it.
                  printf("%d %x %x %d ", get_gradual(), (for_get_fpe_() >> 16) & 1,
                         (kit::fpu::mxcsr() & kit::fpu::mx_ftz) != 0, get_flag(overflow));
                  set_gradual(true);
                  printf("%d %x %d", get_gradual(), (kit::fpu::mxcsr() & kit::fpu::mx_ftz) != 0, get_flag(overflow));
              }),
              "-1 0 1 1 -1 -1 0 -1");
}

TEST(IeeeRounding, CodesToTheProcessorsFieldAndBack) {
    EXPECT_EQ(output_of([] {
                  // Starts with 1 because rounding to nearest, code 0, is the initial mode; a
                  // setter that did nothing would fail at once.
                  for (int32_t code : {1, 2, 3, 0}) {
                      set_rounding(code);
                      printf("%d:%x:%d ", code, fegetround(), get_rounding());
                  }
                  set_rounding(2);
                  // Codes outside 0 to 3 are ignored, so the 800 of code 2 stays through all three
                  // calls.
                  for (int32_t code : {4, 5, -1}) {
                      set_rounding(code);
                      printf("%d:%x ", code, fegetround());
                  }
                  const int32_t ten = 10, two = 2, down = 1;
                  // The 77 is a marker that no rounding code uses, so the 4 printed next is
                  // certain to have been written by the call.
                  int32_t c = 77;
                  __for_ieee_get_rounding_mode_radix_(&c, &ten);
                  printf("r10:%d ", c);
                  // Any radix but the supported one must leave the mode alone: after this call
                  // with radix 10 it is still 800, and the same code with radix 2 then gives 400.
                  __for_ieee_set_rounding_mode_radix_(&down, &ten);
                  printf("%x ", fegetround());
                  __for_ieee_set_rounding_mode_radix_(&down, &two);
                  __for_ieee_get_rounding_mode_radix_(&c, &two);
                  printf("r2:%x:%d", fegetround(), c);
              }),
              "1:400:1 2:800:2 3:c00:3 0:0:0 4:800 5:800 -1:800 r10:4 800 r2:400:1");
}

TEST(IeeeRounding, SupportAndComparisonOfCodes) {
    for (int32_t code = -1; code <= 6; ++code) {
        // Codes 4 and 5 have named constants but cannot be set, so they count as unsupported, like
        // -1 and 6, which lie outside the named range.
        const int32_t want = code >= 0 && code <= 3 ? -1 : 0;
        const float x = 1.0f;
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_support_rounding_(&code, &x), want) << code;
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_support_rounding_all_(&code), want) << code;
        const int32_t two = 2;
        // Equality and inequality are checked for each code against 2, so the two answers must
        // always be opposite, also for codes that name no mode.
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_round_eq_(&code, &two), code == 2 ? -1 : 0);
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_round_neq_(&code, &two), code == 2 ? 0 : -1);
    }
}

}  // namespace
