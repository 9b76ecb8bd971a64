// Retiring the LUB of a closed unit, and the list of retired records.

#include <cstdio>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "units/unit_table.h"

// Takes a closed unit out of the unit table and frees its LUB, by a route that depends on the
// unit: the internal unit is popped from the thread's list, a direct slot is emptied, a bucket
// chain is relinked. A direct unit's LUB stands on the evaporated list while it is taken down, so
// free_evaporated_LUBS can free one that was left there. The flag is 1 while that list is being
// changed.
int32_t for__evaporate_list_flag = 0;

namespace {

struct evaporated_node {
    LUB *lub;
    evaporated_node *next;
};
static_assert(sizeof(evaporated_node) == 16);

evaporated_node *evaporated_LUB_list = nullptr;

// The node is allocated before the flag goes up, so a failed allocation leaves list and flag
// untouched.
int32_t queue(LUB *u) {
    void *mem = nullptr;
    const int32_t r = for__get_vm(sizeof(evaporated_node), 0, &mem);
    if (r != 0) return r;
    for__evaporate_list_flag = 1;
    auto *n = static_cast<evaporated_node *>(mem);
    n->lub = u;
    n->next = evaporated_LUB_list;
    evaporated_LUB_list = n;
    for__evaporate_list_flag = 0;
    return 0;
}

void unqueue(const LUB *u) {
    for__evaporate_list_flag = 1;
    // link points at the head or at a next field, so removing the first node needs no special
    // case.
    for (evaporated_node **link = &evaporated_LUB_list; *link != nullptr; link = &(*link)->next) {
        evaporated_node *n = *link;
        if (n->lub != u) continue;
        *link = n->next;
        if (for__free_vm(n) != 0) puts("== Error: could not free evaporated list entry.");
        break;
    }
    for__evaporate_list_flag = 0;
}

void cut_io_block(LUB &u, io_block *blk) {
    u.lub_a_io_block = nullptr;
    if (blk != nullptr && blk->io_lub == &u) blk->io_lub = nullptr;
}

// A static preconnected LUB is reset in place and stays in its slot,
// unconnected, to be opened by default at its next use.
void reset_preconnected(LUB &u) {
    kestle::reset_lub_in_place(u, false);
    // A unit that stood at 2, because its FORT variable was set or OPEN raised it, goes back to 1.
    u.lub_preconnected = 1;
    u.lub_reset = 1;
    kestle::units::drop(u);
}

int32_t retire_direct(int32_t unit) {
    using namespace kestle::units;
    lub_slot &s = slot_for(unit);
    LUB *u = s.head;
    if (u == nullptr || u->lub_a_aio_ctl != nullptr) {
        for__aio_release_lun(unit, 0);
        return 0;
    }
    io_block *blk = u->lub_a_io_block;
    if (u->lub_preconnected != 0) {
        cut_io_block(*u, blk);
        reset_preconnected(*u);
        return 0;
    }
    u->lub_deleted = 1;
    // Without a node the marked LUB stays in its slot; the next acquisition
    // of the unit drops it.
    const int32_t r = queue(u);
    cut_io_block(*u, blk);
    if (r != 0) return r;
    drop(*u);
    s.head = nullptr;
    // The node must go before the LUB: left on the list, it would make free_evaporated_LUBS free
    // the same memory again.
    unqueue(u);
    free_lub(u);
    return 0;
}

int32_t retire_hashed(int32_t unit) {
    using namespace kestle::units;
    const chain_place p = search_chain(slot_for(unit), unit, false);
    if (!is_unit(p.rec, unit)) {
        for__aio_release_lun(unit, 0);
        return 0;
    }
    LUB *u = p.rec;
    u->lub_deleted = 1;
    *p.link = u->lub_a_hash_next;
    cut_io_block(*u, u->lub_a_io_block);
    free_lub(u);
    return 0;
}

}  // namespace

int32_t for__deallocate_lub(int32_t unit) {
    if (unit == kestle::unit::internal) {
        kestle::units::pop_internal_unit();
        return 0;
    }
    return kestle::units::is_direct(unit) ? retire_direct(unit) : retire_hashed(unit);
}

int32_t free_evaporated_LUBS(void) {
    while (evaporated_LUB_list != nullptr) {
        evaporated_node *n = evaporated_LUB_list;
        LUB *u = n->lub;
        for__evaporate_list_flag = 1;
        // The node leaves the list before anything is freed, so after a failure the next call goes
        // on with the following node.
        evaporated_LUB_list = n->next;
        for__evaporate_list_flag = 0;
        int32_t r = for__free_vm(n);
        // Preconnected LUBs are static objects and must not reach for__free_vm.
        if (r == 0 && u != nullptr && u->lub_preconnected == 0) {
            ISB *isb = u->lub_a_fmt_isb;
            if (isb != nullptr) {
                r = for__free_vm(const_cast<char *>(kestle::isb::owned_format(*isb)));
                if (r == 0 && u->lub_child_depth == 0) r = for__free_vm(isb);
            }
            if (r == 0) r = for__free_vm(u);
        }
        if (r != 0) return r;
    }
    return 0;
}
