// Acquiring units: finding or creating a unit's LUB and taking it for the
// statement that names it.
//
// The fast path (a direct-slot unit whose LUB exists and has no lock block)
// touches only the slot and the LUB: no lock, no allocation, no system call.

#include <atomic>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "units/unit_table.h"

namespace {

using namespace kestle::units;

struct held {
    LUB *lub = nullptr;
    bool existed = false;
};

// The first statement of the process brings up what acquisition relies on.
void first_use() {
    if (for__reentrancy_initialized == 0) for__reentrancy_init();
    if (for__aio_initialized == 0) for__aio_init();
}

// A fresh LUB for an internal file statement, pushed on the internal-unit
// list.  Unit -6 outside a child transfer gets one too, numbered -6 and
// without an ISB block.
int32_t acquire_new_internal(int32_t unit, LUB **out, io_block *blk, int32_t kind) {
    LUB *u = nullptr;
    if (for__create_lub(unit, &u) != 0) {
        *out = nullptr;
        return kestle::msg::insufficient_vm;
    }
    take(*u);
    u->lub_stmt_kind = static_cast<uint8_t>(kind);
    u->lub_a_internal_next = for__static_threadstor_private.internal_units;
    for__static_threadstor_private.internal_units = u;
    u->lub_a_io_block = blk;
    if (blk != nullptr) blk->io_lub = u;
    u->lub_list_input = 0;
    u->lub_nml_position = 0;
    *out = u;
    return 0;
}

int32_t acquire_internal(int32_t unit, LUB **out, io_block *blk, int32_t kind) {
    if (unit == kestle::unit::child_internal) {
        LUB *top = for__static_threadstor_private.internal_units;
        if (top == nullptr) return kestle::msg::invalid_unit;
        if (top->lub_child_depth > 0) {
            top->lub_a_io_block = blk;
            if (blk != nullptr) blk->io_lub = top;
            *out = top;
            return 0;
        }
    }
    return acquire_new_internal(unit, out, blk, kind);
}

// Asks the unit-lock layer.  -3 (a CLOSE was queued ahead) means start over.
int32_t ask_lock_layer(int32_t unit, int32_t kind, lub_slot &s, held &h) {
    LUB *u = nullptr;
    int32_t existed = 0, queued = 0;
    const int32_t r = for__aio_acquire_lun(unit, &u, kind, &existed, &queued, &s);
    if (r == 0 && u != nullptr) {
        h.lub = u;
        h.existed = existed != 0;
    }
    return r;
}

// Result: 0 with h.lub set, -3 to start over, or a message number.
int32_t find_direct(int32_t unit, int32_t kind, held &h) {
    lub_slot &s = slot_for(unit);
    LUB *head = s.head;
    if (head != nullptr && head->lub_deleted) head = s.head = nullptr;
    const bool async_open_of_unconnected_std =
        head != nullptr && head->lub_preconnected != 0 && !head->lub_connected && kind == sk_open_async;
    if (head != nullptr && head->lub_a_aio_ctl == nullptr && !async_open_of_unconnected_std) {
        take(*head);
        h = {head, true};
        return 0;
    }
    const int32_t r = ask_lock_layer(unit, kind, s, h);
    if (r != 0 || h.lub != nullptr) return r;
    // The lock layer gave nothing back: a unit already in its slot is used as
    // it stands rather than replaced, so that a static preconnected LUB is
    // never pushed out of its slot.
    if (head != nullptr && head->lub_a_aio_ctl == nullptr) {
        take(*head);
        h = {head, true};
        return 0;
    }
    LUB *u = nullptr;
    if (for__create_lub(unit, &u) != 0) return kestle::msg::insufficient_vm;
    take(*u);
    s.head = u;
    h = {u, false};
    return 0;
}

int32_t find_hashed(int32_t unit, int32_t kind, bool newunit, held &h) {
    lub_slot &s = slot_for(unit);
    const chain_place p = search_chain(s, unit, true);
    if (is_unit(p.rec, unit)) {
        if (p.rec->lub_a_aio_ctl == nullptr) take(*p.rec);
        h = {p.rec, true};
        return 0;
    }
    const int32_t r = ask_lock_layer(unit, kind, s, h);
    if (r != 0) return r;
    if (h.lub != nullptr) {
        if (h.lub->lub_a_aio_ctl == nullptr) take(*h.lub);
        return 0;
    }
    if (unit < kestle::unit::child_internal && !newunit) return kestle::msg::invalid_unit;
    LUB *u = nullptr;
    if (for__create_lub(unit, &u) != 0) return kestle::msg::insufficient_vm;
    u->lub_a_hash_next = *p.link;
    *p.link = u;
    take(*u);
    h = {u, false};
    return 0;
}

void record_statement(LUB &u, int32_t kind) {
    if (kind == sk_rewind) u.lub_after_rewind = 1;
    else if (kind != sk_inquire && kind != sk_wait && kind != sk_eof) u.lub_after_rewind = 0;
    u.lub_list_input = 0;
    u.lub_nml_position = 0;
    u.lub_stmt_kind = static_cast<uint8_t>(kind);
}

// A run-time compiled format left owned by a statement that ended early is
// freed when the unit is next acquired; a child statement works inside its
// parent's statement, whose format is still in use.
void free_stale_format(LUB &u) {
    ISB *isb = u.lub_a_fmt_isb;
    if (isb == nullptr || u.lub_child_depth > 0 || (isb->isb_item_flags & kestle::isb::item_owned_format) == 0) return;
    for__free_vm(const_cast<char *>(kestle::isb::owned_format(*isb)));
    isb->isb_item_flags &= static_cast<uint8_t>(~kestle::isb::item_owned_format);
    isb->isb_a_fmt_start = nullptr;
    isb->isb_a_cur_item = nullptr;
}

}  // namespace

int32_t for__acquire_lun(int32_t unit, LUB **out, io_block *blk, int32_t kind) {
    bool newunit = false;
    if (kind == sk_open_newunit_async || kind == sk_open_newunit) {
        kind = kind == sk_open_newunit_async ? sk_open_async : sk_open;
        newunit = true;
    }
    first_use();
    held h;
    for (;;) {
        if (unit == kestle::unit::internal || unit == kestle::unit::child_internal)
            return acquire_internal(unit, out, blk, kind);
        const int32_t r = is_direct(unit) ? find_direct(unit, kind, h) : find_hashed(unit, kind, newunit, h);
        if (r == -3) continue;
        if (r == kestle::msg::invalid_unit || r == kestle::msg::insufficient_vm) *out = nullptr;
        if (r != 0) return r;
        break;
    }
    LUB &u = *h.lub;
    // Worker threads acquire units while the exit handler may read it.
    std::atomic_ref<int32_t>(for__l_exit_hand_decl).store(1, std::memory_order_relaxed);
    const int32_t recorded = kind == sk_open_async ? sk_open : kind;
    if (u.lub_a_aio_ctl == nullptr) {
        if (u.lub_stmt_active && u.lub_child_depth == 0) return kestle::msg::recursive_io;
        u.lub_stmt_active = 1;
    }
    *out = &u;
    if (blk != nullptr) blk->io_lub = &u;
    u.lub_a_io_block = blk;
    record_statement(u, recorded);
    free_stale_format(u);
    // Without an open-file entry there is no pending record to look at.
    if (h.existed && u.lub_a_file_entry != nullptr) {
        const int32_t r = process_existing_lub(&u, recorded);
        if (r != 0) {
            for__release_lun(unit);
            *out = nullptr;
            return r;
        }
    }
    return 0;
}
