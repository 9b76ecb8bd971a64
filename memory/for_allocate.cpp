// ALLOCATE and DEALLOCATE: storage from the aligned allocator, the thread
// marked as inside the allocator meanwhile so that the signal handler defers
// an asynchronous signal until the heap is consistent again.

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/derived_internal.h"

namespace msg = kestle::msg;

namespace {

// Serves allocation and release requests whose options are packed in one flag word. The exported
// entry points only cast that word to unsigned and forward to four local helpers. The allocatable
// helpers first test the pointer for null, which stands for "not allocated", then join the plain
// path. Errors go through stat_or_fatal, which either returns the message number to the caller or
// issues the diagnostic, depending on the lowest flag bit.
constexpr uint32_t stat_present = 0x1;
constexpr uint32_t cannot_deallocate = 0x4;
constexpr uint32_t page_aligned = 0x8;
constexpr uint32_t size_overflowed = 0x10;
constexpr unsigned alignment_shift = 16;
constexpr uint32_t alignment_field = 0x1F;
constexpr size_t least_alignment = 32;

int32_t failure(int32_t number, uint32_t flags) { return kestle::stat_or_fatal(number, static_cast<int32_t>(flags)); }

// The page bit overrides the exponent held in bits 16 to 20. An exponent of 6 gives 64 bytes; 0
// gives 1, which is raised to 32.
size_t alignment_of(uint32_t flags) {
    if (flags & page_aligned) return static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t requested = size_t{1} << ((flags >> alignment_shift) & alignment_field);
    return requested < least_alignment ? least_alignment : requested;
}

int32_t allocate(int64_t size, void **var, uint32_t flags) {
    for__enter_allocator();
    // On this path size is not used and *var keeps its old value, whereas a failed request below
    // stores null in it.
    if (flags & size_overflowed) {
        for__leave_allocator();
        return failure(msg::array_size_overflow, flags);
    }
    // A negative size reads as a request no allocator can meet.
    void *block = kestle_mm_malloc(size == 0 ? 1 : static_cast<size_t>(size), alignment_of(flags));
    *var = block;
    // The mark is dropped before failure runs, because the diagnostic may not return.
    for__leave_allocator();
    return block != nullptr ? 0 : failure(msg::insufficient_vm, flags);
}

int32_t alloc_allocatable(int64_t size, void **var, uint32_t flags) {
    // This test precedes the overflow test, so an allocated variable reports already_allocated
    // even when both apply, and keeps its storage.
    if (*var != nullptr) return failure(msg::already_allocated, flags);
    return allocate(size, var, flags);
}

int32_t deallocate(void *storage, uint32_t flags) {
    for__enter_allocator();
    if (flags & cannot_deallocate) {
        for__leave_allocator();
        return failure(msg::cannot_deallocate, flags);
    }
    // The pointer arrives by value, so the caller's variable still holds the old address; until it
    // is nulled, alloc_allocatable would refuse it.
    kestle_mm_free(storage);
    for__leave_allocator();
    return 0;
}

int32_t dealloc_allocatable(void *storage, uint32_t flags) {
    // The flag outranks the null test.
    if (flags & cannot_deallocate) return failure(msg::cannot_deallocate, flags);
    if (storage == nullptr) return failure(msg::not_allocated, flags);
    return deallocate(storage, flags);
}

}  // namespace

namespace kestle {

// Without STAT= every failure of the memory services is severe: the
// diagnostic ends the program.
int32_t stat_or_fatal(int32_t number, int32_t flags) {
    if (!(static_cast<uint32_t>(flags) & stat_present)) for__issue_diagnostic(number, 0);
    return number;
}

}  // namespace kestle

int32_t for_allocate(int64_t size, void **var, int32_t flags) { return allocate(size, var, static_cast<uint32_t>(flags)); }
int32_t for_allocate_handle(int64_t size, void **var, int32_t flags) {
    return allocate(size, var, static_cast<uint32_t>(flags));
}
int32_t for_alloc_allocatable(int64_t size, void **var, int32_t flags) {
    return alloc_allocatable(size, var, static_cast<uint32_t>(flags));
}
int32_t for_alloc_allocatable_handle(int64_t size, void **var, int32_t flags) {
    return alloc_allocatable(size, var, static_cast<uint32_t>(flags));
}
int32_t for_deallocate(void *storage, int32_t flags) { return deallocate(storage, static_cast<uint32_t>(flags)); }
int32_t for_deallocate_handle(void *storage, int32_t flags) {
    return deallocate(storage, static_cast<uint32_t>(flags));
}
int32_t for_dealloc_allocatable(void *storage, int32_t flags) {
    return dealloc_allocatable(storage, static_cast<uint32_t>(flags));
}
int32_t for_dealloc_allocatable_handle(void *storage, int32_t flags) {
    return dealloc_allocatable(storage, static_cast<uint32_t>(flags));
}
