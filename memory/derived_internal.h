// What the derived-type services share: a resolved (xdesc, object argument)
// pair, the component pairs a list entry leads to, the element walk as a
// loop, and the two recursive walks that the copy services call.
#pragma once

#include <cstdint>

#include "kestle/memory.h"
#include "memory/dope_internal.h"

namespace kestle {

// 0x40 without 0x20: the object argument addresses the variable that holds
// the object address, and that variable is what storage is stored into.
inline bool indirect_form(uint64_t flags) {
    return (flags & dv::indirect_scalar) && !(flags & dv::shape_in_object);
}

// Bytes of an xdesc, or of a plain dope vector, with n triples.
inline int64_t xdesc_bytes(int64_t triples) { return 128 + 24 * triples; }
inline int64_t dope_bytes(int64_t triples) { return 48 + 24 * triples; }

// The entry count of a component list: the header's low half.
inline int64_t entries_of(const comp_list *l) { return l == nullptr ? 0 : static_cast<uint32_t>(l->header); }

struct Pair {
    dope_vector *xdesc;   // null: the entry is not visited
    void *object;
};

enum class Visit {
    release,        // deep copy, deep deallocation, nullification: kinds 0 to 4
    length_setup,   // length-parameter set-up: kind 3 as kind 1
    finalize,       // kinds 0, 1 and 2 only
};

// The pair a component entry names within one element.
Pair component_pair(const comp_entry &e, char *element, Visit visit);

// Visits the element addresses of a described array in array element order
// (through vector subscripts where it has them); a scalar is one element.
// The caller has checked that the element count is not 0.
template <class F>
void for_each_element(const dope_vector *shape, char *base, F &&visit) {
    constexpr int64_t max_rank = 31;
    const int64_t rank = shape->rank;
    if (rank <= 0) {
        visit(base);
        return;
    }
    if (rank > max_rank) return;   // no descriptor of compiled code has more
    int64_t index[max_rank], position[max_rank];
    if (for__qnca_has_vector_subs(shape)) {
        for__init_indices_vs(index, static_cast<int32_t>(rank), shape, position);
        do visit(for__get_current_addr_vs(index, shape, base));
        while (for__update_indices_vs(index, shape, position) == 0);
        return;
    }
    // The plain walk of for__update_indices, with the address kept as it steps.
    for (int64_t d = 0; d < rank; ++d) index[d] = 1;
    uintptr_t at = reinterpret_cast<uintptr_t>(base);
    for (;;) {
        visit(reinterpret_cast<char *>(at));
        int64_t d = 0;
        for (; d < rank; ++d) {
            const dope_dim &dim = shape->dim[d];
            if (index[d] < dim.extent) {
                ++index[d];
                at += static_cast<uintptr_t>(dim.stride);
                break;
            }
            at -= static_cast<uintptr_t>(index[d] - 1) * static_cast<uintptr_t>(dim.stride);
            index[d] = 1;
        }
        if (d == rank) return;
    }
}

// True when the n elements lie elem_len bytes apart from the base in array
// element order, without gaps.
inline bool is_contiguous(const dope_vector *shape) {
    const int64_t rank = shape->rank;
    int64_t stride = shape->elem_len;
    for (int64_t d = 0; d < rank; ++d) {
        const dope_dim &dim = shape->dim[d];
        if (dim.extent < 0 || dim.stride != stride) return false;
        stride *= dim.extent;
    }
    return true;
}

// Steps through n elements elem_len bytes apart from base, as the walks over
// component lists do; the first non-zero result of visit ends the walk.
template <class F>
int32_t for_each_stepped(char *base, int64_t n, int64_t elem_len, F &&visit) {
    for (int64_t i = 0; i < n; ++i) {
        const int32_t rc = visit(base + i * elem_len);
        if (rc != 0) return rc;
    }
    return 0;
}

// The skip size of a listed component at its field (source bytes), and the
// record copy that passes over the listed components.
int64_t component_skip(const comp_entry &e, const char *field, int64_t room);
void copy_record(const char *src, char *dst, int64_t size, const comp_entry *entries, int64_t count);
// The fill of for_array_initialize with a 64-bit count.
void fill_elements(char *array, int32_t size, int64_t count, const void *value);

// Length-parameter set-up of a pair: top names the object of the statement.
int32_t do_alloc_pdtlen(dope_vector *xdesc, void *object, bool top, int32_t flags);
// Deep deallocation of a pair.  length_storage also frees 0x200 storage;
// assignment frees only allocatable storage and refuses coarrays.
int32_t do_deallocate_all(dope_vector *xdesc, void *object, bool top, bool length_storage, bool assignment,
                          int32_t flags);

// STAT= present: the number is returned; otherwise the severe message ends
// the program.
int32_t stat_or_fatal(int32_t number, int32_t flags);

}  // namespace kestle
