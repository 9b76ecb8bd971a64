// Element copies that pass over listed components, default initialisation
// of derived-type objects, and the fills of intrinsic arrays.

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
namespace da = kestle::da;
namespace watch = kit::alloc_watch;
using kit::CompList;
using kit::DefAssignRecord;
using kit::Dope;
using kit::Elements;
using kit::TypeInfo;
using kit::XDesc;

// Ranges are half open: {0, 16} in a size of 64 gives 16 times 'c' and then 48 dots. Each
// replacement is as long as what it replaces, so the map keeps its size.
std::string expect_copied(size_t size, std::vector<std::pair<size_t, size_t>> ranges) {
    std::string map(size, '.');
    for (auto [from, to] : ranges) map.replace(from, to - from, to - from, 'c');
    return map;
}

// The element copy, with the rank and corank words of a descriptor in the
// source at offset `at` (only those are read there): a map of the bytes it
// copied ('c') and left ('.').
std::string copy_with(size_t size, CompList &list, int64_t at = -1, int64_t rank = 0, int64_t corank = 0) {
    // The destination starts as 0xDD throughout, which is how a byte that was passed over is
    // recognised later.
    std::vector<unsigned char> src(size), dst(size, 0xDD);
    for (size_t i = 0; i < size; ++i) src[i] = static_cast<unsigned char>(i % 200 + 1);   // never 0xDD
    // The corank word lies 16 bytes into the descriptor and the rank word 32 bytes in. The element
    // must reach at least 40 bytes past the offset.
    if (at >= 0) {
        memcpy(&src[at + 16], &corank, 8);
        memcpy(&src[at + 32], &rank, 8);
    }
    for__copy_record(src.data(), dst.data(), static_cast<int64_t>(size), list.get()->entry,
                     static_cast<int32_t>(list.count()));
    std::string map;
    // A '?' marks a byte that is neither the source's nor the old filler. No expected map contains
    // one, so a stray write fails the comparison.
    for (size_t i = 0; i < size; ++i) map += dst[i] == src[i] ? 'c' : dst[i] == 0xDD ? '.' : '?';
    return map;
}

TEST(CopyRecord, PassesOverEmbeddedDescriptors) {
    CompList at16;
    at16.add(kestle::comp::embedded, 16, nullptr);
    // Rank 1: the xdesc's 152 bytes run past the 64-byte element.
    EXPECT_EQ(copy_with(64, at16, 16, 1), expect_copied(64, {{0, 16}}));

    CompList at8;
    at8.add(kestle::comp::embedded, 8, nullptr);
    // A rank 1 descriptor takes 128 bytes and one triple of 24, together 152. Skipping starts at
    // 8, so copying resumes at 160.
    EXPECT_EQ(copy_with(200, at8, 8, 1), expect_copied(200, {{0, 8}, {160, 200}}));

    XDesc plain(Dope(0).elem_len(4));
    CompList twice;
    // Both entries start at offset 8, one skipping 152 bytes and the other 8. The longer must win,
    // or bytes 16 to 159 of the descriptor would be copied.
    twice.add(kestle::comp::embedded, 8, nullptr).add(kestle::comp::separate, 8, plain.get());
    EXPECT_EQ(copy_with(200, twice, 8, 1), expect_copied(200, {{0, 8}, {160, 200}}));

    CompList none;
    EXPECT_EQ(copy_with(40, none), expect_copied(40, {{0, 40}}));
}

