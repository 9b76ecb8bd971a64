// The run-time signal handler, driven by real faults and real signals in
// child processes: the message each one gets, how the process ends, the
// x87 underflow fix-up, the exception dump, deferral inside the heap
// wrappers and faults inside the fault path.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/traps.h"

namespace {

namespace trap = kit::trap;

// Options for a child that prints no traceback. Tests that compare the whole of standard error
// need this, because a severe message is otherwise followed by frame addresses that vary from run
// to run. The entries in more are appended after the built-in one.
kit::ChildOptions quiet(kit::EnvList more = {}) {
    kit::ChildOptions o;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "yes"}};
    for (auto &e : more) o.env.push_back(std::move(e));
    return o;
}

// Start-up as compiled code does it, then the floating-point word the
// program was compiled with.
void start(uint32_t fpe_word = 0) {
    // Start-up comes first because it writes the processor's state into the floating-point word
    // itself; a word set earlier would not survive as given.
    for_rtl_init_(nullptr, nullptr);
    // Zero means that for_set_fpe_ is not called at all, so start(0) keeps the state start-up left
    // and does not clear it.
    if (fpe_word != 0) for_set_fpe_(&fpe_word);
}

// A NaN with its quiet bit clear, so an SSE add that takes it as an operand raises the invalid
// exception. The handler tells this pattern from other signalling NaNs: it gives message 182,
// while other_snan gives 65.
constexpr uint32_t uninit_single = 0x7FBADDADu;
constexpr uint64_t uninit_double = 0x7FF7BADDADBADDADull;
constexpr uint32_t one_f = 0x3F800000u;
constexpr uint64_t one_d = 0x3FF0000000000000ull;
constexpr uint32_t other_snan = 0x7FA00000u;
// The biased exponent is 27, and 27 - 127 = -100. Squaring it gives 2^-200, below even the
// smallest subnormal single, 2^-149, so the product is sure to underflow.
constexpr uint32_t tiny_f = 0x0D800000u;   // 2^-100

// How a child is expected to end. Only one member counts: a non-negative exit_status selects a
// normal exit, and -1 selects the signal.
struct Ending {
    int exit_status;   // -1: by a signal
    int signal;
};
constexpr Ending exits(int s) { return {s, 0}; }
constexpr Ending by_signal(int s) { return {-1, s}; }

bool ended(const kit::ChildResult &r, Ending e) {
    // The unused member is not compared. exits(71) needs a normal exit with status 71, and
    // by_signal(SIGABRT) needs death by that signal, so an exit with status 134 would not pass for
    // it.
    return e.exit_status >= 0 ? r.exited && r.status == e.exit_status : r.signaled && r.signal == e.signal;
}

// Maps two pages over a file that is only one page long and writes to the second. That address is
// mapped but has no file data behind it, so the kernel sends SIGBUS; an unmapped address would
// give SIGSEGV.
void raise_bus_error() {
    char name[] = "/tmp/kestle-bus-XXXXXX";
    const int fd = mkstemp(name);
    // The open descriptor keeps the file alive, so the name can go at once and nothing is left
    // behind when the process dies in the store.
    unlink(name);
    // Statuses 90 and 91 differ from the expected 180, so a failed set-up shows up as a wrong
    // ending and is not mistaken for the bus error.
    if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(90);
    void *p = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) _exit(91);
    // Offset 4096 is the first byte past the end of the file. Volatile assembly keeps the compiler
    // from dropping a store whose result nobody reads.
    __asm__ volatile("movl $1, (%0)" : : "r"(static_cast<char *>(p) + 4096) : "memory");
}

