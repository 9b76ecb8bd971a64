// Set-up of an object of a parameterized derived type: its storage, its
// default value, its length parameters in every element, then every
// component whose size depends on them, recursively.

#include <cstdint>
#include <cstring>

#include "memory/derived_internal.h"

namespace kestle {

namespace {

constexpr int32_t size_overflowed = 0x10;

// The code 1 to 4 entries store their value with 1, 2, 4 or 8 bytes.  The
// header is a whole 64-bit count here.
void store_length_parameters(char *base, int64_t n, int64_t elem_len, const type_info_list *list) {
    if (list == nullptr) return;
    const uint64_t count = list->header;
    for (int64_t i = 0; i < n; ++i) {
        char *element = base + i * elem_len;
        for (uint64_t j = 0; j < count; ++j) {
            const type_info_entry &e = list->entry[j];
            if (e.code < type_info::len_param_1 || e.code > type_info::len_param_8) continue;
            memcpy(element + e.a, &e.b, size_t{1} << (e.code - 1));   // the low bytes: little-endian
        }
    }
}

}  // namespace

int32_t do_alloc_pdtlen(dope_vector *xdesc, void *object, bool top, int32_t flags) {
    Resolved r = resolve(xdesc, object);
    const int64_t n = element_count(r.shape);
    const int64_t elem_len = r.shape->elem_len;
    const bool indirect = indirect_form(r.flags);
    // A top object gets storage unless it is defined foreign storage; a
    // component only when its storage depends on the length parameters.
    const bool obtain = top ? !((r.flags & dv::defined) && (r.flags & dv::foreign)) : (r.flags & dv::length_dependent);
    if (obtain) {
        void **target = top && indirect ? static_cast<void **>(object) : &r.shape->base;
        int64_t bytes;
        int32_t f = flags;
        if (__builtin_mul_overflow(n, elem_len, &bytes)) {   // no storage holds it: the overflow message
            bytes = 0;
            f |= size_overflowed;
        }
        const int32_t rc = for_allocate(bytes, target, f);
        if (rc != 0) return rc;
        r.base = *target;
    }
    for_default_init(xdesc, object);
    // Scalars have n = 1, so the element address steps only through arrays.
    char *base = static_cast<char *>(r.base);
    store_length_parameters(base, n, elem_len, r.ext->type_info);
    if (!indirect) r.shape->flags |= dv::defined;

    const comp_list *dependent = r.ext->len_components;
    const int64_t entries = entries_of(dependent);
    if (entries == 0) return 0;
    return for_each_stepped(base, n, elem_len, [&](char *element) {
        for (int64_t i = 0; i < entries; ++i) {
            Pair p = component_pair(dependent->entry[i], element, Visit::length_setup);
            if (p.xdesc == nullptr) continue;
            if (p.xdesc->flags & dv::length_dependent) {
                // A template: the element's own copy is set up and used from now on.
                char *field = element + dependent->entry[i].offset;
                memmove(field, p.xdesc, static_cast<size_t>(xdesc_bytes(rank_of(p.xdesc) + corank_of(p.xdesc))));
                p.xdesc = reinterpret_cast<dope_vector *>(field);
            }
            const int32_t rc = do_alloc_pdtlen(p.xdesc, p.object, false, flags);
            if (rc != 0) return rc;
        }
        return 0;
    });
}

}  // namespace kestle

int32_t for_alloc_pdtlen(dope_vector *xdesc, void *object, int32_t flags) {
    return kestle::do_alloc_pdtlen(xdesc, object, true, flags);
}
