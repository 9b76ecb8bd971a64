// The global resources whose 32-bit lock words the reentrancy set-up zeroes.
#pragma once

#include <cstddef>
#include <span>

namespace kestle {

struct resource_desc {
    void *array;          // first element
    size_t stride;        // bytes between elements
    size_t lock_offset;   // position of the lock word inside an element
    size_t count;         // number of elements
};

// The hashed slots of the open-file table and of the unit table.
std::span<const resource_desc> global_resources();
// The direct slots of the unit table (units -6 to 99).
const resource_desc &global_resources_recurschk();

}  // namespace kestle
