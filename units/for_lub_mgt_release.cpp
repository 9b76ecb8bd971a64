// Releasing units: the end of a statement's hold, and the end of an internal
// file's unit.

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "units/unit_table.h"

namespace kestle::units {

namespace {

// A mode that the statement changed for itself comes back from its saved copy.
void restore_modes(LUB &u) {
    const uint8_t m = u.lub_restore_modes;
    if (m == 0) return;
    if (m & restore_blank) u.lub_blank_null = u.lub_blank_null_saved;
    if (m & restore_decimal) u.lub_decimal = u.lub_decimal_saved;
    if (m & restore_delim) u.lub_delim = u.lub_delim_saved;
    if (m & restore_pad) u.lub_pad_yes = u.lub_pad_yes_saved;
    if (m & restore_round) u.lub_round = u.lub_round_saved;
    if (m & restore_sign) u.lub_sign = u.lub_sign_saved;
    u.lub_restore_modes = 0;
}

void unlink_io_block(LUB &u) {
    io_block *blk = u.lub_a_io_block;
    u.lub_a_io_block = nullptr;
    if (blk != nullptr && blk->io_lub == &u) blk->io_lub = nullptr;
}

}  // namespace

void release_in_place(LUB &u) {
    restore_modes(u);
    u.lub_stmt_active = 0;
    drop(u);
    unlink_io_block(u);
}

void pop_internal_unit() {
    LUB *top = for__static_threadstor_private.internal_units;
    // A child statement leaves its parent's internal unit alone.
    if (top == nullptr || top->lub_child_depth > 0) return;
    for__static_threadstor_private.internal_units = top->lub_a_internal_next;
    top->lub_a_internal_next = nullptr;
    unlink_io_block(*top);
    free_fmt_isb(*top);
    drop(*top);
    free_lub(top);
}

}  // namespace kestle::units

int32_t for__release_lun(int32_t unit) {
    using namespace kestle::units;
    if (unit == kestle::unit::internal) {
        pop_internal_unit();
        return 0;
    }
    if (unit == kestle::unit::child_internal) {
        // The parent statement keeps its internal unit; only a unit -6 that
        // a statement outside any child transfer pushed for itself goes.
        const LUB *top = for__static_threadstor_private.internal_units;
        if (top != nullptr && top->lub_unit == unit) pop_internal_unit();
        return 0;
    }
    lub_slot &s = slot_for(unit);
    if (is_direct(unit)) {
        LUB *u = s.head;
        if (u == nullptr || u->lub_a_aio_ctl != nullptr) return for__aio_release_lun(unit, 0);
        release_in_place(*u);
        return 0;
    }
    const chain_place p = search_chain(s, unit, false);
    if (is_unit(p.rec, unit) && p.rec->lub_a_aio_ctl == nullptr) {
        release_in_place(*p.rec);
        return 0;
    }
    return for__aio_release_lun(unit, 0);
}
