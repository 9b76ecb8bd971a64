// The floating-point status and modes values, and the bracket around a
// procedure that uses the IEEE modules: what the caller gets back, in a
// child process each, on the processor's registers.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kestle/core.h"
#include "kestle/ieee.h"
#include "kestle/types/fpe.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

using namespace ieeetest;

// Runs each body in a child process and compares the text it prints, so that flags, traps and
// modes changed by one case cannot reach the next. In that text -1 is true and 0 is false, and
// flags() lists underflow, overflow, divide-by-zero, invalid and inexact in that order. A body
// sets up a caller's state, records it, changes it, puts the record back and prints what is left.
// A trap would end the child early, so output_of also expects a normal exit with status 0; it uses
// EXPECT because a fatal assertion cannot stand in a function that returns a value.
std::string output_of(const std::function<void()> &body, kit::EnvList env = {}) {
    env.emplace_back("FOR_DISABLE_STACK_TRACE", "yes");
    const kit::ChildResult r = kit::run_child(body, kit::with_env(env));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    return r.out;
}

// Store saves the caller's flags and clears them; restore joins them with those raised in between.
// The caller's divide-by-zero meets the overflow and inexact that one overflowing operation
// raises, which gives 0 -1 -1 0 -1.
TEST(IeeeBracket, FlagsStartQuietInsideAndMergeOnReturn) {
    EXPECT_EQ(output_of([] {
                  ieee_status_record saved;
                  sse_divide_by_zero();
                  __for_ieee_store_env_(&saved);
                  printf("inside: %s\n", flags().c_str());
                  sse_overflow();
                  __for_ieee_restore_env_(&saved);
                  printf("after: %s\n", flags().c_str());

                  // Without this the flags merged above would show in the second result. Here the
                  // caller's flag is raised on the SSE unit and the inner one on the x87 unit, so
                  // the merge has to span both.
                  feclearexcept(FE_ALL_EXCEPT);
                  sse_invalid();
                  __for_ieee_store_env_(&saved);
                  x87_divide_by_zero();
                  __for_ieee_restore_env_(&saved);
                  printf("x87 inside: %s\n", flags().c_str());
              }),
              "inside: 0 0 0 0 0\n"
              "after: 0 -1 -1 0 -1\n"
              "x87 inside: 0 0 -1 -1 0\n");
}

TEST(IeeeBracket, TheCallersModesComeBack) {
    EXPECT_EQ(output_of([] {
                  set_halting(invalid, true);
                  // The invalid trap is already on, so raising the flag must not itself count as
                  // an invalid operation.
                  set_flag(invalid, true);
                  set_gradual(false);
                  set_rounding(1);
                  ieee_status_record saved;
                  __for_ieee_store_env_(&saved);
                  // Each mode gets a value other than the caller's, so a restore that skips one
                  // prints it wrong. The last 0 of the inside line is the caller's invalid flag,
                  // cleared by the store.
                  set_halting(invalid, false);
                  set_gradual(true);
                  set_rounding(2);
                  printf("inside: %d %d %d %d\n", get_halting(invalid), get_gradual(), get_rounding(), get_flag(invalid));
                  __for_ieee_restore_env_(&saved);
                  harmless_arithmetic();
                  // The masked MXCSR field shows that rounding came back in the SSE unit too: code
                  // 1, down, is 2000 in hexadecimal there.
                  printf("after: %d %d %d %d %x\n", get_halting(invalid), get_gradual(), get_rounding(),
                         get_flag(invalid), kit::fpu::mxcsr() & kit::fpu::mx_rc);
              }),
              "inside: 0 -1 2 0\n"
              "after: -1 0 1 -1 2000\n");
}

