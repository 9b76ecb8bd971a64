// Start-up and shut-down as a compiled main program meets them, each in a
// child process of its own: the handlers and the alternate stack, argc and
// argv, the floating-point state, the memory policy and the end.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/types/fpe.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

constexpr int handler_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER;

// One letter per signal: H the run-time handler with its flags, D default,
// I ignored, O someone else's handler, ? a run-time handler with other flags.
char disposition(int sig) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    if ((sa.sa_flags & SA_SIGINFO) != 0) {
        if (sa.sa_sigaction != for__signal_handler) return 'O';
        return (sa.sa_flags & handler_flags) == handler_flags ? 'H' : '?';
    }
    if (sa.sa_handler == SIG_DFL) return 'D';
    if (sa.sa_handler == SIG_IGN) return 'I';
    return 'O';
}

stack_t current_stack() {
    stack_t st{};
    sigaltstack(nullptr, &st);
    return st;
}

// The dispositions of SIGFPE SIGILL SIGSEGV SIGBUS SIGABRT SIGTERM SIGQUIT
// SIGINT, then the alternate stack: the run time's, none, or the one found
// before start-up (a sanitizer may register its own).
std::string dispositions(const stack_t *before = nullptr) {
    std::string s;
    for (int sig : {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGTERM, SIGQUIT, SIGINT}) s += disposition(sig);
    const stack_t st = current_stack();
    if (before != nullptr && st.ss_sp == before->ss_sp && st.ss_size == before->ss_size &&
        st.ss_flags == before->ss_flags)
        s += " unchanged";
    else if ((st.ss_flags & SS_DISABLE) != 0) s += " no-stack";
    else s += st.ss_size == 1310720 ? " stack" : " other-stack";
    return s;
}

void foreign_handler(int, siginfo_t *, void *) {}

