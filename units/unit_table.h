// The unit table's private steps, shared by acquisition, release,
// retirement, the walk and NEWUNIT.
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"
#include "kestle/units.h"

namespace kestle::units {

inline lub_slot &slot_for(int32_t unit) { return for__lub_table[table::slot_of(unit)]; }

inline bool is_direct(int32_t unit) { return table::key(unit) < static_cast<uint32_t>(table::direct_slots); }

// The hold: a child statement of user-defined I/O works under its parent's.
inline void take(LUB &u) {
    if (u.lub_child_depth > 0) return;
    u.lub_owned = 1;
    u.lub_owner = 0;
}
inline void drop(LUB &u) {
    if (u.lub_child_depth > 0) return;
    u.lub_owned = 0;
    u.lub_owner = 0;
}

// A place in a bucket's chain: link is the pointer that leads to rec (the
// bucket head or the predecessor's lub_a_hash_next), so that a new record
// goes in at *link and keeps the chain ascending.
struct chain_place {
    LUB **link;
    LUB *rec;   // first live record not smaller than the unit; null when none
};

// Chains ascend by the unit taken as unsigned 32-bit, so NEWUNIT numbers
// follow every positive unit.  A retired record met at the unit's place is
// reported as no record, and unlinked when asked.
inline chain_place search_chain(lub_slot &s, int32_t unit, bool unlink_deleted) {
    const auto u = static_cast<uint32_t>(unit);
    LUB **link = &s.head;
    while (*link != nullptr && static_cast<uint32_t>((*link)->lub_unit) < u) link = &(*link)->lub_a_hash_next;
    LUB *r = *link;
    if (r != nullptr && r->lub_deleted) {
        if (unlink_deleted) *link = r->lub_a_hash_next;
        return {link, nullptr};
    }
    return {link, r};
}

inline bool is_unit(const LUB *u, int32_t unit) { return u != nullptr && u->lub_unit == unit; }

// Ends a statement's hold on an ordinary unit: the modes the statement set
// for itself come back, and the io_block link is cut on both sides.
void release_in_place(LUB &u);

// Frees the formatted ISB with the compiled format it owns, and forgets the
// list-directed ISB when it is the same block (an internal unit's).
void free_fmt_isb(LUB &u);

// Writes the formatted record that the entry's holder left pending on the
// file, its carriage control fixed up first; an error goes through the
// holder's own error return (which releases it) and is the result.  The mark
// is cleared, except for a READ (kind 1), which consumes it itself.
int32_t write_pending_record(for_file_entry &e, int32_t kind);

// Pops the internal unit on top of the list and frees it; an empty list or a
// top in a child transfer is left alone.
void pop_internal_unit();

// Frees a LUB that is no longer linked anywhere; 762 (info) when it fails.
void free_lub(LUB *u);

}  // namespace kestle::units
