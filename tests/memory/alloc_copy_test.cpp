// ALLOCATE with SOURCE= and MOLD= of derived-type arrays whose elements
// hold allocatable components, and the checks every copy and assignment
// entry makes before it touches anything.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "tests/kit/alloc_watch.h"
#include "tests/kit/child.h"
#include "tests/kit/derived.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
namespace dw = kit::dw;
namespace watch = kit::alloc_watch;
using kit::Dope;
using kit::TypeT;
using kit::XDesc;

// EntryChecks compares the child's whole error output, so a stack trace after the message would
// break the comparison.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

using kit::base_of;
void warm_up() { kit::warm_allocator(); }
void release(XDesc &x) { EXPECT_EQ(kit::release(x), 0); }

TEST(AllocCopy, SourceGivesEveryComponentStorageOfItsOwn) {
    TypeT t;
    // The arguments are the extents, the component length of each element, the first value and the
    // lower bounds. Component values are 100 + 10 * i + k, with i and k counted from 0, so element
    // 3 holds 130 and 131.
    XDesc a = t.array({2, 3}, {2, 2, 2, 2, 2, 2}, 100, {0, 5});
    XDesc b = t.unallocated(2);
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_copy(a.get(), base_of(a), b.get(), nullptr, 0x1), 0);
    watch::stop();

    ASSERT_NE(base_of(b), nullptr);
    EXPECT_NE(base_of(b), base_of(a));
    EXPECT_NE(b.word(dw::flags) & dv::defined, 0u);
    EXPECT_EQ(b.ext(0), a.ext(0));   // the dynamic type
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(b.triple(d, dw::extent), a.triple(d, dw::extent)) << d;
        EXPECT_EQ(b.triple(d, dw::stride), a.triple(d, dw::stride)) << d;
        EXPECT_EQ(b.triple(d, dw::lower), a.triple(d, dw::lower)) << d;
    }
    if (watch::available) {
        // Seven is one block for the elements plus six for the components. The element block must
        // come first, and the loop below relies on component i being event i + 1.
        ASSERT_EQ(watch::count_of(watch::op_posix_memalign), 7);
        EXPECT_EQ(watch::event(0).block, base_of(b));
        EXPECT_EQ(watch::event(0).size, 6u * TypeT::len);
        EXPECT_EQ(watch::count_of(watch::op_free), 0);
        EXPECT_EQ(watch::count_of(watch::op_malloc), 0);
    }
    for (int64_t i = 0; i < 6; ++i) {
        char *from = TypeT::element(a, i), *to = TypeT::element(b, i);
        EXPECT_EQ(kit::word_at(to), kit::word_at(from)) << i;
        EXPECT_EQ(kit::word_at(to + TypeT::tail), kit::word_at(from + TypeT::tail)) << i;
        dope_vector *mine = TypeT::component(to);
        // Equal values at a different address show a deep copy; a plain byte copy of the element
        // would carry a's component address over.
        EXPECT_NE(mine->base, TypeT::component(from)->base) << i;
        EXPECT_EQ(kit::ints_of(mine), kit::ints_of(TypeT::component(from))) << i;
        if (watch::available) {
            EXPECT_EQ(watch::event(static_cast<size_t>(i) + 1).block, mine->base) << i;
        }
        static_cast<int32_t *>(mine->base)[0] = -1;   // b's component is b's alone
        EXPECT_EQ(kit::ints_of(TypeT::component(from))[0], 100 + 10 * i) << i;
    }
    release(b);
    release(a);
}

TEST(AllocCopy, SourceSectionGivesContiguousElementsFromOne) {
    // Every second element of a, through a pointer descriptor with its own
    // lower bound: the copy is dense, with lower bound 1.
    TypeT t;
    XDesc a = t.array({5}, {1, 2, 3, 4, 5}, 300);
    // The descriptor borrows a's storage and owns nothing, so only c and a are released at the
    // end. With the stride set to two element lengths on the next line, extent 3 selects elements
    // 0, 2 and 4 of a.
    XDesc section = t.describe(base_of(a), {3}, dv::defined, {7});
    section.triple(0, dw::stride) = 2 * TypeT::len;
    XDesc c = t.unallocated(1);
    ASSERT_EQ(for_alloc_copy(section.get(), base_of(a), c.get(), nullptr, 0x1), 0);
    EXPECT_EQ(c.triple(0, dw::extent), 3);
    EXPECT_EQ(c.triple(0, dw::stride), TypeT::len);
    // The section's 7 is dropped here, whereas the whole array in the first test hands on its
    // lower bounds 0 and 5.
    EXPECT_EQ(c.triple(0, dw::lower), 1);
    for (int64_t i = 0; i < 3; ++i) {
        char *from = TypeT::element(a, 2 * i), *to = TypeT::element(c, i);
        EXPECT_EQ(kit::word_at(to), 300 + 2 * i);
        EXPECT_EQ(kit::ints_of(TypeT::component(to)), kit::ints_of(TypeT::component(from))) << i;
        EXPECT_NE(TypeT::component(to)->base, TypeT::component(from)->base) << i;
    }
    release(c);
    release(a);
}

