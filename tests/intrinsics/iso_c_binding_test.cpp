// ISO_C_BINDING: C_ASSOCIATED, C_F_POINTER to scalars and arrays (the
// pointer's dope vector built from SHAPE of every integer kind),
// C_F_PROCPOINTER, C_LOC, C_FUNLOC and the byte size of a described array.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/kit/dope.h"

namespace {

using kit::Dope;
namespace dw = kit::dw;

using assoc_fn = int32_t (*)(void *const *, void *const *);
using copy_fn = void (*)(void *const *, void **);
using loc_fn = void **(*)(void **, void *);
using desc_fn = uint64_t (*)(void *const *, dope_vector *, const dope_vector *);

int a_target, b_target;

// Each argument is the address of a word that holds a pointer, and a null second argument stands
// for an absent one. True comes back as -1, all bits set, and false as 0. A null first pointer
// gives 0 even against another null.
TEST(CAssociated, NullAbsentEqualAndDifferent) {
    // p and p2 are separate words with the same contents, so "p, p" gives -1 only if the stored
    // addresses are compared, not the addresses of the words.
    void *null = nullptr, *p = &a_target, *p2 = &a_target, *q = &b_target;
    struct Case {
        const char *what;
        void *const *c1, *const *c2;
        int32_t result;
    } const cases[] = {
        {"null, null", &null, &null, 0},  {"null, absent", &null, nullptr, 0}, {"null, p", &null, &p, 0},
        {"p, absent", &p, nullptr, -1},   {"p, p", &p, &p2, -1},               {"p, q", &p, &q, 0},
        {"p, null", &p, &null, 0},
    };
    for (assoc_fn f : {iso_c_binding_mp_c_associated_ptr_, iso_c_binding_mp_c_associated_funptr_})
        for (const Case &c : cases) EXPECT_EQ(f(c.c1, c.c2), c.result) << c.what;
}

TEST(CFPointer, ScalarAndProcedurePointersTakeTheAddress) {
    for (copy_fn f : {c_f_pointer_set_scalar, iso_c_binding_mp_c_f_pointer_scalar_,
                      _iso_c_binding_mp_c_f_procpointer_, iso_c_binding_mp_c_f_procpointer_private_}) {
        // The destination starts at another target, so an entry that left it unwritten would fail
        // the first check. The second call then needs a null to be stored over a valid address.
        void *c = &a_target, *fortran = &b_target;
        f(&c, &fortran);
        EXPECT_EQ(fortran, &a_target);
        c = nullptr;
        f(&c, &fortran);
        EXPECT_EQ(fortran, nullptr);
    }
}

TEST(CLoc, TheResultWordHoldsTheAddress) {
    for (loc_fn f : {iso_c_binding_mp_c_loc_private_, _iso_c_binding_mp_c_loc_, iso_c_binding_mp_c_funloc_private_,
                     _iso_c_binding_mp_c_funloc_}) {
        // The word starts with a wrong address. The entry has to store its second argument there
        // and also return its first, the address of the word itself.
        void *word = &b_target;
        EXPECT_EQ(f(&word, &a_target), &word);
        EXPECT_EQ(word, &a_target);
    }
}

// A SHAPE argument: the values of kind S, `spacing` elements apart, under a
// rank-1 dope vector whose byte stride says so.
template <class S>
struct Shape {
    std::vector<S> storage;
    Dope desc{1};
    // Gaps between the values keep the filler 99, so a reader that ignores the stride picks it up:
    // {3, 5} with spacing 2 is stored as 3, 99, 5, 99. The descriptor holds the address of the
    // vector's buffer, so storage must not be resized after this.
    Shape(std::initializer_list<int64_t> values, int spacing = 1) : storage(values.size() * spacing, S{99}) {
        size_t i = 0;
        for (int64_t v : values) storage[i++ * spacing] = static_cast<S>(v);
        desc.base(storage.data()).elem_len(sizeof(S)).flags(0x5);
        // The extent is not read: a wrong one shows if it were.
        desc.dim(0, 1000, static_cast<int64_t>(sizeof(S)) * spacing, 1);
    }
};

double target[64];

TEST(CFPointer, ArrayPointerFromShape) {
    Shape<int32_t> shape({3, 5});
    // The starting base, flags and triple differ from the expected results, so the checks can tell
    // a field that was rewritten from one that was kept.
    Dope p(2, 1);   // one codimension: its triple is not the pointer's
    p.base(&a_target).elem_len(8).flags(0x80 | 0x1000).reserved(0x1234);
    p.codim(0, 77, 88, 99);
    void *c = target;
    EXPECT_EQ(c_f_pointer_set_desc4(&c, p.get(), shape.desc.get()), 0x7u);
    EXPECT_EQ(p.word(dw::base), kit::address(target));
    EXPECT_EQ(p.word(dw::flags), 0x7);
    EXPECT_EQ(p.word(dw::elem_len), 8);
    EXPECT_EQ(p.word(dw::corank), 1);
    EXPECT_EQ(p.word(dw::rank), 2);
    EXPECT_EQ(p.word(dw::reserved), 0x1234);
    // Extent, byte stride and lower bound of each dimension. The first stride is the element
    // length 8, and the next is 8 * 3 = 24.
    const int64_t dims[2][3] = {{3, 8, 1}, {5, 24, 1}};
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 3; ++f) EXPECT_EQ(p.triple(k, f), dims[k][f]) << k << " " << f;
    // The codimension's triple follows the two of the rank, at index 2. A loop running over rank
    // plus corank would overwrite these values.
    EXPECT_EQ(p.triple(2, dw::extent), 77);
    EXPECT_EQ(p.triple(2, dw::stride), 88);
    EXPECT_EQ(p.triple(2, dw::lower), 99);
}

