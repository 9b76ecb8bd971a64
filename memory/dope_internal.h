// What the memory services share about descriptors: triple counts, extents
// and the place of the xdesc extension.
#pragma once

#include <cstdint>

#include "kestle/types/dope.h"

namespace kestle {

// Rank and corank as counts of triples: a rank of 0 or less is a scalar, and
// a negative corank holds no triples either.
inline int64_t rank_of(const dope_vector *dv) { return dv->rank > 0 ? dv->rank : 0; }
inline int64_t corank_of(const dope_vector *dv) { return dv->corank > 0 ? dv->corank : 0; }

// Extents are whole 64-bit words; the sign marks a vector subscript.
inline bool is_vector_subscripted(const dope_dim &d) { return d.extent < 0; }
inline uint64_t element_count_of(const dope_dim &d) {
    return d.extent < 0 ? 0 - static_cast<uint64_t>(d.extent) : static_cast<uint64_t>(d.extent);
}
inline const vs_record *vs_record_of(const dope_dim &d) {
    return reinterpret_cast<const vs_record *>(static_cast<uintptr_t>(d.lower));
}

// The extension follows the triples of the descriptor that carries the shape.
inline xdesc_ext *extension_of(dope_vector *xdesc, const dope_vector *shape) {
    return reinterpret_cast<xdesc_ext *>(reinterpret_cast<char *>(xdesc) + dope_header_bytes +
                                         sizeof(dope_dim) * (rank_of(shape) + corank_of(shape)));
}

// The product of the element counts of the rank dimensions; a count that
// does not fit in 63 bits (no storage can hold it) reads as the largest one.
inline int64_t element_count(const dope_vector *dv) {
    uint64_t n = 1;
    const int64_t rank = rank_of(dv);
    for (int64_t d = 0; d < rank; ++d) {
        if (__builtin_mul_overflow(n, element_count_of(dv->dim[d]), &n) || n > INT64_MAX) n = INT64_MAX;
    }
    return static_cast<int64_t>(n);
}

// An (xdesc, object argument) pair resolved: the object's address, the
// extension words, the descriptor carrying the shape and both flag words.
struct Resolved {
    void *base;
    xdesc_ext *ext;
    dope_vector *shape;
    uint64_t flags;          // of the xdesc
    uint64_t shape_flags;    // of the shape descriptor
};

inline Resolved resolve(dope_vector *xdesc, void *object) {
    const uint64_t f = xdesc->flags;
    Resolved r;
    r.flags = f;
    r.shape = xdesc;
    if (f & dv::shape_in_object) {
        r.shape = static_cast<dope_vector *>(object);
        r.base = r.shape->base;
    } else if ((f & dv::indirect_scalar) && !(f & dv::foreign)) {
        // The argument addresses the variable that holds the object address;
        // a null argument is an absent object.
        r.base = object != nullptr ? *static_cast<void **>(object) : nullptr;
    } else {
        r.base = object;
    }
    r.shape_flags = r.shape->flags;
    r.ext = extension_of(xdesc, r.shape);
    // Only parameterized types give extension word 8 a meaning: compiled code
    // of other types may leave anything there.
    if ((f & dv::defined) && !(f & (dv::length_dependent | dv::parameterized)) && r.ext->len_components != nullptr)
        r.ext->len_components = nullptr;
    return r;
}

}  // namespace kestle
