// ISO_C_BINDING: C addresses turned into Fortran pointers and back.  Each
// exported name is an entry of its own; the names of one procedure share
// their code.

#include <cstdint>
#include <cstring>

#include "kestle/intrinsics.h"
#include "kestle/types/dope.h"

namespace {

constexpr int32_t true_value = -1;

int32_t associated(void *const *c1, void *const *c2) {
    if (*c1 == nullptr) return 0;
    if (c2 == nullptr) return true_value;
    return *c1 == *c2 ? true_value : 0;
}

// SHAPE(k) of kind S, sign-extended; compiled code may pass a section, so
// the elements lie one byte stride apart.
template <class S>
int64_t shape_value(const dope_vector *shape, int64_t k) {
    S v;
    memcpy(&v, static_cast<const char *>(shape->base) + k * shape->dim[0].stride, sizeof v);
    return v;
}

template <class S>
uint64_t set_desc(void *const *cptr, dope_vector *fptr, const dope_vector *shape) {
    fptr->base = *cptr;
    const int32_t rank = static_cast<int32_t>(fptr->rank);
    // Strides wrap rather than overflow: SHAPE values no storage can hold
    // describe nonsense, but computing them is defined.
    uint64_t stride = static_cast<uint64_t>(fptr->elem_len);
    for (int32_t k = 0; k < rank; ++k) {
        // A negative extent would mark a vector subscript and send its
        // lower-bound word to be read as an address: the dimension is empty.
        const int64_t v = shape_value<S>(shape, k);
        const int64_t extent = v < 0 ? 0 : v;
        fptr->dim[k] = dope_dim{extent, static_cast<int64_t>(stride), 1};
        stride *= static_cast<uint64_t>(extent);
    }
    fptr->flags = kestle::dv::defined | kestle::dv::foreign | kestle::dv::contiguous;
    return fptr->flags;
}

}  // namespace

int32_t iso_c_binding_mp_c_associated_ptr_(void *const *c1, void *const *c2) { return associated(c1, c2); }
int32_t iso_c_binding_mp_c_associated_funptr_(void *const *c1, void *const *c2) { return associated(c1, c2); }

void c_f_pointer_set_scalar(void *const *cptr, void **fptr) { *fptr = *cptr; }
void iso_c_binding_mp_c_f_pointer_scalar_(void *const *cptr, void **fptr) { *fptr = *cptr; }
void _iso_c_binding_mp_c_f_procpointer_(void *const *cptr, void **fptr) { *fptr = *cptr; }
void iso_c_binding_mp_c_f_procpointer_private_(void *const *cptr, void **fptr) { *fptr = *cptr; }

uint64_t c_f_pointer_set_desc1(void *const *cptr, dope_vector *fptr, const dope_vector *shape) {
    return set_desc<int8_t>(cptr, fptr, shape);
}
uint64_t c_f_pointer_set_desc2(void *const *cptr, dope_vector *fptr, const dope_vector *shape) {
    return set_desc<int16_t>(cptr, fptr, shape);
}
uint64_t c_f_pointer_set_desc4(void *const *cptr, dope_vector *fptr, const dope_vector *shape) {
    return set_desc<int32_t>(cptr, fptr, shape);
}
uint64_t c_f_pointer_set_desc8(void *const *cptr, dope_vector *fptr, const dope_vector *shape) {
    return set_desc<int64_t>(cptr, fptr, shape);
}

void **iso_c_binding_mp_c_loc_private_(void **result, void *address) {
    *result = address;
    return result;
}
void **_iso_c_binding_mp_c_loc_(void **result, void *address) {
    *result = address;
    return result;
}
void **iso_c_binding_mp_c_funloc_private_(void **result, void *address) {
    *result = address;
    return result;
}
void **_iso_c_binding_mp_c_funloc_(void **result, void *address) {
    *result = address;
    return result;
}

int64_t c_array_len_private(const dope_vector *dv) {
    uint64_t n = static_cast<uint64_t>(dv->elem_len);
    for (int64_t k = 0; k < dv->rank; ++k) n *= static_cast<uint64_t>(dv->dim[k].extent);
    return static_cast<int64_t>(n);
}
