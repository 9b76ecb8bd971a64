// The resumable walk over every unit of the table (the exit handler closes
// all units with it; INQUIRE by FILE= finds a unit with it).
//
// The position is the lookup key of the last unit returned: a direct slot
// index, or, in a bucket, the key of the bucket's first unit, so that the
// walk follows each chain from its head to the cursor and returns the record
// after it, each record once, even when the records before it were retired
// meanwhile.

#include <climits>

#include "units/unit_table.h"

namespace {

using namespace kestle::units;
namespace table = kestle::table;

// The loop guard: the same position and cursor four times more end the walk.
struct {
    int32_t position = -1;
    const LUB *cursor = nullptr;
    int32_t counter = 4;
} guard;

constexpr int first_bucket = table::direct_slots;
constexpr int last_slot = table::slots - 1;

int32_t position_of(int32_t unit) { return static_cast<int32_t>(table::key(unit)); }

// The unit a bucket position stands for.  The keys of units 2147483642 and
// up wrap to the keys of the six lowest negative numbers, which no unit
// carries (NEWUNIT numbers stop at -32767): they are read as the positive ones.
int32_t unit_of_position(int32_t position) {
    const auto up = static_cast<int32_t>(static_cast<uint32_t>(position) - 6u);
    return up >= 100 ? up : position;
}

// Unlinks retired records at the front of a chain, so that its head is live.
LUB *live_head(lub_slot &s) {
    while (s.head != nullptr && s.head->lub_deleted) s.head = s.head->lub_a_hash_next;
    return s.head;
}

int32_t hand_out(LUB *u, LUB **cursor, int32_t *slot, int32_t position, int32_t kind) {
    *slot = position;
    take(*u);
    const int32_t r = process_existing_lub(u, kind);
    *cursor = u;
    return r;
}

// Continues inside the bucket of the last unit returned.  Returns the record
// to hand out, or null to go on with the next slot.
LUB *next_in_bucket(lub_slot &s, int32_t unit, const LUB *cursor) {
    const chain_place p = search_chain(s, unit, true);
    if (p.rec == nullptr) return nullptr;
    if (cursor == nullptr) return p.rec;
    LUB *r = p.rec;
    while (r != nullptr && r != cursor) r = r->lub_a_hash_next;
    if (r == nullptr) return p.rec;   // the cursor's record left the chain
    while (r->lub_a_hash_next != nullptr && r->lub_a_hash_next->lub_deleted)
        r->lub_a_hash_next = r->lub_a_hash_next->lub_a_hash_next;
    return r->lub_a_hash_next;
}

}  // namespace

int32_t find_min_lun(int32_t slot) {
    if (slot < first_bucket || slot > last_slot) return INT32_MAX;
    const LUB *head = for__lub_table[slot].head;
    return head != nullptr ? static_cast<int32_t>(head->lub_unit) : INT32_MAX;
}

int32_t for__get_next_lub(LUB **cursor, int32_t *slot, int32_t kind) {
    if (guard.counter <= 0) return 2;
    const int32_t position = *slot;
    if (position == guard.position && *cursor == guard.cursor) {
        if (*cursor == nullptr || position == -1) guard.counter = 4;
        else --guard.counter;
    } else {
        guard = {position, *cursor, 4};
    }

    int next = 0;
    if (position >= 0 && position < first_bucket) {
        next = position + 1;
    } else if (position != -1) {
        const int32_t unit = unit_of_position(position);
        const int b = table::slot_of(unit);
        lub_slot &s = for__lub_table[b];
        LUB *r = next_in_bucket(s, unit, *cursor);
        live_head(s);
        if (r != nullptr) return hand_out(r, cursor, slot, position_of(find_min_lun(b)), kind);
        next = b + 1;
    }
    for (int i = next; i <= last_slot; ++i) {
        lub_slot &s = for__lub_table[i];
        if (i < first_bucket) {
            LUB *u = s.head;
            if (u != nullptr && !u->lub_deleted) return hand_out(u, cursor, slot, i, kind);
        } else if (LUB *u = live_head(s)) {
            return hand_out(u, cursor, slot, position_of(static_cast<int32_t>(u->lub_unit)), kind);
        }
    }
    *slot = -1;
    return 0;
}
