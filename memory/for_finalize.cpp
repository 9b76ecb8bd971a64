// Finalization: the type's final subroutine for the object (once, or per
// element when it is elemental), then the finalizable components of every
// element, then the parent part, each through the same routine.

#include <cstdint>

#include "memory/derived_internal.h"

namespace {

namespace dv = kestle::dv;

void finalize_list(const comp_list *list, const dope_vector *shape, char *base) {
    const int64_t entries = kestle::entries_of(list);
    if (entries == 0) return;
    kestle::for_each_element(shape, base, [&](char *element) {
        for (int64_t i = 0; i < entries; ++i) {
            const kestle::Pair p = kestle::component_pair(list->entry[i], element, kestle::Visit::finalize);
            if (p.xdesc != nullptr) for_finalize(p.xdesc, p.object);
        }
    });
}

}  // namespace

void for_finalize(dope_vector *xdesc, void *object) {
    // Here the object argument is the object's address unless it carries the
    // shape; the indirect form is not consulted.
    const bool shape_in_object = xdesc->flags & dv::shape_in_object;
    dope_vector *shape = shape_in_object ? static_cast<dope_vector *>(object) : xdesc;
    char *base = static_cast<char *>(shape_in_object ? shape->base : object);
    xdesc_ext *ext = kestle::extension_of(xdesc, shape);
    if ((xdesc->flags & dv::defined) && !(xdesc->flags & (dv::length_dependent | dv::parameterized)))
        ext->len_components = nullptr;
    if (!(shape->flags & dv::defined) || (shape->rank <= 0 && base == nullptr)) return;
    const int64_t n = kestle::element_count(shape);

    if (ext->final_sub != nullptr) {
        if (shape->rank <= 0 || !(xdesc->flags & dv::final_elemental)) {
            if (xdesc->flags & dv::final_descriptor) {
                // The subroutine sees the shape with the object's address as
                // its base, for the length of the call.
                void *saved = shape->base;
                shape->base = base;
                ext->final_sub(shape);
                shape->base = saved;
            } else {
                ext->final_sub(base);
            }
        } else if (n != 0) {
            kestle::for_each_element(shape, base, [&](char *element) { ext->final_sub(element); });
        }
    }
    if (n == 0) return;
    finalize_list(ext->final_components, shape, base);
    finalize_list(ext->parent_final, shape, base);
}
