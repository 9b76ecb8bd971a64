// The element walk over a described array in array element order, with and
// without vector-subscripted dimensions.  The derived-type services call it
// once per element: it keeps all its state in the caller's vectors.

#include <cstdint>

#include "kestle/memory.h"
#include "memory/dope_internal.h"

namespace {

int32_t subscript_value(const vs_values *v, int64_t position) {
    const char *at = reinterpret_cast<const char *>(v->first) + position * static_cast<int64_t>(v->step);
    return *reinterpret_cast<const int32_t *>(at);
}

}  // namespace

void for__init_indices(int64_t *index, int32_t rank, const dope_vector *, int64_t *) {
    for (int32_t d = 0; d < rank; ++d) index[d] = 1;
}

void for__init_indices_vs(int64_t *index, int32_t rank, const dope_vector *dv, int64_t *position) {
    for (int32_t d = 0; d < rank; ++d) {
        const dope_dim &dim = dv->dim[d];
        if (kestle::is_vector_subscripted(dim)) {
            index[d] = subscript_value(kestle::vs_record_of(dim)->values, 0);
            position[d] = 1;
        } else {
            index[d] = 1;
        }
    }
}

int32_t for__update_indices(int64_t *index, const dope_vector *dv, int64_t *) {
    const int64_t rank = dv->rank;
    for (int64_t d = 0; d < rank; ++d) {
        // At (or, for a caller that walked an empty dimension, past) the end
        // the dimension wraps and the next one steps.
        if (index[d] < dv->dim[d].extent) {
            ++index[d];
            return 0;
        }
        index[d] = 1;
    }
    return 1;
}

int32_t for__update_indices_vs(int64_t *index, const dope_vector *dv, int64_t *position) {
    const int64_t rank = dv->rank;
    for (int64_t d = 0; d < rank; ++d) {
        const dope_dim &dim = dv->dim[d];
        if (!kestle::is_vector_subscripted(dim)) {
            if (index[d] < dim.extent) {
                ++index[d];
                return 0;
            }
            index[d] = 1;
            continue;
        }
        const vs_values *v = kestle::vs_record_of(dim)->values;
        if (static_cast<uint64_t>(position[d]) < kestle::element_count_of(dim)) {
            index[d] = subscript_value(v, position[d]);
            ++position[d];
            return 0;
        }
        index[d] = subscript_value(v, 0);
        position[d] = 1;
    }
    return 1;
}

char *for__get_current_addr(const int64_t *index, const dope_vector *dv, char *base) {
    const int64_t rank = dv->rank;
    uint64_t offset = 0;   // wraps like the address arithmetic of compiled code, never traps
    for (int64_t d = 0; d < rank; ++d)
        offset += static_cast<uint64_t>(index[d] - 1) * static_cast<uint64_t>(dv->dim[d].stride);
    return base + static_cast<int64_t>(offset);
}

char *for__get_current_addr_vs(const int64_t *index, const dope_vector *dv, char *base) {
    const int64_t rank = dv->rank;
    uint64_t offset = 0;
    for (int64_t d = 0; d < rank; ++d) {
        const dope_dim &dim = dv->dim[d];
        // A subscript value counts from the lower bound of the dimension it
        // selects from; the stride is that dimension's.
        const int64_t first = kestle::is_vector_subscripted(dim) ? kestle::vs_record_of(dim)->lower : 1;
        offset += static_cast<uint64_t>(index[d] - first) * static_cast<uint64_t>(dim.stride);
    }
    return base + static_cast<int64_t>(offset);
}

void for__set_indices_routine(const dope_vector *dv, for_init_indices_fn *init, for_update_indices_fn *update,
                              for_current_addr_fn *addr) {
    if (for__qnca_has_vector_subs(dv)) {
        *init = for__init_indices_vs;
        *update = for__update_indices_vs;
        *addr = for__get_current_addr_vs;
    } else {
        *init = for__init_indices;
        *update = for__update_indices;
        *addr = for__get_current_addr;
    }
}
