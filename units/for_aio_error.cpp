// The error disposition of statements on a unit that has a lock block: a
// worker's deferred error, a WAIT's collected result, a launch's own error.
// A handled condition becomes the statement's result; an unhandled one
// closes the unit, shuts its lock block down and ends the program.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "units/unit_lock.h"

namespace {

using namespace kestle::aio;
namespace msg = kestle::msg;

constexpr uint32_t handles_error = 1, handles_eof = 2, handles_eor = 4, handles_all = 8;
constexpr int64_t name_limit = 4096;

pthread_mutex_t message_mutex = PTHREAD_MUTEX_INITIALIZER;

enum class condition { end_of_file, end_of_record, quiet_conversion, error };

condition classify(int32_t number, const LUB &u) {
    switch (number) {
    case -1:
    case msg::eof_during_read:
    case msg::too_many_records:
    case msg::end_of_file:
        return condition::end_of_file;
    case -2:
    case msg::eor_during_read:
    case msg::end_of_record:
        return condition::end_of_record;
    case msg::output_conversion:
        return u.lub_quiet_cvt_error ? condition::quiet_conversion : condition::error;
    default:
        return condition::error;
    }
}

bool is_handled(condition k, uint32_t handled) {
    if ((handled & handles_all) != 0) return true;
    switch (k) {
    case condition::end_of_file: return (handled & handles_eof) != 0;
    case condition::end_of_record: return (handled & handles_eor) != 0;
    case condition::quiet_conversion: return true;
    case condition::error: return (handled & handles_error) != 0;
    }
    return false;
}

// The numbers whose text an end condition is reported under.
int32_t reported_number(int32_t number) {
    if (number == -1) return msg::eof_during_read;
    if (number == -2) return msg::eor_during_read;
    return number;
}

}  // namespace

namespace kestle::aio {

void copy_name(const LUB *u, char *name, size_t limit) {
    name[0] = '\0';
    if (u == nullptr || u->lub_a_file_name == nullptr || u->lub_file_name_len <= 0) return;
    const size_t n = strnlen(u->lub_a_file_name, limit);
    memcpy(name, u->lub_a_file_name, n);
    name[n] = '\0';
}

void fill_iomsg(char *var, int64_t len, int32_t number, int32_t unit, const char *name) {
    if (var == nullptr || len <= 0 || number <= 0) return;
    // The message text comes in one static buffer: workers of two units
    // take their turn with it.
    lock(message_mutex);
    const char *text = for__get_msg(number, 2, unit, name);
    const auto n = static_cast<int64_t>(strnlen(text, static_cast<size_t>(len)));
    memcpy(var, text, static_cast<size_t>(n));
    unlock(message_mutex);
    memset(var + n, ' ', static_cast<size_t>(len - n));
}

int32_t dispose(LUB *lub, int64_t slot, holds h, uint32_t handled, int32_t msgnum, int32_t iostat, char *iomsg,
                int64_t iomsg_len, bool *shut) {
    ensure_init();
    aio_ctl *c = lub->lub_a_aio_ctl;
    const auto unit = static_cast<int32_t>(lub->lub_unit);
    if (c == nullptr) {
        // No lock block (any more): the ordinary status return.
        return for__io_return(h == holds::unit ? 1 : 0, msgnum, iostat, lub);
    }
    if (h == holds::unit) lock_unit(*c);
    // A WAIT sleeping on the request takes whatever the statement met.
    if (slot >= 0 && slot < c->request_count && (c->requests[slot].flags & request_waited) != 0)
        handled |= handles_all;
    char name[name_limit + 1];
    copy_name(lub, name, name_limit);
    const condition k = classify(msgnum, *lub);

    if (is_handled(k, handled)) {
        const int32_t result = k == condition::end_of_file     ? -1
                               : k == condition::end_of_record ? -2
                               : iostat != 0                   ? iostat
                                                               : msgnum;
        // A launch fills its own IOMSG= with the result's text.
        if (slot != -2) fill_iomsg(iomsg, iomsg_len, iostat > 0 ? iostat : reported_number(msgnum), unit, name);
        switch (h) {
        case holds::unit:
            unlock_unit(*c);
            for__release_lun(unit);
            break;
        case holds::unit_lock:
            unlock_unit(*c);
            break;
        case holds::nothing:
        case holds::kept_lock:
            break;
        }
        return result;
    }

    for__user_iomsg_buf = iomsg;
    for__user_iomsg_len = iomsg != nullptr ? iomsg_len : 0;
    lub->lub_closing = 1;
    if (h != holds::nothing) unlock_unit(*c);
    close_args defaults = {0, nullptr, 0};
    for__close_proc(&defaults, lub);
    for__aio_release_lun(unit, 2);
    const int32_t number = reported_number(msgnum);
    for__issue_diagnostic(number, 2, unit, name);
    for__user_iomsg_buf = nullptr;
    for__user_iomsg_len = 0;
    if (shut != nullptr) *shut = true;
    return number;
}

}  // namespace kestle::aio

int32_t for__aio_error_handling(LUB *lub, int32_t request, int32_t handled, int32_t msgnum, int32_t iostat) {
    using kestle::aio::holds;
    const holds h = request >= 0 || request == -1 ? holds::unit : request == -2 ? holds::unit_lock : holds::nothing;
    return kestle::aio::dispose(lub, request, h, static_cast<uint32_t>(handled), msgnum, iostat, lub->lub_a_iomsg,
                                lub->lub_iomsg_len);
}