TEST(Startup, InstallsTheHandlersOnTheAlternateStack) {
    struct Case {
        const char *name;
        kit::EnvList env;
        void (*before)();
        const char *expected;
    } const cases[] = {
        {"plain", {}, [] {}, "HHHHHHHH stack"},
        {"SIGINT ignored by the parent", {}, [] { signal(SIGINT, SIG_IGN); }, "HHHHHHHI stack"},
        {"SIGQUIT ignored by the parent", {}, [] { signal(SIGQUIT, SIG_IGN); }, "HHHHHHIH stack"},
        {"own SIGSEGV handler",
         {},
         [] {
             struct sigaction sa {};
             sa.sa_sigaction = foreign_handler;
             sa.sa_flags = SA_SIGINFO;
             sigaction(SIGSEGV, &sa, nullptr);
         },
         "HHOHHHHH stack"},
        {"SIGSEGV ignored", {}, [] { signal(SIGSEGV, SIG_IGN); }, "HHHHHHHH stack"},
        {"FOR_IGNORE_EXCEPTIONS", {{"FOR_IGNORE_EXCEPTIONS", "yes"}}, [] {}, "DDDDDDDD unchanged"},
        {"FOR_IGNORE_EXCEPTIONS=0", {{"FOR_IGNORE_EXCEPTIONS", "0"}}, [] {}, "HHHHHHHH stack"},
    };
    for (const Case &c : cases) {
        auto before = c.before;
        const auto r = kit::run_child(
            [before] {
                before();
                const stack_t st = current_stack();
                for_rtl_init_(nullptr, nullptr);
                printf("%s", dispositions(&st).c_str());
            },
            kit::with_env(c.env));
        EXPECT_TRUE(r.exited && r.status == 0) << c.name << describe(r);
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
}

TEST(Startup, IgnoredExceptionsEndThePlatformWay) {
    const auto r = kit::run_child(
        [] {
            for_rtl_init_(nullptr, nullptr);
            kit::trap::int_divide(1, 0);
        },
        kit::with_env({{"FOR_IGNORE_EXCEPTIONS", "yes"}}));
    EXPECT_TRUE(r.signaled && r.signal == SIGFPE) << describe(r);
    EXPECT_EQ(r.err, "");
}

TEST(Startup, ArgcAndArgvAreKept) {
    const auto r = kit::run_child([] {
        char a0[] = "prog", a1[] = "x";
        char *argv[] = {a0, a1, nullptr};
        const int32_t argc = 2;
        for_rtl_init_(&argc, argv);
        if (for__l_argc != 2 || for__a_argv != argv) _exit(1);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);

    const auto n = kit::run_child([] {
        for__l_argc = 9;
        for_rtl_init_(nullptr, nullptr);
        if (for__l_argc != 0 || for__a_argv != nullptr) _exit(1);
    });
    EXPECT_TRUE(n.exited && n.status == 0) << describe(n);
}

TEST(Startup, StartTimeAndTheOnceBlock) {
    const auto r = kit::run_child([] {
        if (for__process_start_time() != 0.0) _exit(1);
        const double before = static_cast<double>(time(nullptr));
        for_rtl_init_(nullptr, nullptr);
        const double start = for__process_start_time();
        if (start < before || start > before + 2) _exit(2);
        if (for__l_excpt_info == nullptr || for__l_excpt_info->context != nullptr || for__l_excpt_info->fp_trap != 0)
            _exit(3);
        // A second start-up redoes only the start time (still set) and the
        // floating-point steps: handlers, block and argv stay as they are.
        for_excpt_info *block = for__l_excpt_info;
        signal(SIGTERM, SIG_DFL);
        char a0[] = "p";
        char *argv[] = {a0, nullptr};
        const int32_t argc = 1;
        for_rtl_init_(&argc, argv);
        if (for__process_start_time() != start) _exit(4);
        if (disposition(SIGTERM) != 'D') _exit(5);
        if (for__l_excpt_info != block || for__l_argc != 0) _exit(6);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

TEST(Startup, FpeWordHoldsTheProcessorState) {
    // The start-time clock leaves the processor's state in the word, with
    // the report bits a program set before start-up.
    const auto r = kit::run_child([] {
        uint32_t w = kestle::fpe::trap_div0 | kestle::fpe::report_underflow;
        for_set_fpe_(&w);
        for_rtl_init_(nullptr, nullptr);
        printf("%x %x", static_cast<uint32_t>(for__l_fpe_mask), for_get_fpe_());
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "40204 4");
}

TEST(Startup, LauncherVariablesNormaliseTheFloatingPointState) {
    // A sticky inexact flag in the MXCSR and an overflow trap in the x87
    // unit alone.  The start-time step already makes the units agree; the
    // launcher step then clears the sticky flags, but only when errno is 0.
    struct Case {
        const char *name;
        kit::EnvList env;
        int errno_before;
        const char *expected;   // MXCSR flags and masks after start-up
    } const cases[] = {
        {"none", {}, 0, "flags 20 masks 1b80"},
        {"ZUB_CRT_TZDATA empty", {{"ZUB_CRT_TZDATA", ""}}, 0, "flags 0 masks 1b80"},
        {"ZUB_VM_LD_LIBRARY_PATH", {{"ZUB_VM_LD_LIBRARY_PATH", "/x"}}, 0, "flags 0 masks 1b80"},
        {"ZUB_APP_LD_LIBRARY_PATH", {{"ZUB_APP_LD_LIBRARY_PATH", "/x"}}, 0, "flags 0 masks 1b80"},
        {"errno set", {{"ZUB_CRT_TZDATA", ""}}, ENOENT, "flags 20 masks 1b80"},
    };
    for (const Case &c : cases) {
        const int e = c.errno_before;
        const auto r = kit::run_child(
            [e] {
                kit::fpu::set_x87_control(0x037F & ~0x08);
                kit::fpu::set_mxcsr(0x1F80 | 0x20);
                errno = e;
                for_rtl_init_(nullptr, nullptr);
                const uint32_t mx = kit::fpu::mxcsr();
                printf("flags %x masks %x", mx & 0x3F, mx & 0x1F80);
                kit::fpu::set_x87_control(0x037F);
            },
            kit::with_env(c.env));
        EXPECT_TRUE(r.exited && r.status == 0) << c.name << describe(r);
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
}

TEST(Startup, FastmemPolicyFromTheEnvironment) {
    struct Case {
        kit::EnvList env;
        int policy;
    } const cases[] = {
        {{}, 1},
        {{{"FOR_FASTMEM_RETRY_WARN", "yes"}}, 2},
        {{{"FOR_FASTMEM_RETRY", "1"}}, 3},
        {{{"FOR_FASTMEM_NORETRY", "yes"}, {"FOR_FASTMEM_RETRY", "yes"}}, 3},
        {{{"FOR_FASTMEM_RETRY_WARN", "y"}, {"FOR_FASTMEM_RETRY", "no"}}, 2},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [] {
                for_rtl_init_(nullptr, nullptr);
                printf("%d %d", for_set_fastmem_policy(0), for_get_hbw_availability());
            },
            kit::with_env(c.env));
        EXPECT_EQ(r.out, std::to_string(c.policy) + " 3") << describe(r);
    }
}

TEST(Shutdown, FinishRunsTheExitHandlerAndDropsTheStack) {
    const auto r = kit::run_child(
        [] {
            for_rtl_init_(nullptr, nullptr);
            for__l_fpe_mask = static_cast<int32_t>(kestle::fpe::report_div0);
            for__l_div0cnt = 4;
            if (for_rtl_finish_() != 0) _exit(1);
            // No unit was used: the handler returned after freeing the block,
            // leaving the termination word set.
            if (for__l_excpt_info != nullptr || for__l_exit_termination != 1) _exit(2);
            printf("%s|", dispositions().c_str());
            fflush(stdout);
            // A later exit repeats the reports.
            const int32_t s = 3;
            for_exit(&s);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 3) << describe(r);
    EXPECT_EQ(r.out, "HHHHHHHH no-stack|");
    EXPECT_EQ(r.err, "viruvi: info (299): 4 floating divide-by-zero traps\n"
                     "viruvi: info (299): 4 floating divide-by-zero traps\n");
}

}  // namespace

namespace {

TEST(Startup, BringsUpTheUnitLayer) {
    const auto r = kit::run_child(
        [] {
            for_rtl_init_(nullptr, nullptr);
            // The preconnected units stand in the lock layer's index from start-up on.
            for (const int32_t unit : {-4, -3, -2, -1, 0, 5, 6})
                if (for__aio_check_unit(unit) != 0) _exit(1);
            if (for__aio_initialized == 0) _exit(2);
            if (for__l_blocksize != 1024 || for__l_buffercount != -2) _exit(3);
        },
        kit::with_env({{"FORT_BLOCKSIZE", "513"}, {"FORT_BUFFERCOUNT", "128"}, {"FOR_IGNORE_EXCEPTIONS", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

}  // namespace