// Every kind of SHAPE; negative values become empty dimensions.
template <class S>
void expect_shape(desc_fn f, std::initializer_list<int64_t> values, int spacing, int64_t elem_len,
                  std::vector<int64_t> extents, std::vector<int64_t> strides, const char *what) {
    Shape<S> shape(values, spacing);
    // The rank is taken from the expected extents, so that list, the strides and the SHAPE values
    // must have the same length.
    const int64_t rank = static_cast<int64_t>(extents.size());
    Dope p(rank);
    p.elem_len(elem_len).flags(0xFFFF);
    // Some shapes describe far more than the 64 doubles of this array. Only its address is used as
    // the base, and no element is accessed through the pointer.
    void *c = target + 1;
    EXPECT_EQ(f(&c, p.get(), shape.desc.get()), 0x7u) << what;
    EXPECT_EQ(p.word(dw::base), kit::address(target + 1)) << what;
    for (int64_t k = 0; k < rank; ++k) {
        EXPECT_EQ(p.triple(k, dw::extent), extents[k]) << what << " " << k;
        EXPECT_EQ(p.triple(k, dw::stride), strides[k]) << what << " " << k;
        EXPECT_EQ(p.triple(k, dw::lower), 1) << what << " " << k;
    }
}

TEST(CFPointer, ShapeOfEveryKind) {
    // Each stride is the previous one times the previous extent after clamping. Here -1 becomes 0,
    // so the second stride is 8 * 0 = 0 rather than -8.
    expect_shape<int8_t>(c_f_pointer_set_desc1, {-1, 5}, 1, 8, {0, 5}, {8, 0}, "kind 1, -1 first");
    expect_shape<int8_t>(c_f_pointer_set_desc1, {127, -128, 2}, 1, 1, {127, 0, 2}, {1, 127, 0}, "kind 1 limits");
    expect_shape<int16_t>(c_f_pointer_set_desc2, {300, 7}, 1, 4, {300, 7}, {4, 1200}, "kind 2");
    // With spacing 3 the values sit 6 bytes apart. Reading them as adjacent would give 99 for the
    // second extent instead of 7.
    expect_shape<int16_t>(c_f_pointer_set_desc2, {-300, 7}, 3, 4, {0, 7}, {4, 0}, "kind 2, spaced");
    expect_shape<int32_t>(c_f_pointer_set_desc4, {70000, 2, 3}, 1, 2, {70000, 2, 3}, {2, 140000, 280000}, "kind 4");
    expect_shape<int32_t>(c_f_pointer_set_desc4, {0, 4}, 1, 8, {0, 4}, {8, 0}, "kind 4, empty");
    expect_shape<int64_t>(c_f_pointer_set_desc8, {3, 5}, 2, 8, {3, 5}, {8, 24}, "kind 8, every second element");
    // An extent of 2^33 has a zero low half, so cutting it to 32 bits would turn both the extent
    // and the following stride into 0.
    expect_shape<int64_t>(c_f_pointer_set_desc8, {int64_t{1} << 33, -5}, 1, 1, {int64_t{1} << 33, 0},
                          {1, int64_t{1} << 33}, "kind 8 beyond 32 bits");
}

