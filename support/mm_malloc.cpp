// The aligned allocator behind ALLOCATE, on the C library's posix_memalign.

#include <cstdlib>

#include "kestle/support.h"

void *_mm_malloc(size_t size, size_t alignment) {
    // posix_memalign wants a multiple of a pointer's size; a smaller power of
    // two is met by that.  Any other alignment it refuses, and we return null.
    if (alignment < sizeof(void *)) alignment = sizeof(void *);
    void *block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void _mm_free(void *block) { free(block); }

extern "C" {
void *kestle_mm_malloc(size_t size, size_t alignment) KESTLE_HIDDEN_ALIAS("_mm_malloc");
void kestle_mm_free(void *block) KESTLE_HIDDEN_ALIAS("_mm_free");
}
