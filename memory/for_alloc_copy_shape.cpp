// The deep copy's bookkeeping: shaping a destination descriptor after its
// source, merging the component lists of one call, and stepping through the
// elements of either side.

#include <cstdint>
#include <cstdlib>

#include "kestle/memory.h"
#include "kestle/types/messages.h"
#include "memory/alloc_copy_internal.h"

namespace kestle {

namespace {

inline uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Contiguous as the copy sees it: a scalar marked contiguous, or strides that
// follow the element length and extents without vector subscripts.
bool source_contiguous(const dope_vector *d) {
    if (d->rank <= 0) return true;
    return is_contiguous(d);
}

}  // namespace

void copy_src_xdesc_to_dest_xdesc(const xdesc_ext *src_ext, const dope_vector *src, xdesc_ext *dst_ext,
                                  dope_vector *dst, bool clear_foreign, bool compare_lengths, bool keep_layout) {
    // Word by word: source and destination may be one descriptor.  Words 2
    // and 9 belong to the destination.
    dst_ext->dyn_type = src_ext->dyn_type;
    dst_ext->word1 = src_ext->word1;
    dst_ext->components = src_ext->components;
    dst_ext->final_sub = src_ext->final_sub;
    dst_ext->parent_final = src_ext->parent_final;
    dst_ext->final_components = src_ext->final_components;
    dst_ext->type_info = src_ext->type_info;
    dst_ext->len_components = src_ext->len_components;

    uint64_t carried = dv::carried_mask;
    if (keep_layout) carried &= ~dv::contiguous;
    dst->flags = (dst->flags & ~carried) | (src->flags & carried);
    const uint64_t foreign = clear_foreign ? dv::foreign : 0;
    const int64_t src_len = src->elem_len;
    if (dst->rank <= 0) {
        dst->elem_len = src_len;
        dst->flags &= ~foreign;
        return;
    }
    // Never more triples than the destination has: the words after them are
    // its extension.
    const int64_t dims = rank_of(src) < rank_of(dst) ? rank_of(src) : rank_of(dst);
    if (!keep_layout) {
        const bool contiguous = source_contiguous(src);
        for (int64_t d = 0; d < dims; ++d) {
            if (contiguous) {
                dst->dim[d] = src->dim[d];
            } else {
                dst->dim[d].extent = static_cast<int64_t>(magnitude(src->dim[d].extent));
                dst->dim[d].lower = 1;
            }
        }
        if (!contiguous || (compare_lengths && dst->elem_len != src_len)) {
            uint64_t stride = static_cast<uint64_t>(src_len);
            for (int64_t d = 0; d < dims; ++d) {
                dst->dim[d].stride = static_cast<int64_t>(stride);
                stride *= magnitude(dst->dim[d].extent);
            }
        }
    }
    dst->elem_len = src_len;
    dst->flags &= ~foreign;
}

int64_t merge_list(const comp_entry *a, int64_t na, const comp_entry *b, int64_t nb, const comp_entry *c,
                   int64_t nc, comp_entry *out) {
    int64_t i = 0, j = 0, k = 0, n = 0;
    const auto offset = [](const comp_entry *l, int64_t at, int64_t count) {
        return at < count ? l[at].offset : INT64_MAX;
    };
    while (i < na || j < nb || k < nc) {
        const int64_t oa = offset(a, i, na), ob = offset(b, j, nb), oc = offset(c, k, nc);
        int64_t low = oa < ob ? oa : ob;
        if (oc < low) low = oc;
        if (oc == low) {
            // A defined assignment takes over the component at its offset.
            out[n++] = c[k++];
            while (i < na && a[i].offset == low) ++i;
            while (j < nb && b[j].offset == low) ++j;
            continue;
        }
        if (oa == low) out[n++] = a[i++];
        if (ob == low) out[n++] = b[j++];
    }
    return n;
}

MergedList::~MergedList() {
    if (heap_ != nullptr) free(heap_);
}

int32_t MergedList::build(const comp_list *components, const comp_list *dependent, const comp_entry *assignments,
                          int64_t assignment_count) {
    const int64_t na = entries_of(components), nb = entries_of(dependent);
    const int64_t nc = assignments != nullptr && assignment_count > 0 ? assignment_count : 0;
    const int64_t lists = (na > 0) + (nb > 0) + (nc > 0);
    if (lists == 0) return 0;
    if (lists == 1) {
        // Nothing to merge: the one list is used where it is.
        entries_ = na > 0 ? components->entry : nb > 0 ? dependent->entry : assignments;
        count_ = na + nb + nc;
        return 0;
    }
    const int64_t total = na + nb + nc;
    comp_entry *out = local_;
    if (total > local_capacity) {
        heap_ = static_cast<comp_entry *>(malloc(static_cast<size_t>(total) * sizeof(comp_entry)));
        if (heap_ == nullptr) return msg::insufficient_vm;
        out = heap_;
    }
    count_ = merge_list(na > 0 ? components->entry : nullptr, na, nb > 0 ? dependent->entry : nullptr, nb,
                        assignments, nc, out);
    entries_ = out;
    return 0;
}

bool copy_defined(const Resolved &r, const void *object) {
    const uint64_t f = r.flags;
    if (!(f & dv::shape_in_object) && (f & dv::indirect_scalar)) {
        if (f & dv::foreign) return true;
        return object != nullptr && r.base != nullptr;
    }
    return (r.shape_flags & dv::defined) != 0;
}

ElementCursor ElementCursor::walk(const dope_vector *shape, char *base) {
    const int64_t rank = shape->rank;
    if (rank <= 0 || rank > max_rank) return fixed(base);
    ElementCursor c;
    c.shape_ = shape;
    c.base_ = base;
    c.at_ = base;
    c.rank_ = rank;
    if (for__qnca_has_vector_subs(shape)) {
        c.mode_ = Mode::subscripted;
        for__init_indices_vs(c.index_, static_cast<int32_t>(rank), shape, c.position_);
        c.at_ = for__get_current_addr_vs(c.index_, shape, base);
    } else {
        c.mode_ = Mode::strided;
        for (int64_t d = 0; d < rank; ++d) c.index_[d] = 1;
    }
    return c;
}

void ElementCursor::advance() {
    if (mode_ == Mode::subscripted) {
        // Past the last element the walk starts over, so that a caller that
        // asks for more elements than there are stays inside the array.
        for__update_indices_vs(index_, shape_, position_);
        at_ = for__get_current_addr_vs(index_, shape_, base_);
        return;
    }
    uintptr_t at = reinterpret_cast<uintptr_t>(at_);
    for (int64_t d = 0; d < rank_; ++d) {
        const dope_dim &dim = shape_->dim[d];
        if (index_[d] < dim.extent) {
            ++index_[d];
            at += static_cast<uintptr_t>(dim.stride);
            break;
        }
        at -= static_cast<uintptr_t>(index_[d] - 1) * static_cast<uintptr_t>(dim.stride);
        index_[d] = 1;
    }
    at_ = reinterpret_cast<char *>(at);
}

}  // namespace kestle
