// The runtime core: foundations, messages and diagnostics, start-up and exit.
//
// Compiled code calls the for_ entries; the for__ services are shared by the
// library's own subsystems (and exported so that tests can drive them).
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "kestle/export.h"

KESTLE_BEGIN_C

// ---- Foundations -----------------------------------------------------------

// Yes/no test of an environment variable: 1 when it begins with T, Y, t or y,
// or is all decimal digits with a non-zero value; 0 otherwise.
KESTLE_EXPORT int for_check_env_name(const char *name);

// A once block {busy, done}.  Entering a busy block is contention: the exit
// handler runs and the process exits with status 152, without a message.
struct for_once_block {
    uint32_t busy;
    uint32_t done;
};
KESTLE_EXPORT void for__once_private(for_once_block *block, void (*routine)(void));

KESTLE_EXPORT extern int32_t for__reentrancy_initialized;
KESTLE_EXPORT extern int32_t for__reentrancy_mode;
KESTLE_EXPORT void for__reentrancy_init(void);
KESTLE_EXPORT void reentrancy_init(void);
KESTLE_EXPORT void init_resource(int32_t *word);
KESTLE_EXPORT void init_resource_recurschk(int32_t *word);
KESTLE_EXPORT void for__reentrancy_cleanup(void);
KESTLE_EXPORT int32_t for_set_reentrancy(const int32_t *request);

KESTLE_EXPORT int for__disable_asynch_deliv_private(sigset_t *old_mask);
KESTLE_EXPORT int for__enable_asynch_deliv_private(sigset_t mask);

// Heap wrappers: 0 or 41 ("insufficient virtual memory"); no message issued.
KESTLE_EXPORT int for__get_vm(int64_t size, int32_t flags, void **out);
KESTLE_EXPORT int for__realloc_vm(uint64_t size, void **block, int64_t old_size);
KESTLE_EXPORT int for__free_vm(void *block);
KESTLE_EXPORT void for__disable_vm(void);
KESTLE_EXPORT extern int64_t for__dont_free;

// Signal deferral while a thread is inside a heap call.
KESTLE_EXPORT int for__set_signal_ops_during_vm(int signo);
KESTLE_EXPORT int for__clear_signal_ops_during_vm(void);
KESTLE_EXPORT extern int32_t for__signal_ops_is_on;
KESTLE_EXPORT extern int32_t for__signal_num;
KESTLE_EXPORT void MAC_create_key(void);
// 1 while the calling thread is inside a heap call (for the signal handler).
KESTLE_EXPORT int for__in_allocator(void);
KESTLE_EXPORT void for__enter_allocator(void);
KESTLE_EXPORT void for__leave_allocator(void);

KESTLE_EXPORT int for_kestle_version(char *buffer, int64_t length);
KESTLE_EXPORT extern const char for__rtl_version_string[];
KESTLE_EXPORT char *for__setlocale(int category, const char *locale);
KESTLE_EXPORT int for__decl_exit_hand(void);

// ---- Messages --------------------------------------------------------------

struct for_msg_entry {
    uint32_t number;
    uint32_t severity;
    const char *text;
};
KESTLE_EXPORT extern const for_msg_entry for_msgtab_zorva[];
KESTLE_EXPORT extern const int32_t for_msgtab_zorva_count;

// The text of a message without header, formatted with the inserts when the
// count is above 0.  The result is one static buffer, valid until the next call.
KESTLE_EXPORT char *for__get_msg(int32_t number, int32_t count, ...);
KESTLE_EXPORT void for_errmsg(int32_t number, char *buffer, uint64_t length, ...);
KESTLE_EXPORT void for__message_catalog_close(void);
KESTLE_EXPORT size_t for__strlcpy(char *dst, const char *src, size_t size);
KESTLE_EXPORT size_t for__strlcat(char *dst, const char *src, size_t size);

// ---- Diagnostics -----------------------------------------------------------

typedef int32_t (*for_user_error_handler)(int32_t *number, int32_t *continuable,
                                          char *message, int64_t *context, int32_t length);

KESTLE_EXPORT void for__issue_diagnostic(int32_t number, int32_t count, ...);
KESTLE_EXPORT int for__establish_user_error_handler(for_user_error_handler handler,
                                                     const int64_t *context,
                                                     for_user_error_handler *old_handler,
                                                     int64_t *old_context);