// Runs each row in its own child and compares the complete standard error and the ending. In this
// table the severe messages exit with their own number, such as 174 for the null store. The error
// messages end by SIGABRT, except SIGTERM and SIGINT, which exit with 1.
TEST(SignalHandler, EachSignalGetsItsMessageAndEnding) {
    struct Case {
        const char *name;
        std::function<void()> body;
        const char *err;
        Ending end;
    } const cases[] = {
        {"integer divide by zero", [] { start(); trap::int_divide(1, 0); },
         "viruvi: severe (71): integer divide by zero\n", exits(71)},
        {"null store", [] { start(); trap::null_store(); },
         "viruvi: severe (174): SIGSEGV, segmentation fault occurred\n", exits(174)},
        {"illegal instruction", [] { start(); trap::illegal_instruction(); },
         "viruvi: severe (168): Program Exception - illegal instruction\n", exits(168)},
        {"bus error", [] { start(); raise_bus_error(); },
         "viruvi: severe (180): SIGBUS, bus error occurred\n", exits(180)},
        {"SIGTERM", [] { start(); raise(SIGTERM); }, "viruvi: error (78): process killed (SIGTERM)\n", exits(1)},
        {"SIGINT", [] { start(); raise(SIGINT); }, "viruvi: error (69): process interrupted (SIGINT)\n", exits(1)},
        {"SIGQUIT", [] { start(); raise(SIGQUIT); }, "viruvi: error (79): process quit (SIGQUIT)\n",
         by_signal(SIGABRT)},
        {"abort", [] { start(); abort(); }, "viruvi: error (76): Abort trap signal\n", by_signal(SIGABRT)},
        {"SSE invalid, uninitialised single",
         [] { start(kestle::fpe::trap_invalid); trap::sse_addss(uninit_single, one_f); },
         "viruvi: error (182): floating invalid - possible uninitialized real/complex variable.\n",
         by_signal(SIGABRT)},
        {"SSE invalid, uninitialised single in xmm1",
         [] { start(kestle::fpe::trap_invalid); trap::sse_addss(one_f, uninit_single); },
         "viruvi: error (182): floating invalid - possible uninitialized real/complex variable.\n",
         by_signal(SIGABRT)},
        {"SSE invalid, uninitialised double",
         [] { start(kestle::fpe::trap_invalid); trap::sse_addsd(uninit_double, one_d); },
         "viruvi: error (182): floating invalid - possible uninitialized real/complex variable.\n",
         by_signal(SIGABRT)},
        {"SSE invalid, other signalling NaN",
         [] { start(kestle::fpe::trap_invalid); trap::sse_addss(other_snan, one_f); },
         "viruvi: error (65): floating invalid\n", by_signal(SIGABRT)},
        {"SSE invalid, other signalling NaN in a double",
         [] { start(kestle::fpe::trap_invalid); trap::sse_addsd(0x7FF000000BADDAD0ull, one_d); },
         "viruvi: error (65): floating invalid\n", by_signal(SIGABRT)},
        {"SSE divide by zero", [] { start(kestle::fpe::trap_div0); trap::sse_divss(one_f, 0); },
         "viruvi: error (73): floating divide by zero\n", by_signal(SIGABRT)},
        {"SSE overflow", [] { start(kestle::fpe::trap_overflow); trap::sse_addss(0x7F7FFFFF, 0x7F7FFFFF); },
         "viruvi: error (72): floating overflow\n", by_signal(SIGABRT)},
        {"SSE inexact", [] { start(kestle::fpe::trap_inexact); trap::sse_divss(one_f, 0x40400000); },
         "viruvi: error (140): floating inexact\n", by_signal(SIGABRT)},
        {"SIGFPE sent by the process", [] { start(); raise(SIGFPE); },
         "viruvi: error (75): floating point exception\n", by_signal(SIGABRT)},
        {"SSE underflow without flush-to-zero",
         [] { start(kestle::fpe::trap_underflow); trap::sse_mulss(tiny_f, tiny_f); },
         "viruvi: error (74): floating underflow\n", by_signal(SIGABRT)},
        {"x87 underflow without flush-to-zero",
         [] { start(kestle::fpe::trap_underflow); trap::x87_fmul(1e-2500L, 1e-2500L); },
         "viruvi: error (74): floating underflow\n", by_signal(SIGABRT)},
        {"x87 underflow in a form that cannot be fixed up",
         [] { start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero); trap::x87_fstp_double_rex(1e-320L); },
         "viruvi: error (74): floating underflow\n", by_signal(SIGABRT)},
        {"a signal the handler does not know",
         [] {
             start();
             struct sigaction sa {};
             // Start-up does not route SIGUSR1 here, so the handler is installed by hand to reach
             // its branch for a signal number it has no message for.
             sa.sa_sigaction = for__signal_handler;
             // The handler takes three arguments, and SA_SIGINFO is what makes the kernel pass the
             // signal information and the context.
             sa.sa_flags = SA_SIGINFO;
             sigaction(SIGUSR1, &sa, nullptr);
             raise(SIGUSR1);
         },
         "viruvi: severe (8): internal consistency check failure, file for_init, line 6777\n", exits(8)},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(c.body, quiet());
        EXPECT_TRUE(ended(r, c.end)) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

// Runs without quiet(), so the traceback is printed. Only the text up to the first frame's 0x is
// compared, since the addresses after it change between runs.
TEST(SignalHandler, ASevereSignalHasATracebackFromTheFault) {
    const auto r = kit::run_child([] { start(); trap::null_store(); });
    EXPECT_TRUE(ended(r, exits(174))) << describe(r);
    const std::string line = "viruvi: severe (174): SIGSEGV, segmentation fault occurred\nTraceback:\n#0  0x";
    EXPECT_EQ(r.err.substr(0, line.size()), line) << r.err;
}

TEST(SignalHandler, SigtermRunsTheExitHandler) {
    const auto r = kit::run_child(
        [] {
            start(kestle::fpe::report_overflow);
            // The count is planted; no overflow takes place. Together with the report bit set
            // above, it makes the exit handler print a total, which proves that SIGTERM goes
            // through that handler after its own message.
            for__l_ovfcnt = 2;
            raise(SIGTERM);
        },
        quiet());
    EXPECT_TRUE(ended(r, exits(1))) << describe(r);
    EXPECT_EQ(r.err, "viruvi: error (78): process killed (SIGTERM)\nviruvi: info (298): 2 floating overflow traps\n");
}

// Looks at the process while the message of a SIGABRT is issued.
int abort_observer(int32_t *number, int32_t *, char *, int64_t *, int32_t) {
    struct sigaction sa {};
    // With a null new action, sigaction only reads the current disposition and leaves it
    // unchanged.
    sigaction(SIGABRT, nullptr, &sa);
    printf("%d %ld %s\n", *number, static_cast<long>(for__dont_free), sa.sa_handler == SIG_IGN ? "ignored" : "caught");
    // The process is about to die by SIGABRT, which does not flush stdio buffers, so the line
    // would be lost without this.
    fflush(stdout);
    // The run time still issues its message after this return, as the check of standard error in
    // the test below shows.
    return 0;
}

// The observer runs before the message is written and reports what it finds: message number 76,
// for__dont_free already 1, and SIGABRT already ignored. A change that moved either step after the
// message would alter this line.
TEST(SignalHandler, AbortStopsFreeingBeforeItsMessage) {
    const auto r = kit::run_child(
        [] {
            start();
            for__establish_user_error_handler(abort_observer, nullptr, nullptr, nullptr);
            abort();
        },
        quiet());
    EXPECT_TRUE(ended(r, by_signal(SIGABRT))) << describe(r);
    EXPECT_EQ(r.out, "76 1 ignored\n");
    EXPECT_EQ(r.err, "viruvi: error (76): Abort trap signal\n");
}

TEST(UnderflowFixup, FmulUnderflowsBecomeZeroAndAreCounted) {
    const auto r = kit::run_child(
        [] {
            // Three bits work together: the trap raises the signal, flush_to_zero lets the handler
            // replace the result and resume, and the report bit makes it print and count.
            start(kestle::fpe::trap_underflow | kestle::fpe::report_underflow | kestle::fpe::flush_to_zero);
            // Three rounds show that printing and counting part ways: the first two underflows
            // each print a message, the third is silent, and the total at exit is still 3.
            for (int i = 0; i < 3; ++i) {
                // The exact product is 1e-5000, below the smallest long double of about 3.6e-4951.
                const long double x = trap::x87_fmul(1e-2500L, 1e-2500L);
                printf("%Lg %d|", x, std::signbit(x) ? 1 : 0);
            }
            // An ordinary product is left alone.
            printf("%Lg|", trap::x87_fmul(3.0L, 0.5L));
            // The handler's context pair lives on its own stack: it must not
            // stay in the block once the program has resumed.
            printf("%s", for__l_excpt_info != nullptr && for__l_excpt_info->context == nullptr ? "clean" : "dangling");
            fflush(stdout);
            const int32_t s = 0;
            // Ending through for_exit brings out the total of the underflow traps.
            for_exit(&s);
        },
        quiet());
    EXPECT_TRUE(ended(r, exits(0))) << describe(r);
    EXPECT_EQ(r.out, "0 0|0 0|0 0|1.5|clean");
    EXPECT_EQ(r.err, "viruvi: error (74): floating underflow\n"
                     "viruvi: error (74): floating underflow\n"
                     "viruvi: info (300): 3 floating underflow traps\n");
}

// Checks that the fix-up leaves both memory and the x87 stack as the instruction would have. Each
// helper must bring the stack top back to its first value, so a missing or extra pop in the fix-up
// shows as a difference.
TEST(UnderflowFixup, StoresAndPopsAsTheInstructionWould) {
    // Without report bit 9 nothing is printed or counted.
    const auto r = kit::run_child(
        [] {
            start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero);
            // The stack top is read before a long double result goes onto
            // the stack on its way to printf.
            const unsigned top = kit::fpu::x87_top();
            // 1e-320 is below the smallest normal double but could still be held as a subnormal,
            // so the printed 0 comes from the fix-up and not from rounding.
            const double d = trap::x87_fstp_double(1e-320L);
            const bool popped = kit::fpu::x87_top() == top;
            printf("fstp m64 %g %s|", d, popped ? "popped" : "not popped");
            // The same for a single: 1e-40 fits as a subnormal, yet must be stored as zero. This
            // form does not pop, so the fix-up must not pop either.
            const float f = trap::x87_fst_single(1e-40L);
            const bool kept = kit::fpu::x87_top() == top;
            printf("fst m32 %g %s|", static_cast<double>(f), kept ? "kept" : "unbalanced");
            const long double min = trap::x87_min_normal();
            // Starts as 1 so that a store the fix-up left out could not pass for a zero result.
            long double s = 1.0L;
            // The sum is 1.5 min - min = 0.5 min, half the smallest normal long double, so adding
            // two normal numbers underflows.
            trap::x87_faddp_st3(1.5L * min, -min, &s);
            const bool balanced = kit::fpu::x87_top() == top;
            // An x87 value takes ten bytes; the rest of a long double is padding with no defined
            // content. Comparing bytes also rules out -0, whose sign bit is set in the last of the
            // ten.
            unsigned char bytes[10];
            memcpy(bytes, &s, sizeof bytes);
            const bool zero = std::all_of(bytes, bytes + 10, [](unsigned char b) { return b == 0; });
            printf("faddp %s %s|", zero ? "+0" : "not +0", balanced ? "popped" : "unbalanced");
            // Values that do not underflow are stored as they are.
            printf("%g %g|", trap::x87_fstp_double(0.25L), static_cast<double>(trap::x87_fst_single(2.0L)));
            // The SSE unit flushes without a trap.
            printf("sse %x|", trap::sse_mulss(tiny_f, tiny_f));
            printf("count %d", for__l_undcnt);
        },
        quiet());
    EXPECT_TRUE(ended(r, exits(0))) << describe(r);
    EXPECT_EQ(r.out, "fstp m64 0 popped|fst m32 0 kept|faddp +0 popped|0.25 2|sse 0|count 0");
    EXPECT_EQ(r.err, "");
}

