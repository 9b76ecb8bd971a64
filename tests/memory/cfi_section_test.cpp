// C descriptors made from others: sections, parts of elements and pointer
// assignment, and strided results that the other functions accept.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "tests/kit/cfi.h"

namespace {

using kit::Cdesc;
using kit::untouched;
namespace cw = kit::cw;

double matrix[50];   // 10 x 5, column by column

// The 10 x 5 source, lower bounds 1.
Cdesc source() { return Cdesc::array(matrix, {10, 5}); }
// An established result without storage.
Cdesc result(int64_t rank, int64_t attribute = 3, int64_t type = 6, int64_t elem_len = 8) {
    // The dimensions keep their filler, by which the tests tell a dimension that was written from
    // one that was not.
    Cdesc d(rank, type, elem_len, attribute);
    d.flags(0);
    return d;
}

TEST(CfiSection, OneRowOfAColumnInEveryThird) {
    Cdesc src = source(), r = result(1);
    // A stride of 0 fixes the second subscript at 2 and drops that dimension, so a rank 2 source
    // gives a rank 1 result. The first takes rows 1, 4, 7 and 10, hence the extent 4.
    const int64_t lo[] = {1, 2}, hi[] = {10, 2}, st[] = {3, 0};
    ASSERT_EQ(for_CFI_section(r.get(), src.get(), lo, hi, st), 0);
    // Column 2 starts one column stride after the base: (2 - 1) * 80 bytes, which is 10 doubles.
    EXPECT_EQ(r.base_addr(), reinterpret_cast<char *>(matrix + 10));
    EXPECT_EQ(r.extent(0), 4);
    EXPECT_EQ(r.sm(0), 3 * 8);
    EXPECT_EQ(r.lower(0), 1);
    EXPECT_EQ(r.extent(1), untouched);
    // The rest of the result is its own.
    EXPECT_EQ(r.word(cw::type), 6);
    EXPECT_EQ(r.word(cw::elem_len), 8);
    EXPECT_EQ(r.word(cw::attribute), 3);
    EXPECT_EQ(r.word(cw::flags), 0);

    Cdesc r2 = result(2);
    const std::vector<int64_t> before = r2.words();
    // The result's rank must equal the number of dimensions with a nonzero stride, here 1. The
    // same request is refused for rank 2, with nothing written.
    EXPECT_EQ(for_CFI_section(r2.get(), src.get(), lo, hi, st), 4) << "one dimension drops out";
    EXPECT_EQ(r2.words(), before);
}

TEST(CfiSection, ExtentsFromBoundsAndStrides) {
    struct Case {
        // The extent is (upper - lower + stride) / stride, cut off below at 0. From 2 to 9 by 3
        // that is 10 / 3 = 3, and from 10 to 1 by -3 it is -12 / -3 = 4. The new stride is the
        // source's times the section's, so it turns negative when going backwards.
        const char *what;
        int64_t l, u, s;
        // The base moves to the element at the lower bound even when the section is empty: "upper
        // before lower" starts at 5, so its base is at index 4.
        int64_t extent, sm, first;   // first: the element index the base moves to
    } const cases[] = {
        {"upper before lower", 5, 2, 1, 0, 8, 4},
        {"every third", 1, 10, 3, 4, 24, 0},
        {"the last step partial", 2, 9, 3, 3, 24, 1},
        {"backwards", 10, 1, -3, 4, -24, 9},
        {"backwards, lower before upper", 1, 10, -1, 0, -8, 0},
        {"one element", 7, 7, 5, 1, 40, 6},
    };
    for (const Case &c : cases) {
        Cdesc src = Cdesc::array(matrix, {10}), r = result(1);
        const int64_t lo[] = {c.l}, hi[] = {c.u}, st[] = {c.s};
        ASSERT_EQ(for_CFI_section(r.get(), src.get(), lo, hi, st), 0) << c.what;
        EXPECT_EQ(r.extent(0), c.extent) << c.what;
        EXPECT_EQ(r.sm(0), c.sm) << c.what;
        // The lower bound given becomes the result's own lower bound, also for a section going
        // backwards, where it is 10.
        EXPECT_EQ(r.lower(0), c.l) << c.what;
        EXPECT_EQ(r.base_addr(), reinterpret_cast<char *>(matrix + c.first)) << c.what;
    }
}

TEST(CfiSection, WithoutBoundsOrStridesTheWholeSource) {
    Cdesc src = source(), r = result(2);
    // Lower bounds of -4 and 3 differ from the usual 1, so a default of 1 in place of the source's
    // bounds would show.
    src.dim(0, 10, 8, -4).dim(1, 5, 80, 3);
    ASSERT_EQ(for_CFI_section(r.get(), src.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(r.base_addr(), src.base_addr());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.extent(k), src.extent(k));
        EXPECT_EQ(r.sm(k), src.sm(k));
        EXPECT_EQ(r.lower(k), src.lower(k));
    }
    // Upper bounds alone: lower bounds the source's, stride 1.
    const int64_t hi[] = {-2, 4};
    // The rows run from -4 to -2 and the columns from 3 to 4, giving extents 3 and 2. The result
    // still has storage from the call before, which is no obstacle: it is simply overwritten.
    ASSERT_EQ(for_CFI_section(r.get(), src.get(), nullptr, hi, nullptr), 0);
    EXPECT_EQ(r.extent(0), 3);
    EXPECT_EQ(r.extent(1), 2);
    EXPECT_EQ(r.lower(0), -4);
    EXPECT_EQ(r.base_addr(), src.base_addr());
}

TEST(CfiSection, Refusals) {
    // With a stride of 0, lower and upper must name the same subscript. The bounds 2 and 3 do not,
    // which gives 7.
    const int64_t lo[] = {1, 2}, hi[] = {10, 3}, st[] = {1, 0};
    const int64_t lo1[] = {1, 1}, hi1[] = {10, 5};
    struct Case {
        const char *what;
        Cdesc src, r;
        const int64_t *lower, *upper, *strides;
        int32_t code;
    };
    const Case cases[] = {
        {"zero stride over two subscripts", source(), result(1), lo, hi, st, 7},
        {"assumed-size source without upper bounds", Cdesc::array(matrix, {10, -1}), result(2), lo1, nullptr,
         nullptr, 7},
        {"result of another type", source(), result(2, 3, 3, 8), nullptr, nullptr, nullptr, 5},
        {"result of another length", source(), result(2, 3, 6, 4), nullptr, nullptr, nullptr, 5},
        {"allocatable result", source(), result(2, 2), nullptr, nullptr, nullptr, 6},
        {"rank 0 result", source(), result(0), nullptr, nullptr, nullptr, 4},
        {"rank 0 source", Cdesc::array(matrix, {}), result(1), nullptr, nullptr, nullptr, 4},
        {"more dimensions kept than the result has", source(), result(1), nullptr, nullptr, nullptr, 4},
        {"source without storage", Cdesc::array(nullptr, {10, 5}), result(2), nullptr, nullptr, nullptr, 1},
    };
    // Both descriptors are copied because the rows are const. The source is compared as well,
    // since a refusal must leave both as they were.
    for (const Case &c : cases) {
        Cdesc src = c.src, r = c.r;
        const std::vector<int64_t> before = r.words(), src_before = src.words();
        EXPECT_EQ(for_CFI_section(r.get(), src.get(), c.lower, c.upper, c.strides), c.code) << c.what;
        EXPECT_EQ(r.words(), before) << c.what;
        EXPECT_EQ(src.words(), src_before) << c.what;
    }
    // With upper bounds an assumed-size source has its sections.
    Cdesc assumed = Cdesc::array(matrix, {10, -1}), r = result(2);
    // The last extent of an assumed-size source is -1, so no upper bound can be worked out from
    // it. Given 5, the section gets 5 - 1 + 1 = 5 columns.
    EXPECT_EQ(for_CFI_section(r.get(), assumed.get(), lo1, hi1, nullptr), 0);
    EXPECT_EQ(r.extent(1), 5);
}

// Every third row of the whole matrix: strides that grow by less than the
// extents before them.  What the functions make, they accept.
TEST(CfiSection, AStridedResultIsAcceptedEverywhere) {
    Cdesc src = source(), r = result(2), pointer = result(2, 1);
    // The rows then span 4 * 24 = 96 bytes while the columns are 80 apart. A check demanding that
    // a stride be at least the span before it would refuse this valid array.
    const int64_t st[] = {3, 1};
    ASSERT_EQ(for_CFI_section(r.get(), src.get(), nullptr, nullptr, st), 0);
    EXPECT_EQ(r.extent(0), 4);
    EXPECT_EQ(r.sm(0), 3 * 8);
    EXPECT_EQ(r.extent(1), 5);
    EXPECT_EQ(r.sm(1), 10 * 8);

    const int64_t last[] = {4, 5};
    // 3 * 24 + 4 * 80 = 392 bytes, or 49 doubles: the last element of the matrix.
    EXPECT_EQ(static_cast<char *>(for_CFI_address(r.get(), last)), reinterpret_cast<char *>(matrix + 9 + 40));
    EXPECT_EQ(for_CFI_is_contiguous(r.get()), 0);

    Cdesc again = result(2);
    const int64_t st2[] = {2, 2};
    // A section of a section multiplies the strides: 2 * 24 = 48 and 2 * 80 = 160 bytes. Taking
    // every second of 4 rows and 5 columns leaves 2 and 3.
    ASSERT_EQ(for_CFI_section(again.get(), r.get(), nullptr, nullptr, st2), 0);
    EXPECT_EQ(again.extent(0), 2);
    EXPECT_EQ(again.sm(0), 6 * 8);
    EXPECT_EQ(again.extent(1), 3);
    EXPECT_EQ(again.sm(1), 20 * 8);

    ASSERT_EQ(for_CFI_setpointer(pointer.get(), r.get(), nullptr), 0);
    EXPECT_EQ(pointer.base_addr(), r.base_addr());
    EXPECT_EQ(pointer.sm(0), 24);
    EXPECT_EQ(pointer.sm(1), 80);
}

// ---- Parts of elements -----------------------------------------------------

alignas(16) unsigned char records[5 * 16];   // five 16-byte structures

// A part fits when displacement + length is at most the source's 16 bytes, so 8 at 12 fails and 4
// at 12 just fits. The sum must not be formed blindly in 64 bits: 8 + (UINT64_MAX - 3) would wrap
// to 4, and UINT64_MAX + 2 to 1, and both would seem to fit.
TEST(CfiSelectPart, WithinTheElement) {
    struct Case {
        const char *what;
        int64_t type, result_len;
        // Types 12, 13 and -2 take their length from len_argument, so results of 1 byte become 4,
        // 16 and 0 long. Type 6 keeps its 8 even when the argument is 100.
        uint64_t displacement, len_argument;
        int32_t code;
        int64_t len_after;
    } const cases[] = {
        {"8 bytes at 8", 6, 8, 8, 0, 0, 8},
        {"8 bytes at 0", 4, 8, 0, 0, 0, 8},
        {"8 bytes at 12", 6, 8, 12, 0, 11, 0},
        {"at the element's end", 11, 1, 16, 0, 11, 0},
        {"character of 4 at 12", 12, 1, 12, 4, 0, 4},
        {"character of 5 at 12", 12, 1, 12, 5, 11, 0},
        {"structure of the whole element", 13, 1, 0, 16, 0, 16},
        {"other of 0 bytes at 15", -2, 1, 15, 0, 0, 0},
        {"a length that would wrap past the end", 12, 1, 8, UINT64_MAX - 3, 11, 0},
        {"a displacement that would wrap", 12, 1, UINT64_MAX, 2, 11, 0},
        {"the argument counts for character only", 6, 8, 8, 100, 0, 8},
    };
    for (const Case &c : cases) {
        Cdesc src = Cdesc::array(records, {5}, 16, 13), r(1, c.type, c.result_len, 3);
        const std::vector<int64_t> before = r.words();
        EXPECT_EQ(for_CFI_select_part(r.get(), src.get(), c.displacement, c.len_argument), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(r.words(), before) << c.what;
            // A refused result has neither base nor shape, so the checks below would make no sense
            // for it.
            continue;
        }
        EXPECT_EQ(r.base_addr(), reinterpret_cast<char *>(records) + c.displacement) << c.what;
        EXPECT_EQ(r.word(cw::elem_len), c.len_after) << c.what;
        EXPECT_EQ(r.extent(0), 5) << c.what;
        // The stride stays that of the whole structure although the part is shorter, so stepping
        // along the result reaches the same part of the next structure.
        EXPECT_EQ(r.sm(0), 16) << c.what;
        EXPECT_EQ(r.lower(0), 1) << c.what;
        EXPECT_EQ(r.word(cw::type), c.type) << c.what;
    }
}

TEST(CfiSelectPart, Refusals) {
    struct Case {
        const char *what;
        Cdesc src, r;
        int32_t code;
    };
    // The scalar source matches its result in rank and still gives 4, so equal ranks are not
    // enough. The last row has an extent of -7 that would give 7 if a base were set.
    const Case cases[] = {
        {"ranks differ", Cdesc::array(records, {5}, 16, 13), Cdesc(2, 6, 8, 3), 4},
        {"allocatable result", Cdesc::array(records, {5}, 16, 13), Cdesc(1, 6, 8, 2), 6},
        {"scalar source", Cdesc::array(records, {}, 16, 13), Cdesc(0, 6, 8, 3), 4},
        {"source without storage", Cdesc::array(nullptr, {5}, 16, 13), Cdesc(1, 6, 8, 3), 1},
        {"source without storage, extents not looked at",
         Cdesc::array(nullptr, {5}, 16, 13).dim(0, -7, 16, 1), Cdesc(1, 6, 8, 3), 1},
    };
    for (const Case &c : cases) {
        Cdesc src = c.src, r = c.r;
        const std::vector<int64_t> before = r.words();
        // Displacement 8 plus the result's 8 bytes fits the 16-byte element exactly, so none of
        // these refusals can come from the displacement.
        EXPECT_EQ(for_CFI_select_part(r.get(), src.get(), 8, 0), c.code) << c.what;
        EXPECT_EQ(r.words(), before) << c.what;
    }
}

// ---- Pointer assignment ------------------------------------------------------

TEST(CfiSetpointer, TakesStorageAndShape) {
    Cdesc src = source(), p = result(2, 1);
    src.dim(0, 10, 8, 0).dim(1, 5, 80, -3);
    ASSERT_EQ(for_CFI_setpointer(p.get(), src.get(), nullptr), 0);
    EXPECT_EQ(p.base_addr(), src.base_addr());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(p.extent(k), src.extent(k));
        EXPECT_EQ(p.sm(k), src.sm(k));
        EXPECT_EQ(p.lower(k), src.lower(k));
    }
    // Given lower bounds replace the source's and touch nothing else; extents and strides still
    // come from the source.
    const int64_t lower[] = {7, -9};
    ASSERT_EQ(for_CFI_setpointer(p.get(), src.get(), lower), 0);
    EXPECT_EQ(p.lower(0), 7);
    EXPECT_EQ(p.lower(1), -9);
    EXPECT_EQ(p.extent(1), 5);
    // In place: new lower bounds for the pointer itself.
    const int64_t again[] = {1, 1};
    // Result and source are the same descriptor here, so the call must not lose a source value by
    // writing the result over it.
    ASSERT_EQ(for_CFI_setpointer(p.get(), p.get(), again), 0);
    EXPECT_EQ(p.lower(0), 1);
    EXPECT_EQ(p.sm(1), 80);
}

