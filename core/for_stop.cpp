// STOP, ERROR STOP and abort: nine entries over one body that writes the
// stop text as one record on unit 0 (unit 6 in the compatibility dialect),
// runs the exit handler and exits with the stop status.

#include <pthread.h>
#include <time.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stop_internal.h"
#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/messages.h"

namespace {

namespace cf = kestle::cf;

// The process is ending from the moment the first STOP takes the block.
// in_progress is taken by an atomic exchange and never given back while the
// program ends; the owner tells a nested STOP from one in another thread.
struct stop_block {
    uint32_t started;
    uint32_t in_progress;
    pthread_t owner;
};
stop_block stop_msg_done_block = {0, 0, {}};

constexpr size_t stop_text_size = 64;
char nuf_def_stopstr_msg[stop_text_size] = "Stop - Program terminated.";
char nuf_def_stopn_msg[stop_text_size] = "Return code ";

constexpr int32_t msg_stop_terminated = 521, msg_return_code = 522;
constexpr int32_t abort_status = 134, error_stop_status = 128;

// Takes the block for this thread.  A nested STOP (the same thread, from
// the exit handler, a message or a signal inside the first) exits at once
// with its own status; a STOP from another thread waits until the first
// one has ended the process, so that its text and the closing of the units
// are not cut off.
void take_stop_block(int32_t status) {
    const pthread_t self = pthread_self();
    for (;;) {
        if (__atomic_exchange_n(&stop_msg_done_block.in_progress, 1u, __ATOMIC_ACQ_REL) == 0) {
            stop_msg_done_block.owner = self;
            __atomic_store_n(&stop_msg_done_block.started, 1u, __ATOMIC_RELEASE);
            return;
        }
        // The owner is stored right after the exchange: wait until it is.
        while (__atomic_load_n(&stop_msg_done_block.started, __ATOMIC_ACQUIRE) == 0 &&
               __atomic_load_n(&stop_msg_done_block.in_progress, __ATOMIC_ACQUIRE) != 0) {
            const timespec pause{0, 100000};
            nanosleep(&pause, nullptr);
        }
        if (__atomic_load_n(&stop_msg_done_block.in_progress, __ATOMIC_ACQUIRE) == 0) continue;
        if (pthread_equal(stop_msg_done_block.owner, self)) exit(status);
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// The body returned to its caller after an error: the program goes on, so
// another STOP may take the block again.
void give_back_stop_block() {
    __atomic_store_n(&stop_msg_done_block.started, 0u, __ATOMIC_RELEASE);
    __atomic_store_n(&stop_msg_done_block.in_progress, 0u, __ATOMIC_RELEASE);
}

void report_signaling_ieee() {
    struct report {
        int except;
        int32_t message;
    };
    static constexpr report reports[] = {
        {FE_DIVBYZERO, 525}, {FE_INVALID, 526}, {FE_OVERFLOW, 527}, {FE_UNDERFLOW, 528}};
    const int raised = fetestexcept(FE_ALL_EXCEPT);
    for (const report &r : reports)
        if ((raised & r.except) != 0) for__issue_diagnostic(r.message, 0);
}

const char *current_text(int32_t number, char (&buffer)[stop_text_size]) {
    for__strlcpy(buffer, for__get_msg(number, 0), sizeof buffer);
    return buffer;
}

int32_t stop_body(int32_t error_stop, const char *text, int32_t length, int32_t quiet, uint64_t flags,
                  int32_t status, int32_t have_code) {
    if (have_code == 0) status = 0;
    take_stop_block(status);
    flags = cf::effective(flags);
    if (length < 0) length = 0;
    if (quiet == 0) {
        if ((flags & cf::stop_reports_ieee) != 0) report_signaling_ieee();
        const bool dialect = (flags & cf::compat_dialect) != 0;
        kestle::stop::text_parts parts{text, length, nullptr, 0};
        bool write = length > 0 || dialect;
        if (dialect && have_code != 0) {
            const char *prefix = current_text(msg_return_code, nuf_def_stopn_msg);
            parts = {prefix, static_cast<int64_t>(strlen(prefix)), text, length};
        } else if (dialect && length == 0) {
            const char *s = current_text(msg_stop_terminated, nuf_def_stopstr_msg);
            parts = {s, static_cast<int64_t>(strlen(s)), nullptr, 0};
        }
        if (write) {
            const int32_t unit = dialect ? 6 : 0;
            if (const int32_t r = kestle::stop::write_record(unit, flags, parts)) {
                give_back_stop_block();
                return r;
            }
        }
    }
    for__exit_handler(error_stop, status);
    exit(status);
}

// The decimal text of a stop code, at most 11 characters.
struct code_text {
    char digits[12];
    int32_t length;
};
code_text decimal(const int32_t *code) {
    code_text t{};
    t.length = snprintf(t.digits, sizeof t.digits, "%d", *code);
    return t;
}

int32_t error_status(int32_t status, int32_t have_status) { return have_status != 0 ? status : error_stop_status; }

}  // namespace

int32_t for_stop_core_impl(int32_t error_stop, const char *text, int32_t length, int32_t quiet, uint64_t flags,
                           int32_t status, int32_t have_code) {
    return stop_body(error_stop, text, length, quiet, flags, status, have_code);
}

int32_t for_stop(const char *text, int32_t length) { return stop_body(0, text, length, 0, 0, 0, 0); }

int32_t for_abort(const char *text, int32_t length) { return stop_body(0, text, length, 0, 0, abort_status, 1); }

int32_t for_stop_core(const char *text, int32_t length, uint64_t flags, int32_t status, int32_t have_status) {
    return stop_body(0, text, length, 0, flags, status, have_status);
}

int32_t for_stop_core_quiet(const char *text, int32_t length, int32_t quiet, uint64_t flags, int32_t status,
                            int32_t have_status) {
    return stop_body(0, text, length, quiet, flags, status, have_status);
}

int32_t for_stop_core_int(const int32_t *code, int32_t, int32_t quiet, uint64_t flags) {
    const code_text t = decimal(code);
    return stop_body(0, t.digits, t.length, quiet, flags, *code, 1);
}

int32_t for_error_stop(const char *text, int32_t length, uint64_t flags, int32_t status, int32_t have_status) {
    stop_body(1, text, length, 0, flags, error_status(status, have_status), 1);
    return -1;
}

int32_t for_error_stop_quiet(const char *text, int32_t length, int32_t quiet, uint64_t flags, int32_t status,
                             int32_t have_status) {
    stop_body(1, text, length, quiet, flags, error_status(status, have_status), 1);
    return -1;
}

int32_t for_error_stop_int(const int32_t *code, int32_t, int32_t quiet, uint64_t flags, int32_t status,
                           int32_t have_status) {
    const code_text t = decimal(code);
    stop_body(1, t.digits, t.length, quiet, flags, error_status(status, have_status), 1);
    return -1;
}