TEST(ExceptionDump, PrintedOnStandardOutputBeforeTheMessage) {
    // The dividend 5 is still in rax when the division faults, so the dump must show 5 there. That
    // ties the printed registers to the moment of the fault.
    const auto r = kit::run_child([] { start(); trap::int_divide(5, 0); },
                                  quiet({{"FOR_DUMP_EXCEPTION_INFO", "yes"}}));
    EXPECT_TRUE(ended(r, exits(71))) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (71): integer divide by zero\n");
    const std::string &out = r.out;
    const std::regex head("^signum = 8, p_siginfo = [0-9a-f]{16}, p_ctx = [0-9a-f]{16}\\.\n"
                          "\nDump of siginfo struct:\n\n"
                          "p_siginfo->si_signo = 8\np_siginfo->si_errno = 0\np_siginfo->si_code  = 1\n"
                          "p_siginfo->_sifields._sigfault.si_addr = [0-9a-f]{16}\n"
                          "\nDump of ucontext struct:\n\n"
                          "p_ctx->uc_sigmask = [0-9a-f]{8}\n"
                          "p_ctx->uc_link    = [0-9a-f]{16}\n"
                          "p_ctx->uc_stack.ss_sp    = [0-9a-f]{16}\n"
                          "p_ctx->uc_stack.ss_flags = [0-9a-f]{8}\n"
                          "p_ctx->uc_stack.ss_size  = [0-9]+\n"
                          "p_ctx->uc_mcsize = [0-9]+\n"
                          "p_ctx->uc_mcontext->es.trapno     = 00000000\n"
                          "p_ctx->uc_mcontext->es.err        = [0-9a-f]{8}\n"
                          "p_ctx->uc_mcontext->es.faultvaddr = [0-9a-f]{16}\n"
                          "p_ctx->uc_mcontext->ss.rax    = 0000000000000005\n");
    EXPECT_TRUE(std::regex_search(out, head)) << out;
    // Samples from the part of the dump that the first pattern does not reach. Entries that end
    // after the equals sign have values that are not fixed here.
    const char *const lines[] = {
        "p_ctx->uc_mcontext->ss.r8     = ",
        "p_ctx->uc_mcontext->ss.rflags = ",
        "p_ctx->uc_mcontext->ss.gs     = ",
        "p_ctx->uc_mcontext->fs.fpu_fcw.invalid = 1\n",
        "p_ctx->uc_mcontext->fs.fpu_fcw.pc      = 3\n",
        "p_ctx->uc_mcontext->fs.fpu_fsw.errsumm = ",
        "p_ctx->uc_mcontext->fs.fpu_fsw.busy    = ",
        "p_ctx->uc_mcontext->fs.fpu_ftw       = ",
        "p_ctx->uc_mcontext->fs.fpu_mxcsrmask = ",
        "p_ctx->uc_mcontext->fs.fpu_stmm7.mmst_reg  = ",
        "p_ctx->uc_mcontext->fs.fpu_xmm9.xmm_reg  = ",
        "p_ctx->uc_mcontext->fs.fpu_xmm15.xmm_reg = ",
    };
    for (const char *l : lines) EXPECT_NE(out.find(l), std::string::npos) << l;
    // The x87 registers print as 20 hex digits for 10 bytes and the SSE registers as 32 for 16
    // bytes. The last SSE register must also end the output.
    const std::regex tail("fpu_stmm0\\.mmst_reg  = [0-9a-f]{20}\n(.|\n)*fpu_xmm15\\.xmm_reg = [0-9a-f]{32}\n$");
    EXPECT_TRUE(std::regex_search(out, tail)) << out;
    // 1 + 7 siginfo + 3 ucontext title + 6 + 3 + 21 registers + 8 + 14 bits + 8 words + 8 + 16 registers.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 95) << out;
}

