// The run-time signal handler.  Each signal becomes one numbered message,
// then the exit handler runs and the process ends; a signal that arrives
// while the thread is inside the run-time's heap wrappers is deferred, and
// an x87 underflow under flush-to-zero is fixed up and the program resumes.
//
// The handler runs on the alternate stack with SA_NODEFER, so a fault inside
// the fault path enters it again: for__protect_handler_ops says so, and such
// a fault ends the process instead of returning into the instruction that
// faulted.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages_internal.h"
#include "core/signals_internal.h"
#include "kestle/core.h"
#include "kestle/types/messages.h"

int32_t for__protect_handler_ops = 0;
const char *for__segv_default_msg = "segmentation fault occurred";
const char *for__buserr_default_msg = "bus error occurred";

namespace {

namespace msg = kestle::msg;

enum class ending { by_message, abort_process, exit_status_1 };

struct signal_class {
    int sig;
    int number;     // 0 for SIGFPE: classified from its code and context
    ending end;
};
constexpr signal_class signal_classes[] = {
    {SIGINT, msg::keyboard_interrupt, ending::exit_status_1},
    {SIGQUIT, msg::process_quit, ending::abort_process},
    {SIGILL, msg::illegal_instruction, ending::by_message},
    {SIGABRT, msg::abort_trap, ending::abort_process},
    {SIGFPE, 0, ending::abort_process},
    {SIGBUS, msg::bus_error, ending::by_message},
    {SIGSEGV, msg::access_violation, ending::by_message},
    {SIGTERM, msg::process_killed, ending::exit_status_1},
};
constexpr signal_class unexpected_signal = {0, msg::internal_check, ending::by_message};
constexpr int internal_check_line = 6777;

// Set while a fault that met the busy handler has its message issued: a
// fault inside that message takes the last way out.
volatile sig_atomic_t nested_fault_level = 0;

const signal_class &class_of(int sig) {
    for (const signal_class &c : signal_classes)
        if (c.sig == sig) return c;
    return unexpected_signal;
}

// A fault the processor raised on an instruction of this thread.  Returning
// from the handler runs that instruction again, so such a fault is never
// deferred and never ignored.
bool synchronous_fault(int sig, const siginfo_t *info) {
    if (info == nullptr || info->si_code <= 0) return false;
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
}

int fault_number(int sig, const siginfo_t *info, ucontext_t *ctx) {
    if (sig == SIGFPE) return kestle::classify_fpe(info, ctx, false);
    return class_of(sig).number;
}

void issue(int n) {
    switch (n) {
    case msg::access_violation: for__issue_diagnostic(n, 1, for__segv_default_msg); break;
    case msg::bus_error: for__issue_diagnostic(n, 1, for__buserr_default_msg); break;
    case msg::internal_check: for__issue_diagnostic(n, 2, "for_init", internal_check_line); break;
    default: for__issue_diagnostic(n, 0); break;
    }
}

// The message of a fault met where the heap cannot be trusted (inside the
// heap wrappers, or inside the message of an earlier fault): built from the
// built-in table in a local buffer and written with plain system calls.
[[noreturn]] void last_resort(int n) {
    char line[512];
    size_t len = 0;
    const for_msg_entry *e = kestle::builtin_message(n);
    const for_msg_entry *header = kestle::builtin_message(msg::header_plain + (e != nullptr ? static_cast<int>(e->severity) : 4));
    if (header != nullptr) {
        const int h = snprintf(line, sizeof line, header->text, n);
        len = h > 0 ? static_cast<size_t>(h) : 0;
    }
    if (len > sizeof line - 2) len = sizeof line - 2;
    if (e != nullptr) {
        const size_t room = sizeof line - 1 - len;
        if (n == msg::access_violation) snprintf(line + len, room, e->text, for__segv_default_msg);
        else if (n == msg::bus_error) snprintf(line + len, room, e->text, for__buserr_default_msg);
        else for__strlcpy(line + len, e->text, room);
        len += strlen(line + len);
    }
    line[len++] = '\n';
    if (const char *log = getenv("FOR_DIAGNOSTIC_LOG_FILE"); log != nullptr && strnlen(log, 261) <= 260) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            (void)!write(fd, line, len);
            close(fd);
        }
    }
    if (!for_check_env_name("FOR_DISABLE_DIAGNOSTIC_DISPLAY")) (void)!write(STDERR_FILENO, line, len);
    _exit(n);
}

