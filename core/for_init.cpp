// Start-up and shut-down.  A compiled main program calls for_rtl_init_
// before any user code: it fixes the process start time, brings the
// floating-point state in line, installs the run-time signal handler on an
// alternate stack, keeps argc and argv, brings up the unit layer and sets the
// memory policy.  for_rtl_finish_ is the normal end; every other way out runs
// the exit handler itself.

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/fpe.h"
#include "kestle/units.h"

for_excpt_info *for__l_excpt_info = nullptr;
int32_t for__l_argc = 0;
char **for__a_argv = nullptr;

// The diagnostic path and compiled code's handlers read the block by this layout.
static_assert(sizeof(for_excpt_info) == 16);
static_assert(offsetof(for_excpt_info, context) == 0);
static_assert(offsetof(for_excpt_info, fp_trap) == 8);

namespace {

double for_process_start_time = 0.0;
for_once_block rtl_init_once_block = {0, 0};

// The signal handler builds messages, tracebacks and the exit path on this
// stack, so that a stack overflow can still be reported.
constexpr size_t signal_stack_size = 1310720;
alignas(16) unsigned char signal_stack_area[signal_stack_size];
stack_t new_stack = {};

// Variables whose presence says the program was started by a launcher that
// may have left the floating-point units disagreeing.
constexpr const char *launcher_variables[] = {"ZUB_VM_LD_LIBRARY_PATH", "ZUB_APP_LD_LIBRARY_PATH",
                                              "ZUB_CRT_TZDATA"};

void normalise_fp_state() {
    bool present = false;
    for (const char *name : launcher_variables) {
        if (getenv(name) != nullptr) {
            present = true;
            break;
        }
    }
    if (!present || errno != 0) return;
    // Reprogramming from the state read back makes a trap enabled in either
    // unit enabled in both, and clears the pending flags.
    uint32_t state = for_get_fpe_() & ~kestle::fpe::sticky_mask;
    for_set_fpe_(&state);
}

constexpr int quiet_when_ignored[] = {SIGQUIT, SIGINT};

void install_handler(int sig) {
    struct sigaction sa {};
    sa.sa_sigaction = for__signal_handler;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: a fault inside the fault path must reach the handler again
    // (it ends the process) rather than be blocked into a silent kill.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
}

bool disposition_is(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return false;
    return (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == handler;
}

void install_signal_handling() {
    new_stack.ss_sp = signal_stack_area;
    new_stack.ss_size = signal_stack_size;
    new_stack.ss_flags = 0;
    sigaltstack(&new_stack, nullptr);

    install_handler(SIGFPE);
    install_handler(SIGILL);
    // A SIGSEGV handler of the program's own (a garbage collector, a
    // debugger's agent) stays in place.
    if (disposition_is(SIGSEGV, SIG_DFL) || disposition_is(SIGSEGV, SIG_IGN)) install_handler(SIGSEGV);
    install_handler(SIGBUS);
    install_handler(SIGABRT);
    install_handler(SIGTERM);
    // A program started in the background with these ignored keeps them
    // ignored.  Asking first leaves no moment in which one is caught.
    for (const int sig : quiet_when_ignored)
        if (!disposition_is(sig, SIG_IGN)) install_handler(sig);
}

void set_fastmem_policy() {
    if (for_check_env_name("FOR_FASTMEM_NORETRY")) for_set_fastmem_policy(1);
    if (for_check_env_name("FOR_FASTMEM_RETRY_WARN")) for_set_fastmem_policy(2);
    if (for_check_env_name("FOR_FASTMEM_RETRY")) for_set_fastmem_policy(3);
    for_get_hbw_availability();
}

}  // namespace

void for_rtl_init_(const int32_t *argc, char **argv) {
    // These three steps run on every call.
    if (for_process_start_time == 0.0) {
        // Also leaves the processor's state, in the word's layout, in
        // for__l_fpe_mask, with the report bits it held.
        const double base = 0.0;
        for_process_start_time = for_since_epoch_t(&base);
    }
    normalise_fp_state();
    for__reentrancy_init();

    // A busy block is no contention here: a second thread may run the
    // one-time part too.
    rtl_init_once_block.busy = 1;
    if (rtl_init_once_block.done == 1) {
        rtl_init_once_block.busy = 0;
        return;
    }

    void *block = nullptr;
    if (for__get_vm(sizeof(for_excpt_info), 0, &block) == 0 && block != nullptr) {
        memset(block, 0, sizeof(for_excpt_info));
        for__l_excpt_info = static_cast<for_excpt_info *>(block);
    } else {
        for__l_excpt_info = nullptr;
    }

    // The first traceback loads the unwinder: that must not happen inside
    // the signal handler.
    tbk_warm_up();
    if (!for_check_env_name("FOR_IGNORE_EXCEPTIONS")) install_signal_handling();

    if (argc != nullptr) {
        for__l_argc = *argc;
        for__a_argv = argv;
    } else {
        for__l_argc = 0;
        for__a_argv = nullptr;
    }

    // The seven preconnected units (each connected by default at its first
    // statement), then the unit-locking layer, then the default block size,
    // buffer count and record lengths from the environment.
    for__preconnected_units_create();
    for__aio_init();
    for__default_io_sizes_env_init();

    set_fastmem_policy();

    rtl_init_once_block.done = 1;
    rtl_init_once_block.busy = 0;
}

int32_t for_rtl_finish_(void) {
    // Messages after this point, the trap-count reports included, come from
    // the built-in table.
    for__message_catalog_close();
    const int32_t result = for__exit_handler(0, 0);
    new_stack.ss_flags = SS_DISABLE;
    sigaltstack(&new_stack, nullptr);
    return result;
}

double for__process_start_time(void) { return for_process_start_time; }
