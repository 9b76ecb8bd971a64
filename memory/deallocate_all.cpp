// Deep deallocation: every allocatable component of every element (and, on
// request, the storage sized by length parameters) is released before the
// object's own storage, and every freed descriptor is reset.
//
// The thread is marked as inside the allocator once for the whole walk
// rather than around each block, and a failure is reported only after the
// mark is gone; a signal that arrives meanwhile is delivered when the walk
// ends.

#include <cstdint>
#include <initializer_list>

#include "kestle/core.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/derived_internal.h"

namespace kestle {

namespace {

constexpr int32_t cannot_deallocate = 0x4;

bool is_defined(const Resolved &r) {
    if (!(r.shape_flags & dv::defined)) return false;
    return !(indirect_form(r.flags) && r.shape->rank <= 0 && r.base == nullptr);
}

// for_dealloc_allocatable inside the marked walk.
int32_t release_block(void *storage, int32_t flags) {
    if (flags & cannot_deallocate) return msg::cannot_deallocate;
    if (storage == nullptr) return msg::not_allocated;
    kestle_mm_free(storage);
    return 0;
}

// Frees the object's storage; once it is released the descriptor (or the
// variable of an indirect scalar) no longer names it.  Storage that could
// not be released stays described, so that nothing is lost.
int32_t free_object(const Resolved &r, void *object, int32_t flags) {
    const int32_t rc = release_block(r.base, flags);
    if (rc != 0) return rc;
    if (indirect_form(r.flags)) {
        *static_cast<void **>(object) = nullptr;
    } else {
        r.shape->base = nullptr;
        r.shape->flags &= ~dv::defined;
    }
    return 0;
}

int32_t walk(dope_vector *xdesc, void *object, bool top, bool length_storage, bool assignment, int32_t flags);

// The length-dependent components first, then the allocatable ones, each
// list over all elements.  The caller's "cannot be deallocated" bit belongs
// to the top object only.
int32_t release_components(const Resolved &r, bool length_storage, int32_t flags) {
    const int64_t n = element_count(r.shape);
    const int64_t elem_len = r.shape->elem_len;
    const int32_t inner = flags & ~cannot_deallocate;
    for (const comp_list *list : {r.ext->len_components, r.ext->components}) {
        const int64_t entries = entries_of(list);
        if (entries == 0) continue;
        const int32_t rc = for_each_stepped(static_cast<char *>(r.base), n, elem_len, [&](char *element) {
            for (int64_t i = 0; i < entries; ++i) {
                const Pair p = component_pair(list->entry[i], element, Visit::release);
                if (p.xdesc == nullptr) continue;
                if (r.flags & dv::parameterized) p.xdesc->flags |= dv::parameterized;
                const int32_t rc = walk(p.xdesc, p.object, false, length_storage, false, inner);
                if (rc != 0) return rc;
            }
            return 0;
        });
        if (rc != 0) return rc;
    }
    return 0;
}

int32_t walk(dope_vector *xdesc, void *object, bool top, bool length_storage, bool assignment, int32_t flags) {
    const Resolved r = resolve(xdesc, object);
    if (!(r.shape_flags & dv::defined) || (r.shape->rank <= 0 && r.base == nullptr)) return 0;
    if (assignment && (r.shape_flags & dv::allocatable) && r.shape->corank != 0) return msg::coarray_by_assignment;
    const int32_t rc = release_components(r, length_storage, flags);
    if (rc != 0) return rc;

    const uint64_t f = r.flags, s = r.shape_flags;
    if (f & dv::foreign) return 0;
    if (!top && !(s & dv::allocatable)) {
        if (!((s & dv::length_dependent) && length_storage)) return 0;
    } else if ((s & dv::length_dependent) && !length_storage) {
        return 0;
    }
    if (assignment && !(s & dv::allocatable)) return 0;
    return free_object(r, object, flags);
}

// The entries without checks: components with or without length storage,
// then the object's own storage unless it is foreign (or, for the second
// form, sized by length parameters).
int32_t release_unchecked(const Resolved &r, void *object, bool length_storage, int32_t flags) {
    const int32_t rc = release_components(r, length_storage, flags);
    if (rc != 0 || (r.flags & dv::foreign)) return rc;
    if (!length_storage && (r.shape_flags & dv::length_dependent)) return 0;
    return free_object(r, object, flags);
}

template <class Body>
int32_t marked(int32_t flags, Body body) {
    for__enter_allocator();
    const int32_t rc = body();
    for__leave_allocator();
    return rc != 0 ? stat_or_fatal(rc, flags) : 0;
}

}  // namespace

int32_t do_deallocate_all(dope_vector *xdesc, void *object, bool top, bool length_storage, bool assignment,
                          int32_t flags) {
    return marked(flags, [&] { return walk(xdesc, object, top, length_storage, assignment, flags); });
}

}  // namespace kestle

int32_t for_deallocate_all(dope_vector *xdesc, void *object, int32_t flags) {
    const kestle::Resolved r = kestle::resolve(xdesc, object);
    if (!kestle::is_defined(r)) return kestle::stat_or_fatal(kestle::msg::not_allocated, flags);
    if (r.shape_flags & kestle::dv::foreign) return kestle::stat_or_fatal(kestle::msg::cannot_deallocate, flags);
    return kestle::do_deallocate_all(xdesc, object, true, true, false, flags);
}

int32_t for_dealloc_all_nocheck(dope_vector *xdesc, void *object, int32_t flags) {
    const kestle::Resolved r = kestle::resolve(xdesc, object);
    if (!kestle::is_defined(r)) return 0;
    return kestle::marked(flags, [&] { return kestle::release_unchecked(r, object, true, flags); });
}

int32_t for_dealloc_all_nopdtlen(dope_vector *xdesc, void *object, int32_t flags) {
    const kestle::Resolved r = kestle::resolve(xdesc, object);
    if (!kestle::is_defined(r)) return 0;
    return kestle::marked(flags, [&] { return kestle::release_unchecked(r, object, false, flags); });
}