TEST(AllocCopy, UnallocatedComponentStaysUnallocated) {
    TypeT t;
    // A length of -1 leaves that element's component unallocated, so the two elements take both
    // paths through the component copy.
    XDesc a = t.array({2}, {-1, 3}, 500);
    XDesc b = t.unallocated(1);
    ASSERT_EQ(for_alloc_copy(a.get(), base_of(a), b.get(), nullptr, 0x1), 0);
    dope_vector *first = TypeT::component(TypeT::element(b, 0));
    // Flag and address both count: an empty block here would be an allocated component, which
    // Fortran tells apart from an unallocated one.
    EXPECT_EQ(first->flags & dv::defined, 0u);
    EXPECT_EQ(first->base, nullptr);
    EXPECT_EQ(kit::ints_of(TypeT::component(TypeT::element(b, 1))), (std::vector<int32_t>{510, 511, 512}));
    release(b);
    release(a);
}

TEST(AllocCopy, MoldTakesShapeAndTypeOnly) {
    // The default value: plain words 77 and 88, and an unallocated component
    // descriptor whose base and flags words hold leftovers.
    TypeT t;
    std::vector<char> image(TypeT::len, 0);
    kit::put_word(image.data(), 77);
    kit::put_word(image.data() + TypeT::tail, 88);
    // If an element kept these leftovers, it would claim an allocated component at 0x5A5A, an
    // address that no allocation returned.
    XDesc(Dope(1).base(reinterpret_cast<void *>(0x5A5A)).elem_len(4).flags(dv::allocatable | dv::defined).dim(0, 9, 4))
        .embed(image.data() + TypeT::comp);
    kit::TypeInfo info;
    info.default_init(image.data());
    XDesc a = t.array({2, 3}, {2, 2, 2, 2, 2, 2}, 700, {3, -2});
    a.type_info(info);
    XDesc b = t.unallocated(2);
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_mold(a.get(), base_of(a), b.get(), nullptr, 0x1), 0);
    watch::stop();
    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);   // the elements, and no component
        EXPECT_EQ(watch::event(0).size, 6u * TypeT::len);
    }
    EXPECT_EQ(b.ext(0), a.ext(0));
    EXPECT_NE(b.word(dw::flags) & dv::defined, 0u);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(b.triple(d, dw::extent), a.triple(d, dw::extent)) << d;
        EXPECT_EQ(b.triple(d, dw::lower), a.triple(d, dw::lower)) << d;
    }
    for (int64_t i = 0; i < 6; ++i) {
        char *e = TypeT::element(b, i);
        // The mold's own words start at 700, so 77 and 88 show that the elements were filled from
        // the default value.
        EXPECT_EQ(kit::word_at(e), 77) << i;
        EXPECT_EQ(kit::word_at(e + TypeT::tail), 88) << i;
        const dope_vector *c = TypeT::component(e);
        EXPECT_EQ(c->base, nullptr) << i;
        EXPECT_EQ(c->flags, 0u) << i;
        EXPECT_EQ(c->dim[0].extent, 9) << i;   // the rest is the default value's
    }
    release(b);
    release(a);
}

// Each entry check, with STAT= returned and without it the exit status.
struct CheckCase {
    const char *name;
    int32_t (*call)(int32_t flags);
    // Compared with both the returned value and the exit status, which works because these numbers
    // fit in the 8 bits of a POSIX exit status.
    int32_t number;
    const char *text;
};

// Copy and mold take the same arguments, so one template covers both. With flags 0 the call ends
// the process, so the releases after it matter for the STAT= run.
template <auto entry>
int32_t allocate_into_allocated(int32_t flags) {
    TypeT t;
    XDesc a = t.array({1}, {1}, 1), b = t.array({1}, {1}, 2);
    const int32_t rc = entry(a.get(), base_of(a), b.get(), base_of(b), flags);
    release(a);
    release(b);
    return rc;
}

int32_t copy_from_unallocated(int32_t flags) {
    TypeT t;
    // b is unallocated too, so the already-allocated check cannot fire and 190 must come from the
    // source.
    XDesc a = t.unallocated(1), b = t.unallocated(1);
    return for_alloc_copy(a.get(), nullptr, b.get(), nullptr, flags);
}

template <auto entry>
int32_t assign_into_unassociated_pointer(int32_t flags) {
    TypeT t;
    XDesc a = t.array({1}, {1}, 1);
    // With flags 0 and a null base, p is neither marked allocatable nor associated, which is the
    // state that leads to 122. It owns no storage to release.
    XDesc p = t.describe(nullptr, {1}, 0);
    const int32_t rc = entry(a.get(), base_of(a), p.get(), nullptr, flags);
    release(a);
    return rc;
}