TEST(ExceptionDump, AfterEachFixupWithoutSignalInformation) {
    const auto r = kit::run_child(
        [] {
            start(kestle::fpe::trap_underflow | kestle::fpe::flush_to_zero);
            trap::x87_fmul(1e-2500L, 1e-2500L);
            printf("resumed\n");
        },
        quiet({{"FOR_DUMP_EXCEPTION_INFO", "yes"}}));
    EXPECT_TRUE(ended(r, exits(0))) << describe(r);
    // The handler's own dump (with the signal information), then the fix-up's.
    const std::regex fixup("\nsignum = 8, p_siginfo = 0000000000000000, p_ctx = [0-9a-f]{16}\\.\n"
                           "\nDump of ucontext struct:\n");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.out.rfind("signum = 8, p_siginfo = ", 0), 0u) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, fixup)) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 8), "resumed\n");
}

TEST(HeapWrappers, AsynchronousSignalsWaitForTheHeapCall) {
    const auto r = kit::run_child(
        [] {
            start();
            // From here to for__leave_allocator the process counts as inside a heap call, so
            // SIGTERM is held back and raise returns.
            for__enter_allocator();
            raise(SIGTERM);
            printf("still running\n");
            fflush(stdout);
            for__leave_allocator();   // the deferred signal is sent again here
            printf("not reached\n");
        },
        quiet());
    EXPECT_TRUE(ended(r, exits(1))) << describe(r);
    EXPECT_EQ(r.out, "still running\n");
    EXPECT_EQ(r.err, "viruvi: error (78): process killed (SIGTERM)\n");
}

