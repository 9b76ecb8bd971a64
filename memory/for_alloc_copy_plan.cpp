// The per-element work of a deep copy planned once for all elements: the
// plain bytes between listed components whose extents follow from their
// entries alone, and components whose descriptor is one static record of a
// type that lists nothing (a scalar reached through an address held in the
// element).  Both give exactly what the general walk gives, with the look at
// the records taken out of the element loop.

#include <cstdint>
#include <cstring>

#include "kestle/memory.h"
#include "memory/alloc_copy_internal.h"

namespace kestle {

namespace {

// Whether the bytes a component occupies are fixed by its entry, without
// reading a descriptor stored in the element.
bool fixed_extent(const comp_entry &e) {
    switch (e.kind) {
    case comp::separate:
        return true;
    case comp::indirect:
        return !(static_cast<const dope_vector *>(e.pointer)->flags & dv::shape_in_object);
    case comp::def_assign: {
        const uint32_t f = static_cast<const def_assign_record *>(e.pointer)->flags;
        return !(f & da::embedded_xdesc) && !((f & da::allocatable) && !(f & da::address_field));
    }
    default:
        return false;
    }
}

}  // namespace

bool GapPlan::build(const comp_entry *entries, int64_t count, int64_t size) {
    // The walk of the record copy, with the gaps kept instead of copied.
    n_ = 0;
    if (size <= 0) return true;
    int64_t end = 0;
    for (int64_t i = 0; i < count; ++i) {
        const comp_entry &e = entries[i];
        if (i > 0 && e.offset == entries[i - 1].offset) continue;
        if (e.offset < 0 || e.offset >= size) continue;
        if (!fixed_extent(e)) return false;
        if (e.offset > end && !add(end, e.offset)) return false;
        const int64_t skip = component_skip(e, nullptr, size - e.offset);
        const int64_t component_end = skip > size - e.offset ? size : e.offset + skip;
        if (component_end > end) end = component_end;
    }
    return end >= size || add(end, size);
}

bool GapPlan::add(int64_t from, int64_t to) {
    if (n_ == max_gaps) return false;
    from_[n_] = from;
    to_[n_] = to;
    ++n_;
    return true;
}

bool LeafPlan::build(const comp_entry &e, const CopySwitches &sw, bool parameterized) {
    usable_ = false;
    if (e.kind != comp::separate && e.kind != comp::indirect) return false;
    dope_vector *x = static_cast<dope_vector *>(e.pointer);
    const uint64_t f = x->flags;
    // The field holds the address of a scalar the static record describes.
    if (!(f & dv::indirect_scalar) || (f & (dv::shape_in_object | dv::foreign)) || !(f & dv::defined)) return false;
    if (x->rank > 0 || x->corank != 0 || x->elem_len < 0) return false;
    if (parameterized) x->flags |= dv::parameterized;
    const Resolved r = resolve(x, nullptr);   // the extension word 8 rule, once
    if (r.ext->components != nullptr || r.ext->len_components != nullptr) return false;
    if (sw.assign) {
        int32_t n = 0;
        if (for__get_def_assign_list_and_count(r.ext->type_info, &n) != nullptr && n > 0) return false;
    }
    offset_ = e.offset;
    len_ = x->elem_len;
    assign_ = sw.assign;
    fresh_ = sw.fresh;
    flags_ = sw.flags;
    usable_ = true;
    return true;
}

}  // namespace kestle
