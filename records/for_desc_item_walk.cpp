// Explicit-bounds array items: the column-major element walk, and the test
// that lets the unformatted item loops move such an array as one block.

#include "kestle/records.h"

namespace {

// A record built by the decoders has a rank of 0 to 31; a record built by
// hand is read no further than its 31 dimensions.
int32_t walk_rank(const dsc_dims &d) { return d.rank < dsc_max_rank ? d.rank : dsc_max_rank; }

}  // namespace

void *for__next_array_element(const dsc_dims *dims, int64_t *index) {
    const int32_t rank = walk_rank(*dims);
    char *const base = static_cast<char *>(dims->base);
    if (rank <= 0) return base;
    // Offsets wrap as the address arithmetic of compiled code does: strides
    // may be negative, and a product is never undefined.
    uint64_t offset = 0;
    for (int32_t k = 0; k < rank; ++k)
        offset += (static_cast<uint64_t>(index[k]) - static_cast<uint64_t>(dims->dim[k].lower)) *
                  static_cast<uint64_t>(dims->dim[k].stride);
    for (int32_t k = 0; k < rank; ++k) {
        const dsc_dim &d = dims->dim[k];
        if (index[k] < d.upper) {
            ++index[k];
            break;
        }
        // At the upper bound: back to the lower and carry; above it: carry only.
        if (index[k] == d.upper) index[k] = d.lower;
    }
    return base + offset;
}

int32_t for__desc_whole_array(const dsc_dims *dims, int64_t elem_bytes) {
    const int32_t rank = walk_rank(*dims);
    if (rank <= 0) return 1;
    const dsc_dim &first = dims->dim[0];
    if (first.stride != elem_bytes || first.lower != 1 || first.lower > first.upper) return 0;
    // Trailing dimensions of one element (A(1:3, 5:5)) add nothing to the layout.
    int32_t last = rank;
    while (last > 1 && dims->dim[last - 1].lower == dims->dim[last - 1].upper) --last;
    for (int32_t k = 1; k < last; ++k) {
        const dsc_dim &d = dims->dim[k], &prev = dims->dim[k - 1];
        int64_t expected = 0;
        if (d.lower != 1 || d.upper < 1 ||
            __builtin_mul_overflow(prev.upper - prev.lower + 1, prev.stride, &expected) || d.stride != expected)
            return 0;
    }
    return 1;
}