// Synchronous faults and the messages they end with.
struct FaultCase {
    const char *name;
    // A plain function pointer, so that faulting_user_handler can compare it with
    // trap::null_store.
    void (*fault)();
    const char *err;
    int status;
};
const FaultCase fault_cases[] = {
    {"SIGSEGV", trap::null_store, "viruvi: severe (174): SIGSEGV, segmentation fault occurred\n", 174},
    {"SIGILL", trap::illegal_instruction, "viruvi: severe (168): Program Exception - illegal instruction\n", 168},
    {"SIGFPE", [] { trap::int_divide(1, 0); }, "viruvi: severe (71): integer divide by zero\n", 71},
};

// A fault raised by an instruction cannot be deferred like SIGTERM, because returning from the
// handler would run the same instruction again. The process must therefore end at once, even
// though the heap call is still open.
TEST(HeapWrappers, AFaultInsideTheHeapCallEndsAtOnce) {
    kit::TempDir tmp;
    const std::string log = tmp.file("log");
    for (const FaultCase &c : fault_cases) {
        auto fault = c.fault;
        auto options = quiet({{"FOR_DIAGNOSTIC_LOG_FILE", log}});
        // A hang ends after five seconds instead of blocking the tests, and the one-second limit
        // below then fails as well.
        options.timeout_ms = 5000;
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = kit::run_child(
            [fault] {
                start();
                for__enter_allocator();
                fault();
            },
            options);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_TRUE(ended(r, exits(c.status))) << c.name << describe(r);
        EXPECT_LT(ms.count(), 1000) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(kit::read_file(log), c.err) << c.name;
        // Removes the log so that the next case reads only its own message.
        unlink(log.c_str());
    }
}

