// The pending-record step of acquisition: a formatted record that one unit
// left unfinished on a file (a prompt, say) is written before another
// statement works on the same file.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "units/unit_table.h"

namespace {

enum class pending_action { write, write_unless_self, nothing, clear, bad };

pending_action action_for(int32_t kind) {
    switch (kind) {
    case 1: case 2: case 3: case 4: case 9: case 11: case 12: case 13: case 14: case 18: case 27:
    case 28: case 29: case 32: case 33: case 36: case 38: case 39: case 40: case 41: case 42: case 43:
    case 45:
        return pending_action::write;
    case 5:
        return pending_action::write_unless_self;
    case 15: case 16: case 30:
        return pending_action::nothing;
    case 31: case 34: case 35: case 37: case 44:
        return pending_action::clear;
    default:
        return pending_action::bad;
    }
}

constexpr char fortran_carriage = 1;

// The carriage-control character of a prompt still awaiting its fix-up: a
// blank becomes '$' (no line feed after the prompt), '+' a NUL byte.
void fix_carriage_control(LUB &holder) {
    if (!holder.lub_cc_pending || holder.lub_carriage != fortran_carriage) return;
    if (holder.lub_a_buf != nullptr) {
        char &c = holder.lub_a_buf[5];
        if (c == ' ') c = '$';
        else if (c == '+') c = '\0';
    }
    holder.lub_cc_pending = 0;
}

}  // namespace

namespace kestle::units {

int32_t write_pending_record(for_file_entry &e, int32_t kind) {
    LUB *holder = e.holder;
    if (holder == nullptr) {   // a mark without its holder has nothing to write
        e.pending = 0;
        return 0;
    }
    fix_carriage_control(*holder);
    const int32_t r = for__put_sf(holder);
    if (r != 0) return kestle::statement_error_return(1, r, holder);
    ++holder->lub_recnum;
    holder->lub_rec_partial = 0;
    holder->lub_no_record = 0;
    // A READ consumes the mark itself.
    if (kind != 1) e.pending = 0;
    return 0;
}

}  // namespace kestle::units

int32_t process_existing_lub(LUB *lub, int32_t kind) {
    for_file_entry *e = lub->lub_a_file_entry;
    if (!lub->lub_formatted) {
        if (e != nullptr) e->pending = 0;
        return 0;
    }
    if (e == nullptr || !e->pending || lub->lub_child_depth > 0) return 0;
    switch (action_for(kind)) {
    case pending_action::write:
        return kestle::units::write_pending_record(*e, kind);
    case pending_action::write_unless_self:
        return e->holder == lub ? 0 : kestle::units::write_pending_record(*e, kind);
    case pending_action::nothing:
        return 0;
    case pending_action::clear:
        e->pending = 0;
        return 0;
    case pending_action::bad:
        break;
    }
    for__issue_diagnostic(kestle::msg::internal_check, 2, "for_lub_mgt", 1559);
    return kestle::msg::internal_check;
}
