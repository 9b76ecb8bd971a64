// C descriptors: establishing one, the check every other function makes of
// the descriptors it is given, and element addresses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"
#include "tests/kit/cfi.h"

namespace {

using kit::Cdesc;
using kit::untouched;
namespace cw = kit::cw;
namespace cfi = kestle::cfi;

// The tests use this for its address. Shapes laid over it may describe far more than 64 elements,
// since the functions compute addresses and do not read the elements.
double storage[64];

TEST(CfiEstablish, ShapesAnArrayWithStorage) {
    // Created with rank 0 and filler in its words, so the checks below show what the call wrote
    // and what it left alone.
    Cdesc d(0);
    const int64_t extents[] = {3, 4};
    ASSERT_EQ(for_CFI_establish(d.get(), storage, 3, 6, 0, 2, extents, kit::cfi_version), 0);
    EXPECT_EQ(d.base_addr(), reinterpret_cast<char *>(storage));
    EXPECT_EQ(d.word(cw::elem_len), 8);
    EXPECT_EQ(static_cast<uint32_t>(d.word(cw::version)), 0x71C40001u);
    // The version is 32 bits wide but shares a 64-bit word with padding, so the two halves are
    // compared separately.
    EXPECT_EQ(static_cast<uint32_t>(d.word(cw::version) >> 32), 0x5A5A5A5Au) << "the high half is not written";
    EXPECT_EQ(d.word(cw::attribute), 3);
    EXPECT_EQ(d.word(cw::rank), 2);
    EXPECT_EQ(d.word(cw::type), 6);
    EXPECT_EQ(d.word(cw::flags), 0);
    EXPECT_EQ(d.word(cw::reserved), 0);
    EXPECT_EQ(d.word(cw::reserved + 1), 0);
    EXPECT_EQ(d.extent(0), 3);
    EXPECT_EQ(d.sm(0), 8);
    // Establishing sets lower bounds of 0, while the arrays this kit builds start at 1 unless told
    // otherwise. Subscripts have to be chosen accordingly.
    EXPECT_EQ(d.lower(0), 0);
    EXPECT_EQ(d.extent(1), 4);
    EXPECT_EQ(d.sm(1), 24);
    EXPECT_EQ(d.lower(1), 0);
    EXPECT_EQ(d.extent(2), untouched);
}

TEST(CfiEstablish, WithoutStorageTheDimensionsStayAsTheyWere) {
    // Attribute 3 is in the list to show that the missing base, not the attribute, keeps the
    // dimensions from being written, even though extents are passed.
    for (int64_t attribute : {1, 2, 3}) {
        Cdesc d(0);
        const int64_t extents[] = {3, 4};
        ASSERT_EQ(for_CFI_establish(d.get(), nullptr, attribute, 6, 0, 2, extents, kit::cfi_version), 0);
        EXPECT_EQ(d.word(cw::base), 0);
        EXPECT_EQ(d.word(cw::rank), 2);
        EXPECT_EQ(d.word(cw::flags), 0);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(d.extent(k), untouched) << attribute;
            EXPECT_EQ(d.sm(k), untouched) << attribute;
            EXPECT_EQ(d.lower(k), untouched) << attribute;
        }
    }
}