// The caller traps divide-by-zero; the procedure turns the trap off and
// divides by zero on the x87 unit.  Merged back under the caller's unmasked
// x87 exception, that flag would trap at the next x87 instruction.
TEST(IeeeBracket, AFlagRaisedInsideNeverTrapsAfterTheReturn) {
    EXPECT_EQ(output_of([] {
                  set_halting(divide_by_zero, true);
                  ieee_status_record saved;
                  __for_ieee_store_env_(&saved);
                  set_halting(divide_by_zero, false);
                  x87_divide_by_zero();
                  __for_ieee_restore_env_(&saved);
                  // An x87 exception left pending shows only at a later x87 instruction, so the
                  // child has to compute something before its normal exit proves anything.
                  harmless_arithmetic();
                  printf("%d %d", get_flag(divide_by_zero), get_halting(divide_by_zero));
              }),
              "-1 -1");
}

// Setting a status replaces the flags, where the bracket's restore merges them: the overflow and
// inexact raised after the recording are gone, and the recorded invalid and divide-by-zero return,
// one from each unit.
TEST(IeeeStatus, SetStatusPutsBackTheRecordedRoundingAndFlags) {
    EXPECT_EQ(output_of([] {
                  set_flag(invalid, true);
                  x87_divide_by_zero();
                  ieee_status_record s;
                  __for_ieee_get_status_(&s);
                  set_rounding(2);
                  set_flag(invalid, false);
                  feclearexcept(FE_DIVBYZERO);
                  sse_overflow();
                  __for_ieee_set_status_(&s);
                  printf("%d %s", get_rounding(), flags().c_str());
              }),
              "0 0 0 -1 -1 0");
}

// A status value whose x87 flag lies under a trap it enables: the flag is
// restored where it cannot trap.
TEST(IeeeStatus, ARecordedFlagUnderAnEnabledTrapDoesNotTrapLater) {
    EXPECT_EQ(output_of([] {
                  set_halting(divide_by_zero, true);
                  ieee_status_record s;
                  __for_ieee_get_status_(&s);
                  // Bit 2 of the x87 status word is the zero-divide flag. It is set in the record
                  // only, so nothing is pending on the processor until the record is put back.
                  s.x87_status |= 0x04;
                  __for_ieee_set_status_(&s);
                  harmless_arithmetic();
                  printf("%d %d", get_flag(divide_by_zero), get_halting(divide_by_zero));
              }),
              "-1 -1");
}

// The modes come back, the flags stay as they are (the invalid flag
// recorded with the modes is not put back), and an x87 flag pending under
// the overflow trap the modes enable does not trap later.
TEST(IeeeModes, SetModesRestoresModesAndLeavesEveryFlag) {
    EXPECT_EQ(output_of([] {
                  sse_invalid();
                  set_halting(overflow, true);
                  ieee_modes_record m;
                  __for_ieee_get_modes_(&m);
                  // From here the invalid flag can come back only out of the record, which is what
                  // the 0 in the fourth flag place rules out.
                  feclearexcept(FE_ALL_EXCEPT);
                  // The trap has to be off before x87_overflow runs, or the overflow would trap
                  // there instead of staying pending for the modes call.
                  set_halting(overflow, false);
                  set_rounding(3);
                  set_gradual(false);
                  sse_divide_by_zero();
                  x87_overflow();
                  __for_ieee_set_modes_(&m);
                  harmless_arithmetic();
                  printf("%d %d %d %s", get_rounding(), get_halting(overflow), get_gradual(), flags().c_str());
              }),
              "0 -1 -1 0 -1 -1 0 -1");
}

// The trap-count report bits live only in for__l_fpe_mask: no IEEE
// procedure may drop them.
TEST(IeeeState, EverySetterKeepsTheReportBits) {
    EXPECT_EQ(output_of([] {
                  for_enable_underflow();
                  // Reads the mask variable itself, not the processor, and keeps only bits 8 to
                  // 12. for_enable_underflow leaves 200 there, and each later print must repeat
                  // it.
                  const auto report = [] { return static_cast<uint32_t>(for__l_fpe_mask) & 0x1F00u; };
                  printf("%x", report());
                  ieee_status_record s;
                  __for_ieee_store_env_(&s);
                  __for_ieee_restore_env_(&s);
                  printf(" %x", report());
                  set_halting(overflow, true);
                  printf(" %x", report());
                  set_gradual(false);
                  printf(" %x", report());
                  __for_ieee_get_status_(&s);
                  __for_ieee_set_status_(&s);
                  printf(" %x", report());
                  ieee_modes_record m;
                  __for_ieee_get_modes_(&m);
                  __for_ieee_set_modes_(&m);
                  printf(" %x", report());
              }),
              "200 200 200 200 200 200");
}

