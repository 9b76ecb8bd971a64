// Descriptors built from bounds, descriptor sizes, and the accessors over an
// xdesc and the records it points to, on descriptors laid out by the kit.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
using kit::CompList;
using kit::Dope;
using kit::DynChain;
using kit::TypeInfo;
using kit::XDesc;

// The expected extents follow (last - first + stride) / stride, cut off at 0, and strides are in
// bytes. The triple 10, 1, -3 gives (1 - 10 - 3) / -3 = 4 elements, a stride of 4 * -3 = -12 and a
// lower bound of 10. A later stride grows by the full span of the earlier bounds, not by the
// selected extent: 1 to 10 by 2 selects 5 elements, yet the next stride is 4 * 10 = 40.
TEST(DescriptorAssign, ExtentsStridesAndBoundsFromTriples) {
    struct Dim {
        int64_t extent, stride, lower;
    };
    struct Case {
        const char *name;
        std::vector<int32_t> triples;
        std::vector<Dim> dims;
    } const cases[] = {
        {"section with stride 2", {1, 10, 2, 1, 5, 1}, {{5, 8, 1}, {5, 40, 1}}},
        // A downward first triple spans 10 elements, so the next stride is 40.
        {"downward first triple", {10, 1, -1, 1, 5, 1}, {{10, -4, 10}, {5, 40, 1}}},
        {"empty", {5, 1, 1}, {{0, 4, 5}}},
        {"downward stride 3", {10, 1, -3}, {{4, -12, 10}}},
        {"negative bounds", {-3, 3, 1, -1, 0, 1}, {{7, 4, -3}, {2, 28, -1}}},
        {"zero stride selects nothing", {1, 10, 0, 1, 2, 1}, {{0, 0, 1}, {2, 40, 1}}},
    };
    int base = 0;
    for (const Case &c : cases) {
        const auto rank = static_cast<int32_t>(c.triples.size() / 3);
        Dope d(rank);
        // The pattern differs from all expected values, so a word the call leaves alone fails its
        // check, including words 2 and 5, where a zeroed descriptor would hide the omission.
        for (size_t w = 0; w < 6 + 3 * c.dims.size(); ++w) d.word(w) = 0x5A5A5A5A5A5A5A5A;
        for_descriptor_assign(d.get(), &base, 4, -1, rank, c.triples.data());
        EXPECT_EQ(d.word(0), kit::address(&base)) << c.name;
        EXPECT_EQ(d.word(1), 4) << c.name;
        EXPECT_EQ(d.word(2), 0) << c.name;
        EXPECT_EQ(d.word(3), 0x7) << c.name;   // only defined, foreign and contiguous stay
        EXPECT_EQ(d.word(4), rank) << c.name;
        EXPECT_EQ(d.word(5), 0) << c.name;
        for (size_t i = 0; i < c.dims.size(); ++i) {
            EXPECT_EQ(d.triple(i, 0), c.dims[i].extent) << c.name << " dim " << i;
            EXPECT_EQ(d.triple(i, 1), c.dims[i].stride) << c.name << " dim " << i;
            EXPECT_EQ(d.triple(i, 2), c.dims[i].lower) << c.name << " dim " << i;
        }
    }

    // Flags other than 0x1, 0x2, 0x4 are dropped; a negative rank is stored
    // sign-extended and touches no triple.
    Dope d(1);
    // With rank -1 no triple may be written, and the 99 planted here shows a stray write.
    d.triple(0, 0) = 99;
    const int32_t none[3] = {};
    for_descriptor_assign(d.get(), nullptr, 8, 0x85, -1, none);
    EXPECT_EQ(d.word(3), 0x5);
    EXPECT_EQ(d.word(4), -1);
    EXPECT_EQ(d.triple(0, 0), 99);
}

// The size is the element length for rank 0 or below, and otherwise the last rank dimension's
// extent times its stride: 4 * 24 = 96. With a codimension present the answer is still 3 * 8 = 24,
// not 5 * 1000. A null descriptor gives -1.
TEST(DopeVectorSize, NullScalarAndLastDimension) {
    EXPECT_EQ(_f90_dope_vector_size(nullptr), -1);
    EXPECT_EQ(_f90_dope_vector_size(Dope(0).elem_len(24).get()), 24);
    EXPECT_EQ(_f90_dope_vector_size(Dope(-2).elem_len(24).get()), 24);
    EXPECT_EQ(_f90_dope_vector_size(Dope(2).elem_len(8).dim(0, 3, 8).dim(1, 4, 24).get()), 96);
    // The codimensions that follow are not the last dimension.
    EXPECT_EQ(_f90_dope_vector_size(Dope(1, 1).elem_len(8).dim(0, 3, 8).codim(0, 5, 1000).get()), 24);
}

