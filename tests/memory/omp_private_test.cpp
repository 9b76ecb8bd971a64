// OpenMP private copies: the descriptors shaped for them, their storage on
// the C heap (seen by the heap watch), the copies between a strided outer
// array and its contiguous private copy, and the refusals that end the
// process by abort().

#include "tests/kit/alloc_watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"
#include "tests/kit/section.h"

namespace {

using kit::Dope;
namespace dw = kit::dw;
namespace watch = kit::alloc_watch;

// Marks words that must stay untouched; it differs from all values the builders are expected to
// write.
constexpr int64_t sentinel = 0x5A5A5A5A5A5A5A5A;

// A descriptor whose every word holds the sentinel, so that the words a
// builder leaves alone show.
Dope scribbled(int64_t triples, size_t extra = 0) {
    Dope d(triples, 0, extra);
    // Covers the extra words too, so writes past the triples are caught.
    for (size_t i = 0; i < d.bytes() / 8; ++i) d.word(i) = sentinel;
    return d;
}

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// A refusal must end in SIGABRT with nothing on stderr, which sets it apart from a severe error
// that prints a message and exits.
void expect_abort(const kit::ChildResult &r, const char *what) {
    EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << what << describe(r);
    EXPECT_EQ(r.err, "") << what;
}

// The private copy keeps the outer extents and lower bounds but gets contiguous strides: 8, then 8
// * 3 = 24, in place of 16 and 200. Its storage is 3 * 4 * 8 = 96 bytes.
TEST(OmpAllocPrivate, ShapesAfterTheOuterArrayAndTakesItsBytesFromMalloc) {
    int64_t outer_storage[64];
    Dope outer(2, 1);
    outer.base(outer_storage).elem_len(8).flags(0x85).reserved(0x1234);
    outer.dim(0, 3, 16, 0).dim(1, 4, 200, 5).codim(0, 2, 999, 1);
    // Two triples and three spare words, which lie where a codimension triple would go.
    Dope priv = scribbled(2, 3);

    watch::start();
    void *const block = _f90_alloc_private(priv.get(), outer.get());
    watch::stop();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(priv.word(dw::base), kit::address(block));
    EXPECT_EQ(priv.word(dw::elem_len), 8);
    // The corank is copied although no codimension triple is written, so the private descriptor's
    // triples past its rank must not be read.
    EXPECT_EQ(priv.word(dw::corank), 1);
    EXPECT_EQ(priv.word(dw::flags), 0x85);
    EXPECT_EQ(priv.word(dw::rank), 2);
    EXPECT_EQ(priv.word(dw::reserved), 0x1234);
    const int64_t dims[2][3] = {{3, 8, 0}, {4, 24, 5}};
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < 3; ++f) EXPECT_EQ(priv.triple(d, f), dims[d][f]) << d << " " << f;
    // Codimension triples are not the private copy's.
    for (int f = 0; f < 3; ++f) EXPECT_EQ(priv.triple(2, f), sentinel);
    memset(block, 0x77, 96);   // the whole copy is the caller's

    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).op, watch::op_malloc);
        EXPECT_EQ(watch::event(0).block, block);
        EXPECT_EQ(watch::event(0).size, 96u);
    }
    watch::start();
    _f90_free_private(priv.get());
    watch::stop();
    // Freeing does not clear the base word. It still holds the freed address afterwards and must
    // not be used again.
    EXPECT_EQ(priv.word(dw::base), kit::address(block));
    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).op, watch::op_free);
        EXPECT_EQ(watch::event(0).block, block);
    }
}

TEST(OmpAllocPrivate, ScalarAndEmptyCopies) {
    // A scalar's descriptor ends after its six words: the copy is one
    // element, and no triple of the outer descriptor is read.
    char scalar[24];
    Dope outer(0);
    outer.base(scalar).elem_len(24).flags(0x1);
    // One triple more than a scalar needs, filled with the sentinel.
    Dope priv = scribbled(1);
    watch::start();
    void *const block = _f90_alloc_private(priv.get(), outer.get());
    watch::stop();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(priv.word(dw::rank), 0);
    EXPECT_EQ(priv.word(dw::elem_len), 24);
    memset(block, 0, 24);
    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).size, 24u);
    }
    _f90_free_private(priv.get());

    // An empty copy that the heap gives no address is no failure.
    Dope empty = Dope::array(scalar, 8, {0, 4});
    Dope empty_priv = scribbled(2);
    watch::start();
    // Makes malloc return null inside the call; with 0 bytes wanted, that must come back as a
    // plain null result.
    watch::fail(watch::op_malloc);
    void *const none = _f90_alloc_private(empty_priv.get(), empty.get());
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(none, nullptr);
    }
    // The second stride is 8 * 0 = 0, so the triples are still filled in for an empty array.
    EXPECT_EQ(empty_priv.triple(1, dw::stride), 0);
    // Valid whether or not the heap gave an address, as free accepts null.
    _f90_free_private(empty_priv.get());
}

