// Tracebacks: appended to messages, printed by TRACEBACKQQ on request, and
// continued for an offloaded region.  The frames themselves come from the
// support library's builder; this file decides when and where.

#include <signal.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/diag_internal.h"
#include "kestle/core.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"

// Builds traceback text in a heap buffer and writes it out. Requests from either TRACEBACKQQ
// spelling put the user's text first, let tbk_stack_trace append the frames, write the result and
// then return or end the program; the continuation entry does the same with a fixed heading and
// returns. The builder works by appending, so a buffer must hold a terminated string before it is
// passed in. This flag is 1 while a trace is being built.
int32_t for__protect_trace_ops = 0;

namespace {

constexpr int traceback_level = 4;

// Reached through a void pointer cast, so whoever passes a pair must keep this field order. Either
// pointer may be null.
struct exception_pair {
    const siginfo_t *info;
    const ucontext_t *context;
};

void tbk__dump_context(const ucontext_t *context, char *buffer) {
    if (context == nullptr) return;
    // strnlen caps the offset at the buffer size, so a full buffer leaves snprintf a size of 0 and
    // nothing is written.
    const size_t used = strnlen(buffer, kestle::message_buffer_size);
    snprintf(buffer + used, kestle::message_buffer_size - used,
             "\nHex Dump of User Context at Exception\nis NOT yet supported on Zorva(c) 64\n");
}

// The buffer must be message_buffer_size bytes long. The result is 0 even when the trace is
// refused, and the buffer is then left untouched.
int tbk_stack_trace_impl(void *pair_arg, char *buffer, int caller_flag, int level) {
    // A signal that arrives while a traceback is being built (or another
    // thread's message meanwhile) gets none rather than a second, tangled one.
    if (for__protect_trace_ops == 1) return 0;
    // Each path from here must reach the reset at the end; an early return would leave the flag at
    // 1 and suppress later traces.
    for__protect_trace_ops = 1;

    const bool terse = !(for_check_env_name("TBK_ENABLE_VERBOSE_STACK_TRACE") ||
                         for_check_env_name("FOR_ENABLE_VERBOSE_STACK_TRACE"));
    const auto *pair = static_cast<const exception_pair *>(pair_arg);
    if (pair != nullptr && pair->info != nullptr && pair->info->si_signo != 0 && !terse)
        tbk__dump_context(pair->context, buffer);

    const void *registers = nullptr;
    if (pair != nullptr && pair->context != nullptr) registers = &pair->context->uc_mcontext;

    auto *lock = for__pthread_mutex_lock_ptr;
    auto *unlock = for__pthread_mutex_unlock_ptr;
    if (lock != nullptr) lock(&for__aio_global_mutex);
    const size_t used = strnlen(buffer, kestle::message_buffer_size);
    // Needs room for at least one character besides the terminator.
    if (used + 1 < kestle::message_buffer_size)
        tbk_string_stack_signal_impl(registers, buffer + used, kestle::message_buffer_size - used, terse ? 1 : 0,
                                     caller_flag, level);
    if (lock != nullptr && unlock != nullptr) unlock(&for__aio_global_mutex);
    for__protect_trace_ops = 0;
    return 0;
}

void traceback_request(const char *text, const int32_t *user_exit_code, int32_t *status, void *const *exception_ptr,
                       int32_t length) {
    const bool disabled = for_check_env_name("FOR_DISABLE_STACK_TRACE");
    const bool forced = for_check_env_name("FOR_FORCE_STACK_TRACE");
    // Only an exit code of -1 returns to the caller; a null pointer ends the program with code 0.
    const bool returns = user_exit_code != nullptr && *user_exit_code == -1;
    const size_t text_len = (text != nullptr && length > 0) ? static_cast<size_t>(length) : 0;

    void *mem = nullptr;
    // With a text of 5 characters the newline goes to buf[5] and the trace starts at buf + 6,
    // which leaves it exactly message_buffer_size bytes.
    const int64_t size = static_cast<int64_t>(text_len) + static_cast<int64_t>(kestle::message_buffer_size) + 1;
    if (for__get_vm(size, 0, &mem) != 0) {
        if (returns) {
            if (status != nullptr) *status = kestle::msg::insufficient_vm;
            return;
        }
        for__issue_diagnostic(kestle::msg::insufficient_vm, 0);
        return;   // a user handler dismissed the message
    }
    char *buf = static_cast<char *>(mem);
    // The zeros terminate the text when no trace follows, and make the trace area an empty string
    // to append to.
    memset(buf, 0, static_cast<size_t>(size));
    char *trace_at = buf;
    if (text != nullptr) {
        memcpy(buf, text, text_len);
        buf[text_len] = '\n';
        trace_at = buf + text_len + 1;
    }
    // FOR_FORCE_STACK_TRACE wins over FOR_DISABLE_STACK_TRACE; without a trace the user's text is
    // still written.
    if (forced || !disabled) tbk_stack_trace(exception_ptr != nullptr ? *exception_ptr : nullptr, trace_at, 1);
    kestle::redirect_stderr();
    kestle::write_diagnostic(buf);
    for__free_vm(mem);

    if (returns) {
        if (status != nullptr) *status = 0;
        return;
    }
    kestle::end_program(user_exit_code != nullptr ? *user_exit_code : 0, false);
}

}  // namespace

int tbk_stack_trace(void *exception_pair, char *buffer, int caller_flag) {
    return tbk_stack_trace_impl(exception_pair, buffer, caller_flag, traceback_level);
}

void TRACEBACKQQ(const char *text, const int32_t *user_exit_code, int32_t *status, void *const *exception_pair,
                 int32_t length) {
    traceback_request(text, user_exit_code, status, exception_pair, length);
}

void tracebackqq_(const char *text, const int32_t *user_exit_code, int32_t *status, void *const *exception_pair,
                  int32_t length) {
    traceback_request(text, user_exit_code, status, exception_pair, length);
}

int for__continue_traceback(void) {
    kestle::redirect_stderr();
    void *mem = nullptr;
    if (for__get_vm(static_cast<int64_t>(kestle::message_buffer_size), 0, &mem) == 0) {
        char *buf = static_cast<char *>(mem);
        // The heading also terminates the buffer, which is not cleared here.
        for__strlcpy(buf, "...Traceback continuing on host side:\n", kestle::message_buffer_size);
        tbk_stack_trace(nullptr, buf, 0);
        fputs(buf, stderr);
        for__free_vm(mem);
    } else {
        fprintf(stderr, "%s\n", for__get_msg(kestle::msg::no_message_memory, 0));
    }
    return 0;
}

int for__continue_traceback_(void) { return for__continue_traceback(); }