KESTLE_EXPORT void for_emit_diagnostic(int32_t code, const char *format, int64_t ignored, ...);
KESTLE_EXPORT void for__rtc_uninit_use(const char *name);
KESTLE_EXPORT void for__rtc_uninit_use_src(const char *name, const char *where);
KESTLE_EXPORT void TRACEBACKQQ(const char *text, const int32_t *user_exit_code, int32_t *status,
                                void *const *exception_pair, int32_t length);
KESTLE_EXPORT void tracebackqq_(const char *text, const int32_t *user_exit_code, int32_t *status,
                                 void *const *exception_pair, int32_t length);
KESTLE_EXPORT int for__continue_traceback(void);
KESTLE_EXPORT int for__continue_traceback_(void);
KESTLE_EXPORT int tbk_stack_trace(void *exception_pair, char *buffer, int caller_flag);

// IOMSG= hand-off: the status return registers the variable around its message.
KESTLE_EXPORT extern char *for__user_iomsg_buf;
KESTLE_EXPORT extern int64_t for__user_iomsg_len;
KESTLE_EXPORT extern int32_t for__protect_trace_ops;

// The exception-information block that start-up allocates and the signal
// handler fills while it issues its message.
struct for_excpt_info {
    void **context;          // {siginfo_t *, ucontext_t *} of the signal being handled
    uint32_t fp_trap;        // 1 while the message of a floating-point trap is issued
};
KESTLE_EXPORT extern for_excpt_info *for__l_excpt_info;

// ---- The status return of I/O statements ------------------------------------

struct LUB;

// The one way out of an I/O statement that ends in an error, an end-of-file
// or an end-of-record condition.  Disposition: 0 leave the unit held, 1
// release it, 2 reset a half-built unit and release it, 3 close and retire it.
// Returns the IOSTAT value of a handled error, -1 for a handled end-of-file,
// -2 for a handled end-of-record, else the message number after its
// diagnostic (which ends the program when the message is severe).
KESTLE_EXPORT int32_t for__io_return(int32_t disposition, int32_t msgnum, int32_t iostat, LUB *lub);
// No coarray run time is attached: always 0.
KESTLE_EXPORT int32_t for__this_image_number_or_zero(void);

// ---- Exit ------------------------------------------------------------------

KESTLE_EXPORT int32_t for__exit_handler(int32_t have_status, int32_t status);
[[noreturn]] KESTLE_EXPORT void for_exit(const int32_t *status);
KESTLE_EXPORT void for__fpe_exit_handler(void);
KESTLE_EXPORT extern int32_t for__l_exit_termination;
// Set by the unit layer the first time a unit is acquired or opened; while it
// is 0 the exit handler has no unit to close.
KESTLE_EXPORT extern int32_t for__l_exit_hand_decl;

// ---- Floating-point exception words (read by the exit handler) -------------
KESTLE_EXPORT extern int32_t for__l_fpe_mask;
KESTLE_EXPORT extern int32_t for__l_undcnt;
KESTLE_EXPORT extern int32_t for__l_ovfcnt;
KESTLE_EXPORT extern int32_t for__l_div0cnt;
KESTLE_EXPORT extern int32_t for__l_invcnt;
KESTLE_EXPORT extern int32_t for__l_inecnt;

// ---- Floating-point exception control --------------------------------------
// The state word of these routines has the layout of for__l_fpe_mask (see
// kestle/types/fpe.h).  They program the calling thread's x87 unit and MXCSR.

// Reads the processor; changes nothing.
KESTLE_EXPORT uint32_t for_get_fpe_(void);
// Stores *mask (with its derived bits) in for__l_fpe_mask, programs both
// units from it, and returns the state found on entry.
KESTLE_EXPORT uint32_t for_set_fpe_(const uint32_t *mask);
// for_set_fpe_ in parts: store programs the units and the word, clear_flags
// clears the pending exception flags; the state on entry is returned always.
KESTLE_EXPORT uint32_t for_fpe_service(int32_t store, int32_t clear_flags, const uint32_t *mask);
// Copies up to n of the five counters, in the order underflow, overflow,
// divide by zero, invalid, inexact.
KESTLE_EXPORT void for_get_fpe_counts_(int32_t n, int32_t *counts);
// Adds the underflow trap, its count and report, and flush-to-zero to the
// word, without programming the processor.
KESTLE_EXPORT void for_enable_underflow(void);

// ---- Start-up, shut-down and the signal handler ----------------------------
// A compiled main program begins with
//     for_rtl_init_(&argc, argv);
// before any user code, and may end with for_rtl_finish_() when it returns.