// The first case needs 2^31 * 2^31 * 8 * 8 = 2^68 bytes, which wraps to 0 in 64 bits and would
// then pass for an empty array. The overflow must be noticed while multiplying.
TEST(OmpAllocPrivate, StorageThatCannotBeHadIsSevere41) {
    struct Case {
        const char *what;
        std::vector<int64_t> extents;
        bool heap_refuses;
    } const cases[] = {
        {"byte size overflows 64 bits", {int64_t{1} << 31, int64_t{1} << 31, 8}, false},
        {"more bytes than the machine has", {int64_t{1} << 43}, false},
        {"the heap refuses 96 bytes", {3, 4}, true},
    };
    for (const Case &c : cases) {
        // Without the heap watch malloc cannot be made to fail, so this case is left out.
        if (c.heap_refuses && !watch::available) continue;
        const auto r = kit::run_child(
            [&] {
                Dope outer(static_cast<int64_t>(c.extents.size()));
                outer.elem_len(8);
                for (size_t d = 0; d < c.extents.size(); ++d) outer.dim(static_cast<int64_t>(d), c.extents[d], 8);
                Dope priv(static_cast<int64_t>(c.extents.size()));
                if (c.heap_refuses) {
                    watch::start();
                    watch::fail(watch::op_malloc);
                }
                _f90_alloc_private(priv.get(), outer.get());
                // Reached only if the call comes back, and the empty-stdout check below would then
                // fail.
                printf("returned");
            },
            quiet());
        EXPECT_TRUE(r.exited && r.status == 41) << c.what << describe(r);
        // A sanitizer's allocator may say its word first.
        const std::string message = "viruvi: severe (41): insufficient virtual memory\n";
        EXPECT_TRUE(r.err.size() >= message.size() && r.err.compare(r.err.size() - message.size(), std::string::npos,
                                                                     message) == 0)
            << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

// Each case goes both ways: outer array to private copy, then changed values back again. The
// strided cases use element lengths of 1, 2, 4, 8, 16 and 32 bytes; length 3 appears only in
// contiguous form, because a strided one is refused.
TEST(OmpPrivateCopy, FirstprivateGathersAndLastprivateScattersInArrayElementOrder) {
    struct Case {
        const char *what;
        int64_t elem_len;
        std::vector<std::pair<int64_t, int64_t>> dims;   // extent, byte stride
    } const cases[] = {
        {"every second INTEGER(4)", 4, {{5, 8}}},
        {"an 8-byte component of a 12-byte type", 8, {{6, 12}}},
        {"the same component, rank 2", 8, {{3, 12}, {4, 60}}},
        {"reversed rows of INTEGER(2)", 2, {{5, -2}, {3, 20}}},
        {"1-byte elements, rank 3", 1, {{4, 3}, {3, 13}, {2, 50}}},
        {"16-byte elements", 16, {{3, 48}, {2, 200}}},
        {"32-byte elements, backwards", 32, {{3, -64}, {2, 300}}},
        {"an extent of 1 with any stride", 4, {{4, 4}, {1, 1000}, {3, 16}}},
        {"contiguous rank 3", 8, {{3, 8}, {4, 24}, {2, 96}}},
        {"contiguous CHARACTER(3)", 3, {{5, 3}, {2, 15}}},
        {"strided and empty", 8, {{0, 16}, {3, 100}}},
        {"rank 31", 4, std::vector<std::pair<int64_t, int64_t>>(31, {1, 8})},
    };
    for (const Case &c : cases) {
        kit::Section outer_section(c.elem_len, c.dims);
        Dope outer = outer_section.dope();
        const auto rank = static_cast<int64_t>(c.dims.size());
        Dope priv = scribbled(rank);
        unsigned char *const copy = static_cast<unsigned char *>(_f90_alloc_private(priv.get(), outer.get()));

        _f90_firstprivate_copy(priv.get(), outer.get());
        // The expected copy is built element by element from the outer section, so it states the
        // order without relying on the descriptor's strides.
        std::vector<unsigned char> gathered;
        for (size_t e = 0; e < outer_section.count(); ++e)
            gathered.insert(gathered.end(), outer_section.element(e), outer_section.element(e) + c.elem_len);
        ASSERT_EQ(std::vector<unsigned char>(copy, copy + gathered.size()), gathered) << c.what;

        // Inverting changes each byte whatever its value, so a byte that is not copied back cannot
        // match by chance.
        for (size_t i = 0; i < gathered.size(); ++i) copy[i] = static_cast<unsigned char>(~copy[i]);
        // Starts from the whole outer storage and flips only the bytes that belong to elements.
        // The final comparison therefore also proves that the gaps between elements are left
        // alone.
        std::vector<unsigned char> expected = outer_section.store();
        for (size_t e = 0; e < outer_section.count(); ++e)
            for (int64_t b = 0; b < c.elem_len; ++b) {
                unsigned char &byte = expected[outer_section.at(e) + static_cast<size_t>(b)];
                byte = static_cast<unsigned char>(~byte);
            }
        _f90_lastprivate_copy(priv.get(), outer.get());
        EXPECT_EQ(outer_section.store(), expected) << c.what;
        _f90_free_private(priv.get());
    }
}

// The private descriptor's rank decides how much is copied. The outer one claims 100 by 100
// elements of 12 bytes, yet just 12 bytes may move in either direction.
TEST(OmpPrivateCopy, AScalarPrivateCopyIsOneElementOfTheOuterLength) {
    unsigned char outer_bytes[24], copy[24];
    for (int i = 0; i < 24; ++i) outer_bytes[i] = static_cast<unsigned char>(i + 1);
    // Guard value: bytes 12 to 23 must still hold it after the copy.
    memset(copy, 0xEE, sizeof copy);
    // The outer descriptor is not consulted beyond its base and length.
    Dope outer = Dope::array(outer_bytes, 12, {100, 100});
    Dope priv(0);
    priv.base(copy).elem_len(12);

    _f90_firstprivate_copy(priv.get(), outer.get());
    for (int i = 0; i < 24; ++i) EXPECT_EQ(copy[i], i < 12 ? i + 1 : 0xEE) << i;
    memset(copy, 0x33, 12);
    _f90_lastprivate_copy(priv.get(), outer.get());
    for (int i = 0; i < 24; ++i) EXPECT_EQ(outer_bytes[i], i < 12 ? 0x33 : i + 1) << i;
}

// Shapes a contiguous descriptor but allocates nothing: the base stays 0, and the byte size is
// both returned and stored in the reserved word. An extent of 0 carries into the later strides, so
// 5, 0, 2 with length 4 gives 4, 20, 0 and a size of 0.
TEST(OmpDescriptorInit, ContiguousShapeWithoutStorage) {
    char words[8];
    struct Case {
        const char *what;
        int64_t rank, elem_len;
        std::vector<std::pair<int64_t, int64_t>> dims;   // extent, lower bound
        std::vector<int64_t> strides;
        int64_t size;
    } const cases[] = {
        {"scalar", 0, 24, {}, {}, 24},
        {"rank 2", 2, 8, {{3, 0}, {4, -7}}, {8, 24}, 96},
        {"an empty dimension", 3, 4, {{5, 1}, {0, 1}, {2, 1}}, {4, 20, 0}, 0},
    };
    for (const Case &c : cases) {
        // Two codimensions in the source, so that the corank of 0 in the result is a real change.
        Dope old(c.rank, 2);
        old.base(words).elem_len(c.elem_len).flags(0x85).reserved(77);
        // The stride of 555 must not be carried over, as the new strides come from the extents
        // alone.
        for (int64_t d = 0; d < c.rank; ++d) old.dim(d, c.dims[d].first, 555, c.dims[d].second);
        Dope to = scribbled(c.rank, 3);
        EXPECT_EQ(_f90_dope_vector_init(to.get(), old.get()), c.size) << c.what;
        EXPECT_EQ(to.word(dw::base), 0) << c.what;
        EXPECT_EQ(to.word(dw::elem_len), c.elem_len) << c.what;
        EXPECT_EQ(to.word(dw::corank), 0) << c.what;
        EXPECT_EQ(to.word(dw::flags), 0x85) << c.what;
        EXPECT_EQ(to.word(dw::rank), c.rank) << c.what;
        EXPECT_EQ(to.word(dw::reserved), c.size) << c.what;
        for (int64_t d = 0; d < c.rank; ++d) {
            EXPECT_EQ(to.triple(d, dw::extent), c.dims[d].first) << c.what << d;
            EXPECT_EQ(to.triple(d, dw::stride), c.strides[d]) << c.what << d;
            EXPECT_EQ(to.triple(d, dw::lower), c.dims[d].second) << c.what << d;
        }
        // Nothing past the rank triples: a scalar gets none.
        for (size_t w = dw::dims + 3 * static_cast<size_t>(c.rank); w < to.bytes() / 8; ++w)
            EXPECT_EQ(to.word(w), sentinel) << c.what << w;
    }
}

// The result has one dimension more than the source, counting lanes from lower bound 1. Its stride
// is the byte size of one copy, 3 * 4 * 8 = 96, which also goes into the reserved word. The return
// value counts the elements of one copy, 12, and not bytes or lanes.
TEST(OmpDescriptorInit, SimdCopiesOneAfterAnotherPerLane) {
    double storage[1];
    Dope old(2);
    old.base(storage).elem_len(8).flags(0x5).reserved(3);
    old.dim(0, 3, 800, 2).dim(1, 4, 8, -1);
    Dope to = scribbled(3, 3);
    EXPECT_EQ(_f90_simd_dope_vector_init(to.get(), old.get(), 4), 12);
    EXPECT_EQ(to.word(dw::base), 0);
    EXPECT_EQ(to.word(dw::elem_len), 8);
    EXPECT_EQ(to.word(dw::corank), 0);
    EXPECT_EQ(to.word(dw::flags), 0x5);
    EXPECT_EQ(to.word(dw::rank), 3);
    EXPECT_EQ(to.word(dw::reserved), 96);
    const int64_t dims[3][3] = {{3, 8, 2}, {4, 24, -1}, {4, 96, 1}};
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 3; ++f) EXPECT_EQ(to.triple(d, f), dims[d][f]) << d << " " << f;
    // First word after the three triples, which must stay as it was.
    EXPECT_EQ(to.word(dw::dims + 9), sentinel);

    // The lane count is a signed 32-bit value, widened with its sign.
    Dope one = Dope::array(storage, 4, {6});
    Dope to1 = scribbled(2);
    // The negative lane count affects neither the returned 6 elements nor the lane stride of 6 * 4
    // = 24.
    EXPECT_EQ(_f90_simd_dope_vector_init(to1.get(), one.get(), -2), 6);
    EXPECT_EQ(to1.triple(1, dw::extent), -2);
    EXPECT_EQ(to1.triple(1, dw::stride), 24);
}

// Each body runs in a child, since abort() would take the test program with it. The bodies capture
// nothing, which lets them be stored as plain function pointers.
TEST(OmpPrivateRefusals, EndTheProcessByAbort) {
    struct Case {
        const char *what;
        void (*body)();
    } const cases[] = {
        {"strided CHARACTER(3)",
         [] {
             char s[64];
             Dope outer(1), priv(1);
             outer.base(s).elem_len(3).dim(0, 4, 6);
             priv.base(s + 32).elem_len(3).dim(0, 4, 3);
             _f90_firstprivate_copy(priv.get(), outer.get());
         }},
        {"strided CHARACTER(3), empty",
         [] {
             char s[8];
             Dope outer(2), priv(2);
             // There is no element to copy, but the refusal depends on length and stride and comes
             // before the empty case is considered.
             outer.base(s).elem_len(3).dim(0, 0, 6).dim(1, 2, 60);
             priv.base(s).elem_len(3);
             _f90_lastprivate_copy(priv.get(), outer.get());
         }},
        {"strided 12-byte elements",
         [] {
             char s[64];
             Dope outer(1), priv(1);
             outer.base(s).elem_len(12).dim(0, 2, 24);
             priv.base(s).elem_len(12);
             _f90_lastprivate_copy(priv.get(), outer.get());
         }},
        {"outer rank 32",
         [] {
             char s[8];
             Dope outer(32), priv(32);
             outer.base(s).elem_len(8);
             priv.base(s).elem_len(8);
             // All extents are 1, so the array is contiguous and its rank alone is the reason for
             // refusing. Rank 31 is accepted in the copy test above.
             for (int64_t d = 0; d < 32; ++d) outer.dim(d, 1, 8);
             _f90_firstprivate_copy(priv.get(), outer.get());
         }},
        {"SIMD rank 7",
         [] {
             // The lane dimension would make the result rank 8.
             Dope old(7), to(8);
             old.elem_len(8);
             for (int64_t d = 0; d < 7; ++d) old.dim(d, 1, 8);
             _f90_simd_dope_vector_init(to.get(), old.get(), 4);
         }},
        {"SIMD scalar",
         [] {
             Dope old(0), to(1);
             old.elem_len(8);
             _f90_simd_dope_vector_init(to.get(), old.get(), 4);
         }},
    };
    for (const Case &c : cases) expect_abort(kit::run_child(c.body, quiet()), c.what);
}

}  // namespace
