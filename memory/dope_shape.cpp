// Element counts and sizes of described arrays, and descriptors built from
// bounds.

#include <cstdint>

#include "kestle/memory.h"
#include "memory/dope_internal.h"

int64_t for__calc_num_elts(const dope_vector *a, const dope_vector *b) {
    return kestle::element_count(a->rank == b->rank ? a : b);
}

int64_t _f90_dope_vector_size(const dope_vector *dv) {
    if (dv == nullptr) return -1;
    if (dv->rank <= 0) return dv->elem_len;
    const dope_dim &last = dv->dim[dv->rank - 1];
    return static_cast<int64_t>(static_cast<uint64_t>(last.extent) * static_cast<uint64_t>(last.stride));
}

int32_t for__qnca_has_vector_subs(const dope_vector *dv) {
    const int64_t rank = kestle::rank_of(dv);
    for (int64_t d = 0; d < rank; ++d)
        if (kestle::is_vector_subscripted(dv->dim[d])) return 1;
    return 0;
}

int32_t for__qnca_dim_has_vector_subs(dope_dim dim) { return kestle::is_vector_subscripted(dim) ? 1 : 0; }

void for_descriptor_assign(dope_vector *dv, void *base, int64_t elem_len, int32_t flags, int32_t rank,
                           const int32_t *triples) {
    dv->base = base;
    dv->elem_len = elem_len;
    dv->corank = 0;
    dv->flags = static_cast<uint32_t>(flags) & kestle::dv::assign_mask;
    dv->rank = rank;
    dv->reserved = 0;
    // The section's strides step through a contiguous array whose extents are
    // |u - l| + 1: a triple that runs downwards spans as many elements as one
    // that runs upwards.  Products wrap rather than trap; no real array
    // reaches that size.
    uint64_t multiplier = static_cast<uint64_t>(elem_len);
    for (int32_t d = 0; d < rank; ++d) {
        const int64_t l = triples[3 * d];
        const int64_t u = triples[3 * d + 1];
        const int64_t s = triples[3 * d + 2];
        // A zero stride selects no element (and must not divide).
        const int64_t extent = s == 0 ? 0 : (u - l + s) / s;
        dv->dim[d].extent = extent > 0 ? extent : 0;
        dv->dim[d].stride = static_cast<int64_t>(static_cast<uint64_t>(s) * multiplier);
        dv->dim[d].lower = l;
        const int64_t span = (u >= l ? u - l : l - u) + 1;
        multiplier *= static_cast<uint64_t>(span);
    }
}
