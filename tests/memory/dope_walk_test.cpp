// Element counts and the element walk over described arrays, with and
// without vector-subscripted dimensions, driven as the derived-type services
// drive them: count, select the trio, initialise, then address and update.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/dope.h"

namespace {

using kit::Dope;

// What one walk did: which trio was chosen, and the index vector and byte offset of each visit in
// order.
struct Walk {
    bool vector_trio = false;
    std::vector<std::vector<int64_t>> indices;   // before each visit
    std::vector<int64_t> offsets;                // element address - base
};

// Runs a complete walk the way a service would and records it. The base is used only for address
// arithmetic, so callers may pass a buffer much smaller than the described array.
Walk walk(dope_vector *dv, char *base) {
    Walk w;
    for_init_indices_fn init;
    for_update_indices_fn update;
    for_current_addr_fn addr;
    for__set_indices_routine(dv, &init, &update, &addr);
    w.vector_trio = init == for__init_indices_vs;
    // The three routines must come from the same set, since init and update share the index and
    // position arrays that the address routine then depends on.
    EXPECT_EQ(update == for__update_indices_vs, w.vector_trio);
    EXPECT_EQ(addr == for__get_current_addr_vs, w.vector_trio);
    // The loop below visits before it tests, so an array with no elements has to be turned away
    // here.
    if (for__calc_num_elts(dv, dv) == 0) return w;
    const int32_t rank = static_cast<int32_t>(dv->rank);
    // Room for eight dimensions; a descriptor of higher rank would overrun both arrays.
    int64_t index[8], position[8] = {};
    init(index, rank, dv, position);
    do {
        // A rank of 0 or below gives an empty index vector; without the guard a negative rank
        // would form a backwards range.
        w.indices.emplace_back(index, index + (rank > 0 ? rank : 0));
        w.offsets.push_back(addr(index, dv, base) - base);
    } while (update(index, dv, position) == 0 && w.offsets.size() < 100);
    return w;
}

// Multiplies the extents of the rank dimensions, taking the magnitude for a vector-subscripted
// one: 3 * 4 = 12. A single 0 makes the count 0, the empty product for a scalar is 1, and 2^31 * 2
// must come out as 2^32, which needs 64 bits.
TEST(ElementCount, ProductOfTheRankExtents) {
    const std::vector<int32_t> four = {1, 2, 3, 4};
    struct Case {
        const char *name;
        Dope d;
        int64_t count;
    } cases[] = {
        {"3 by vector-subscripted 4", Dope(2).dim(0, 3, 4).vector_dim(1, four, 1, 12), 12},
        {"rank 0", Dope(0), 1},
        {"negative rank", Dope(-1), 1},
        {"an extent 0", Dope(3).dim(0, 5, 4).dim(1, 0, 20).dim(2, 7, 20), 0},
        {"2^31 by 2", Dope(2).dim(0, int64_t{1} << 31, 1).dim(1, 2, int64_t{1} << 31), int64_t{1} << 32},
        {"codimensions do not count", Dope(1, 1).dim(0, 3, 4).codim(0, 5, 0), 3},
    };
    for (Case &c : cases) EXPECT_EQ(for__calc_num_elts(c.d.get(), c.d.get()), c.count) << c.name;

    // With ranks that differ, the second descriptor counts.
    Dope a = Dope(1).dim(0, 10, 4);
    // Its count of 2 * 3 = 6 wins over the 10 of the first descriptor because the ranks differ;
    // with equal ranks the first descriptor decides.
    Dope b = Dope(2).dim(0, 2, 4).dim(1, 3, 8);
    Dope c = Dope(1).dim(0, 7, 4);
    EXPECT_EQ(for__calc_num_elts(a.get(), b.get()), 6);
    EXPECT_EQ(for__calc_num_elts(a.get(), c.get()), 10);
}

// Indices run from 1 whatever the lower bound, and the offset is (i - 1) * 4 + (j - 1) * 20. The
// last element {2, 3} therefore lies at 4 + 40 = 44.
TEST(ElementWalk, TwoByThreeInArrayElementOrder) {
    char buf[64];
    Dope d = Dope(2).base(buf).elem_len(4).dim(0, 2, 4).dim(1, 3, 20, 7);   // lower bound not used
    const Walk w = walk(d.get(), buf);
    EXPECT_FALSE(w.vector_trio);
    const std::vector<std::vector<int64_t>> order = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}};
    EXPECT_EQ(w.indices, order);   // the sixth update ended the walk: six visits, no seventh
    EXPECT_EQ(w.offsets, (std::vector<int64_t>{0, 4, 20, 24, 40, 44}));
}

