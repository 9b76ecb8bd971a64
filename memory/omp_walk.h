// What the OpenMP private-copy and reduction routines share: the refusal,
// the element count and contiguity of an outer array, and the walk over a
// strided outer array one row (a run along dimension 1) at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kestle/types/dope.h"

namespace kestle::omp {

// Compiled code is told of an unsupported type, operator or element length
// by the process ending: abort() with no message.
[[noreturn]] inline void refuse() { abort(); }

// The walk keeps one index per dimension in a fixed array: ranks and
// coranks of compiled code together stay below this.
inline constexpr int64_t max_rank = 31;

// An outer array as the copies and the combining see it.
struct Outer {
    char *base;
    int64_t elem_len;
    int64_t rank;          // 0 for a scalar: one element at the base
    const dope_dim *dim;
    int64_t count;         // elements; 0 when an extent is 0 or less
    bool contiguous;       // the count elements lie elem_len apart from the base
};

// A rank word above max_rank is refused before any triple is read.  The
// contiguity is the outer array's own: the strides of a contiguous array of
// its extents.  A negative extent (a vector subscript, which no clause
// names) counts as an empty array rather than a walk through unknown
// storage.
inline Outer outer_of(const dope_vector *dv) {
    Outer o{static_cast<char *>(dv->base), dv->elem_len, dv->rank > 0 ? dv->rank : 0, dv->dim, 1, true};
    if (o.rank > max_rank) refuse();
    uint64_t count = 1, stride = static_cast<uint64_t>(o.elem_len);
    for (int64_t d = 0; d < o.rank; ++d) {
        const dope_dim &dim = o.dim[d];
        if (dim.extent <= 0) count = 0;
        else count *= static_cast<uint64_t>(dim.extent);   // wraps only for arrays no storage holds
        o.contiguous = o.contiguous && static_cast<uint64_t>(dim.stride) == stride;
        stride *= static_cast<uint64_t>(dim.extent);
    }
    o.count = static_cast<int64_t>(count);
    return o;
}

// Calls row(first element, byte stride, element count, number of the first
// element in array element order) for every run along dimension 1, in array
// element order.  The caller has seen a count above 0.  Addresses step by
// byte strides in unsigned arithmetic: a stride need be no multiple of the
// element length, and may be negative.
template <class Row>
void for_each_row(const Outer &o, Row &&row) {
    if (o.rank == 0) {
        row(o.base, o.elem_len, int64_t{1}, int64_t{0});
        return;
    }
    int64_t index[max_rank] = {};
    const int64_t n = o.dim[0].extent;
    uintptr_t at = reinterpret_cast<uintptr_t>(o.base);
    int64_t first = 0;
    for (;;) {
        row(reinterpret_cast<char *>(at), o.dim[0].stride, n, first);
        first += n;
        int64_t d = 1;
        for (; d < o.rank; ++d) {
            const dope_dim &dim = o.dim[d];
            if (++index[d] < dim.extent) {
                at += static_cast<uintptr_t>(dim.stride);
                break;
            }
            at -= static_cast<uintptr_t>(dim.extent - 1) * static_cast<uintptr_t>(dim.stride);
            index[d] = 0;
        }
        if (d == o.rank) return;
    }
}

}  // namespace kestle::omp