// Rows with two faults fix the order of the checks: attribute (6), type (5), rank (4), allocatable
// with storage (2), version (8), element length (3), extents (7). For instance, "type 14, rank 32"
// gives 5 and "rank 32, allocatable with storage" gives 4. The other functions check a descriptor
// in a different order, version first, so the two tables cannot be merged.
TEST(CfiEstablish, ChecksInOrderAndElementLengths) {
    const int32_t v = kit::cfi_version;
    struct Case {
        const char *what;
        int64_t attribute, type;
        // Types 12, 13 and -2 need this value and refuse 0; the other types here take their own
        // length, so 99 for type 3 still stores 4.
        uint64_t elem_len;
        int64_t rank;
        bool with_base;
        int64_t extent;      // every extent
        int32_t version;
        int32_t code;
        // Compared only when the code is 0; in the refused rows the 0 is a placeholder.
        int64_t elem_len_stored;
    } const cases[] = {
        {"character needs a length", 3, 12, 0, 1, true, 2, v, 3, 0},
        {"structure needs a length", 3, 13, 0, 1, true, 2, v, 3, 0},
        {"other needs a length", 3, -2, 0, 1, true, 2, v, 3, 0},
        {"character length from the caller", 3, 12, 5, 1, true, 2, v, 0, 5},
        {"other length from the caller", 1, -2, 40, 0, false, 0, v, 0, 40},
        {"real(8) takes the table's", 3, 6, 0, 1, true, 2, v, 0, 8},
        {"integer(4) ignores the argument", 3, 3, 99, 1, true, 2, v, 0, 4},
        {"complex(32)", 3, 10, 0, 0, true, 0, v, 0, 32},
        {"logical", 3, 11, 0, 0, true, 0, v, 0, 1},
        {"allocatable with storage", 2, 6, 0, 1, true, 2, v, 2, 0},
        {"allocatable with storage, wrong version", 2, 6, 0, 1, true, 2, v + 1, 2, 0},
        {"allocatable without storage", 2, 6, 0, 1, false, 2, v, 0, 8},
        {"wrong version", 3, 6, 0, 1, true, 2, v + 1, 8, 0},
        {"rank 31", 3, 6, 0, 31, true, 1, v, 0, 8},
        {"rank 32", 3, 6, 0, 32, true, 1, v, 4, 0},
        {"rank -1", 3, 6, 0, -1, true, 1, v, 4, 0},
        {"attribute 0", 0, 6, 0, 1, true, 2, v, 6, 0},
        {"attribute 4, type 0", 4, 0, 0, 1, true, 2, v, 6, 0},
        {"type 14, rank 32", 3, 14, 0, 32, true, 1, v, 5, 0},
        {"type -1", 3, -1, 0, 1, true, 2, v, 5, 0},
        {"rank 32, allocatable with storage", 2, 6, 0, 32, true, 1, v, 4, 0},
        {"wrong version before the length", 3, 12, 0, 1, true, 2, v + 1, 8, 0},
        {"length before the extents", 3, 12, 0, 1, true, -1, v, 3, 0},
        {"negative extent", 3, 6, 0, 2, true, -1, v, 7, 0},
        {"negative extent without storage", 1, 6, 0, 2, false, -1, v, 0, 8},
    };
    for (const Case &c : cases) {
        Cdesc d(0);
        const std::vector<int64_t> before = d.words();
        // 32 entries, one more than the highest rank allowed, so that even the refused rank 32 has
        // an extent behind each of its dimensions.
        const std::vector<int64_t> extents(32, c.extent);
        const int32_t r = for_CFI_establish(d.get(), c.with_base ? storage : nullptr, c.attribute, c.type,
                                            c.elem_len, c.rank, extents.data(), c.version);
        EXPECT_EQ(r, c.code) << c.what;
        if (c.code != 0) {
            // A refusal must come before the first write, or the caller would be left with a
            // half-established descriptor.
            EXPECT_EQ(d.words(), before) << c.what << ": changed on failure";
        } else {
            EXPECT_EQ(d.word(cw::elem_len), c.elem_len_stored) << c.what;
            EXPECT_EQ(d.word(cw::rank), c.rank) << c.what;
        }
    }
}

TEST(CfiEstablish, Rank31ShapesEveryDimension) {
    Cdesc d(0);
    const std::vector<int64_t> extents(31, 2);
    ASSERT_EQ(for_CFI_establish(d.get(), storage, 1, 2, 0, 31, extents.data(), kit::cfi_version), 0);
    for (int k = 0; k < 31; ++k) {
        EXPECT_EQ(d.extent(k), 2) << k;
        // Elements of type 2 are 2 bytes long and the extents are all 2, so the stride doubles per
        // dimension: 2, 4, 8, up to 2 << 30 = 2^31 in the last one. An int would overflow there.
        EXPECT_EQ(d.sm(k), int64_t{2} << k) << k;
        EXPECT_EQ(d.lower(k), 0) << k;
    }
}

// ---- The descriptor check of the other seven ----------------------------------

