// Default initialisation: every element of a derived-type object gets the
// type's initialised image of one element, except the bytes of its
// length-dependent components, whose storage the length set-up owns.

#include <cstdint>

#include "kestle/support.h"
#include "memory/derived_internal.h"

namespace {

// A of the first entry whose code and padding are both zero.
const void *default_image(const type_info_list *list) {
    if (list == nullptr) return nullptr;
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(list->header));
    for (int32_t i = 0; i < n; ++i)
        if (list->entry[i].code == kestle::type_info::default_init && list->entry[i].pad == 0)
            return reinterpret_cast<const void *>(static_cast<uintptr_t>(list->entry[i].a));
    return nullptr;
}

}  // namespace

void for_default_init(dope_vector *xdesc, void *object) {
    const kestle::Resolved r = kestle::resolve(xdesc, object);
    // The elements start at the shape's base word; only the indirect forms
    // take it from the object argument as resolved.
    char *base = static_cast<char *>((r.flags & kestle::dv::indirect_scalar) ? r.base : r.shape->base);
    const char *image = static_cast<const char *>(default_image(r.ext->type_info));
    if (image == nullptr || kestle::element_count(r.shape) == 0) return;
    const int64_t size = r.shape->elem_len;
    if (size <= 0) return;
    const int64_t kept = kestle::entries_of(r.ext->len_components);
    if (kept == 0 && kestle::is_contiguous(r.shape)) {
        // One copy of the image, then ever larger copies of what is already
        // initialised: a few bulk copies instead of one per element.
        const int64_t n = kestle::element_count(r.shape);
        int64_t total;
        if (!__builtin_mul_overflow(n, size, &total)) {
            kestle_fast_memcpy(base, image, static_cast<size_t>(size));
            for (int64_t done = size; done < total;) {
                const int64_t chunk = done < total - done ? done : total - done;
                kestle_fast_memcpy(base + done, base, static_cast<size_t>(chunk));
                done += chunk;
            }
            return;
        }
    }
    if (kept == 0) {
        kestle::for_each_element(r.shape, base,
                                 [&](char *e) { kestle_fast_memcpy(e, image, static_cast<size_t>(size)); });
    } else {
        const comp_entry *entries = r.ext->len_components->entry;
        kestle::for_each_element(r.shape, base, [&](char *e) { kestle::copy_record(image, e, size, entries, kept); });
    }
}
