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
int64_t element_count(const dope_vector *dv);

}  // namespace kestle