// For a subscripted dimension the index holds the subscript value itself, and its offset is (value
// - lower bound) * stride. Value 5 with lower bound 2 and stride 16 gives 3 * 16 = 48. In the last
// case -1 with lower bound -2 gives (-1 + 2) * 8 = 8.
TEST(ElementWalk, ThroughVectorSubscripts) {
    char buf[8];
    struct Case {
        const char *name;
        Dope d;
        std::vector<std::vector<int64_t>> indices;
        std::vector<int64_t> offsets;
    } cases[] = {
        {"values 5 3 9 from lower bound 2", Dope(1).vector_dim(0, {5, 3, 9}, 2, 16), {{5}, {3}, {9}}, {48, 16, 112}},
        // The values 8 bytes apart; the plain first dimension varies fastest.
        {"plain then subscripted", Dope(2).dim(0, 2, 4).vector_dim(1, {5, 3, 9}, 2, 100, 8),
         {{1, 5}, {2, 5}, {1, 3}, {2, 3}, {1, 9}, {2, 9}},
         {300, 304, 100, 104, 700, 704}},
        // The subscripted dimension wraps back to its first value.
        {"subscripted then plain", Dope(2).vector_dim(0, {-1, 4}, -2, 8).dim(1, 2, 1000),
         {{-1, 1}, {4, 1}, {-1, 2}, {4, 2}},
         {8, 48, 1008, 1048}},
    };
    for (Case &c : cases) {
        const Walk w = walk(c.d.get(), buf);
        EXPECT_TRUE(w.vector_trio) << c.name;
        EXPECT_EQ(w.indices, c.indices) << c.name;
        EXPECT_EQ(w.offsets, c.offsets) << c.name;
    }
}

// One negative extent among the rank dimensions selects the vector-subscript trio for the whole
// walk. An extent of 0 counts as plain, and a negative codimension is not looked at.
TEST(ElementWalk, TrioChosenByTheRankExtents) {
    const std::vector<int32_t> two = {1, 2};
    struct Case {
        const char *name;
        Dope d;
        int vs;
    } cases[] = {
        {"all positive", Dope(2).dim(0, 2, 4).dim(1, 3, 8), 0},
        {"an extent 0", Dope(2).dim(0, 0, 4).dim(1, 3, 8), 0},
        {"second negative", Dope(2).dim(0, 2, 4).vector_dim(1, two, 1, 8), 1},
        {"only a codimension negative", Dope(1, 1).dim(0, 2, 4).codim(0, -2, 0), 0},
        {"scalar", Dope(0), 0},
    };
    for (Case &c : cases) {
        for_init_indices_fn init;
        for_update_indices_fn update;
        for_current_addr_fn addr;
        for__set_indices_routine(c.d.get(), &init, &update, &addr);
        EXPECT_EQ(init == for__init_indices_vs, c.vs == 1) << c.name;
        EXPECT_EQ(for__qnca_has_vector_subs(c.d.get()), c.vs) << c.name;
    }
    EXPECT_EQ(for__qnca_dim_has_vector_subs(dope_dim{-3, 4, 0}), 1);
    // Only the extent's sign matters; the negative lower bound here changes nothing.
    EXPECT_EQ(for__qnca_dim_has_vector_subs(dope_dim{0, 4, -5}), 0);
    EXPECT_EQ(for__qnca_dim_has_vector_subs(dope_dim{int64_t{1} << 32, 4, 1}), 0);   // the whole word counts
}

// The count of a scalar is 1, so its element is visited once, and the first update must already
// report the end.
TEST(ElementWalk, ScalarIsOneVisit) {
    char buf[4];
    Dope d = Dope(0).base(buf).elem_len(4);
    const Walk w = walk(d.get(), buf);
    EXPECT_EQ(w.offsets, std::vector<int64_t>{0});
}

TEST(ElementWalk, PositionsAndAddressesBeyond32Bits) {
    // Indices and address sums are whole words: a walk across 2^31 elements
    // does not wrap to a negative position.
    char buf[8];
    const int64_t big = int64_t{1} << 31;
    Dope d = Dope(2).dim(0, big + 2, 4).dim(1, 2, 4 * (big + 2));
    // Starts near the end of the first dimension, so one update crosses 2^31 without walking
    // there. The extent is 2^31 + 2, so index 2^31 + 1 is still inside and the update returns 0.
    int64_t index[2] = {big, 1};
    int64_t position[2] = {};
    EXPECT_EQ(for__update_indices(index, d.get(), position), 0);
    EXPECT_EQ(index[0], big + 1);
    EXPECT_EQ(for__get_current_addr(index, d.get(), buf) - buf, 4 * big);
    // The vector-subscript routine must also handle plain dimensions, since a mixed array uses it
    // for both kinds.
    EXPECT_EQ(for__get_current_addr_vs(index, d.get(), buf) - buf, 4 * big);

    Dope v = Dope(1).vector_dim(0, {INT32_MAX, INT32_MIN}, INT32_MIN, 1);
    int64_t vi[1], vp[1];
    for__init_indices_vs(vi, 1, v.get(), vp);
    // INT32_MAX - INT32_MIN is 2^32 - 1, which is right only if both values are widened before the
    // subtraction.
    EXPECT_EQ(for__get_current_addr_vs(vi, v.get(), buf) - buf, int64_t{UINT32_MAX});
}

}  // namespace