int32_t assign_scalar_to_unallocated(int32_t flags) {
    TypeT t;
    kit::Elements s(1, TypeT::len);
    XDesc scalar = t.describe(s.data(), {}, dv::defined);
    XDesc b = t.unallocated(1);
    return for_alloc_assign(scalar.get(), s.data(), b.get(), nullptr, flags);
}

// Root type names "t" and "u", or no dynamic type at all.
template <bool null_type>
int32_t assign_other_type(int32_t flags) {
    TypeT t, u;
    kit::DynChain other({"u0", "u"});
    XDesc a = t.array({1}, {1}, 1), b = u.array({1}, {1}, 2);
    // The dynamic type sits in extension word 0, and zero there means none. The other branch
    // installs the chain whose root is "u".
    if (null_type) b.set_ext(0, 0);
    else b.dyn_type(other.get());
    const int32_t rc = for_alloc_assign(a.get(), base_of(a), b.get(), base_of(b), flags);
    release(a);
    release(b);
    return rc;
}

const CheckCase check_cases[] = {
    {"SOURCE= into allocated", allocate_into_allocated<for_alloc_copy>, 151, "allocatable array is already allocated"},
    {"MOLD= into allocated", allocate_into_allocated<for_alloc_mold>, 151, "allocatable array is already allocated"},
    {"SOURCE= from unallocated", copy_from_unallocated, 190, "for allocate(source=), source needs to be allocated"},
    {"into unassociated pointer", assign_into_unassociated_pointer<for_alloc_assign>, 122,
     "invalid attempt to assign into a pointer that is not associated"},
    {"v2 into unassociated pointer", assign_into_unassociated_pointer<for_alloc_assign_v2>, 122,
     "invalid attempt to assign into a pointer that is not associated"},
    {"scalar into unallocated", assign_scalar_to_unallocated, 123,
     "attempt to assign a scalar to an unallocated allocatable array"},
    {"other root name", assign_other_type<false>, 189, "LHS and RHS of an assignment statement have incompatible types"},
    {"null dynamic type", assign_other_type<true>, 189,
     "LHS and RHS of an assignment statement have incompatible types"},
};

TEST(AllocCopy, EntryChecks) {
    warm_up();
    for (const CheckCase &c : check_cases) {
        EXPECT_EQ(c.call(0x1), c.number) << c.name;
        const kit::ChildResult r = kit::run_child([&] { c.call(0); }, quiet());
        EXPECT_TRUE(r.exited && r.status == c.number) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, std::string("viruvi: severe (") + std::to_string(c.number) + "): " + c.text + "\n")
            << c.name;
    }
}

TEST(AllocCopy, ChecksComeBeforeAnyStorage) {
    // A failed check allocates and frees nothing.
    TypeT t;
    XDesc a = t.array({1}, {1}, 1), b = t.array({1}, {1}, 2);
    void *kept = base_of(b);
    XDesc scalar = t.describe(base_of(a), {}, dv::defined);
    XDesc empty = t.unallocated(1);
    warm_up();
    watch::start();
    EXPECT_EQ(for_alloc_copy(a.get(), base_of(a), b.get(), base_of(b), 0x1), 151);
    EXPECT_EQ(for_alloc_assign(scalar.get(), base_of(a), empty.get(), nullptr, 0x1), 123);
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }
    // An entry that freed or replaced b's old block before its check would change this address.
    EXPECT_EQ(base_of(b), kept);
    EXPECT_EQ(empty.word(dw::base), 0);
    release(a);
    release(b);
}

TEST(AllocCopy, PolymorphicDestinationSkipsTheTypeCheck) {
    TypeT t;
    XDesc a = t.array({2}, {1, 1}, 10), b = t.array({2}, {1, 1}, 20);
    // A zero dynamic type alone gives 189, as the null type row of check_cases shows; the
    // polymorphic flag is what lets the assignment through.
    b.set_ext(0, 0);
    b.word(dw::flags) |= static_cast<int64_t>(dv::polymorphic);
    EXPECT_EQ(for_alloc_assign(a.get(), base_of(a), b.get(), base_of(b), 0x1), 0);
    // The assignment fills in the type from a, so the word is zeroed again before the foreign
    // case; matching types would pass the check.
    EXPECT_EQ(b.ext(0), a.ext(0));
    // Element 1 of a holds 10 + 10 * 1 = 20. b's own element 1 began as 30, so the 20 shows that
    // the component was really assigned.
    EXPECT_EQ(kit::ints_of(TypeT::component(TypeT::element(b, 1))), (std::vector<int32_t>{20}));
    // Foreign storage keeps the check.
    b.set_ext(0, 0);
    // The foreign flag is added to the polymorphic one, not put in its place, so it takes
    // precedence over it.
    b.word(dw::flags) |= static_cast<int64_t>(dv::foreign);
    EXPECT_EQ(for_alloc_assign(a.get(), base_of(a), b.get(), base_of(b), 0x1), 189);
    // Taken off before the release so that b is described as ordinary storage again.
    b.word(dw::flags) &= ~static_cast<int64_t>(dv::foreign);
    release(a);
    release(b);
}

}  // namespace
