// Reaching the listed components of an element: the pair each entry names,
// the bytes each one occupies, and the element copy that passes over them.

#include <cstdint>

#include "kestle/support.h"
#include "memory/derived_internal.h"

namespace kestle {

namespace {

void *stored_address(const char *field) { return *reinterpret_cast<void *const *>(field); }
dope_vector *as_desc(const void *p) { return static_cast<dope_vector *>(const_cast<void *>(p)); }

// The bytes of a descriptor at the field: header plus 24 per triple of the
// rank and corank stored there.  A header that would not fit in what is left
// of the element reaches past its end whatever its triples.
int64_t descriptor_span(const char *field, int64_t room, int64_t header) {
    if (room < static_cast<int64_t>(dope_header_bytes)) return room;
    const auto *d = reinterpret_cast<const dope_vector *>(field);
    return header + 24 * (rank_of(d) + corank_of(d));
}

// elem_size * count of a record or an xdesc; never negative.
int64_t product_span(int64_t size, int64_t count) {
    int64_t bytes;
    if (__builtin_mul_overflow(size, count, &bytes)) return INT64_MAX;
    return bytes > 0 ? bytes : 0;
}

}  // namespace

Pair component_pair(const comp_entry &e, char *element, Visit visit) {
    char *field = element + e.offset;
    switch (e.kind) {
    case comp::template_desc:
        if (visit == Visit::finalize) return {nullptr, nullptr};
        if (visit == Visit::length_setup) return {as_desc(e.pointer), field};
        [[fallthrough]];
    case comp::embedded:
        return {as_desc(field), stored_address(field)};
    case comp::separate:
        return {as_desc(e.pointer), field};
    case comp::indirect: {
        dope_vector *x = as_desc(e.pointer);
        if (visit == Visit::finalize && !(x->flags & dv::shape_in_object)) return {x, stored_address(field)};
        return {x, field};
    }
    case comp::def_assign: {
        if (visit == Visit::finalize) return {nullptr, nullptr};
        const auto *r = static_cast<const def_assign_record *>(e.pointer);
        if (r->flags & da::embedded_xdesc) return {as_desc(field), stored_address(field)};
        return {r->xdesc, field};
    }
    default:
        return {nullptr, nullptr};
    }
}

int64_t component_skip(const comp_entry &e, const char *field, int64_t room) {
    if (e.kind < 0) return 0;
    switch (e.kind) {
    case comp::embedded:
    case comp::template_desc:
        return descriptor_span(field, room, 128);
    case comp::separate: {
        const auto *x = static_cast<const dope_vector *>(e.pointer);
        return (x->flags & dv::indirect_scalar) ? product_span(x->elem_len, element_count(x)) : 8;
    }
    case comp::indirect: {
        const auto *x = static_cast<const dope_vector *>(e.pointer);
        return (x->flags & dv::shape_in_object) ? descriptor_span(field, room, 48) : 8;
    }
    default: {
        const auto *r = static_cast<const def_assign_record *>(e.pointer);
        if (r->flags & da::embedded_xdesc) return descriptor_span(field, room, 128);
        if (r->flags & da::allocatable) return (r->flags & da::address_field) ? 8 : descriptor_span(field, room, 48);
        return product_span(r->elem_size, r->count);
    }
    }
}

void copy_record(const char *src, char *dst, int64_t size, const comp_entry *entries, int64_t count) {
    if (size <= 0) return;
    if (count <= 0) {
        kestle_fast_memcpy(dst, src, static_cast<size_t>(size));
        return;
    }
    // end: the first byte not yet known to belong to a component.  A skip
    // that reaches past the next entry's offset or the element's end leaves
    // nothing to copy there.
    int64_t end = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t offset = entries[i].offset;
        if (i > 0 && offset == entries[i - 1].offset) continue;   // one component, listed twice
        if (offset < 0 || offset >= size) continue;
        if (offset > end) kestle_fast_memcpy(dst + end, src + end, static_cast<size_t>(offset - end));
        const int64_t skip = component_skip(entries[i], src + offset, size - offset);
        const int64_t component_end = skip > size - offset ? size : offset + skip;
        if (component_end > end) end = component_end;
    }
    if (end < size) kestle_fast_memcpy(dst + end, src + end, static_cast<size_t>(size - end));
}

}  // namespace kestle

void for__copy_record(const void *src, void *dst, int64_t size, const comp_entry *entries, int32_t count) {
    kestle::copy_record(static_cast<const char *>(src), static_cast<char *>(dst), size, entries, count);
}