TEST(CopyRecord, SkipSizesByKind) {
    // This descriptor and the next differ in how the component is held. The first has the flag
    // that makes the skip element length times count, 12 x 3 = 36. The second has no such flag and
    // skips the 8 bytes of one address.
    XDesc indirect_array(Dope(1).flags(dv::indirect_scalar).elem_len(12).dim(0, 3, 12));
    XDesc separate(Dope(0).elem_len(12));
    XDesc with_dope = XDesc::scalar(8, dv::shape_in_object);
    XDesc with_address = XDesc::scalar(8, dv::indirect_scalar);
    // The flags choose the skip: an embedded xdesc, a dope vector, or one address when the address
    // bit is added. With no flags it is size times count, here 10 x 3 = 30.
    DefAssignRecord embedded_xdesc(da::embedded_xdesc), with_descriptor(da::allocatable),
        one_address(da::allocatable | da::address_field), plain(0, 10, 3);
    struct Case {
        const char *name;
        int32_t kind;
        const void *pointer;
        size_t skip;
    } const cases[] = {
        // The descriptor at the field has rank 2 and corank 1: three triples.
        {"kind 0", kestle::comp::embedded, nullptr, 128 + 72},
        {"kind 3", kestle::comp::template_desc, nullptr, 128 + 72},
        {"kind 1, 0x40: element length x count", kestle::comp::separate, indirect_array.get(), 36},
        {"kind 1", kestle::comp::separate, separate.get(), 8},
        {"kind 2, 0x20: an embedded dope vector", kestle::comp::indirect, with_dope.get(), 48 + 72},
        {"kind 2, an address", kestle::comp::indirect, with_address.get(), 8},
        {"kind 4, 0x20", kestle::comp::def_assign, embedded_xdesc.get(), 128 + 72},
        {"kind 4, 0x10", kestle::comp::def_assign, with_descriptor.get(), 48 + 72},
        {"kind 4, 0x18", kestle::comp::def_assign, one_address.get(), 8},
        {"kind 4, size x count", kestle::comp::def_assign, plain.get(), 30},
        {"kind 7 as kind 4", 7, plain.get(), 30},
    };
    for (const Case &c : cases) {
        CompList l;
        l.add(c.kind, 16, c.pointer);
        // Rank 2 and corank 1 are planted in the source at 16 for all the cases. Where a
        // descriptor is embedded they add three triples of 24 bytes, 72 in all, to its header of
        // 128 or 48. The other kinds must take no notice of them.
        EXPECT_EQ(copy_with(512, l, 16, 2, 1), expect_copied(512, {{0, 16}, {16 + c.skip, 512}})) << c.name;
    }
}

TEST(CopyRecord, OverlappingSkipsCopyNothingInside) {
    // A 100-byte component at 16 covers the next entry at 40: nothing of it
    // is copied, before or after that entry.
    DefAssignRecord hundred(0, 100, 1);
    XDesc eight(Dope(0).elem_len(8));
    CompList l;
    l.add(kestle::comp::def_assign, 16, hundred.get()).add(kestle::comp::separate, 40, eight.get());
    // The entry at 40 ends at 48, well inside the first skip, which runs from 16 to 116. Copying
    // has to resume at the furthest end reached so far, not at the end of the latest entry.
    EXPECT_EQ(copy_with(256, l), expect_copied(256, {{0, 16}, {116, 256}}));
    // A component past the element's end leaves the element's tail alone.
    CompList past;
    past.add(kestle::comp::def_assign, 16, hundred.get());
    // The skip ends at 116 in an element of 64, so no bytes are left to copy. A remaining length
    // worked out as 64 - 116 must not be used as a size.
    EXPECT_EQ(copy_with(64, past), expect_copied(64, {{0, 16}}));
}

// An image of 16 bytes 0xA0.. and elements of 16 bytes filled with 0x11.
struct Image {
    // The values run from 0xA0 to 0xBF, all different and none equal to the 0x11 filler. Misplaced
    // bytes are therefore seen as well as missing ones. Tests with 16-byte elements use the first
    // half.
    unsigned char bytes[32];
    Image() {
        for (int i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>(0xA0 + i);
    }
};
// Bytes from skip_from up to but not including skip_to must still hold the filler. With the
// defaults that range is empty and all n bytes must match the image.
bool holds_image(const char *element, const Image &img, size_t n, size_t skip_from = 0, size_t skip_to = 0) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char want = i >= skip_from && i < skip_to ? 0x11 : img.bytes[i];
        if (static_cast<unsigned char>(element[i]) != want) return false;
    }
    return true;
}

TEST(DefaultInit, EveryElementGetsTheImage) {
    Image img;
    TypeInfo info;
    // A length parameter is recorded beside the image, so the initialisation has to tell the two
    // kinds of entry apart.
    info.len_param(4, 0, 3).default_init(img.bytes);
    // Eight elements are set aside but the 2 x 3 array covers six. Element 6 then shows whether
    // the loop ran too far.
    Elements e(8, 16, 0x11);
    XDesc x(Dope(2).base(e.data()).elem_len(16).flags(dv::defined).dim(0, 2, 16).dim(1, 3, 32));
    x.type_info(info);
    for_default_init(x.get(), nullptr);   // the elements start at the shape's base word
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(holds_image(e.at(i), img, 16)) << i;
    EXPECT_EQ(e.word(6, 0), 0x1111111111111111);   // past the array
}