// Each row breaks two of the checks (version, rank, type, attribute, element
// length, extents, in that order); the earlier one's code comes back.
struct Break {
    const char *what;
    // Applied to a valid 3 x 4 array with strides 8 and 24. The extent rows repeat the right
    // stride, so that the extent is the only thing wrong in that dimension.
    void (*apply)(Cdesc &);
    int32_t code;
};
// An extent of -1 marks assumed size and is accepted only in the last dimension of attribute 3.
// The closing rows step around that case: -1 in the first dimension, -2 in the last, and -1 in the
// last of a pointer all give 7.
const Break breaks[] = {
    {"version and rank", [](Cdesc &d) { d.version(0x71C40002).rank(32); }, 8},
    {"version and extent", [](Cdesc &d) { d.version(0).dim(0, -3, 8, 1); }, 8},
    {"rank and type", [](Cdesc &d) { d.rank(32).type(0); }, 4},
    {"negative rank and attribute", [](Cdesc &d) { d.rank(-1).attribute(0); }, 4},
    {"type and attribute", [](Cdesc &d) { d.type(14).attribute(4); }, 5},
    {"type and element length", [](Cdesc &d) { d.type(-1).elem_len(0); }, 5},
    {"attribute and element length", [](Cdesc &d) { d.attribute(0).elem_len(0); }, 6},
    {"element length and extent", [](Cdesc &d) { d.elem_len(0).dim(1, -1, 24, 1); }, 3},
    {"extent in the first dimension", [](Cdesc &d) { d.dim(0, -1, 8, 1); }, 7},
    {"extent -2 in the last dimension", [](Cdesc &d) { d.dim(1, -2, 24, 1); }, 7},
    {"extent -1 in the last dimension of a pointer",
     [](Cdesc &d) { d.attribute(1).dim(1, -1, 24, 1); }, 7},
};

// The seven functions, each given the broken descriptor in one position
// and valid ones elsewhere: (code or -1 for a query that failed).
struct Fn {
    const char *name;
    bool two;   // takes a result and a source
    // When broken_is_source is set, the broken descriptor goes in as the source and the other one
    // as the result. Functions with one descriptor ignore both extra arguments.
    int32_t (*call)(CFI_cdesc_t *broken, CFI_cdesc_t *other, bool broken_is_source);
};

// The two queries report failure as a null address or a 0, without a code. -1 stands for that here
// because it cannot be mistaken for a code of the table.
int32_t query_code(bool ok) { return ok ? 0 : -1; }

const Fn fns[] = {
    {"address", false,
     [](CFI_cdesc_t *d, CFI_cdesc_t *, bool) {
         const int64_t sub[] = {1, 1};
         return query_code(for_CFI_address(d, sub) != nullptr);
     }},
    {"is_contiguous", false,
     [](CFI_cdesc_t *d, CFI_cdesc_t *, bool) { return query_code(for_CFI_is_contiguous(d) == 1); }},
    {"allocate", false,
     [](CFI_cdesc_t *d, CFI_cdesc_t *, bool) {
         const int64_t lo[] = {1, 1}, hi[] = {2, 2};
         // The valid array already has storage and attribute 3, so it would be refused even
         // unbroken. The code of the row comes back only if the descriptor check runs before those
         // refusals.
         return for_CFI_allocate(d, lo, hi, 0);
     }},
    {"deallocate", false, [](CFI_cdesc_t *d, CFI_cdesc_t *, bool) { return for_CFI_deallocate(d); }},
    {"section", true,
     [](CFI_cdesc_t *d, CFI_cdesc_t *o, bool src) { return src ? for_CFI_section(o, d, nullptr, nullptr, nullptr)
                                                              : for_CFI_section(d, o, nullptr, nullptr, nullptr); }},
    {"select_part", true,
     [](CFI_cdesc_t *d, CFI_cdesc_t *o, bool src) { return src ? for_CFI_select_part(o, d, 0, 8)
                                                              : for_CFI_select_part(d, o, 0, 8); }},
    {"setpointer", true,
     [](CFI_cdesc_t *d, CFI_cdesc_t *o, bool src) { return src ? for_CFI_setpointer(o, d, nullptr)
                                                              : for_CFI_setpointer(d, o, nullptr); }},
};

// A valid 3 x 4 array of REAL(8) over storage; a pointer where the
// function needs one as its result.
Cdesc valid(bool pointer = false) { return Cdesc::array(storage, {3, 4}, 8, 6, pointer ? 1 : 3); }

