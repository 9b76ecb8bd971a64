// The reentrancy words and the zeroing of the lock words of the global
// resources (the hashed slots of the open-file and unit tables, and the
// direct unit slots).

#include <cstddef>
#include <cstdint>

#include "kestle/core.h"
#include "core/resources.h"

int32_t for__reentrancy_initialized = 0;
int32_t for__reentrancy_mode = 0;

namespace {

for_once_block reentrancy_init_once_block = {0, 0};
for_once_block reentrancy_cleanup_once_block = {0, 0};

void zero_resource(const kestle::resource_desc &r, void (*step)(int32_t *)) {
    auto *base = static_cast<unsigned char *>(r.array);
    for (size_t i = 0; i < r.count; ++i)
        step(reinterpret_cast<int32_t *>(base + r.lock_offset + i * r.stride));
}

void zero_all_resources() {
    for (const auto &r : kestle::global_resources()) zero_resource(r, init_resource);
    zero_resource(kestle::global_resources_recurschk(), init_resource_recurschk);
    ++for__reentrancy_initialized;
}

void reentrancy_cleanup() {}

}  // namespace

void init_resource(int32_t *word) { *word = 0; }
void init_resource_recurschk(int32_t *word) { *word = 0; }

void for__reentrancy_init(void) { for__once_private(&reentrancy_init_once_block, zero_all_resources); }

void reentrancy_init(void) { zero_all_resources(); }

void for__reentrancy_cleanup(void) { for__once_private(&reentrancy_cleanup_once_block, reentrancy_cleanup); }

int32_t for_set_reentrancy(const int32_t *request) {
    const int32_t mode = for__reentrancy_mode;
    if (*request != 3) for__reentrancy_mode = 0;
    return mode;
}
