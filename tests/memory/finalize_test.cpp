// Finalization: the order of the final subroutine calls for objects, their
// elements, their components and their parent parts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
using kit::CompList;
using kit::DefAssignRecord;
using kit::Dope;
using kit::Elements;
using kit::XDesc;

using Call = std::pair<std::string, const void *>;
// Log of the final subroutine calls in order, each with a tag and the address it was given. It is
// shared by the tests, so each clears it before finalizing.
std::vector<Call> calls;

void final_t(void *p) { calls.emplace_back("t", p); }
void final_a(void *p) { calls.emplace_back("a", p); }
void final_b(void *p) { calls.emplace_back("b", p); }
void final_c(void *p) { calls.emplace_back("c", p); }
void final_parent(void *p) { calls.emplace_back("parent", p); }


// Expects the object's own final subroutine first, then its components in list order, then the
// parent part. The parent entry sits at offset 0, so its call receives the same address as the
// object's own.
TEST(Finalize, OwnThenComponentsThenParent) {
    // A scalar of 160 bytes: component a (kind 1) at 0, component b (kind 2,
    // its address stored at 8), component c (kind 0, an xdesc embedded at 16
    // whose object is the address in its word 0); kinds 3 and 4 are skipped.
    int b_object = 0, c_object = 0;
    Elements e(1, 160);
    // The slot at offset 8 holds the address of b_object, so the call for b must receive that
    // address and not the slot's.
    e.put(0, 8, kit::address(&b_object));
    XDesc c(Dope(0).base(&c_object).elem_len(4).flags(dv::defined));
    c.final_sub(final_c);
    e.embed(0, 16, c);   // 128 bytes: to 144
    XDesc a = XDesc::scalar(8, dv::defined);
    a.final_sub(final_a);
    XDesc b = XDesc::scalar(4, dv::defined | dv::indirect_scalar);
    b.final_sub(final_b);
    // Attached to the two entries that must be skipped. Its final subroutine logs "t", so
    // following either entry would add a second "t" to the log.
    XDesc never = XDesc::scalar(8, dv::defined);
    never.final_sub(final_t);
    DefAssignRecord record(0, 8, 1);
    record.xdesc(never);
    CompList components, parent;
    components.add(kestle::comp::separate, 0, a.get())
        .add(kestle::comp::template_desc, 16, never.get())
        .add(kestle::comp::indirect, 8, b.get())
        .add(kestle::comp::def_assign, 0, record.get())
        .add(kestle::comp::embedded, 16, nullptr);
    XDesc p = XDesc::scalar(160, dv::defined);
    p.final_sub(final_parent);
    parent.add(kestle::comp::separate, 0, p.get());
    XDesc t = XDesc::scalar(160, dv::defined);
    t.final_sub(final_t).final_components(components).parent_final(parent);

    calls.clear();
    for_finalize(t.get(), e.data());
    const std::vector<Call> expected = {
        {"t", e.data()}, {"a", e.data()}, {"b", &b_object}, {"c", &c_object}, {"parent", e.data()}};
    EXPECT_EQ(calls, expected);
}

