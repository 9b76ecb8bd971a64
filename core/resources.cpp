// The resource descriptors.  The tables they name belong to the unit layer;
// a descriptor with no array names nothing yet and zeroes nothing.

#include "core/resources.h"

namespace kestle {

namespace {
constexpr resource_desc no_table = {nullptr, 0, 0, 0};
const resource_desc hashed_slots[2] = {no_table, no_table};
const resource_desc direct_slots = no_table;
}  // namespace

std::span<const resource_desc> global_resources() { return hashed_slots; }
const resource_desc &global_resources_recurschk() { return direct_slots; }

}  // namespace kestle
