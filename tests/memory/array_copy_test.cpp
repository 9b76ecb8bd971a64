// Array copy-in and copy-out through descriptors laid out as compiled code
// lays them out: which arrays count as contiguous, what the temporary holds
// slot by slot, what copy-out writes back, and the temporary that cannot be
// had.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/alloc_watch.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
namespace watch = kit::alloc_watch;
using kit::Dope;

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// A byte buffer whose byte i holds a value derived from i, never 0.
std::vector<unsigned char> numbered(size_t n) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i % 251 + 1);
    return b;
}

TEST(ArrayCopy, WhatCountsAsContiguous) {
    double x[64] = {};
    struct Case {
        const char *name;
        Dope d;
        int32_t contiguous;
    } const cases[] = {
        {"rank 0", Dope(0).base(x).elem_len(8), 1},
        {"stride of the length", Dope(1).base(x).elem_len(8).dim(0, 8, 8), 1},
        {"every second", Dope(1).base(x).elem_len(8).dim(0, 8, 16), 0},
        {"every second, marked contiguous", Dope(1).base(x).elem_len(8).flags(dv::contiguous).dim(0, 8, 16), 1},
        {"reversed", Dope(1).base(x + 7).elem_len(8).dim(0, 8, -8), 0},
        {"rank 2 dense", Dope(2).base(x).elem_len(4).dim(0, 3, 4).dim(1, 4, 12), 1},
        {"rank 2 rows 1, 3, 5", Dope(2).base(x).elem_len(4).dim(0, 3, 8).dim(1, 4, 24), 0},
        {"rank 2 padded columns", Dope(2).base(x).elem_len(4).dim(0, 3, 4).dim(1, 4, 16), 0},
        {"vector subscript", Dope(1).base(x).elem_len(8).vector_dim(0, {1, 2, 3}, 1, 8), 0},
    };
    void *p = malloc(1);   // the heap watch's first use
    free(p);
    watch::start();
    for (const Case &c : cases) {
        EXPECT_EQ(for_contig_array(c.d.get()), c.contiguous) << c.name;
        if (c.contiguous) {
            EXPECT_EQ(for_array_copy_in(c.d.get()), c.d.get()->base) << c.name;
        }
    }
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }
}

TEST(ArrayCopy, SlotsHoldTheElementsInArrayElementOrder) {
    // Rank 2, INTEGER(4), extents 3 and 4, strides 8 and 24: rows 1, 3 and
    // 5 of a 6 x 4 array whose element (i, j) holds 10 * i + j.
    int32_t a[6 * 4];
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 6; ++i) a[(j - 1) * 6 + (i - 1)] = 10 * i + j;
    Dope d = Dope(2).base(a).elem_len(4).dim(0, 3, 8).dim(1, 4, 24);
    watch::start();
    auto *t = static_cast<int32_t *>(for_array_copy_in(d.get()));
    watch::stop();
    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).op, watch::op_malloc);
        EXPECT_EQ(watch::event(0).size, 48u);
    }
    EXPECT_EQ(t[0], 11);    // (1,1)
    EXPECT_EQ(t[1], 31);    // (2,1): row 3
    EXPECT_EQ(t[3], 12);    // (1,2)
    EXPECT_EQ(t[11], 54);   // (3,4): row 5
    for_array_copy_out(t, d.get());

    // Rank 1 stepping down: slot 4 is 16 bytes below the base.
    Dope down = Dope(1).base(a + 8).elem_len(4).dim(0, 5, -4);
    t = static_cast<int32_t *>(for_array_copy_in(down.get()));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(t[k], a[8 - k]) << k;
    for_array_copy_out(t, down.get());

    // Every second REAL(8): an 8 x extent temporary.
    double r[10];
    for (int i = 0; i < 10; ++i) r[i] = i + 0.5;
    Dope every_second = Dope(1).base(r).elem_len(8).dim(0, 5, 16);
    watch::start();
    auto *u = static_cast<double *>(for_array_copy_in(every_second.get()));
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::event(0).size, 40u);
    }
    for (int k = 0; k < 5; ++k) EXPECT_EQ(u[k], 2 * k + 0.5) << k;
    for_array_copy_out(u, every_second.get());
}

// The positions of the elements of a described array in array element
// order, as byte offsets from its base: the index arithmetic of the
// descriptor, counted here independently of the library.
std::vector<int64_t> element_offsets(const std::vector<int64_t> &extents, const std::vector<int64_t> &strides) {
    std::vector<int64_t> out;
    int64_t n = 1;
    for (int64_t e : extents) n *= e;
    std::vector<int64_t> index(extents.size(), 0);
    for (int64_t k = 0; k < n; ++k) {
        int64_t at = 0;
        for (size_t d = 0; d < extents.size(); ++d) at += index[d] * strides[d];
        out.push_back(at);
        for (size_t d = 0; d < extents.size() && ++index[d] == extents[d]; ++d) index[d] = 0;
    }
    return out;
}