TEST(CfiCheck, TheEarlierFailureOfTwoIsReported) {
    // Unbroken, the queries succeed: a failure below is the check's.
    const int64_t sub[] = {1, 1};
    // The temporary descriptor lives until the end of the full expression, so the pointer from
    // get() holds for the call but must not be kept beyond it.
    ASSERT_NE(for_CFI_address(valid().get(), sub), nullptr);
    ASSERT_EQ(for_CFI_is_contiguous(valid().get()), 1);
    for (const Fn &f : fns) {
        // The names are C strings, so one side is made a std::string to compare characters instead
        // of pointers.
        const bool query = !f.two && (f.name == std::string("address") || f.name == std::string("is_contiguous"));
        const bool pointer_result = f.name == std::string("setpointer");
        // Four functions run once per row and three run twice, once per position, which makes 10
        // positions by 11 rows, 110 calls.
        for (bool as_source : f.two ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            for (const Break &b : breaks) {
                // For setpointer the result must be a pointer and the source need not be.
                // Whichever descriptor stands in the result position gets attribute 1, so that no
                // refusal for the attribute hides the one being tested.
                Cdesc broken = valid(pointer_result && !as_source);
                b.apply(broken);
                Cdesc other = valid(pointer_result && as_source);
                // Taken after the break is applied, so the comparison shows changes made by the
                // call and not those made by the test.
                const std::vector<int64_t> before = broken.words(), other_before = other.words();
                const int32_t got = f.call(broken.get(), other.get(), as_source);
                EXPECT_EQ(got, query ? -1 : b.code) << f.name << (as_source ? " (source)" : "") << ": " << b.what;
                EXPECT_EQ(broken.words(), before) << f.name << ": " << b.what;
                EXPECT_EQ(other.words(), other_before) << f.name << ": " << b.what;
            }
        }
    }
}

