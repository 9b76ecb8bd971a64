// What the C descriptor functions share: the check every descriptor they
// are given goes through, and the size arithmetic.
#pragma once

#include <cstdint>

#include "kestle/types/cfi.h"

namespace kestle::cfi {

// The fields every descriptor must hold, in the order they are tested; the
// first failure is the result.  A null descriptor is no descriptor at all.
inline int32_t check_fields(const CFI_cdesc_t *dv) {
    if (dv == nullptr || dv->version != CFI_VERSION) return CFI_INVALID_DESCRIPTOR;
    if (dv->rank < 0 || dv->rank > CFI_MAX_RANK) return CFI_INVALID_RANK;
    if (!valid_type(dv->type)) return CFI_INVALID_TYPE;
    if (dv->attribute < CFI_attribute_pointer || dv->attribute > CFI_attribute_other) return CFI_INVALID_ATTRIBUTE;
    if (dv->elem_len == 0 && !caller_length(dv->type)) return CFI_INVALID_ELEM_LEN;
    return CFI_SUCCESS;
}

// An array with storage has no negative extent, but for the -1 that marks
// the last dimension of an assumed-size array.
inline int32_t check_extents(const CFI_cdesc_t *dv) {
    if (dv->rank < 1 || dv->base_addr == nullptr) return CFI_SUCCESS;
    const int64_t last = dv->rank - 1;
    for (int64_t k = 0; k < last; ++k)
        if (dv->dim[k].extent < 0) return CFI_INVALID_EXTENT;
    const int64_t e = dv->dim[last].extent;
    if (e < 0 && !(e == -1 && dv->attribute == CFI_attribute_other)) return CFI_INVALID_EXTENT;
    return CFI_SUCCESS;
}

inline int32_t check(const CFI_cdesc_t *dv) {
    const int32_t r = check_fields(dv);
    return r != CFI_SUCCESS ? r : check_extents(dv);
}

inline bool assumed_size(const CFI_cdesc_t *dv) { return dv->rank > 0 && dv->dim[dv->rank - 1].extent == -1; }

// Byte offsets wrap rather than overflow: a descriptor with absurd strides
// addresses nonsense, but computing it is defined.
inline uint64_t offset_of(int64_t index, int64_t lower, int64_t sm) {
    return (static_cast<uint64_t>(index) - static_cast<uint64_t>(lower)) * static_cast<uint64_t>(sm);
}

inline void *advance(void *base, uint64_t bytes) {
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(base) + bytes);
}

}  // namespace kestle::cfi
