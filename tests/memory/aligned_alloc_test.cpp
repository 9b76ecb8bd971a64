// The aligned allocator and the plain memory routines that ALLOCATE and the
// derived-type services use, called as the exported names.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kestle/support.h"

namespace {

TEST(AlignedAlloc, PowersOfTwoAndOtherAlignments) {
    struct Case {
        size_t alignment;
        size_t expected;   // 0: refused
    } const cases[] = {
        {0, 8}, {1, 8}, {2, 8}, {4, 8}, {8, 8}, {32, 32}, {4096, 4096}, {1 << 21, 1 << 21}, {24, 0}, {3, 8},
    };
    for (const Case &c : cases) {
        void *p = _mm_malloc(100, c.alignment);
        if (c.expected == 0) {
            EXPECT_EQ(p, nullptr) << c.alignment;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expected, 0u) << c.alignment;
        memset(p, 0xA5, 100);
        _mm_free(p);
    }
    _mm_free(nullptr);
    EXPECT_EQ(_mm_malloc(SIZE_MAX / 2, 64), nullptr);
}

TEST(FastMem, CopyFillCompareAndEmptyRanges) {
    unsigned char a[16], b[16];
    EXPECT_EQ(_zorva_fast_memset(a, 0x1FF, sizeof a), a);   // the byte value's low 8 bits
    EXPECT_EQ(a[15], 0xFF);
    EXPECT_EQ(_zorva_fast_memcpy(b, a, sizeof b), b);
    EXPECT_EQ(_zorva_fast_memcmp(a, b, sizeof a), 0);
    b[7] = 0;
    EXPECT_GT(_zorva_fast_memcmp(a, b, sizeof a), 0);
    EXPECT_LT(_zorva_fast_memcmp(b, a, sizeof a), 0);
    // Empty ranges may come with null addresses.
    EXPECT_EQ(_zorva_fast_memcpy(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(_zorva_fast_memset(nullptr, 0, 0), nullptr);
    EXPECT_EQ(_zorva_fast_memcmp(nullptr, a, 0), 0);
}

}  // namespace
