// The block compiled code passes for each procedure that uses dynamic
// COMMON blocks: the procedure's name, a fill flag, and one entry per block
// naming it, the pointer variable that receives its address and the size
// this procedure declares.
#pragma once

#include <cstddef>
#include <cstdint>

struct dyncom_entry {
    const char *name;       // NUL-terminated; must stay valid for the life of the process
    void **pointer;         // receives the block's address
    int64_t size;           // bytes, as declared in this procedure
};

struct dyncom_block {
    int64_t count;          // entries; 0 or less: nothing to do
    const char *procedure;  // NUL-terminated, for messages only
    uint64_t flags;         // bit 0: fill new storage with 0x81
    dyncom_entry entry[];
};

static_assert(sizeof(dyncom_entry) == 24);
static_assert(offsetof(dyncom_entry, pointer) == 8);
static_assert(offsetof(dyncom_entry, size) == 16);
static_assert(offsetof(dyncom_block, procedure) == 8);
static_assert(offsetof(dyncom_block, flags) == 16);
static_assert(offsetof(dyncom_block, entry) == 24);

// The allocation routine of dynamic COMMON (installed, the program's own
// _FTN_ALLOC, or the default): stores the address through the first
// argument and may raise the size to what it provides; the name is valid
// during the call only.
typedef void (*for_ftn_alloc_fn)(void **address, int64_t *size, const char *name);
