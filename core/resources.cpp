// The resource descriptors: the lock words of the unit layer's tables that
// the reentrancy set-up zeroes.

#include "core/resources.h"

#include "kestle/units.h"

namespace kestle {

namespace {

const resource_desc hashed_slots[2] = {
    // The buckets of the open-file table.
    {&for__file_info_hash_table[0], sizeof(for_file_bucket), offsetof(for_file_bucket, lock),
     static_cast<size_t>(file_table::buckets)},
    // The hashed slots of the unit table.
    {&for__lub_table[table::direct_slots], sizeof(lub_slot), offsetof(lub_slot, lock),
     static_cast<size_t>(table::buckets)},
};
// The direct slots of the unit table, units -6 to 99.
const resource_desc direct_slots = {&for__lub_table[0], sizeof(lub_slot), offsetof(lub_slot, lock),
                                    static_cast<size_t>(table::direct_slots)};

}  // namespace

std::span<const resource_desc> global_resources() { return hashed_slots; }
const resource_desc &global_resources_recurschk() { return direct_slots; }

}  // namespace kestle
