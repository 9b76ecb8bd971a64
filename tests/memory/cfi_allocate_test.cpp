// C descriptors: ALLOCATE and DEALLOCATE through them (the blocks seen by the
// heap watch), contiguity, and that no other function touches the heap.

#include "tests/kit/alloc_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "tests/kit/cfi.h"

namespace {

using kit::Cdesc;
namespace cw = kit::cw;
namespace watch = kit::alloc_watch;

// An unallocated array as for_CFI_establish leaves it: base null, flags 0,
// the dimensions holding whatever they held.
Cdesc unallocated(int64_t rank, int64_t attribute, int64_t type = 6, int64_t elem_len = 8) {
    // The constructor takes type and element length before the attribute, while this helper takes
    // the attribute second. The values are all int64_t, so swapping two of them would still
    // compile.
    Cdesc d(rank, type, elem_len, attribute);
    d.flags(0);
    return d;
}

// The thread's in-allocator word is created by its first use, with a heap
// call of its own: made before the watch starts.
void warm_up() {
    void *p = nullptr;
    for_allocate(1, &p, 0);
    for_deallocate(p, 0);
}

// An extent is upper - lower + 1, the first stride is the element length, and a later stride is
// the previous stride times the previous extent. For "rank 2 from -2" that gives extents 3 and 2 -
// (-2) + 1 = 5, strides 8 and 3 * 8 = 24, and 5 * 24 = 120 bytes. An empty array still asks for 1
// byte, so its base is not null and it counts as allocated.
TEST(CfiAllocate, ShapesAndObtainsTheBlock) {
    struct Case {
        const char *what;
        int64_t attribute, type, elem_len;
        std::vector<int64_t> lower, upper;
        // Two rows pass 5 here: type 12 takes it as its element length, so 1 becomes 5, while type
        // 5 keeps its 4.
        uint64_t length_argument;
        std::vector<int64_t> extents, sms;
        int64_t elem_len_after;
        size_t requested;
    } const cases[] = {
        {"empty rank 1", 2, 6, 8, {1}, {0}, 0, {0}, {8}, 8, 1},
        {"rank 2 from -2", 2, 6, 8, {1, -2}, {3, 2}, 0, {3, 5}, {8, 24}, 8, 120},
        {"pointer", 1, 3, 4, {0, 0, 0}, {1, 2, 3}, 0, {2, 3, 4}, {4, 8, 24}, 4, 96},
        {"scalar", 2, 9, 16, {}, {}, 0, {}, {}, 16, 16},
        {"character takes the length", 2, 12, 1, {1}, {10}, 5, {10}, {5}, 5, 50},
        {"others ignore it", 2, 5, 4, {1}, {10}, 5, {10}, {4}, 4, 40},
        {"one empty dimension", 1, 4, 8, {1, 1}, {4, 0}, 0, {4, 0}, {8, 32}, 8, 1},
    };
    warm_up();
    for (const Case &c : cases) {
        const int64_t rank = static_cast<int64_t>(c.lower.size());
        Cdesc d = unallocated(rank, c.attribute, c.type, c.elem_len);
        d.flags(0x100);   // bits of the caller's stay
        // The watch starts once the descriptor is built and stops before the results are compared,
        // so that heap use by the test itself stays out of the counts.
        watch::start();
        ASSERT_EQ(for_CFI_allocate(d.get(), c.lower.data(), c.upper.data(), c.length_argument), 0) << c.what;
        watch::stop();
        ASSERT_NE(d.base_addr(), nullptr) << c.what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.base_addr()) % 32, 0u) << c.what;
        // 0x105 is the caller's 0x100 with 5 added: the call sets its own bits and does not
        // overwrite the word. Deallocation takes the same 5 away again.
        EXPECT_EQ(d.word(cw::flags), 0x105) << c.what;
        EXPECT_EQ(d.word(cw::elem_len), c.elem_len_after) << c.what;
        for (int64_t k = 0; k < rank; ++k) {
            EXPECT_EQ(d.extent(k), c.extents[k]) << c.what << " " << k;
            EXPECT_EQ(d.sm(k), c.sms[k]) << c.what << " " << k;
            EXPECT_EQ(d.lower(k), c.lower[k]) << c.what << " " << k;
        }
        // The dimension just past the rank must still hold its filler. For the scalar that is
        // dimension 0.
        EXPECT_EQ(d.extent(rank), kit::untouched) << c.what;
        if (watch::available) {
            ASSERT_EQ(watch::count_of(watch::op_posix_memalign), 1) << c.what;
            // Index 0 means that the allocation is the first event recorded, and that the base
            // address is the very pointer the heap returned, not one moved forward inside the
            // block.
            EXPECT_EQ(watch::find(watch::op_posix_memalign, d.base_addr()), 0) << c.what;
            EXPECT_EQ(watch::event(0).size, c.requested) << c.what;
        }

