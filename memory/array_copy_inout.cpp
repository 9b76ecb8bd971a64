// Array copy-in and copy-out: when compiled code passes a described array
// to a procedure that needs its elements in contiguous storage, the array's
// own base serves if it is contiguous, else a dense temporary from malloc
// that is written back and freed after the call.
//
// The copies are one loop nest per rank (1 to 7) and element-length class;
// 1, 2, 4, 8 and 16 bytes move by a single load and store, other lengths up
// to 64 bytes by two overlapping moves of the width below them, so that no
// element needs a call, and longer ones by the plain byte copy.  Higher ranks run the same inner loops under a nest
// that recurses over the dimensions, and vector-subscripted arrays go
// through the element walk.  Positions and slots are 64-bit throughout.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/derived_internal.h"
#include "memory/small_copy.h"

namespace kestle {

namespace {

// How one element moves: Len bytes in one load and store, or (Len 0) any
// other length through the byte copy.
// How one element moves: Len bytes in one load and store; or a length
// between W and 2W bytes in two moves of W that overlap; or (Len 0) through
// the byte copy.
template <size_t Len>
struct Move {
    static constexpr size_t size = Len;
    static void run(char *dst, const char *src, size_t) { memcpy(dst, src, Len); }
};
template <size_t W>
struct PairMove {
    static constexpr size_t size = 0;
    static void run(char *dst, const char *src, size_t len) { overlapping_pair<W>(dst, src, len); }
};
template <>
struct Move<0> {
    static constexpr size_t size = 0;
    static void run(char *dst, const char *src, size_t len) { kestle_fast_memcpy(dst, src, len); }
};

// The innermost dimension: elements to consecutive slots (In) or back.
template <bool In, class M>
inline void inner(uintptr_t at, char *&slot, const dope_dim &dim, size_t len) {
    const size_t step = M::size != 0 ? M::size : len;
    const auto stride = static_cast<uintptr_t>(dim.stride);
    for (int64_t p = 0; p < dim.extent; ++p, at += stride, slot += step) {
        char *element = reinterpret_cast<char *>(at);
        if constexpr (In) M::run(slot, element, step);
        else M::run(element, slot, step);
    }
}

// Dimension D and the ones inside it; the last dimension is outermost.
template <bool In, class M, int D>
inline void nest(uintptr_t at, char *&slot, const dope_dim *dim, size_t len) {
    if constexpr (D == 0) {
        inner<In, M>(at, slot, dim[0], len);
    } else {
        const auto stride = static_cast<uintptr_t>(dim[D].stride);
        for (int64_t p = 0; p < dim[D].extent; ++p, at += stride) nest<In, M, D - 1>(at, slot, dim, len);
    }
}

// Any rank: the outer dimensions by recursion, the innermost by the loop of
// the length class.
template <bool In, class M>
void nest_any(uintptr_t at, char *&slot, const dope_dim *dim, int64_t d, size_t len) {
    if (d == 0) {
        inner<In, M>(at, slot, dim[0], len);
        return;
    }
    const auto stride = static_cast<uintptr_t>(dim[d].stride);
    for (int64_t p = 0; p < dim[d].extent; ++p, at += stride) nest_any<In, M>(at, slot, dim, d - 1, len);
}

using CopyFn = void (*)(char *array, char *temp, const dope_vector *dv);

template <bool In, class M, int Rank>
void copy_rank(char *array, char *temp, const dope_vector *dv) {
    char *slot = temp;
    const auto len = static_cast<size_t>(dv->elem_len);
    if constexpr (Rank == 0) nest_any<In, M>(reinterpret_cast<uintptr_t>(array), slot, dv->dim, dv->rank - 1, len);
    else nest<In, M, Rank - 1>(reinterpret_cast<uintptr_t>(array), slot, dv->dim, len);
}

// Rows by rank (0 stands for every rank above 7), columns by length class.
constexpr int classes = 11;
constexpr int specialised_ranks = 7;

template <bool In, int Rank>
struct Row {
    static constexpr CopyFn fn[classes] = {
        copy_rank<In, Move<1>, Rank>,      copy_rank<In, Move<2>, Rank>,      copy_rank<In, Move<4>, Rank>,
        copy_rank<In, Move<8>, Rank>,      copy_rank<In, Move<16>, Rank>,     copy_rank<In, PairMove<2>, Rank>,
        copy_rank<In, PairMove<4>, Rank>,  copy_rank<In, PairMove<8>, Rank>,  copy_rank<In, PairMove<16>, Rank>,
        copy_rank<In, PairMove<32>, Rank>, copy_rank<In, Move<0>, Rank>};
};

template <bool In>
constexpr const CopyFn *table[specialised_ranks + 1] = {Row<In, 0>::fn, Row<In, 1>::fn, Row<In, 2>::fn,
                                                        Row<In, 3>::fn, Row<In, 4>::fn, Row<In, 5>::fn,
                                                        Row<In, 6>::fn, Row<In, 7>::fn};

int length_class(int64_t len) {
    switch (len) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default:
        if (len == 3) return 5;
        if (len > 4 && len < 8) return 6;
        if (len > 8 && len < 16) return 7;
        if (len > 16 && len < 32) return 8;
        if (len >= 32 && len <= 64) return 9;
        return 10;   // 0, and above 64
    }
}

template <bool In>
void copy(char *array, char *temp, const dope_vector *dv) {
    const int64_t rank = dv->rank;
    if (rank <= 0 || element_count(dv) == 0) return;
    if (for__qnca_has_vector_subs(dv)) {
        // Through the vector subscripts, in array element order.
        const auto len = static_cast<size_t>(dv->elem_len);
        char *slot = temp;
        for_each_element(dv, array, [&](char *element) {
            if constexpr (In) kestle_fast_memcpy(slot, element, len);
            else kestle_fast_memcpy(element, slot, len);
            slot += len;
        });
        return;
    }
    const CopyFn *row = table<In>[rank <= specialised_ranks ? rank : 0];
    row[length_class(dv->elem_len)](array, temp, dv);
}

bool contiguous(const dope_vector *dv) {
    if (dv->flags & dv::contiguous) return true;
    const int64_t rank = dv->rank;
    if (rank <= 0) return true;
    // A vector-subscripted dimension is never contiguous, whatever its stride.
    if (for__qnca_has_vector_subs(dv)) return false;
    if (dv->dim[0].stride != dv->elem_len) return false;
    for (int64_t k = 1; k < rank; ++k)
        if (dv->dim[k].stride != dv->dim[k - 1].stride * dv->dim[k - 1].extent) return false;
    return true;
}

// The temporary's bytes; false when the product does not fit in 64 bits.
bool temporary_size(const dope_vector *dv, uint64_t &size) {
    size = static_cast<uint64_t>(dv->elem_len);
    for (int64_t d = 0; d < dv->rank; ++d)
        if (__builtin_mul_overflow(size, element_count_of(dv->dim[d]), &size)) return false;
    return true;
}

void array_copy_in(void *temp, void *array, const dope_vector *dv) {
    copy<true>(static_cast<char *>(array), static_cast<char *>(temp), dv);
}

void array_copy_out(void *array, void *temp, const dope_vector *dv) {
    copy<false>(static_cast<char *>(array), static_cast<char *>(temp), dv);
}

}  // namespace

}  // namespace kestle

int32_t for_contig_array(const dope_vector *dv) { return kestle::contiguous(dv) ? 1 : 0; }

void *for_array_copy_in(const dope_vector *dv) {
    if (kestle::contiguous(dv)) return dv->base;
    uint64_t size = 0;
    void *temp = kestle::temporary_size(dv, size) ? malloc(static_cast<size_t>(size)) : nullptr;
    if (temp == nullptr) {
        for__issue_diagnostic(kestle::msg::no_array_temporary, 0);
        return nullptr;
    }
    kestle::array_copy_in(temp, dv->base, dv);
    return temp;
}

void for_array_copy_out(void *temp, const dope_vector *dv) {
    // Null: a copy-in whose failure a handler dismissed made no temporary.
    if (temp == dv->base || temp == nullptr) return;
    kestle::array_copy_out(dv->base, temp, dv);
    free(temp);
}
