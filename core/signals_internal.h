// The pieces of the run-time signal handler, shared between its files.
#pragma once

#include <signal.h>
#include <ucontext.h>

namespace kestle {

// The message number of a SIGFPE, from its signal code or, without one, from
// the saved trap number and floating-point state.  With allow_fixup an x87
// underflow goes through handle_flt_und, and 0 means it was fixed up.
int classify_fpe(const siginfo_t *info, ucontext_t *ctx, bool allow_fixup);

// The x87 underflow fix-up under flush-to-zero: 0 when the saved context was
// corrected (the program resumes with +0 in place of the tiny result), 74
// when the underflow cannot be fixed up.
int handle_flt_und(ucontext_t *ctx);

// Prints the signal, its information and the machine context on standard
// output (FOR_DUMP_EXCEPTION_INFO).  info and ctx may be null.
void dump_dfil_exception_info(int sig, const siginfo_t *info, const ucontext_t *ctx);

}  // namespace kestle
