// Filling arrays of intrinsic elements with one value, and ALLOCATE
// followed by such a fill.

#include <cstdint>
#include <cstring>

#include "kestle/core.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/derived_internal.h"

namespace {

template <size_t S>
void fill(char *array, int64_t count, const void *value) {
    unsigned char v[S];
    memcpy(v, value, S);
    bool zero = true;
    for (unsigned char b : v) zero = zero && b == 0;
    // A zero value is one bulk clear; any other is stored element by element.
    if (zero) {
        kestle_fast_memset(array, 0, static_cast<size_t>(count) * S);
        return;
    }
    for (int64_t i = 0; i < count; ++i) memcpy(array + i * static_cast<int64_t>(S), v, S);
}

}  // namespace

namespace kestle {

void fill_elements(char *array, int32_t size, int64_t count, const void *value) {
    // The element size is checked before the count: an invalid one is fatal
    // even for an empty array.
    if (size != 0 && size != 1 && size != 2 && size != 4 && size != 8 && size != 16 && size != 32) {
        for__issue_diagnostic(msg::invalid_argument, 0);
        return;
    }
    if (size == 0 || count <= 0) return;
    switch (size) {
    case 1: kestle_fast_memset(array, *static_cast<const unsigned char *>(value), static_cast<size_t>(count)); break;
    case 2: fill<2>(array, count, value); break;
    case 4: fill<4>(array, count, value); break;
    case 8: fill<8>(array, count, value); break;
    case 16: fill<16>(array, count, value); break;
    default: fill<32>(array, count, value); break;
    }
}

}  // namespace kestle

// A negative count fills nothing: read unsigned it would name billions of
// elements past any array compiled code describes with a 32-bit count.
int32_t for_array_initialize(void *array, int32_t size, int32_t count, const void *value) {
    kestle::fill_elements(static_cast<char *>(array), size, count, value);
    return 0;
}

int32_t for_alloc_and_init(int64_t size, void **var, int32_t flags, int32_t elem_size, const void *value,
                           int32_t allocatable) {
    const int32_t rc = allocatable ? for_alloc_allocatable(size, var, flags) : for_allocate(size, var, flags);
    if (rc != 0) return rc;
    const int64_t count = size == 0 || elem_size == 0 ? 0 : size / elem_size;
    kestle::fill_elements(static_cast<char *>(*var), elem_size, count, value);
    return 0;
}