// The result starts as the 64-bit value 1, and a matching entry overwrites as many low bytes as
// its size says. So 0x12345 stored in 2 bytes reads back as 0x2345, and a list with no match
// leaves the 1.
TEST(LenParamVal, LastMatchingEntryReplacesItsBytes) {
    struct Case {
        const char *name;
        TypeInfo list;
        int64_t identifier;
        // Expected result; the rows that find no matching entry expect the default 1.
        int64_t value;
    } cases[] = {
        {"2-byte value", TypeInfo().len_param(2, 16, 0x12345), 16, 0x2345},
        {"no such identifier", TypeInfo().len_param(2, 16, 0x12345), 24, 1},
        {"1-byte value over the default", TypeInfo().len_param(1, 8, 0x1FF), 8, 0xFF},
        {"8-byte value", TypeInfo().len_param(8, 8, -5), 8, -5},
        {"4-byte value", TypeInfo().len_param(4, 0, 0x123456789), 0, 0x23456789},
        {"last wins", TypeInfo().len_param(4, 8, 7).len_param(4, 8, 9), 8, 9},
        // A shorter last entry replaces only its own bytes.
        {"mixed sizes", TypeInfo().len_param(4, 8, 0x11223344).len_param(1, 8, 0x55), 8, 0x11223355},
        {"other codes ignored", TypeInfo().add(0, 16, 77).add(5, 16, 78).add(6, 16, 79), 16, 1},
        {"empty list", TypeInfo(), 16, 1},
    };
    for (Case &c : cases) EXPECT_EQ(for_get_len_param_val(c.list.get(), c.identifier), c.value) << c.name;
    EXPECT_EQ(for_get_len_param_val(nullptr, 16), 1);
}

TEST(DynTypNoPdt, ChainsOfNames) {
    const int no_pdt = 0;
    // Serves only as an address to compare with: it equals no node of a chain, so getting it back
    // can be told apart from getting the head back.
    const auto *none = reinterpret_cast<const dyntyp *>(&no_pdt);
    DynChain equal({"point", "point"}, none);
    // One name is a prefix of the other, so a comparison that stops at the shorter length would
    // wrongly match them.
    DynChain different({"point", "pointer"}, none);
    // Two missing names do not count as equal names; the head comes back, as it does for different
    // names.
    DynChain unnamed({nullptr, nullptr}, none);
    DynChain single({"point"}, none);
    // The first pair of names differs and the second pair matches. The expected result is still
    // the second constructor argument, so comparing the head with its neighbour alone is not
    // enough.
    DynChain three({"a", "point", "point"}, none);
    EXPECT_EQ(for_get_dyntyp_no_pdt(equal.get()), none);
    EXPECT_EQ(for_get_dyntyp_no_pdt(different.get()), different.get());
    EXPECT_EQ(for_get_dyntyp_no_pdt(unnamed.get()), unnamed.get());
    EXPECT_EQ(for_get_dyntyp_no_pdt(single.get()), single.get());
    EXPECT_EQ(for_get_dyntyp_no_pdt(three.get()), none);
    EXPECT_EQ(for_get_dyntyp_no_pdt(nullptr), nullptr);
}

// Gathers the five outputs of for__get_descr_parts so that a test can check them by name.
struct Parts {
    void *base;
    xdesc_ext *ext;
    dope_vector *shape;
    uint64_t flags, shape_flags;
};
Parts parts_of(XDesc &x, void *object) {
    // Zeroed first, so an output the call does not write reads as null or 0 instead of a leftover
    // value.
    Parts p{};
    for__get_descr_parts(x.get(), object, &p.base, &p.ext, &p.shape, &p.flags, &p.shape_flags);
    return p;
}

