// Statement blocks and control_flags as compiled code sets them up.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"

namespace kit {

// A zeroed statement block with spare words, as compiled code reserves it.
struct IoBlock {
    io_block blk{};
    uint64_t spare[8]{};
    io_block *get() { return &blk; }
    operator io_block *() { return &blk; }
};

// control_flags from named bits; upper-word bits set bit 31 for you.
inline constexpr uint64_t flags(std::initializer_list<uint64_t> bits) {
    uint64_t f = 0;
    for (uint64_t b : bits) f |= b;
    if (f >> 32) f |= kestle::cf::upper_valid;
    return f;
}

}  // namespace kit
