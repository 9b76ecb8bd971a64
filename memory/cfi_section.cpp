// C descriptors made from others: a section, a part of each element, and
// pointer assignment.  The result must be established already; only its
// base address and dimensions (and, for a part, its element length) are
// written, and only once every check has passed.

#include <cstdint>
#include <cstring>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "memory/cfi_internal.h"

using namespace kestle::cfi;

namespace {

// The source is checked after the result; a source without storage fails
// before its extents are looked at.
int32_t check_pair(const CFI_cdesc_t *result, const CFI_cdesc_t *source) {
    int32_t r = check(result);
    if (r == CFI_SUCCESS) r = check_fields(source);
    if (r == CFI_SUCCESS && source->base_addr == nullptr) r = CFI_ERROR_BASE_ADDR_NULL;
    if (r == CFI_SUCCESS) r = check_extents(source);
    return r;
}

// Elements from l to u in steps of s; none when u lies before l in the
// direction of s.  Exact for every 64-bit l, u and s.
int64_t extent_of(int64_t l, int64_t u, int64_t s) {
    const __int128 n = (static_cast<__int128>(u) - l + s) / s;
    return n < 0 ? 0 : static_cast<int64_t>(n);
}

// The last subscript of a dimension, wrapping like the offsets do.
int64_t last_of(const CFI_dim_t &d) {
    return static_cast<int64_t>(static_cast<uint64_t>(d.lower_bound) + static_cast<uint64_t>(d.extent) - 1);
}

}  // namespace

int32_t for_CFI_section(CFI_cdesc_t *result, const CFI_cdesc_t *source, const int64_t *lower_bounds,
                        const int64_t *upper_bounds, const int64_t *strides) {
    int32_t r = check_pair(result, source);
    if (r != CFI_SUCCESS) return r;
    if (result->type != source->type || result->elem_len != source->elem_len) return CFI_INVALID_TYPE;
    if (result->attribute == CFI_attribute_allocatable) return CFI_INVALID_ATTRIBUTE;
    if (source->rank == 0 || result->rank == 0) return CFI_INVALID_RANK;

    // The whole result is formed here first: the result may be the source,
    // and nothing is written unless every check passes.
    CFI_dim_t dims[CFI_MAX_RANK];
    int64_t kept = 0;
    uint64_t offset = 0;
    for (int64_t k = 0; k < source->rank; ++k) {
        const CFI_dim_t &d = source->dim[k];
        const int64_t s = strides != nullptr ? strides[k] : 1;
        const int64_t l = lower_bounds != nullptr ? lower_bounds[k] : d.lower_bound;
        const int64_t u = upper_bounds != nullptr ? upper_bounds[k] : last_of(d);
        offset += offset_of(l, d.lower_bound, d.sm);
        if (s == 0) {
            if (l != u) return CFI_INVALID_EXTENT;
            continue;
        }
        // More kept dimensions than the result has: the rank check below
        // fails, so the surplus is only counted.
        if (kept < result->rank) {
            const uint64_t sm = static_cast<uint64_t>(s) * static_cast<uint64_t>(d.sm);
            dims[kept] = CFI_dim_t{extent_of(l, u, s), static_cast<int64_t>(sm), l};
        }
        ++kept;
    }
    if (kept != result->rank) return CFI_INVALID_RANK;
    // An assumed-size source has no last subscript of its own.
    if (upper_bounds == nullptr && assumed_size(source)) return CFI_INVALID_EXTENT;

    result->base_addr = advance(source->base_addr, offset);
    memcpy(result->dim, dims, sizeof(CFI_dim_t) * static_cast<size_t>(kept));
    return CFI_SUCCESS;
}

int32_t for_CFI_select_part(CFI_cdesc_t *result, const CFI_cdesc_t *source, uint64_t displacement,
                            uint64_t elem_len) {
    int32_t r = check(result);
    if (r == CFI_SUCCESS) r = check(source);
    if (r != CFI_SUCCESS) return r;
    if (result->rank != source->rank) return CFI_INVALID_RANK;
    if (result->attribute == CFI_attribute_allocatable) return CFI_INVALID_ATTRIBUTE;
    if (source->rank == 0) return CFI_INVALID_RANK;
    if (source->base_addr == nullptr) return CFI_ERROR_BASE_ADDR_NULL;

    const uint64_t len = caller_length(result->type) ? elem_len : result->elem_len;
    // The part must begin inside the element and end within it; the end is
    // compared without forming displacement + len, which could wrap.
    const uint64_t whole = source->elem_len;
    if ((whole != 0 && displacement > whole - 1) || displacement > whole || len > whole - displacement)
        return CFI_ERROR_OUT_OF_BOUNDS;

    result->base_addr = advance(source->base_addr, displacement);
    result->elem_len = len;
    if (result != source) memcpy(result->dim, source->dim, sizeof(CFI_dim_t) * static_cast<size_t>(source->rank));
    return CFI_SUCCESS;
}

int32_t for_CFI_setpointer(CFI_cdesc_t *result, const CFI_cdesc_t *source, const int64_t *lower_bounds) {
    int32_t r = check(result);
    if (r != CFI_SUCCESS) return r;
    if (source == nullptr) {
        if (result->attribute != CFI_attribute_pointer) return CFI_INVALID_ATTRIBUTE;
        result->base_addr = nullptr;
        return CFI_SUCCESS;
    }
    r = check(source);
    if (r != CFI_SUCCESS) return r;
    if (result->attribute != CFI_attribute_pointer) return CFI_INVALID_ATTRIBUTE;
    if (result->elem_len != source->elem_len) return CFI_INVALID_ELEM_LEN;
    if (result->rank != source->rank) return CFI_INVALID_RANK;
    if (result->type != source->type) return CFI_INVALID_TYPE;

    result->base_addr = source->base_addr;
    if (source->base_addr == nullptr) return CFI_SUCCESS;
    for (int64_t k = 0; k < source->rank; ++k) {
        result->dim[k].extent = source->dim[k].extent;
        result->dim[k].sm = source->dim[k].sm;
        result->dim[k].lower_bound = lower_bounds != nullptr ? lower_bounds[k] : source->dim[k].lower_bound;
    }
    return CFI_SUCCESS;
}