// Builds the expected dump from a record, with numbers in hexadecimal without prefix or padding.
// Four lines of at most 36 characters and a short title line stay well under the 256 bytes; a much
// longer title would be cut off by snprintf.
std::string dump_of(const char *title, const ieee_status_record &s) {
    char text[256];
    snprintf(text, sizeof text,
             "---%s---\nFortran f-p control word = %x\nMXCSR register           = %x\n"
             "FPU control word         = %x\nFPU status word          = %x\n",
             title, s.fpe_state, s.mxcsr, s.x87_control, s.x87_status);
    return text;
}

// Calls run_child directly because output_of hands back standard output only. The dump arrives
// there, while the child sends the raw record over standard error.
TEST(IeeeDump, TheBracketPrintsTheSavedRecordWhenAsked) {
    const kit::ChildResult r = kit::run_child(
        [] {
            ieee_status_record s;
            sse_overflow();
            __for_ieee_store_env_(&s);
            __for_ieee_restore_env_(&s);
            fwrite(&s, sizeof s, 1, stderr);
        },
        kit::with_env({{"IEEE_DUMP_FP_STATUS", "yes"}}));
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    // The exact size also shows that nothing else was written to standard error, so the bytes can
    // be copied into a record as they are.
    ASSERT_EQ(r.err.size(), sizeof(ieee_status_record));
    ieee_status_record s;
    memcpy(&s, r.err.data(), sizeof s);
    EXPECT_NE(s.mxcsr & 0x08, 0u);   // the overflow flag was captured
    // Both dumps are built from one record: the epilogue prints the saved values, not the state of
    // the processor at the return.
    EXPECT_EQ(r.out, dump_of("PROLOGUE", s) + dump_of("EPILOGUE", s));

    const ieee_status_record sample{0x1234, 0x37F, 0x1FA0, 0x200000};
    // A direct call prints without the variable being passed to the child; only the bracket
    // depends on it.
    EXPECT_EQ(output_of([&] { ieee_dump_fp_status_info(&sample, "TITLE"); }), dump_of("TITLE", sample));
}

// The answer is kept for the life of the process, so each direction needs a child of its own. In
// the first the variable appears after a complete bracket, and the second bracket stays silent.
TEST(IeeeDump, TheVariableIsReadAtTheFirstBracketOnly) {
    EXPECT_EQ(output_of([] {
                  ieee_status_record s;
                  __for_ieee_store_env_(&s);
                  __for_ieee_restore_env_(&s);
                  setenv("IEEE_DUMP_FP_STATUS", "yes", 1);
                  __for_ieee_store_env_(&s);
                  __for_ieee_restore_env_(&s);
                  printf("end");
              }),
              "end");
    const std::string out = output_of(
        [] {
            ieee_status_record s;
            __for_ieee_store_env_(&s);
            // The variable goes away between the two halves of the first bracket, yet the epilogue
            // must still be printed.
            unsetenv("IEEE_DUMP_FP_STATUS");
            __for_ieee_restore_env_(&s);
        },
        {{"IEEE_DUMP_FP_STATUS", "yes"}});
    // Position 0 means that the prologue opens the output, with nothing printed before it.
    EXPECT_EQ(out.find("---PROLOGUE---\n"), 0u) << out;
    EXPECT_NE(out.find("---EPILOGUE---\n"), std::string::npos) << out;
}

}  // namespace