// Walks through the ways the object argument is read, which the flags decide: as the object
// itself, as a dope vector that carries the shape, or as the address of a variable holding the
// object's address.
TEST(DescrParts, ObjectArgumentRule) {
    int object = 0;
    int *variable = &object;

    // Shape in the xdesc: the extension after its rank + corank triples.
    XDesc own(Dope(2, 1).flags(dv::defined | dv::allocatable).elem_len(4));
    Parts p = parts_of(own, &object);
    EXPECT_EQ(p.base, &object);
    EXPECT_EQ(p.shape, own.get());
    // Six header words take 48 bytes and each triple 24, so rank 2 plus corank 1 puts the
    // extension at 48 + 72 = 120 bytes.
    EXPECT_EQ(kit::address(p.ext), kit::address(own.get()) + 48 + 24 * 3);
    EXPECT_EQ(kit::address(p.ext), own.ext_address());
    EXPECT_EQ(p.flags, dv::defined | dv::allocatable);
    EXPECT_EQ(p.shape_flags, p.flags);

    // 0x20: the object argument is the dope vector; its rank and corank place
    // the extension, whatever the xdesc's own words say.
    Dope shape = Dope(3).base(&object).flags(dv::defined | dv::contiguous);
    XDesc in_object = XDesc::shape_in_object(shape, dv::final_descriptor);
    // A rank of 0 in the xdesc would put the extension straight after the header, so the address
    // check below passes only if the rank is taken from the dope vector.
    in_object.word(kit::dw::rank) = 0;
    p = parts_of(in_object, shape.get());
    EXPECT_EQ(p.base, &object);
    EXPECT_EQ(p.shape, shape.get());
    EXPECT_EQ(kit::address(p.ext), in_object.ext_address());
    EXPECT_EQ(p.flags, dv::shape_in_object | dv::final_descriptor);
    // The two flag words now come from different descriptors, whereas in the first case they are
    // the same word.
    EXPECT_EQ(p.shape_flags, dv::defined | dv::contiguous);

    // 0x40 without 0x2: the argument addresses the variable with the address.
    XDesc indirect = XDesc::scalar(4, dv::indirect_scalar | dv::defined);
    EXPECT_EQ(parts_of(indirect, &variable).base, &object);
    // A null argument must give a null base without being read through.
    EXPECT_EQ(parts_of(indirect, nullptr).base, nullptr);
    EXPECT_EQ(parts_of(indirect, &variable).shape, indirect.get());

    // 0x40 with 0x2: the argument is the object's own address.
    XDesc own_address = XDesc::scalar(4, dv::indirect_scalar | dv::foreign);
    EXPECT_EQ(parts_of(own_address, &object).base, &object);
}

// Word 8 of the extension is cleared when defined is set and neither length_dependent nor
// parameterized is. Descriptors without defined keep it, even with no flag set.
TEST(DescrParts, ExtensionWord8KeptOnlyForParameterizedForms) {
    CompList lengths;
    lengths.add(kestle::comp::embedded, 0, nullptr);
    struct Case {
        uint64_t flags;
        bool kept;
    } const cases[] = {
        {dv::defined, false},
        {dv::defined | dv::length_dependent, true},
        {dv::defined | dv::parameterized, true},
        {0, true},
        {dv::allocatable, true},
    };
    for (const Case &c : cases) {
        // Built anew for each case, because the call can change the descriptor it is given.
        XDesc x(Dope(1).flags(c.flags).dim(0, 2, 4));
        x.len_components(lengths);
        int object = 0;
        const Parts p = parts_of(x, &object);
        // Reads the word back from the descriptor itself, which shows that the call clears it in
        // place and not just in what it returns.
        EXPECT_EQ(x.ext(8), c.kept ? kit::address(lengths.get()) : 0) << std::hex << c.flags;
        EXPECT_EQ(p.ext->len_components, c.kept ? lengths.get() : nullptr) << std::hex << c.flags;
    }
}

TEST(ListAndCount, HeaderLowHalfCounts) {
    // Starts at a value no list here has, so the 0 for a null list must have been written.
    int32_t count = 77;
    EXPECT_EQ(for__get_list_and_count(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);

    CompList l;
    // The upper half of the header is filled with a nonzero value, which must not reach the count
    // of 2; the entries begin right after this 8-byte header.
    l.add(0, 8, nullptr).add(1, 16, nullptr).header_high(0xFFFF);
    comp_entry *first = for__get_list_and_count(l.get(), &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kit::address(first), kit::address(l.get()) + 8);
    EXPECT_EQ(first[1].kind, 1);
    EXPECT_EQ(first[1].offset, 16);
}

// The lookup goes through the type information to the entry that points to the assignment list,
// then returns that list's first entry and count. Other entries stand before it, so the search
// cannot stop at the first one.
TEST(DefAssignList, TheCodeFiveEntryLeadsToIt) {
    CompList assignments;
    assignments.add(kestle::comp::def_assign, 0, nullptr).add(kestle::comp::def_assign, 32, nullptr);
    int image = 0;
    TypeInfo with;
    with.default_init(&image).len_param(4, 8, 3).def_assign(assignments);
    int32_t count = 77;
    comp_entry *first = for__get_def_assign_list_and_count(with.get(), &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kit::address(first), kit::address(assignments.get()) + 8);

    TypeInfo without;
    without.default_init(&image).len_param(4, 8, 3);
    TypeInfo empty;
    // When the type information exists but has no such entry, the result is null and the count
    // keeps its old value. Callers must test the pointer before using the count.
    for (TypeInfo *t : {&without, &empty}) {
        count = 77;
        EXPECT_EQ(for__get_def_assign_list_and_count(t->get(), &count), nullptr);
        EXPECT_EQ(count, 77);
    }
    // A null argument behaves differently from an empty list: here the count is set to 0.
    EXPECT_EQ(for__get_def_assign_list_and_count(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