        // Deallocation sets the base to null, so the address is kept here to look for its free
        // afterwards.
        char *block = d.base_addr();
        watch::start();
        EXPECT_EQ(for_CFI_deallocate(d.get()), 0) << c.what;
        watch::stop();
        EXPECT_EQ(d.base_addr(), nullptr) << c.what;
        EXPECT_EQ(d.word(cw::flags), 0x100) << c.what;
        EXPECT_EQ(d.extent(0), rank > 0 ? c.extents[0] : kit::untouched) << c.what << ": the shape stays";
        if (watch::available) {
            EXPECT_GE(watch::find(watch::op_free, block), 0) << c.what;
        }
    }
}

// The overflow rows differ in where the arithmetic leaves the range. 2^32 * 2^32 * 8 is 2^67, 2^60
// * 8 is exactly 2^63, and one element less gives 2^63 - 8, which still fits and so reaches the
// heap. In the row with the empty third dimension the total would be 0, but the stride 2^31 * 2^31
// * 8 = 2^65 is refused all the same.
TEST(CfiAllocate, RefusedRequestsObtainNothing) {
    struct Case {
        const char *what;
        int64_t attribute;
        bool with_base;
        std::vector<int64_t> lower, upper;
        int64_t elem_len;
        int32_t code;
        bool asks_heap;   // the size fits in 63 bits, and no heap can serve it
    } const cases[] = {
        {"upper below lower - 1", 2, false, {1}, {-1}, 8, 9, false},
        {"an extent below 0 in the second dimension", 1, false, {1, 5}, {3, 3}, 8, 9, false},
        {"storage already", 2, true, {1}, {4}, 8, 2, false},
        {"storage already, pointer", 1, true, {1}, {4}, 8, 2, false},
        {"neither allocatable nor pointer", 3, false, {1}, {4}, 8, 6, false},
        {"a negative extent before the attribute", 3, false, {1}, {-1}, 8, 9, false},
        {"size past 2^64", 2, false, {1, 1}, {int64_t{1} << 32, int64_t{1} << 32}, 8, 9, false},
        {"size past 2^63", 2, false, {1}, {int64_t{1} << 60}, 8, 9, false},
        {"size just below 2^63", 2, false, {1}, {(int64_t{1} << 60) - 1}, 8, 9, true},
        {"a stride past 2^63 before an empty dimension", 1, false, {1, 1, 1},
         {int64_t{1} << 31, int64_t{1} << 31, 0}, 8, 9, false},
        {"an extent past 2^64", 2, false, {INT64_MIN}, {INT64_MAX}, 1, 9, false},
        {"an extent of 2^63", 2, false, {0}, {INT64_MAX}, 1, 9, false},
    };
    warm_up();
    static double block[4];
    for (const Case &c : cases) {
        Cdesc d = unallocated(static_cast<int64_t>(c.lower.size()), c.attribute, 6, c.elem_len);
        // With a base set, the descriptor check looks at the extents too, so dimension 0 gets a
        // valid shape. Code 2 then comes from the storage and not from a bad extent.
        if (c.with_base) d.base(block).dim(0, 4, 8, 1);
        const std::vector<int64_t> before = d.words();
        watch::start();
        EXPECT_EQ(for_CFI_allocate(d.get(), c.lower.data(), c.upper.data(), 0), c.code) << c.what;
        watch::stop();
        // All words are compared, so a refusal found in a later dimension must not leave an
        // earlier one already shaped.
        EXPECT_EQ(d.words(), before) << c.what;
        if (watch::available) {
            EXPECT_EQ(watch::count_of(watch::op_posix_memalign), c.asks_heap ? 1 : 0) << c.what;
        }
    }
}

TEST(CfiAllocate, HeapFailureIsNine) {
    if (!watch::available) GTEST_SKIP() << "the heap watch needs the plain allocator";
    warm_up();
    Cdesc d = unallocated(1, 1);
    const std::vector<int64_t> before = d.words();
    // 100 elements of 8 bytes are an ordinary request, so the refusal below can only come from the
    // failure asked of the watch.
    const int64_t lo[] = {1}, hi[] = {100};
    watch::start();
    watch::fail(watch::op_posix_memalign);
    EXPECT_EQ(for_CFI_allocate(d.get(), lo, hi, 0), 9);
    watch::stop();
    // The shape may be written only once the block is there; otherwise a failed request would
    // leave new bounds on an unallocated array.
    EXPECT_EQ(d.words(), before);
}