// The version is the first check made of a descriptor and the rank comes later. Getting the
// result's 4 and not the source's 8 therefore shows that the result is checked completely before
// the source is looked at.
TEST(CfiCheck, TheResultIsCheckedBeforeTheSource) {
    Cdesc result = valid(true), source = valid();
    result.rank(32);
    source.version(0);
    EXPECT_EQ(for_CFI_section(result.get(), source.get(), nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(for_CFI_select_part(result.get(), source.get(), 0, 8), 4);
    EXPECT_EQ(for_CFI_setpointer(result.get(), source.get(), nullptr), 4);
}

TEST(CfiCheck, AssumedSizeOnlyInTheLastDimensionOfOther) {
    // The query shows whether the check passed: a valid descriptor gives an
    // address for (1, 1).
    struct Case {
        int64_t attribute;
        int64_t dim;
        int64_t extent;
        bool passes;
    } const cases[] = {
        {3, 1, -1, true}, {3, 0, -1, false}, {3, 1, -2, false}, {1, 1, -1, false}, {2, 1, -1, false},
    };
    const int64_t sub[] = {1, 1};
    for (const Case &c : cases) {
        Cdesc d = valid();
        d.attribute(c.attribute).dim(c.dim, c.extent, c.dim == 0 ? 8 : 24, 1);
        EXPECT_EQ(for_CFI_address(d.get(), sub) != nullptr, c.passes) << c.attribute << " " << c.dim << " " << c.extent;
        // Without storage the extents are not looked at.
        d.base(nullptr);
        // Code 1 comes back for attribute 3 as well, so the missing storage is noticed before the
        // attribute that could not be deallocated anyway.
        EXPECT_EQ(for_CFI_deallocate(d.get()), 1) << c.attribute << " " << c.dim << " " << c.extent;
    }
}

// A null descriptor shares code 8 with a wrong version. For section and select_part that holds for
// the source too, while a null source given to setpointer is a valid request to disassociate.
TEST(CfiCheck, NullDescriptorIsInvalid) {
    const int64_t sub[] = {1};
    Cdesc ok = valid(true);
    EXPECT_EQ(for_CFI_establish(nullptr, storage, 3, 6, 0, 0, nullptr, kit::cfi_version), 8);
    EXPECT_EQ(for_CFI_address(nullptr, sub), nullptr);
    EXPECT_EQ(for_CFI_is_contiguous(nullptr), 0);
    EXPECT_EQ(for_CFI_allocate(nullptr, sub, sub, 0), 8);
    EXPECT_EQ(for_CFI_deallocate(nullptr), 8);
    EXPECT_EQ(for_CFI_section(nullptr, ok.get(), nullptr, nullptr, nullptr), 8);
    EXPECT_EQ(for_CFI_section(ok.get(), nullptr, nullptr, nullptr, nullptr), 8);
    EXPECT_EQ(for_CFI_select_part(ok.get(), nullptr, 0, 8), 8);
    EXPECT_EQ(for_CFI_setpointer(nullptr, ok.get(), nullptr), 8);
}

// ---- Element addresses ---------------------------------------------------------

TEST(CfiAddress, SubscriptsWithinTheBounds) {
    // Strides that no contiguous array has, so that the sum shows which
    // stride each subscript is multiplied by.
    Cdesc d = valid();
    // The address is the base plus the sum of (subscript - lower bound) * stride. For (3, 4) that
    // is 2 * 16 + 3 * 200 = 632 bytes; swapping the strides would give 448.
    d.dim(0, 3, 16, 1).dim(1, 4, 200, 1);
    char *base = d.base_addr();
    struct Case {
        int64_t s0, s1;
        char *address;
    } const cases[] = {
        {1, 1, base},
        {3, 4, base + 2 * 16 + 3 * 200},
        {2, 1, base + 16},
        {0, 1, nullptr},
        {4, 1, nullptr},
        {1, 0, nullptr},
        {1, 5, nullptr},
        {INT64_MIN, 1, nullptr},
    };
    // In the INT64_MIN row, subtracting the lower bound 1 does not fit in int64_t, so the
    // subscript must be rejected without relying on a signed difference.
    for (const Case &c : cases) {
        const int64_t sub[] = {c.s0, c.s1};
        EXPECT_EQ(static_cast<char *>(for_CFI_address(d.get(), sub)), c.address) << c.s0 << " " << c.s1;
    }
}

TEST(CfiAddress, BoundsAtTheEndsOfTheRange) {
    // A lower bound near the bottom of the range: a subscript near the top
    // is far outside, and nothing overflows on the way to saying so.
    Cdesc d = Cdesc::array(storage, {3}, 8, 6, 3, INT64_MIN);
    const int64_t far[] = {INT64_MAX}, last[] = {INT64_MIN + 2};
    EXPECT_EQ(for_CFI_address(d.get(), far), nullptr);
    EXPECT_EQ(static_cast<char *>(for_CFI_address(d.get(), last)), d.base_addr() + 16);
    // The last valid subscript is INT64_MAX itself, so lower + extent would overflow by one. The
    // last element must still be found, 2 * 8 = 16 bytes in. INT64_MIN minus this lower bound
    // would wrap to 3, just outside the offsets 0 to 2.
    Cdesc top = Cdesc::array(storage, {3}, 8, 6, 3, INT64_MAX - 2);
    const int64_t top_last[] = {INT64_MAX}, below[] = {INT64_MIN};
    EXPECT_EQ(static_cast<char *>(for_CFI_address(top.get(), top_last)), top.base_addr() + 16);
    EXPECT_EQ(for_CFI_address(top.get(), below), nullptr);
}

TEST(CfiAddress, ScalarsAssumedSizeAndNoStorage) {
    Cdesc scalar(0);
    scalar.base(storage + 5);
    // With rank 0 there are no subscripts to read, so a null pointer is accepted and the base
    // comes back as it is. For an array the same null gives a null address.
    EXPECT_EQ(for_CFI_address(scalar.get(), nullptr), storage + 5);
    scalar.base(nullptr);
    EXPECT_EQ(for_CFI_address(scalar.get(), nullptr), nullptr);

    // The last dimension of an assumed-size array has no upper bound.
    Cdesc assumed = Cdesc::array(storage, {3, -1});
    const int64_t beyond[] = {2, 100};
    // The offset is (2 - 1) * 8 + (100 - 1) * 24 = 2384 bytes. The first dimension still has its
    // upper bound 3; only the last goes unchecked at the top.
    EXPECT_EQ(static_cast<char *>(for_CFI_address(assumed.get(), beyond)), assumed.base_addr() + 8 + 99 * 24);

    Cdesc none = valid();
    none.base(nullptr);
    const int64_t sub[] = {1, 1};
    EXPECT_EQ(for_CFI_address(none.get(), sub), nullptr);
    EXPECT_EQ(for_CFI_address(valid().get(), nullptr), nullptr) << "no subscripts for an array";
}

}  // namespace