// A fault while a signal is already being handled: its message, then the end.
[[noreturn]] void fault_while_busy(int sig, siginfo_t *info, ucontext_t *ctx) {
    const int n = fault_number(sig, info, ctx);
    if (nested_fault_level != 0 || for__in_allocator()) last_resort(n);
    nested_fault_level = 1;
    issue(n);
    _exit(n);
}

bool is_fp_trap_message(int n) {
    return n == msg::floating_overflow || n == msg::floating_divide_by_zero || n == msg::floating_underflow ||
           n == msg::floating_inexact;
}

void handle(int sig, siginfo_t *info, ucontext_t *ctx) {
    // The pair lives on this stack: the diagnostic path reads it for the
    // traceback while the message is issued.
    void *pair[2] = {info, ctx};
    for_excpt_info *block = for__l_excpt_info;
    void **saved_context = nullptr;
    if (block != nullptr) {
        saved_context = block->context;
        block->context = pair;
    }
    if (for_check_env_name("FOR_DUMP_EXCEPTION_INFO")) kestle::dump_dfil_exception_info(sig, info, ctx);

    const signal_class &c = class_of(sig);
    int n = c.number;
    if (sig == SIGFPE) {
        n = kestle::classify_fpe(info, ctx, true);
        if (n == 0) {
            // Fixed up: the program resumes, and the pair on this stack must
            // not outlive the handler in the block.
            block = for__l_excpt_info;
            if (block != nullptr) block->context = saved_context;
            for__protect_handler_ops = 0;
            return;
        }
    } else if (sig == SIGABRT) {
        // The abort may come from the C heap finding itself corrupt: from
        // here on nothing is freed, and a second abort is not caught.
        signal(SIGABRT, SIG_IGN);
        for__disable_vm();
    }

    block = for__l_excpt_info;
    if (block != nullptr && is_fp_trap_message(n)) block->fp_trap = 1;
    issue(n);

    // Reached for the severe messages only when a user error handler
    // dismissed them.
    for__exit_handler(0, 0);
    if (for__l_excpt_info != nullptr) {
        for__free_vm(for__l_excpt_info);
        for__l_excpt_info = nullptr;
    }
    switch (c.end) {
    case ending::abort_process:
        signal(SIGABRT, SIG_DFL);
        abort();
    case ending::exit_status_1:
        exit(1);
    case ending::by_message:
        // A dismissed fault cannot be resumed: it would fault again.
        exit(n);
    }
    exit(n);
}

}  // namespace

void for__signal_handler(int sig, siginfo_t *info, void *context) {
    auto *ctx = static_cast<ucontext_t *>(context);
    const bool sync = synchronous_fault(sig, info);
    if (for__protect_handler_ops == 1) {
        if (sig == SIGSEGV || sync) fault_while_busy(sig, info, ctx);
        return;   // any other signal meanwhile is ignored
    }
    for__protect_handler_ops = 1;
    if (sync) {
        // A fault inside the heap wrappers cannot wait for them to finish,
        // and the heap may be locked or broken: no deferral, no heap.
        if (for__in_allocator()) last_resort(fault_number(sig, info, ctx));
    } else if (for__set_signal_ops_during_vm(sig) == 0) {
        for__protect_handler_ops = 0;   // recorded: re-sent when the heap call ends
        return;
    }
    handle(sig, info, ctx);
}
