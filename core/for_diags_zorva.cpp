// Issuing a diagnostic: the one road by which a run-time message reaches the
// user.  Header and text, the IOMSG= hand-off, the user error handler, the
// traceback, the log file and standard error, and the end of the program for
// a severe message.

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/diag_internal.h"
#include "core/messages_internal.h"
#include "kestle/core.h"
#include "kestle/types/messages.h"

char *for__user_iomsg_buf = nullptr;
int64_t for__user_iomsg_len = 0;

namespace {

for_user_error_handler current_user_error_handler = nullptr;
int64_t current_user_error_context = 0;
char tmp_buf[256];

// Messages whose condition cannot be continued from, whatever their severity.
bool never_continuable(int n) {
    switch (n) {
    case 65: case 70: case 71: case 73: case 74: case 75: case 76: case 79: case 140: case 168: case 174:
        return true;
    default:
        return false;
    }
}

bool fp_trap_in_progress() { return for__l_excpt_info != nullptr && for__l_excpt_info->fp_trap != 0; }

void *exception_pair() {
    return for__l_excpt_info != nullptr ? static_cast<void *>(for__l_excpt_info->context) : nullptr;
}

// A severe message ends the process with its number; only the low 8 bits of
// an exit status reach the parent, so a number such as 256 would read as
// success there: such numbers exit with 255.
int severe_exit_status(int n) { return (n & 0xFF) == 0 ? 255 : n; }

void copy_to_iomsg(const char *text, size_t len) {
    if (for__user_iomsg_len == 0 || for__user_iomsg_buf == nullptr) return;
    const size_t room = static_cast<size_t>(for__user_iomsg_len);
    const size_t n = len < room ? len : room;
    memcpy(for__user_iomsg_buf, text, n);
    if (n < room) memset(for__user_iomsg_buf + n, ' ', room - n);
}

void issue(int32_t number, const char *suffix, int32_t count, va_list ap, bool may_end) {
    const bool debugger = for_check_env_name("FOR__IS_DEBUGGER_PRESENT") || for_check_env_name("FOR_DEBUGGER_IS_PRESENT");
    const bool force = for_check_env_name("FOR_FORCE_STACK_TRACE");
    const bool no_traceback = !force && (for_check_env_name("FOR_DISABLE_STACK_TRACE") || debugger);
    const int n = number & 0xFFFF;

    kestle::open_message_catalog();
    kestle::message_text m{};
    if (!kestle::lookup_message(n, m)) {
        kestle::lookup_message(kestle::msg::not_found, m);
        snprintf(tmp_buf, sizeof tmp_buf, "%s\n", m.text);
        m.text = tmp_buf;
        count = 0;    // the substitute text has no conversions
    }

    void *mem = nullptr;
    for__get_vm(static_cast<int64_t>(kestle::message_buffer_size), 0, &mem);
    kestle::redirect_stderr();

    if (mem == nullptr) {
        fprintf(stderr, "%s\n", for__get_msg(kestle::msg::no_message_buffer, 2, n, n));
    } else {
        char *buf = static_cast<char *>(mem);
        constexpr size_t size = kestle::message_buffer_size;
        // Keep room for the line feed and terminator after header and text.
        constexpr size_t text_room = size - 1;
        int h = snprintf(buf, text_room, kestle::severity_header(m.severity), n);
        size_t hl = h < 0 ? 0 : (static_cast<size_t>(h) < text_room ? static_cast<size_t>(h) : text_room - 1);
        if (count > 0) {
            vsnprintf(buf + hl, text_room - hl, m.text, ap);
        } else {
            for__strlcpy(buf + hl, m.text, text_room - hl);
        }
        if (suffix != nullptr) for__strlcat(buf + hl, suffix, text_room - hl);
        const size_t tl = strlen(buf + hl);
        copy_to_iomsg(buf + hl, tl);
        buf[hl + tl] = '\n';
        buf[hl + tl + 1] = '\0';

        if (current_user_error_handler != nullptr) {
            int32_t num = n;
            int32_t continuable = (never_continuable(n) || m.severity == sev_severe || fp_trap_in_progress()) ? 0 : 1;
            const auto len = static_cast<int32_t>(strlen(buf));
            if (current_user_error_handler(&num, &continuable, buf, &current_user_error_context, len) != 0) {
                for__free_vm(mem);
                return;
            }
        }
        if (force || (!no_traceback && (m.severity >= sev_error || fp_trap_in_progress() ||
                                        (n >= kestle::msg::carrier_plain_tb && n <= kestle::msg::carrier_error_tb))))
            tbk_stack_trace(exception_pair(), buf, 0);
        kestle::write_diagnostic(buf);
        for__free_vm(mem);
    }

    if (debugger && m.severity == sev_error) raise(SIGINT);
    if (m.severity == sev_severe && may_end) kestle::end_program(severe_exit_status(n), debugger);
}

}  // namespace

void for__issue_diagnostic(int32_t number, int32_t count, ...) {
    va_list ap;
    va_start(ap, count);
    issue(number, nullptr, count, ap, true);
    va_end(ap);
}

void kestle::issue_diagnostic_with_suffix(const char *suffix, int32_t number, int32_t count, ...) {
    va_list ap;
    va_start(ap, count);
    issue(number, suffix, count, ap, true);
    va_end(ap);
}

namespace kestle {

void report_diagnostic(int32_t number, int32_t count, ...) {
    va_list ap;
    va_start(ap, count);
    issue(number, nullptr, count, ap, false);
    va_end(ap);
}

int severe_exit_status(int number) { return ::severe_exit_status(number & 0xFFFF); }

}  // namespace kestle

int for__establish_user_error_handler(for_user_error_handler handler, const int64_t *context,
                                      for_user_error_handler *old_handler, int64_t *old_context) {
    if (old_handler != nullptr) *old_handler = current_user_error_handler;
    if (old_context != nullptr) *old_context = current_user_error_context;
    current_user_error_handler = handler;
    current_user_error_context = context != nullptr ? *context : 0;
    return 1;
}

void for_emit_diagnostic(int32_t code, const char *format, int64_t ignored, ...) {
    constexpr int64_t work_size = 8196;
    constexpr size_t text_room = 8192;
    // The carrier message of each class: its severity and whether a
    // traceback follows by default come from the carrier's own entry.
    static constexpr int carrier[9] = {400, 401, 402, 403, 408, 404, 405, 406, 407};

    void *mem = nullptr;
    if (for__get_vm(work_size, 0, &mem) != 0) return;
    char *text = static_cast<char *>(mem);
    memset(text, 0, work_size);
    va_list ap;
    va_start(ap, ignored);
    const int len = vsnprintf(text, text_room, format, ap);
    va_end(ap);
    if (len >= static_cast<int>(text_room)) for__issue_diagnostic(kestle::msg::diag_buffer_overflow, 1, code);
    const int cls = code >> 26;
    if (cls >= 0 && cls <= 8) for__issue_diagnostic(carrier[cls], 1, text);
    for__free_vm(mem);
}

void for__rtc_uninit_use(const char *name) { for__issue_diagnostic(kestle::msg::uninit_use, 1, name); }

void for__rtc_uninit_use_src(const char *name, const char *where) {
    for__issue_diagnostic(kestle::msg::uninit_use_in, 2, name, where);
}