TEST(CfiSetpointer, DisassociationAndRefusals) {
    // A null source disassociates a pointer and leaves its dimensions.
    Cdesc p = Cdesc::array(matrix, {10, 5}, 8, 6, 1);
    ASSERT_EQ(for_CFI_setpointer(p.get(), nullptr, nullptr), 0);
    EXPECT_EQ(p.base_addr(), nullptr);
    EXPECT_EQ(p.extent(0), 10);

    // A source without storage: the result's base becomes null and its
    // dimensions stay.
    Cdesc q = result(2, 1), none = Cdesc::array(nullptr, {10, 5}, 8, 6, 1);
    // A base other than null is set first, so that the null found afterwards must have been
    // written by the call.
    q.base(matrix);
    // A source without storage is accepted here and the pointer becomes disassociated, whereas
    // for_CFI_section and for_CFI_select_part refuse it with 1.
    ASSERT_EQ(for_CFI_setpointer(q.get(), none.get(), nullptr), 0);
    EXPECT_EQ(q.base_addr(), nullptr);
    EXPECT_EQ(q.extent(0), untouched);

    struct Case {
        const char *what;
        Cdesc r;
        bool null_source;
        // Must be filled in even for the rows with null_source, where it is not passed to the
        // call.
        Cdesc src;
        int32_t code;
    };
    // The element length is compared before the rank: the row where both differ gives 3, not 4. A
    // null source does not excuse the result from being a pointer, so attributes 2 and 3 still
    // give 6.
    const Case cases[] = {
        {"null source into other", result(2, 3), true, source(), 6},
        {"null source into allocatable", result(2, 2), true, source(), 6},
        {"into other", result(2, 3), false, source(), 6},
        {"element lengths differ", result(2, 1, 6, 4), false, source(), 3},
        {"element lengths and ranks differ", result(1, 1, 6, 4), false, source(), 3},
        {"ranks differ", result(1, 1), false, source(), 4},
        {"types differ", result(2, 1, 4, 8), false, source(), 5},
    };
    for (const Case &c : cases) {
        Cdesc r = c.r, src = c.src;
        const std::vector<int64_t> before = r.words();
        EXPECT_EQ(for_CFI_setpointer(r.get(), c.null_source ? nullptr : src.get(), nullptr), c.code) << c.what;
        // A refused assignment must leave the pointer as it was, still associated or disassociated
        // as before.
        EXPECT_EQ(r.words(), before) << c.what;
    }
}

}  // namespace