TEST(CfiDeallocate, RefusalsKeepTheStorage) {
    warm_up();
    static double block[4];
    Cdesc none = unallocated(1, 2);
    EXPECT_EQ(for_CFI_deallocate(none.get()), 1);

    // This array lies in static memory and its attribute is neither allocatable nor pointer.
    // Handing it to free would be an error, hence the check that no free was made.
    Cdesc other = Cdesc::array(block, {4});
    const std::vector<int64_t> before = other.words();
    watch::start();
    EXPECT_EQ(for_CFI_deallocate(other.get()), 6);
    watch::stop();
    EXPECT_EQ(other.words(), before);
    if (watch::available) {
        EXPECT_EQ(watch::count_of(watch::op_free), 0);
    }
}

TEST(CfiIsContiguous, ByAttributeAndStrides) {
    static double block[64];
    struct Case {
        const char *what;
        Cdesc d;
        int32_t contiguous;
    };
    // Where strides count, the first must equal the element length and the next the previous
    // stride times its extent: for 5 x 3 elements of 8 bytes the second must be 40, so 48 fails.
    // The query has no error code, so a missing base and an invalid descriptor both give 0.
    const Case cases[] = {
        {"allocatable, strides not looked at", Cdesc::array(block, {5, 2}, 8, 6, 2).dim(0, 5, 999, 1), 1},
        {"every second element", Cdesc::array(block, {5}).dim(0, 5, 16, 1), 0},
        {"every second element of a pointer", Cdesc::array(block, {5}, 8, 6, 1).dim(0, 5, 16, 1), 0},
        {"contiguous rank 2", Cdesc::array(block, {5, 3}), 1},
        {"contiguous pointer", Cdesc::array(block, {5, 3}, 4, 3, 1), 1},
        {"second stride off", Cdesc::array(block, {5, 3}).dim(1, 3, 48, 1), 0},
        {"negative stride", Cdesc::array(block, {5}).dim(0, 5, -8, 1), 0},
        {"assumed size", Cdesc::array(block, {5, -1}).dim(0, 5, 16, 1), 1},
        {"scalar", Cdesc::array(block, {}), 1},
        {"no storage", Cdesc::array(nullptr, {5}, 8, 6, 2), 0},
        {"invalid", Cdesc::array(block, {5}).version(0), 0},
    };
    for (const Case &c : cases) {
        // The rows are const and the call wants a mutable descriptor, so it works on a copy.
        Cdesc d = c.d;
        EXPECT_EQ(for_CFI_is_contiguous(d.get()), c.contiguous) << c.what;
    }
}

// Only for_CFI_allocate obtains storage: establishing, addressing, testing,
// sections, parts and pointer assignment leave the heap alone.
TEST(CfiFunctions, NothingElseTouchesTheHeap) {
    if (!watch::available) GTEST_SKIP() << "the heap watch needs the plain allocator";
    static double block[50];
    warm_up();
    Cdesc source(0), part(0), section(0), pointer(0);
    // The zero stride in the second dimension fixes its subscript at 2 and drops the dimension,
    // which is why the section result is established with rank 1.
    const int64_t extents[] = {10, 5}, sub[] = {2, 3}, lo[] = {1, 2}, hi[] = {10, 2}, st[] = {3, 0};
    watch::start();
    EXPECT_EQ(for_CFI_establish(source.get(), block, 3, 6, 0, 2, extents, kit::cfi_version), 0);
    EXPECT_EQ(for_CFI_establish(part.get(), nullptr, 3, 3, 0, 2, nullptr, kit::cfi_version), 0);
    EXPECT_EQ(for_CFI_establish(section.get(), nullptr, 3, 6, 0, 1, nullptr, kit::cfi_version), 0);
    EXPECT_EQ(for_CFI_establish(pointer.get(), nullptr, 1, 6, 0, 2, nullptr, kit::cfi_version), 0);
    EXPECT_NE(for_CFI_address(source.get(), sub), nullptr);
    EXPECT_EQ(for_CFI_is_contiguous(source.get()), 1);
    EXPECT_EQ(for_CFI_section(section.get(), source.get(), lo, hi, st), 0);
    // Type 3 has elements of 4 bytes, so the part at displacement 4 ends exactly at the end of the
    // 8-byte element.
    EXPECT_EQ(for_CFI_select_part(part.get(), source.get(), 4, 0), 0);
    EXPECT_EQ(for_CFI_setpointer(pointer.get(), source.get(), nullptr), 0);
    EXPECT_EQ(for_CFI_setpointer(pointer.get(), nullptr, nullptr), 0);
    watch::stop();
    EXPECT_EQ(watch::count(), 0u);
}

}  // namespace
