// Intrinsic assignment to an allocatable variable: storage that fits the
// value is kept, anything else is replaced by dense storage of the value's
// shape, bounds and element length.  And the shape check of an assignment
// between pointer targets.

#include <cstdint>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/types/messages.h"
#include "memory/dope_internal.h"

namespace {

namespace dv = kestle::dv;
namespace msg = kestle::msg;

constexpr int32_t size_overflowed = 0x10;

// Extents compare by their element counts: the value of a vector-subscripted
// section has as many elements as its subscript.
bool same_extents(const dope_vector *l, const dope_vector *r) {
    if (l->rank != r->rank) return false;
    for (int64_t d = 0; d < kestle::rank_of(r); ++d)
        if (kestle::element_count_of(l->dim[d]) != kestle::element_count_of(r->dim[d])) return false;
    return true;
}

// Dense strides from the element length over the extents; the size in
// bytes, or false when it does not fit in 64 bits.
bool shape_after(dope_vector *l, const dope_vector *r, uint64_t &bytes) {
    l->elem_len = r->elem_len;
    uint64_t m = static_cast<uint64_t>(r->elem_len);
    bool fits = true;
    if (l->rank > 0 && r->rank <= 0) {
        // A scalar of another length: the variable keeps its shape.
        for (int64_t d = 0; d < l->rank; ++d) {
            l->dim[d].stride = static_cast<int64_t>(m);
            fits = !__builtin_mul_overflow(m, kestle::element_count_of(l->dim[d]), &m) && fits;
        }
    } else {
        // The value's extents and bounds, over as many triples as the
        // variable has (its rank word stays).  A vector-subscripted
        // dimension counts from 1.
        const int64_t dims = kestle::rank_of(r) < kestle::rank_of(l) ? kestle::rank_of(r) : kestle::rank_of(l);
        for (int64_t d = 0; d < dims; ++d) {
            const dope_dim &from = r->dim[d];
            const uint64_t n = kestle::element_count_of(from);
            l->dim[d].extent = static_cast<int64_t>(n);
            l->dim[d].lower = kestle::is_vector_subscripted(from) ? 1 : from.lower;
            l->dim[d].stride = static_cast<int64_t>(m);
            fits = !__builtin_mul_overflow(m, n, &m) && fits;
        }
    }
    bytes = m;
    return fits && m <= static_cast<uint64_t>(INT64_MAX);
}

}  // namespace

void *for_realloc_lhs(dope_vector *l, const dope_vector *r, int32_t flags) {
    const bool allocated = l->flags & dv::defined;
    if (allocated && r->elem_len == l->elem_len && (r->rank <= 0 || same_extents(l, r))) return l->base;
    if (!allocated && l->rank > 0 && r->rank <= 0) {
        for__issue_diagnostic(msg::scalar_to_unallocated, 0);
        return nullptr;
    }
    // A coarray keeps its storage and its descriptor: 195 comes before
    // either is touched.
    if (l->corank != 0) {
        for__issue_diagnostic(msg::coarray_by_assignment, 0);
        return nullptr;
    }
    if (allocated) {
        if (for_dealloc_allocatable(l->base, flags) != 0) return nullptr;   // returned under STAT=
        l->base = nullptr;
        l->flags &= ~(dv::defined | dv::contiguous);
    }
    uint64_t bytes = 0;
    const bool fits = shape_after(l, r, bytes);
    void *storage = nullptr;
    const int32_t rc = fits ? for_alloc_allocatable(static_cast<int64_t>(bytes), &storage, flags)
                            : for_alloc_allocatable(0, &storage, flags | size_overflowed);
    // Only reached with STAT=: the variable stays unallocated.
    if (rc != 0 || storage == nullptr) return nullptr;
    l->base = storage;
    l->flags |= dv::defined | dv::contiguous;
    return storage;
}

void for_check_shape(const dope_vector *a, const dope_vector *b) {
    if (!(a->flags & dv::defined)) {
        for__issue_diagnostic(msg::pointer_not_associated, 0);
        return;
    }
    if (!(b->flags & dv::defined)) {
        for__issue_diagnostic(msg::uninitialised_pointer, 0);
        return;
    }
    if (b->rank <= 0) return;
    // A's rank decides; a value of fewer dimensions is not read past its own.
    const int64_t dims = kestle::rank_of(a) < kestle::rank_of(b) ? kestle::rank_of(a) : kestle::rank_of(b);
    for (int64_t d = 0; d < dims; ++d) {
        const uint64_t ea = kestle::element_count_of(a->dim[d]), eb = kestle::element_count_of(b->dim[d]);
        if (ea == eb) continue;
        // The message's conversions read 32-bit values.
        for__issue_diagnostic(msg::shape_mismatch, 3, static_cast<int32_t>(d + 1), static_cast<int32_t>(ea),
                              static_cast<int32_t>(eb));
        return;
    }
}