TEST(ArrayCopy, RoundTripByRankAndLength) {
    // Every second element along the first dimension of a parent array:
    // copy-in gathers the selected elements, copy-out scatters the changed
    // slots back into them and leaves the gaps alone.
    const std::vector<std::vector<int64_t>> shapes = {
        {5}, {3, 2}, {2, 3, 2}, {2, 1, 2, 1, 2, 1, 2}, {2, 2, 1, 1, 2, 1, 1, 2},
        {2, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 2},
    };
    for (const int64_t len : {1, 2, 4, 8, 16, 3, 5, 12, 24, 40, 64, 100}) {
        for (const std::vector<int64_t> &extents : shapes) {
            const std::string row = "length " + std::to_string(len) + " rank " + std::to_string(extents.size());
            // The parent has twice the first extent; parent is its byte size
            // so far, which is the stride of the next dimension.
            std::vector<int64_t> strides;
            int64_t parent = len, count = 1;
            for (int64_t e : extents) {
                strides.push_back(strides.empty() ? 2 * len : parent);
                parent *= strides.size() == 1 ? 2 * e : e;
                count *= e;
            }
            std::vector<unsigned char> array = numbered(static_cast<size_t>(parent));
            const std::vector<unsigned char> before = array;
            Dope d(static_cast<int64_t>(extents.size()));
            d.base(array.data()).elem_len(len);
            for (size_t k = 0; k < extents.size(); ++k) d.dim(static_cast<int64_t>(k), extents[k], strides[k]);

            auto *t = static_cast<unsigned char *>(for_array_copy_in(d.get()));
            ASSERT_NE(t, array.data()) << row;
            const std::vector<int64_t> at = element_offsets(extents, strides);
            ASSERT_EQ(static_cast<int64_t>(at.size()), count) << row;
            for (int64_t k = 0; k < count; ++k)
                ASSERT_EQ(memcmp(t + k * len, array.data() + at[static_cast<size_t>(k)], static_cast<size_t>(len)), 0)
                    << row << " slot " << k;
            for (int64_t b = 0; b < count * len; ++b) t[b] = static_cast<unsigned char>(t[b] ^ 0xFF);
            for_array_copy_out(t, d.get());

            std::vector<unsigned char> want = before;
            for (int64_t k = 0; k < count; ++k)
                for (int64_t b = 0; b < len; ++b) {
                    unsigned char &c = want[static_cast<size_t>(at[static_cast<size_t>(k)] + b)];
                    c = static_cast<unsigned char>(c ^ 0xFF);
                }
            EXPECT_EQ(array, want) << row;
        }
    }
}

TEST(ArrayCopy, CopyOutOfTheBaseAndEmptyArrays) {
    // Given the base itself copy-out does nothing, so it may follow every
    // copy-in; an empty non-contiguous array gets a temporary of 0 bytes.
    int32_t a[12] = {};
    Dope dense = Dope(1).base(a).elem_len(4).dim(0, 12, 4);
    Dope empty = Dope(2).base(a).elem_len(4).dim(0, 3, 8).dim(1, 0, 24);
    std::vector<unsigned char> before(reinterpret_cast<unsigned char *>(a), reinterpret_cast<unsigned char *>(a + 12));
    void *p = malloc(1);
    free(p);
    watch::start();
    for_array_copy_out(for_array_copy_in(dense.get()), dense.get());
    void *t = for_array_copy_in(empty.get());
    for_array_copy_out(t, empty.get());
    watch::stop();
    if (watch::available) {
        ASSERT_EQ(watch::count(), 2u);
        EXPECT_EQ(watch::event(0).op, watch::op_malloc);
        EXPECT_EQ(watch::event(0).size, 0u);
        EXPECT_EQ(watch::event(1).op, watch::op_free);
        EXPECT_EQ(watch::event(1).block, t);
    }
    EXPECT_EQ(memcmp(before.data(), a, sizeof a), 0);
}

TEST(ArrayCopy, VectorSubscriptsAreFollowed) {
    // a(v) with v = (3, 1, 2) over REAL(8) elements of lower bound 1.
    double a[4] = {10, 20, 30, 40};
    Dope d = Dope(1).base(a).elem_len(8).vector_dim(0, {3, 1, 2}, 1, 8);
    auto *t = static_cast<double *>(for_array_copy_in(d.get()));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 30);
    EXPECT_EQ(t[1], 10);
    EXPECT_EQ(t[2], 20);
    t[0] = 3;
    t[1] = 1;
    t[2] = 2;
    for_array_copy_out(t, d.get());
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a[3], 40);
}

TEST(ArrayCopy, TemporaryThatCannotBeHad) {
    for (const int64_t extent : {int64_t{1} << 60, int64_t{1} << 62}) {   // 2^63 bytes, and past 64 bits
        const kit::ChildResult r = kit::run_child(
            [extent] {
                static double x[2];
                Dope d = Dope(1).base(x).elem_len(8).dim(0, extent, 16);
                for_array_copy_in(d.get());
            },
            quiet());
        EXPECT_TRUE(r.exited && r.status == 718 % 256) << describe(r);
        // (The sanitizer's allocator may say a word of its own first.)
        EXPECT_TRUE(r.err.ends_with("viruvi: severe (718): Cannot allocate array temporary - out of memory\n")) << r.err;
    }
}

}  // namespace