// The object's own subroutine runs over all elements before the first component is finalized; the
// calls are not interleaved element by element. With subscripts 3 and 1 and a lower bound of 1,
// elements 2 and 0 are taken in that order in both passes.
TEST(Finalize, ElementalOverTheElements) {
    Elements e(4, 16);
    XDesc part = XDesc::scalar(16, dv::defined);
    part.final_sub(final_a);
    CompList components;
    components.add(kestle::comp::separate, 8, part.get());
    struct Case {
        const char *name;
        Dope shape;
        std::vector<Call> calls;
    } cases[] = {
        {"three elements", Dope(1).dim(0, 3, 16),
         {{"t", e.at(0)}, {"t", e.at(1)}, {"t", e.at(2)}, {"a", e.at(0, 8)}, {"a", e.at(1, 8)}, {"a", e.at(2, 8)}}},
        {"no element", Dope(1).dim(0, 0, 16), {}},
        {"vector subscripts 3, 1", Dope(1).vector_dim(0, {3, 1}, 1, 16),
         {{"t", e.at(2)}, {"t", e.at(0)}, {"a", e.at(2, 8)}, {"a", e.at(0, 8)}}},
    };
    for (Case &c : cases) {
        // The elemental flag is what makes the call repeat per element with the element's address.
        c.shape.elem_len(16).flags(dv::defined | dv::final_elemental);
        XDesc x(c.shape);
        x.final_sub(final_t).final_components(components);
        calls.clear();
        for_finalize(x.get(), e.data());
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

dope_vector *seen_shape = nullptr;
const void *seen_base = nullptr;
// Copies the base word during the call, because for_finalize puts the earlier value back before it
// returns.
void final_by_descriptor(void *d) {
    seen_shape = static_cast<dope_vector *>(d);
    seen_base = seen_shape->base;
}

TEST(Finalize, DescriptorArgument) {
    int object = 0, stale = 0;
    // The shape in the xdesc: its base word is the object's address during
    // the call and what it was afterwards.
    XDesc x(Dope(1).base(&stale).elem_len(4).flags(dv::defined | dv::final_descriptor).dim(0, 1, 4));
    x.final_sub(final_by_descriptor);
    for_finalize(x.get(), &object);
    EXPECT_EQ(seen_shape, x.get());
    EXPECT_EQ(seen_base, &object);
    // The descriptor's base was only borrowed for the call, so the stale address is back in place.
    EXPECT_EQ(x.word(kit::dw::base), kit::address(&stale));

    // The shape in the object argument.
    Dope shape = Dope(1).base(&object).elem_len(4).flags(dv::defined).dim(0, 1, 4);
    XDesc y = XDesc::shape_in_object(shape, dv::final_descriptor);
    y.final_sub(final_by_descriptor);
    // Cleared so that the check below cannot pass on what the first half of the test recorded.
    seen_shape = nullptr;
    for_finalize(y.get(), shape.get());
    EXPECT_EQ(seen_shape, shape.get());
    EXPECT_EQ(seen_base, &object);
}

// Two ways to have nothing to finalize: a descriptor without the defined flag, and a defined
// scalar whose address is null. In both, components are skipped too, and for the first also the
// parent.
TEST(Finalize, UndefinedObjectsAreLeftAlone) {
    int object = 0;
    XDesc part = XDesc::scalar(4, dv::defined);
    part.final_sub(final_a);
    CompList components;
    components.add(kestle::comp::separate, 0, part.get());
    XDesc x = XDesc::scalar(4, dv::allocatable);
    x.final_sub(final_t).final_components(components).parent_final(components);
    XDesc null_scalar = XDesc::scalar(4, dv::defined);
    null_scalar.final_sub(final_t).final_components(components);
    calls.clear();
    for_finalize(x.get(), &object);
    for_finalize(null_scalar.get(), nullptr);
    EXPECT_TRUE(calls.empty());
}

// A plain counter replaces the call log here, since over 2^31 log entries would need tens of
// gigabytes.
long elemental_calls = 0;
void count_call(void *) { ++elemental_calls; }

TEST(Finalize, DimensionBeyond32BitCounts) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "2^31 calls: a minute under the sanitizer; the plain build runs it";
#endif
    // 2^31 + 1 elements, all at one address (stride 0): each is finalized.
    int object = 0;
    // As a 32-bit value this extent would wrap to a negative number, and the elements would be
    // miscounted.
    const int64_t n = (int64_t{1} << 31) + 1;
    XDesc x(Dope(1).base(&object).elem_len(4).flags(dv::defined | dv::final_elemental).dim(0, n, 0));
    x.final_sub(count_call);
    for_finalize(x.get(), &object);
    EXPECT_EQ(elemental_calls, n);
}

}  // namespace
