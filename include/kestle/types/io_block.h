// The statement block of a data-transfer or file statement.  Compiled code
// owns it (usually on its stack) and passes the same block to the statement
// entry and every _xmit call of one statement.  The run time touches only two
// of its words; compiled code reserves the block and may make it larger.
#pragma once

#include <cstddef>
#include <cstdint>

struct LUB;

struct io_block {
    uint64_t io_reserved0;      // compiled code's own word
    LUB *io_lub;                // the unit's LUB while the statement holds it
    void **io_vfe_table;        // variable format expression slots (formatted)
};

static_assert(offsetof(io_block, io_lub) == 8, "second word holds the LUB");
static_assert(offsetof(io_block, io_vfe_table) == 16, "third word: VFE table");
static_assert(sizeof(io_block) == 24);