// A user error handler that faults while the handler issues its message.
int handler_calls = 0;
void (*handler_fault)() = nullptr;
int faulting_user_handler(int32_t *, int32_t *, char *, int64_t *, int32_t) {
    // The first call faults in every case. Later calls fault only for trap::null_store; for the
    // other two they return 0, so the nested message can be printed. With the division, SIGTERM
    // leads to call one, which faults, and the nested message 71 leads to call two, which returns.
    if (handler_calls++ == 0 || handler_fault == trap::null_store) handler_fault();
    return 0;
}

// For SIGSEGV the user handler faults again inside the nested message:
// that takes the last way out, with the same message and status.
TEST(FaultInsideTheHandler, EndsTheProcessWithTheFaultsNumber) {
    for (const FaultCase &c : fault_cases) {
        auto fault = c.fault;
        auto options = quiet();
        options.timeout_ms = 5000;
        const auto r = kit::run_child(
            [fault] {
                start();
                handler_fault = fault;
                for__establish_user_error_handler(faulting_user_handler, nullptr, nullptr, nullptr);
                // SIGTERM serves only to get into the handler. Its message 78 must not appear,
                // since the fault strikes before it is written.
                raise(SIGTERM);
            },
            options);
        EXPECT_TRUE(ended(r, exits(c.status))) << c.name << describe(r);
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(FaultInsideTheHandler, OtherSignalsMeanwhileAreIgnored) {
    const auto r = kit::run_child(
        [] {
            start();
            // Sends a second signal while the message for SIGINT is being issued. Both signals
            // would exit with 1, so only standard error shows which one ended the process: message
            // 69 alone means SIGTERM was ignored.
            handler_fault = [] { raise(SIGTERM); };
            for__establish_user_error_handler(faulting_user_handler, nullptr, nullptr, nullptr);
            raise(SIGINT);
        },
        quiet());
    EXPECT_TRUE(ended(r, exits(1))) << describe(r);
    EXPECT_EQ(r.err, "viruvi: error (69): process interrupted (SIGINT)\n");
}

}  // namespace