KESTLE_EXPORT void for_rtl_init_(const int32_t *argc, char **argv);
KESTLE_EXPORT int32_t for_rtl_finish_(void);
// Seconds since the epoch at the first start-up (0.0 before it).
KESTLE_EXPORT double for__process_start_time(void);
// argc and argv of the main program, for the command-line intrinsics.
KESTLE_EXPORT extern int32_t for__l_argc;
KESTLE_EXPORT extern char **for__a_argv;

// The run-time signal handler that start-up installs.
KESTLE_EXPORT void for__signal_handler(int sig, siginfo_t *info, void *context);
// 1 while a signal is being handled, and for good once the handler has
// decided to end the process.
KESTLE_EXPORT extern int32_t for__protect_handler_ops;
KESTLE_EXPORT extern const char *for__segv_default_msg;
KESTLE_EXPORT extern const char *for__buserr_default_msg;

// ---- STOP, ERROR STOP, abort and PAUSE -----------------------------------------
// The stop text (address and length) is written as one record on unit 0, or
// on unit 6 under control_flags bit 27; then the exit handler runs and the
// process exits with the stop status.  These return only when the text
// could not be written and the error was handled (flags bit 0, or the
// unit's own ERR=): the message number, or -1 for the ERROR STOP entries.

KESTLE_EXPORT int32_t for_stop(const char *text, int32_t length);
// Exits with 134.
KESTLE_EXPORT int32_t for_abort(const char *text, int32_t length);
KESTLE_EXPORT int32_t for_stop_core(const char *text, int32_t length, uint64_t flags, int32_t status,
                                    int32_t have_status);
KESTLE_EXPORT int32_t for_stop_core_quiet(const char *text, int32_t length, int32_t quiet, uint64_t flags,
                                          int32_t status, int32_t have_status);
// The code's decimal text is the stop text and the code the exit status.
KESTLE_EXPORT int32_t for_stop_core_int(const int32_t *code, int32_t unused, int32_t quiet, uint64_t flags);
KESTLE_EXPORT int32_t for_stop_core_impl(int32_t error_stop, const char *text, int32_t length, int32_t quiet,
                                         uint64_t flags, int32_t status, int32_t have_code);
// Exit with the status when have_status is non-zero, else 128.
KESTLE_EXPORT int32_t for_error_stop(const char *text, int32_t length, uint64_t flags, int32_t status,
                                     int32_t have_status);
KESTLE_EXPORT int32_t for_error_stop_quiet(const char *text, int32_t length, int32_t quiet, uint64_t flags,
                                           int32_t status, int32_t have_status);
KESTLE_EXPORT int32_t for_error_stop_int(const int32_t *code, int32_t unused, int32_t quiet, uint64_t flags,
                                         int32_t status, int32_t have_status);

// Prompts on standard output (the text; "FORTRAN PAUSE" for length 0;
// nothing for a negative length) and returns after an empty answer or a
// prefix of CONTINUE; any other answer, or the end of input, ends the
// program with status 0.  Without a terminal or socket on standard input it
// prints how to continue and returns once SIGTERM arrives.
KESTLE_EXPORT void for_pause(const char *text, int32_t length);
// The SIGTERM handler of a background PAUSE: does nothing.
KESTLE_EXPORT void bg_paused(int sig);
KESTLE_EXPORT int32_t for_active_processes(void);

// ---- ERRSNS, GERROR and PERROR --------------------------------------------------
// The last-error record of the status return.  ERRSNS returns its five
// numbers (error number as its low 16 bits) through the addresses that are
// not null and clears them.
KESTLE_EXPORT void for_errsns(int32_t *error, int32_t *sys_errno, int32_t *status, int32_t *unit,
                              int32_t *condition);
KESTLE_EXPORT void for_errsns_w(int16_t *error, int16_t *sys_errno, int16_t *status, int16_t *unit,
                                int16_t *condition);
// Stores the five numbers; returns the condition.
KESTLE_EXPORT int32_t for_errsns_load(int32_t error, int32_t sys_errno, int32_t status, int32_t unit,
                                      int32_t condition);
// The text of the last error: the system's text of its errno, else the
// message with the unit and its file name; blank-filled (for_gerror_) or
// NUL-filled (for_gerror_i) to the length.
KESTLE_EXPORT void for_gerror_(char *variable, int32_t length);
KESTLE_EXPORT void for_gerror_i(char *buffer, int32_t length);
// Writes " prefix: text" as one record on unit 0 (no colon for an empty prefix).
KESTLE_EXPORT void for_perror_(const char *prefix, int32_t length);

KESTLE_END_C