TEST(DefaultInit, WithoutAnImageNothingChanges) {
    Image img;
    TypeInfo padded, params, empty;
    padded.default_init(img.bytes, 1);   // code 0 with non-zero padding is not the image
    params.len_param(8, 0, 5);
    // None of the three types offers a usable image: one has bad padding, one has a length
    // parameter alone, one has nothing.
    for (TypeInfo *t : {&padded, &params, &empty}) {
        Elements e(2, 16, 0x11);
        XDesc x(Dope(1).base(e.data()).elem_len(16).flags(dv::defined).dim(0, 2, 16));
        x.type_info(*t);
        for_default_init(x.get(), nullptr);
        EXPECT_EQ(e.word(0, 0), 0x1111111111111111);
        EXPECT_EQ(e.word(1, 8), 0x1111111111111111);
    }
    // An empty array is not touched either.
    TypeInfo info;
    info.default_init(img.bytes);
    Elements e(1, 16, 0x11);
    // The extent is 0 while the image and the base are both valid, so the element count alone must
    // stop the copy.
    XDesc x(Dope(1).base(e.data()).elem_len(16).flags(dv::defined).dim(0, 0, 16));
    x.type_info(info);
    for_default_init(x.get(), nullptr);
    EXPECT_EQ(e.word(0, 0), 0x1111111111111111);
}

TEST(DefaultInit, LengthDependentComponentsKeepTheirBytes) {
    Image img;
    TypeInfo info;
    info.default_init(img.bytes);
    XDesc component(Dope(0).elem_len(8));
    CompList dependent;
    dependent.add(kestle::comp::separate, 8, component.get());   // 8 bytes at 8
    Elements e(3, 32, 0x11);
    XDesc x(Dope(1).base(e.data()).elem_len(32).flags(dv::parameterized).dim(0, 3, 32));
    x.type_info(info).len_components(dependent);
    for_default_init(x.get(), nullptr);
    // The component covers bytes 8 to 15 of each element. Those keep the filler, while the bytes
    // before and after come from the same offsets in the image.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(holds_image(e.at(i), img, 32, 8, 16)) << i;
}

TEST(DefaultInit, ShapesAndObjectForms) {
    Image img;
    TypeInfo info;
    info.default_init(img.bytes);
    // Vector subscripts: only elements 3 and 1 of four.
    {
        Elements e(4, 16, 0x11);
        // Subscripts 3 and 1 with lower bound 1 and 16 bytes an element give offsets 32 and 0,
        // which are e.at(2) and e.at(0).
        XDesc x(Dope(1).base(e.data()).elem_len(16).flags(dv::defined).vector_dim(0, {3, 1}, 1, 16));
        x.type_info(info);
        for_default_init(x.get(), nullptr);
        EXPECT_TRUE(holds_image(e.at(0), img, 16));
        EXPECT_EQ(e.word(1, 0), 0x1111111111111111);
        EXPECT_TRUE(holds_image(e.at(2), img, 16));
        EXPECT_EQ(e.word(3, 0), 0x1111111111111111);
    }
    // The shape in the object argument, strided.
    {
        Elements e(4, 16, 0x11);
        // A stride of 32 over 16-byte elements touches every second one, so element 1 must stay as
        // it was.
        Dope shape = Dope(1).base(e.data()).elem_len(16).flags(dv::defined).dim(0, 2, 32);
        XDesc x = XDesc::shape_in_object(shape);
        x.type_info(info);
        // In this form the second argument is the descriptor holding shape and base, not the data
        // itself.
        for_default_init(x.get(), shape.get());
        EXPECT_TRUE(holds_image(e.at(0), img, 16));
        EXPECT_EQ(e.word(1, 0), 0x1111111111111111);
        EXPECT_TRUE(holds_image(e.at(2), img, 16));
    }
    // An indirect scalar: the variable holds the object's address.
    {
        Elements e(1, 16, 0x11);
        char *variable = e.data();
        XDesc x = XDesc::scalar(16, dv::indirect_scalar);
        x.type_info(info);
        // The address of the pointer is passed, and the image must go to what it points at. Taking
        // the argument for the object would overwrite the variable itself and run past it.
        for_default_init(x.get(), &variable);
        EXPECT_TRUE(holds_image(e.at(0), img, 16));
    }
}

