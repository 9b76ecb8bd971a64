// C descriptors: establishing one, and the two queries (element address,
// contiguity).  None of them allocates or issues a message.

#include <cstdint>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "memory/cfi_internal.h"

using namespace kestle::cfi;

int32_t for_CFI_establish(CFI_cdesc_t *dv, void *base_addr, int64_t attribute, int64_t type, uint64_t elem_len,
                          int64_t rank, const int64_t *extents, int32_t version) {
    if (dv == nullptr) return CFI_INVALID_DESCRIPTOR;
    // This order is the interface: a non-null allocatable is reported before
    // a wrong version.
    if (attribute < CFI_attribute_pointer || attribute > CFI_attribute_other) return CFI_INVALID_ATTRIBUTE;
    if (!valid_type(type)) return CFI_INVALID_TYPE;
    if (rank < 0 || rank > CFI_MAX_RANK) return CFI_INVALID_RANK;
    if (base_addr != nullptr && attribute == CFI_attribute_allocatable) return CFI_ERROR_BASE_ADDR_NOT_NULL;
    if (version != CFI_VERSION) return CFI_INVALID_DESCRIPTOR;

    uint64_t len = elem_len;
    if (!caller_length(type)) len = static_cast<uint64_t>(type_to_elem_len[type]);
    else if (len == 0) return CFI_INVALID_ELEM_LEN;

    const bool shaped = rank > 0 && base_addr != nullptr;
    if (shaped) {
        if (extents == nullptr) return CFI_INVALID_EXTENT;
        for (int64_t k = 0; k < rank; ++k)
            if (extents[k] < 0) return CFI_INVALID_EXTENT;
    }

    dv->base_addr = base_addr;
    dv->elem_len = len;
    dv->version = CFI_VERSION;
    dv->attribute = attribute;
    dv->rank = rank;
    dv->type = type;
    dv->flags = 0;
    dv->reserved[0] = 0;
    dv->reserved[1] = 0;
    // Without storage the shape is the allocation's to set: C code may have
    // left anything in the dimensions, and they stay as they are.
    if (shaped) {
        uint64_t sm = len;
        for (int64_t k = 0; k < rank; ++k) {
            dv->dim[k].extent = extents[k];
            dv->dim[k].sm = static_cast<int64_t>(sm);
            dv->dim[k].lower_bound = 0;
            sm *= static_cast<uint64_t>(extents[k]);
        }
    }
    return CFI_SUCCESS;
}

void *for_CFI_address(const CFI_cdesc_t *dv, const int64_t *subscripts) {
    if (check_fields(dv) != CFI_SUCCESS) return nullptr;
    if (dv->rank == 0 || dv->base_addr == nullptr) return dv->base_addr;
    if (subscripts == nullptr) return nullptr;
    // The extent check of the descriptor and the bounds check of the
    // subscripts in one pass: a negative extent is refused, but for the
    // open end of an assumed-size array, which has no upper bound.
    const int64_t last = dv->rank - 1;
    uint64_t offset = 0;
    for (int64_t k = 0; k <= last; ++k) {
        const CFI_dim_t &d = dv->dim[k];
        const int64_t s = subscripts[k];
        const bool open_end = k == last && d.extent == -1 && dv->attribute == CFI_attribute_other;
        if (!open_end) {
            // Unsigned once s is known to be at or above the lower bound, so
            // that no bound near the ends of the range overflows.
            if (d.extent < 0 || s < d.lower_bound ||
                static_cast<uint64_t>(s) - static_cast<uint64_t>(d.lower_bound) >= static_cast<uint64_t>(d.extent))
                return nullptr;
        }
        offset += offset_of(s, d.lower_bound, d.sm);
    }
    return advance(dv->base_addr, offset);
}

int32_t for_CFI_is_contiguous(const CFI_cdesc_t *dv) {
    if (check(dv) != CFI_SUCCESS || dv->base_addr == nullptr) return 0;
    // An allocatable array is always one block; an assumed-size array is the
    // caller's contiguous actual argument.
    if (dv->attribute == CFI_attribute_allocatable || dv->rank == 0 || assumed_size(dv)) return 1;
    uint64_t expected = dv->elem_len;
    for (int64_t k = 0; k < dv->rank; ++k) {
        if (static_cast<uint64_t>(dv->dim[k].sm) != expected || expected > static_cast<uint64_t>(INT64_MAX)) return 0;
        if (__builtin_mul_overflow(expected, static_cast<uint64_t>(dv->dim[k].extent), &expected))
            expected = UINT64_MAX;   // no later stride can equal it
    }
    return 1;
}
