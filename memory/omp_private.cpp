// Private copies of arrays named in PRIVATE, FIRSTPRIVATE, LASTPRIVATE and
// REDUCTION clauses: their descriptors (contiguous, one copy per thread or
// per SIMD lane), their storage from the C heap, and the copies between a
// private copy and the outer array, which may be strided.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/omp_walk.h"

namespace {

using kestle::omp::Outer;

// Extents and lower bounds from the old descriptor, strides of a contiguous
// array; returns the byte size.  Products wrap instead of trapping: only
// _f90_alloc_private obtains storage of that size, and it checks first.
uint64_t shape_contiguous(dope_vector *to, const dope_vector *from, int64_t rank) {
    uint64_t stride = static_cast<uint64_t>(from->elem_len);
    for (int64_t d = 0; d < rank; ++d) {
        to->dim[d].extent = from->dim[d].extent;
        to->dim[d].lower = from->dim[d].lower;
        to->dim[d].stride = static_cast<int64_t>(stride);
        stride *= static_cast<uint64_t>(from->dim[d].extent);
    }
    return stride;
}

// The byte size of a contiguous copy, checked in signed 64 bits: false when
// no storage can be that large (or the shape gives a negative size).
bool byte_size_of(const dope_vector *dv, int64_t rank, int64_t *size) {
    int64_t n = dv->elem_len;
    for (int64_t d = 0; d < rank; ++d)
        if (__builtin_mul_overflow(n, dv->dim[d].extent, &n)) return false;
    *size = n;
    return n >= 0;
}

void shape_like(dope_vector *to, const dope_vector *from) {
    to->elem_len = from->elem_len;
    to->corank = 0;
    to->flags = from->flags;
    to->rank = from->rank;
    to->base = nullptr;
}

// n elements of S bytes between a strided run and contiguous storage.
template <size_t S>
void move_run(char *to, int64_t to_step, const char *from, int64_t from_step, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        memcpy(to, from, S);
        to += to_step;
        from += from_step;
    }
}

using MoveRun = void (*)(char *, int64_t, const char *, int64_t, int64_t);

MoveRun move_for(int64_t elem_len) {
    switch (elem_len) {
    case 1: return move_run<1>;
    case 2: return move_run<2>;
    case 4: return move_run<4>;
    case 8: return move_run<8>;
    case 16: return move_run<16>;
    case 32: return move_run<32>;
    default: kestle::omp::refuse();
    }
}

enum class Direction { into_private, into_outer };

void copy_private(dope_vector *priv, const dope_vector *outer_dv, Direction dir) {
    char *const p = static_cast<char *>(priv->base);
    if (priv->rank <= 0) {
        char *const o = static_cast<char *>(outer_dv->base);
        const auto n = static_cast<size_t>(outer_dv->elem_len);
        if (dir == Direction::into_private) kestle_fast_memcpy(p, o, n);
        else kestle_fast_memcpy(o, p, n);
        return;
    }
    const Outer o = kestle::omp::outer_of(outer_dv);
    if (o.contiguous) {
        const size_t bytes = static_cast<size_t>(o.elem_len) * static_cast<size_t>(o.count);
        if (dir == Direction::into_private) kestle_fast_memcpy(p, o.base, bytes);
        else kestle_fast_memcpy(o.base, p, bytes);
        return;
    }
    // The element length is refused before the count is looked at.
    const MoveRun move = move_for(o.elem_len);
    if (o.count <= 0) return;
    const int64_t len = o.elem_len;
    kestle::omp::for_each_row(o, [&](char *row, int64_t stride, int64_t n, int64_t first) {
        char *const at = p + first * len;
        if (dir == Direction::into_private) move(at, len, row, stride, n);
        else move(row, stride, at, len, n);
    });
}

}  // namespace

void *_f90_alloc_private(dope_vector *priv, const dope_vector *outer) {
    priv->elem_len = outer->elem_len;
    priv->corank = outer->corank;
    priv->flags = outer->flags;
    priv->rank = outer->rank;
    priv->reserved = outer->reserved;
    // A scalar's descriptor need hold no triple: its copy is one element.
    const int64_t rank = outer->rank > 0 ? outer->rank : 0;
    shape_contiguous(priv, outer, rank);
    int64_t size = 0;
    const bool sized = byte_size_of(outer, rank, &size);
    void *const block = sized ? malloc(static_cast<size_t>(size)) : nullptr;
    // The callers go on to use the storage: a copy that cannot be had ends
    // the program here rather than as a fault in the construct.  An empty
    // copy may have no address.
    if (block == nullptr && (!sized || size != 0)) for__issue_diagnostic(kestle::msg::insufficient_vm, 0);
    priv->base = block;
    return block;
}

void _f90_free_private(dope_vector *priv) { free(priv->base); }

void _f90_firstprivate_copy(dope_vector *priv, const dope_vector *outer) {
    copy_private(priv, outer, Direction::into_private);
}

void _f90_lastprivate_copy(dope_vector *priv, dope_vector *outer) { copy_private(priv, outer, Direction::into_outer); }

int64_t _f90_dope_vector_init(dope_vector *to, const dope_vector *from) {
    shape_like(to, from);
    const int64_t rank = from->rank > 0 ? from->rank : 0;
    const auto size = static_cast<int64_t>(shape_contiguous(to, from, rank));
    to->reserved = size;
    return size;
}

int64_t _f90_simd_dope_vector_init(dope_vector *to, const dope_vector *from, int32_t lanes) {
    const int64_t rank = from->rank;
    if (rank < 1 || rank > 6) kestle::omp::refuse();
    shape_like(to, from);
    to->rank = rank + 1;
    const uint64_t copy_bytes = shape_contiguous(to, from, rank);
    to->dim[rank] = dope_dim{lanes, static_cast<int64_t>(copy_bytes), 1};
    to->reserved = static_cast<int64_t>(copy_bytes);
    uint64_t count = 1;
    for (int64_t d = 0; d < rank; ++d) count *= static_cast<uint64_t>(from->dim[d].extent);
    return static_cast<int64_t>(count);
}
