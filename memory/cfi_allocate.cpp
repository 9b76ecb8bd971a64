// C descriptors: ALLOCATE and DEALLOCATE through the entries compiled code
// calls, always with STAT= so that a failure comes back as a status.

#include <cstdint>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "memory/cfi_internal.h"

using namespace kestle::cfi;

namespace {

constexpr int32_t stat_present = 0x1;

// The stride of each dimension and the byte size, all of which must fit in a
// signed 64-bit word: a request whose size wraps would get a small block
// under a descriptor that claims far more.
bool shape_of(const int64_t *lower, const int64_t *upper, int64_t rank, uint64_t elem_len, int64_t *extent,
              int64_t *sm, int64_t *size) {
    uint64_t running = elem_len;
    for (int64_t k = 0; k < rank; ++k) {
        int64_t n;
        if (__builtin_sub_overflow(upper[k], lower[k], &n) || __builtin_add_overflow(n, 1, &n) || n < 0) return false;
        if (running > static_cast<uint64_t>(INT64_MAX)) return false;
        extent[k] = n;
        sm[k] = static_cast<int64_t>(running);
        if (__builtin_mul_overflow(running, static_cast<uint64_t>(n), &running)) return false;
    }
    if (running > static_cast<uint64_t>(INT64_MAX)) return false;
    *size = static_cast<int64_t>(running);
    return true;
}

}  // namespace

int32_t for_CFI_allocate(CFI_cdesc_t *dv, const int64_t *lower_bounds, const int64_t *upper_bounds,
                         uint64_t elem_len) {
    int32_t r = check(dv);
    if (r != CFI_SUCCESS) return r;
    if (dv->base_addr != nullptr) return CFI_ERROR_BASE_ADDR_NOT_NULL;
    const uint64_t len = dv->type == CFI_type_char ? elem_len : dv->elem_len;

    const int64_t rank = dv->rank;
    if (rank > 0 && (lower_bounds == nullptr || upper_bounds == nullptr)) return CFI_ERROR_MEM_ALLOCATION;
    int64_t extent[CFI_MAX_RANK], sm[CFI_MAX_RANK], size;
    if (!shape_of(lower_bounds, upper_bounds, rank, len, extent, sm, &size)) return CFI_ERROR_MEM_ALLOCATION;

    void *block = nullptr;
    if (dv->attribute == CFI_attribute_allocatable) r = for_alloc_allocatable(size, &block, stat_present);
    else if (dv->attribute == CFI_attribute_pointer) r = for_allocate(size, &block, stat_present);
    else return CFI_INVALID_ATTRIBUTE;
    if (r != 0) return CFI_ERROR_MEM_ALLOCATION;

    dv->elem_len = len;
    dv->base_addr = block;
    for (int64_t k = 0; k < rank; ++k) {
        dv->dim[k].lower_bound = lower_bounds[k];
        dv->dim[k].extent = extent[k];
        dv->dim[k].sm = sm[k];
    }
    dv->flags |= flag_allocated | flag_contiguous;
    return CFI_SUCCESS;
}

int32_t for_CFI_deallocate(CFI_cdesc_t *dv) {
    int32_t r = check_fields(dv);
    if (r != CFI_SUCCESS) return r;
    if (dv->base_addr == nullptr) return CFI_ERROR_BASE_ADDR_NULL;
    r = check_extents(dv);
    if (r != CFI_SUCCESS) return r;

    if (dv->attribute == CFI_attribute_allocatable) r = for_dealloc_allocatable(dv->base_addr, stat_present);
    else if (dv->attribute == CFI_attribute_pointer) r = for_deallocate(dv->base_addr, stat_present);
    else return CFI_INVALID_ATTRIBUTE;
    if (r != 0) return CFI_INVALID_DESCRIPTOR;

    dv->base_addr = nullptr;
    dv->flags &= ~(flag_allocated | flag_contiguous);
    return CFI_SUCCESS;
}
