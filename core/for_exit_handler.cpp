// The exit handler: run by every way out of the program, immediately before
// the process exits, and by for_rtl_finish_ without ending it.  No atexit
// registration is made; it runs only where the library calls it.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/diag_internal.h"
#include "core/messages_internal.h"
#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

int32_t for__l_exit_termination = 0;

namespace {

struct trap_report {
    uint32_t report_bit;
    const int32_t *counter;
    int32_t message;
};

// The order of the reports at exit.
const trap_report trap_reports[] = {
    {kestle::fpe::report_underflow, &for__l_undcnt, kestle::msg::trap_count_underflow},
    {kestle::fpe::report_overflow, &for__l_ovfcnt, kestle::msg::trap_count_overflow},
    {kestle::fpe::report_div0, &for__l_div0cnt, kestle::msg::trap_count_div0},
    {kestle::fpe::report_invalid, &for__l_invcnt, kestle::msg::trap_count_invalid},
    {kestle::fpe::report_inexact, &for__l_inecnt, kestle::msg::trap_count_inexact},
};

constexpr size_t name_room = 4097;   // the longest file name and its NUL

void report_trap_counts() {
    const auto mask = static_cast<uint32_t>(for__l_fpe_mask);
    for (const trap_report &r : trap_reports)
        if ((mask & r.report_bit) != 0 && *r.counter != 0) for__issue_diagnostic(r.message, 1, *r.counter);
}

// The message of a unit that did not close, with the errno line first, as
// the status return shows it.
void report_close_failure(int32_t number, LUB &u, const char *name) {
    if (u.lub_errno != 0) {
        kestle::redirect_stderr();
        errno = static_cast<int>(u.lub_errno);
        perror(kestle::header_word());
        u.lub_errno = 0;
    }
    kestle::report_diagnostic(number, 2, static_cast<int32_t>(u.lub_unit), name);
}

// Closes every connected unit with its default disposition and frees the
// unit blocks: first the units with a lock block, then a walk over the table.
// A unit that cannot be closed is reported and the walk goes on, so that the
// other units' records still reach their files; the result is the first
// failure's number, 0 when every unit closed.
int32_t close_all_units() {
    close_args defaults = {0, nullptr, 0};
    LUB *cursor = nullptr;
    int32_t slot = -1, first_failure = 0;
    for (;;) {
        const int32_t r = for__get_next_lub(&cursor, &slot, sk_close);
        if (slot == -1) return first_failure;
        if (r == kestle::msg::recursive_io) continue;
        if (r != 0) {
            for__issue_diagnostic(kestle::msg::internal_check, 2, "for_exit_handler", 611);
            if (r == 2) return first_failure;   // the walk makes no progress: stop rather than loop
        }
        LUB &u = *cursor;
        const auto unit = static_cast<int32_t>(u.lub_unit);
        if (u.lub_connected) {
            // The close frees the name that its message shows.
            char name[name_room];
            for__strlcpy(name, u.lub_a_file_name != nullptr ? u.lub_a_file_name : "", sizeof name);
            u.lub_closing = 1;
            const int32_t n = for__close_proc(&defaults, &u);
            if (n != 0) {
                u.lub_connected = 0;
                if (first_failure == 0) first_failure = n;
                report_close_failure(n, u, name);
            }
        }
        if (for__deallocate_lub(unit) != 0)
            for__issue_diagnostic(kestle::msg::internal_check, 2, "for_exit_handler", 637);
    }
}

}  // namespace

int32_t for__exit_handler(int32_t have_status, int32_t status) {
    const int32_t result = have_status != 0 ? status : 0;
    report_trap_counts();
    for__l_exit_termination = 1;
    if (for__l_excpt_info != nullptr) {
        for__free_vm(for__l_excpt_info);
        for__l_excpt_info = nullptr;
    }
    // Closing the units runs only once a unit has been used; the unit layer
    // sets for__l_exit_hand_decl when it first acquires or opens one.
    // Worker threads of asynchronous statements may still acquire units.
    if (std::atomic_ref<int32_t>(for__l_exit_hand_decl).exchange(0) == 0) return result;
    const int32_t query = 3, serial = 1;
    const bool mode_changed = for_set_reentrancy(&query) != 1;
    const int32_t kept_mode = mode_changed ? for_set_reentrancy(&serial) : 0;
    for__aio_release();
    const int32_t failure = close_all_units();
    if (mode_changed && kept_mode == 0) for_set_reentrancy(&kept_mode);
    for__reentrancy_cleanup();
    for__l_exit_termination = 0;
    // A unit that failed to close ends the program with that message's
    // number, as its severe diagnostic would have, once every unit is closed.
    if (failure != 0) {
        if (kestle::dump_core_requested()) abort();
        exit(kestle::severe_exit_status(failure));
    }
    return result;
}

void for__fpe_exit_handler(void) { report_trap_counts(); }

void for_exit(const int32_t *status) {
    for__exit_handler(0, 0);
    exit(*status);
}