TEST(CFPointer, ScalarRanksSetOnlyTheBaseAndFlags) {
    // Rank 0, a negative rank, and a rank word whose high half is not the
    // rank: only the low 32 bits count.
    for (int64_t rank_word : {int64_t{0}, int64_t{-1}, int64_t{1} << 32}) {
        Shape<int32_t> shape({4});
        Dope p(1);
        p.elem_len(8).flags(0x80);
        p.word(dw::rank) = rank_word;
        // With no dimensions to fill, this triple has to survive, which the extent of 11 checks
        // below.
        p.dim(0, 11, 22, 33);
        void *c = target;
        EXPECT_EQ(c_f_pointer_set_desc4(&c, p.get(), shape.desc.get()), 0x7u) << rank_word;
        EXPECT_EQ(p.word(dw::flags), 0x7) << rank_word;
        EXPECT_EQ(p.word(dw::base), kit::address(target)) << rank_word;
        EXPECT_EQ(p.word(dw::rank), rank_word) << rank_word;
        EXPECT_EQ(p.triple(0, dw::extent), 11) << rank_word;
    }
    // A high half beside a rank of 1.
    Shape<int32_t> shape({4});
    Dope p(1);
    p.elem_len(8);
    // The low half is 1, so exactly one dimension is written and its extent becomes the 4 from
    // SHAPE.
    p.word(dw::rank) = (int64_t{1} << 32) | 1;
    void *c = target;
    c_f_pointer_set_desc4(&c, p.get(), shape.desc.get());
    EXPECT_EQ(p.triple(0, dw::extent), 4);
}

// The result is the element length times the extents that the rank covers: 4 * 2 * 3 * 4 = 96. A
// rank of 0 or -1 covers none, so the element length 16 is returned alone, even with an extent of
// 5 present. One zero extent makes the result 0.
TEST(CArrayLen, ElementLengthTimesExtents) {
    struct Case {
        int64_t elem_len;
        std::vector<int64_t> extents;
        int64_t rank;
        int64_t bytes;
    } const cases[] = {
        {4, {2, 3, 4}, 3, 96}, {16, {}, 0, 16}, {16, {5}, -1, 16}, {8, {7, 0}, 2, 0}, {1, {9}, 1, 9},
    };
    for (const Case &c : cases) {
        Dope d(static_cast<int64_t>(c.extents.size()));
        d.elem_len(c.elem_len);
        // The descriptor is sized by the list of extents, then its rank word is replaced, which
        // lets the -1 case keep a real triple that must be ignored.
        d.word(dw::rank) = c.rank;
        int64_t stride = c.elem_len;
        for (size_t k = 0; k < c.extents.size(); ++k) {
            d.dim(static_cast<int64_t>(k), c.extents[k], stride);
            stride *= c.extents[k];
        }
        EXPECT_EQ(c_array_len_private(d.get()), c.bytes) << c.elem_len << " rank " << c.rank;
    }
}

}  // namespace