TEST(ArrayInitialize, FillsByElementSize) {
    // Value holds exactly size bytes, one element's pattern. The 16-byte pattern has a single
    // non-zero byte, the last, so an all-zero test that stops after 8 bytes would give the wrong
    // fill.
    struct Case {
        int32_t size, count;
        std::vector<unsigned char> value;
    } const cases[] = {
        {8, 3, std::vector<unsigned char>(8, 0)},
        {16, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {1, 5, {0x5C}},
        {2, 4, {1, 2}},
        {4, 3, {1, 2, 3, 4}},
        {8, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {32, 2, std::vector<unsigned char>(32, 0xE1)},
        {32, 2, std::vector<unsigned char>(32, 0)},
        {0, 5, {}},
        {8, 0, std::vector<unsigned char>(8, 9)},
        {8, -1, std::vector<unsigned char>(8, 9)},   // a negative count fills nothing
    };
    for (const Case &c : cases) {
        // The largest case fills 64 bytes, so at least 96 bytes of filler follow it and show a
        // fill that runs on.
        std::vector<unsigned char> a(160, 0xDD);
        EXPECT_EQ(for_array_initialize(a.data(), c.size, c.count, c.value.data()), 0);
        // The sign is tested before the cast, since -1 as a size_t would become a huge count.
        const size_t filled = c.count > 0 ? static_cast<size_t>(c.size) * static_cast<size_t>(c.count) : 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // The remainder is taken only for filled bytes. With size 0 nothing is filled, so
            // there is no division by zero.
            const unsigned char want = i < filled ? c.value[i % static_cast<size_t>(c.size)] : 0xDD;
            ASSERT_EQ(a[i], want) << "size " << c.size << " count " << c.count << " byte " << i;
        }
    }
}

TEST(ArrayInitialize, OtherElementSizesAreFatal) {
    for (int32_t size : {3, 64, -8, 12}) {
        const kit::ChildResult r = kit::run_child(
            [size] {
                char a[64], v[64] = {};
                // The count is 0, yet the call must still fail: the element size is checked even
                // when there is nothing to fill.
                for_array_initialize(a, size, 0, v);
            },
            kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
        EXPECT_TRUE(r.exited && r.status == 48) << size << describe(r);
        EXPECT_EQ(r.err, "viruvi: severe (48): invalid argument to FORTRAN Run-Time Library\n");
    }
}

TEST(AllocAndInit, AllocatesThenFills) {
    const unsigned char v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    void *p = nullptr;
    for_allocate(1, &p, 0);   // the thread's allocator word exists before the watch starts
    for_deallocate(p, 0);
    p = nullptr;
    watch::start();
    // 40 bytes at 8 bytes an element means the value is repeated five times.
    const int32_t rc = for_alloc_and_init(40, &p, 0, 8, v, 0);
    watch::stop();
    ASSERT_EQ(rc, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(memcmp(static_cast<char *>(p) + 8 * i, v, 8), 0) << i;
    if (watch::available) {
        // One allocation of exactly the requested size and no other heap use: the fill works in
        // place, without a temporary.
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).size, 40u);
        EXPECT_EQ(watch::event(0).block, p);
    }
    // The allocatable form refuses a variable that is already allocated.
    void *const before = p;
    // With bit 0x1 the refusal comes back as code 151 instead of ending the program, and the
    // pointer still owns its old block. The caller can therefore free it as usual.
    EXPECT_EQ(for_alloc_and_init(40, &p, 0x1, 8, v, 1), 151);
    EXPECT_EQ(p, before);
    for_deallocate(p, 0);
    p = nullptr;
    // The pointer has to be null again here, or the allocatable form would refuse a second time.
    EXPECT_EQ(for_alloc_and_init(40, &p, 0x1, 8, v, 1), 0);
    // Offset 32 is the fifth and last element, so the fill reached the end of the 40 bytes.
    EXPECT_EQ(memcmp(static_cast<char *>(p) + 32, v, 8), 0);
    for_deallocate(p, 0);
}

}  // namespace
