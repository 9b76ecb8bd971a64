// Intrinsic assignment of derived-type objects with allocatable components:
// which storage is kept, freed or replaced (the heap watch shows it), what a
// scalar, an unallocated component or a foreign destination gives, and the
// walk stopped by an error.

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

// Without the stack trace a child's error output is the message alone, which lets a test compare
// the whole text.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

using kit::base_of;
// Tests that count heap events call this after building their objects and right before
// watch::start, so its own work stays out of the record.
void warm_up() { kit::warm_allocator(); }
// Frees the array with its components and expects status 0. Two arrays sharing a component block
// would have it freed twice here, so the assignments under test must copy deeply.
void release(XDesc &x) { EXPECT_EQ(kit::release(x), 0); }
// The integers held by the component of element i, counted from 0 whatever the array's lower
// bound.
std::vector<int32_t> values(XDesc &x, int64_t i) { return kit::ints_of(TypeT::component(TypeT::element(x, i))); }
// The address of the component's data, null when it is unallocated. Comparing it before and after
// an assignment tells kept storage from replaced storage.
void *component_block(XDesc &x, int64_t i) { return TypeT::component(TypeT::element(x, i))->base; }

TEST(AllocAssign, FittingStorageIsKeptAndRefilled) {
    TypeT t;
    // Three elements whose components have two integers each. The last number is the seed: element
    // i is tagged seed + i, and its component starts at seed + 10 * i, so b's components start at
    // 200, 210 and 220.
    XDesc a = t.array({3}, {2, 2, 2}, 100);
    XDesc b = t.array({3}, {2, 2, 2}, 200, {4});
    void *storage = base_of(a);
    std::vector<void *> blocks;
    for (int64_t i = 0; i < 3; ++i) blocks.push_back(component_block(a, i));
    warm_up();
    watch::start();
    // The source comes first, so this is a = b. With 0x1 an error comes back as the result; with 0
    // it ends the program, as the coarray test shows.
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 0);
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);   // nothing allocated or freed, not even a merged list
    }
    EXPECT_EQ(base_of(a), storage);
    // The shape fits, so a keeps its own bounds.
    EXPECT_EQ(a.triple(0, dw::lower), 1);
    for (int64_t i = 0; i < 3; ++i) {
        // The component keeps a's block while its contents become b's: the element's bytes cannot
        // simply be copied over, as that would put b's address in a.
        EXPECT_EQ(component_block(a, i), blocks[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(values(a, i), values(b, i)) << i;
        EXPECT_EQ(kit::word_at(TypeT::element(a, i)), 200 + i) << i;
        // The word behind the component is checked too, so a copy that stopped at the component
        // would show.
        EXPECT_EQ(kit::word_at(TypeT::element(a, i) + TypeT::tail), 1200 + i) << i;
    }
    release(a);
    release(b);
}

// Two elements cannot hold three, so a is freed as a whole and allocated anew. The seven events
// are two component frees, one array free, one array allocation and three component allocations.
TEST(AllocAssign, OtherCountFreesDeeplyThenAllocates) {
    TypeT t;
    XDesc a = t.array({2}, {2, 2}, 100);
    XDesc b = t.array({3}, {3, 3, 3}, 200, {-1});
    void *old_storage = base_of(a);
    void *old_blocks[] = {component_block(a, 0), component_block(a, 1)};
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 0);
    watch::stop();
    if (watch::available) {
        // The components, then the array, then new storage and new components.
        ASSERT_EQ(watch::count(), 7u);
        // find gives the position of the event in the record, so these three lines also fix the
        // order: the components go before the array that holds their addresses.
        EXPECT_EQ(watch::find(watch::op_free, old_blocks[0]), 0);
        EXPECT_EQ(watch::find(watch::op_free, old_blocks[1]), 1);
        EXPECT_EQ(watch::find(watch::op_free, old_storage), 2);
        EXPECT_EQ(watch::event(3).op, watch::op_posix_memalign);
        EXPECT_EQ(watch::event(3).size, 3u * TypeT::len);
        EXPECT_EQ(watch::event(3).block, base_of(a));
        // Each new component has three 4-byte integers, hence 12 bytes.
        for (size_t i = 4; i < 7; ++i) EXPECT_EQ(watch::event(i).size, 12u) << i;
    }
    EXPECT_EQ(a.triple(0, dw::extent), 3);
    // New storage takes the bounds of the source, unlike storage that fits.
    EXPECT_EQ(a.triple(0, dw::lower), -1);
    EXPECT_NE(a.word(dw::flags) & dv::defined, 0u);
    for (int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(values(a, i), values(b, i)) << i;
        EXPECT_NE(component_block(a, i), component_block(b, i)) << i;
    }
    release(a);
    release(b);
}

TEST(AllocAssign, UnallocatedSourceComponent) {
    TypeT t;
    XDesc a = t.array({2}, {2, 2}, 100);
    // A length of -1 makes the component unallocated, so element 0 of b has none while element 1
    // fits what a already holds.
    XDesc b = t.array({2}, {-1, 2}, 200);
    void *freed = component_block(a, 0);
    void *kept = component_block(a, 1);
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 0);
    watch::stop();
    if (watch::available) {
        // The one event is the free of a's first component; the second is refilled in place.
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::find(watch::op_free, freed), 0);
    }
    // Both the address and the defined bit must be cleared, or a later release would treat the
    // freed block as still allocated.
    const dope_vector *first = TypeT::component(TypeT::element(a, 0));
    EXPECT_EQ(first->base, nullptr);
    EXPECT_EQ(first->flags & dv::defined, 0u);
    EXPECT_EQ(component_block(a, 1), kept);
    EXPECT_EQ(values(a, 1), values(b, 1));
    // An unallocated destination component stays so.
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 0);
    EXPECT_EQ(TypeT::component(TypeT::element(a, 0))->flags & dv::defined, 0u);
    release(a);
    release(b);
}

// The destination components have lengths 1, 2 and none, so one scalar source meets a component of
// another size, one that fits and one that has to be allocated. All must end as 900, 901.
TEST(AllocAssign, ScalarIntoEveryElement) {
    TypeT t;
    kit::Elements s(1, TypeT::len);
    t.fill(s.data(), {2}, 900);
    XDesc scalar = t.describe(s.data(), {}, dv::defined);
    XDesc a = t.array({3}, {1, 2, -1}, 100);
    ASSERT_EQ(for_alloc_assign(scalar.get(), s.data(), a.get(), base_of(a), 0x1), 0);
    // The list starts with the scalar's own block and grows by each component checked, so no
    // element may share storage with the source or with an earlier element.
    std::vector<void *> seen = {TypeT::component(s.data())->base};
    for (int64_t i = 0; i < 3; ++i) {
        char *e = TypeT::element(a, i);
        EXPECT_EQ(kit::word_at(e), 900) << i;
        EXPECT_EQ(kit::word_at(e + TypeT::tail), 1900) << i;
        EXPECT_EQ(values(a, i), (std::vector<int32_t>{900, 901})) << i;
        for (void *other : seen) EXPECT_NE(component_block(a, i), other) << i;
        seen.push_back(component_block(a, i));
    }
    // A scalar has no shape of its own to impose, so the array keeps its three elements.
    EXPECT_EQ(a.triple(0, dw::extent), 3);
    // The elements belong to s, so a second descriptor marks them foreign; the call then frees the
    // component and leaves the element storage to s.
    XDesc own = t.describe(s.data(), {}, dv::defined | dv::foreign);
    EXPECT_EQ(for_dealloc_all_nocheck(own.get(), s.data(), 0x1), 0);   // the scalar's component
    release(a);
}

TEST(AllocAssign, KeepsTheLayoutOfItsDestination) {
    // A pointer to every second element of an array of 5, lower bound 4:
    // the three targets get b's values, the gaps keep theirs, and the
    // pointer still describes the same elements.
    TypeT t;
    XDesc big = t.array({5}, {1, 1, 1, 1, 1}, 100);
    XDesc p = t.describe(base_of(big), {3}, dv::defined, {4});
    // The stride is in bytes. Two element lengths make the pointer's elements 0, 1 and 2 fall on
    // elements 0, 2 and 4 of big.
    p.triple(0, dw::stride) = 2 * TypeT::len;
    XDesc b = t.array({3}, {1, 1, 1}, 200);
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), p.get(), base_of(big), 0x1), 0);
    EXPECT_EQ(p.triple(0, dw::stride), 2 * TypeT::len);
    EXPECT_EQ(p.triple(0, dw::lower), 4);
    // The described elements have gaps between them, so the contiguous bit must not appear after
    // the assignment.
    EXPECT_EQ(p.word(dw::flags) & dv::contiguous, 0u);
    // Elements 1 and 3 are the gaps and keep tags 101 and 103 and values 110 and 130. Element 2
    // receives b's element 1, hence tag 201 and value 210.
    const int64_t tags[] = {200, 101, 201, 103, 202};
    const int32_t firsts[] = {200, 110, 210, 130, 220};
    for (int64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(kit::word_at(TypeT::element(big, i)), tags[i]) << i;
        EXPECT_EQ(values(big, i), std::vector<int32_t>{firsts[i]}) << i;
    }
    release(big);
    release(b);
}

TEST(AllocAssign, SelfAssignmentLeavesEverythingAsItWas) {
    TypeT t;
    // The middle component is allocated with no elements, which must survive as well as the filled
    // ones.
    XDesc a = t.array({3}, {2, 0, 3}, 100);
    // The raw bytes include the component descriptors and so their addresses: a component moved to
    // another block would show even if its values were right.
    std::vector<char> elements(3 * TypeT::len);
    memcpy(elements.data(), base_of(a), elements.size());
    std::vector<std::vector<int32_t>> before;
    for (int64_t i = 0; i < 3; ++i) before.push_back(values(a, i));
    // The array's own descriptor is saved whole, as 8-byte words, so a changed flag or bound is
    // noticed too.
    const std::vector<int64_t> words(reinterpret_cast<int64_t *>(a.get()),
                                     reinterpret_cast<int64_t *>(a.get()) + a.bytes() / 8);
    warm_up();
    watch::start();
    // Source and destination are the same object. Freeing a component before copying it would
    // destroy the source.
    ASSERT_EQ(for_alloc_assign(a.get(), base_of(a), a.get(), base_of(a), 0x1), 0);
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }
    EXPECT_EQ(memcmp(elements.data(), base_of(a), elements.size()), 0);
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(values(a, i), before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(std::vector<int64_t>(reinterpret_cast<int64_t *>(a.get()),
                                   reinterpret_cast<int64_t *>(a.get()) + a.bytes() / 8),
              words);
    release(a);
}

TEST(AllocAssign, ForeignDestination) {
    TypeT t;
    XDesc b = t.array({3}, {1, 1, 1}, 200, {1});
    // The usual flags of an allocated array plus the bit saying that the storage is not the
    // descriptor's own to free.
    const uint64_t foreign = kit::allocated_flags | dv::foreign;

    // Another count: new storage, the old left to its owner, 0x2 gone; its
    // components were the object's and are freed.
    kit::Elements two(2, TypeT::len);
    // The old component addresses are saved now, since a describes other storage after the
    // assignment.
    t.fill(two.data(), {1, 1}, 100);
    void *blocks[] = {TypeT::component(two.at(0))->base, TypeT::component(two.at(1))->base};
    XDesc a = t.describe(two.data(), {2}, foreign);
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), two.data(), 0x1), 0);
    watch::stop();
    EXPECT_NE(base_of(a), two.data());
    EXPECT_EQ(a.word(dw::flags) & dv::foreign, 0u);
    EXPECT_EQ(a.triple(0, dw::extent), 3);
    if (watch::available) {
        // A position of -1 means that no such event was recorded.
        EXPECT_EQ(watch::find(watch::op_free, two.data()), -1);
        EXPECT_EQ(watch::find(watch::op_free, blocks[0]), 0);
        EXPECT_EQ(watch::find(watch::op_free, blocks[1]), 1);
    }
    // The new storage is a's own, so the ordinary release applies, unlike for c below.
    release(a);

    // The second form keeps foreign storage, its shape and 0x2.
    kit::Elements three(3, TypeT::len);
    t.fill(three.data(), {1, 1, 1}, 100);
    XDesc c = t.describe(three.data(), {3}, foreign, {9});
    // The counts agree here, three and three, so nothing has to be allocated for the array and c
    // keeps its lower bound 9.
    ASSERT_EQ(for_alloc_assign_v2(b.get(), base_of(b), c.get(), three.data(), 0x1), 0);
    EXPECT_EQ(base_of(c), three.data());
    EXPECT_EQ(c.triple(0, dw::lower), 9);
    EXPECT_NE(c.word(dw::flags) & dv::foreign, 0u);
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(values(c, i), values(b, i)) << i;
    // The elements belong to three, so only the components are given back through the descriptor.
    EXPECT_EQ(for_dealloc_all_nocheck(c.get(), three.data(), 0x1), 0);   // its components
    release(b);
}

TEST(AllocAssign, CoarrayThatNeedsStorage) {
    // Rank 1 with one codimension: the extension follows two triples.
    TypeT t;
    XDesc b = t.array({3}, {1, 1, 1}, 200);
    // The elements come from the heap, not from a kit::Elements, because release(a) frees them at
    // the end.
    char *storage = kit::new_elements(2, TypeT::len);
    t.fill(storage, {1, 1}, 100);
    Dope shape(1, 1);
    shape.base(storage).elem_len(TypeT::len).flags(kit::allocated_flags).dim(0, 2, TypeT::len).codim(0, 4, 1);
    XDesc a(shape);
    a.components(t.components).dyn_type(t.type.get());
    warm_up();
    watch::start();
    // Going from two elements to three would need new storage, which is refused for a coarray. The
    // refusal has to come before anything is freed: no heap event, and the base, extent and
    // component stay as they were.
    EXPECT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), storage, 0x1), 195);
    watch::stop();
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }
    EXPECT_EQ(base_of(a), storage);
    EXPECT_EQ(a.triple(0, dw::extent), 2);
    EXPECT_NE(TypeT::component(storage)->flags & dv::defined, 0u);

    // Flags of 0 ask for no status, so the error ends the process with 195 as its exit status;
    // hence the child. The first call left a intact, so the same assignment can be tried again.
    const kit::ChildResult r = kit::run_child(
        [&] { for_alloc_assign(b.get(), base_of(b), a.get(), storage, 0); }, quiet());
    EXPECT_TRUE(r.exited && r.status == 195) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (195): An allocatable coarray cannot be allocated by an assignment statement\n");
    release(a);
    release(b);
}

TEST(AllocAssign, StatStopsTheWalkKeepingEarlierComponents) {
    if (!watch::available) GTEST_SKIP() << "the heap watch is not available under the sanitizer";
    TypeT t;
    // No component of a is allocated, so each of the three needs exactly one allocation, while the
    // array itself fits.
    XDesc a = t.array({3}, {-1, -1, -1}, 100);
    XDesc b = t.array({3}, {2, 2, 2}, 200);
    warm_up();
    watch::start();
    // The count starts at 0: the first allocation succeeds and the second, for element 1, fails.
    watch::fail(watch::op_posix_memalign, 1);
    EXPECT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 41);
    watch::stop();
    EXPECT_EQ(values(a, 0), values(b, 0));
    // Element 1 failed and element 2 was not reached. Both must read as unallocated, or the
    // release below would follow an address that is not theirs.
    for (int64_t i = 1; i < 3; ++i) {
        const dope_vector *c = TypeT::component(TypeT::element(a, i));
        EXPECT_EQ(c->base, nullptr) << i;
        EXPECT_EQ(c->flags & dv::defined, 0u) << i;
    }
    // The error return must also leave the allocator, not just the walk.
    EXPECT_EQ(for__in_allocator(), 0);
    release(a);
    release(b);
}

// A 32-byte type whose component is held as an address at offset 8: a
// scalar of 12 bytes described by one static xdesc.
struct AddressHeld {
    // Layout of an element: its tag at 0, the component's address at 8 and a second tag at 24.
    static constexpr int64_t len = 32;
    kit::DynChain type{"h"};
    XDesc component = XDesc::scalar(12, dv::defined | dv::allocatable | dv::indirect_scalar);
    kit::CompList list;
    // The offset given here must match the one that array and held use for the address.
    AddressHeld() { list.add(kestle::comp::indirect, 8, component.get()); }
    // n elements tagged seed + i; element i's component holds 12 bytes of
    // seed + i, or is absent where `present` says so.
    XDesc array(const std::vector<bool> &present, unsigned char seed) {
        const auto n = static_cast<int64_t>(present.size());
        char *base = kit::new_elements(n, len);
        for (int64_t i = 0; i < n; ++i) {
            char *e = base + i * len;
            kit::put_word(e, seed + i);
            kit::put_word(e + 24, seed + 100 + i);
            // Stays null for an absent component, so the word at offset 8 becomes 0 and held
            // returns null.
            void *c = nullptr;
            if (present[static_cast<size_t>(i)]) {
                for_allocate(12, &c, 0);
                // Each of the 12 bytes gets the value seed + i, so blocks of different elements or
                // arrays can be told apart by content.
                memset(c, seed + static_cast<int>(i), 12);
            }
            kit::put_word(e + 8, kit::address(c));
        }
        XDesc x(Dope(1).base(base).elem_len(len).flags(kit::allocated_flags).dim(0, n, len));
        x.components(list).dyn_type(type.get());
        return x;
    }
    static char *element(XDesc &x, int64_t i) { return static_cast<char *>(base_of(x)) + i * len; }
    static unsigned char *held(XDesc &x, int64_t i) {
        return reinterpret_cast<unsigned char *>(kit::word_at(element(x, i) + 8));
    }
};

// The four elements cover three cases: present in both (0 and 3, block kept), present only in a
// (1, freed) and present only in b (2, allocated). That makes two heap events.
TEST(AllocAssign, AddressHeldComponents) {
    AddressHeld h;
    XDesc a = h.array({true, true, false, true}, 0x10);
    XDesc b = h.array({true, false, true, true}, 0x40);
    unsigned char *kept[] = {AddressHeld::held(a, 0), AddressHeld::held(a, 3)};
    unsigned char *freed = AddressHeld::held(a, 1);
    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 0);
    watch::stop();
    EXPECT_EQ(AddressHeld::held(a, 0), kept[0]);
    EXPECT_EQ(AddressHeld::held(a, 3), kept[1]);
    EXPECT_EQ(AddressHeld::held(a, 1), nullptr);
    ASSERT_NE(AddressHeld::held(a, 2), nullptr);
    EXPECT_NE(AddressHeld::held(a, 2), AddressHeld::held(b, 2));
    for (int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kit::word_at(AddressHeld::element(a, i)), 0x40 + i) << i;
        EXPECT_EQ(kit::word_at(AddressHeld::element(a, i) + 24), 0x40 + 100 + i) << i;
        // Element 1 holds no component on either side, and null must not go to memcmp.
        if (i != 1) {
            EXPECT_EQ(memcmp(AddressHeld::held(a, i), AddressHeld::held(b, i), 12), 0) << i;
        }
    }
    if (watch::available) {
        EXPECT_EQ(watch::find(watch::op_free, freed), 0);
        EXPECT_EQ(watch::count_of(watch::op_posix_memalign), 1);
        EXPECT_EQ(watch::count(), 2u);
    }

    // SOURCE=: storage of its own for every present component.
    XDesc c(Dope(1).elem_len(AddressHeld::len).flags(dv::allocatable).dim(0, 0, AddressHeld::len));
    // The destination starts unallocated with extent 0, so there is no old component to reuse and
    // the copy allocates its own for elements 0, 2 and 3.
    ASSERT_EQ(for_alloc_copy(b.get(), base_of(b), c.get(), nullptr, 0x1), 0);
    EXPECT_EQ(AddressHeld::held(c, 1), nullptr);
    for (int64_t i : {0, 2, 3}) {
        EXPECT_NE(AddressHeld::held(c, i), AddressHeld::held(b, i)) << i;
        EXPECT_EQ(memcmp(AddressHeld::held(c, i), AddressHeld::held(b, i), 12), 0) << i;
    }
    release(c);
    release(a);
    release(b);
}

TEST(AllocAssign, FailedComponentLeavesEveryElementsOwnBytes) {
    if (!watch::available) GTEST_SKIP() << "the heap watch is not available under the sanitizer";
    AddressHeld h;
    XDesc a = h.array({false, false, false}, 0x10);
    XDesc b = h.array({true, true, true}, 0x40);
    warm_up();
    watch::start();
    // As above, the second component allocation fails, here with components held by address.
    watch::fail(watch::op_posix_memalign, 1);
    EXPECT_EQ(for_alloc_assign(b.get(), base_of(b), a.get(), base_of(a), 0x1), 41);
    watch::stop();
    EXPECT_EQ(memcmp(AddressHeld::held(a, 0), AddressHeld::held(b, 0), 12), 0);
    for (int64_t i = 0; i < 3; ++i) {
        // The elements' own words come from b even behind the failure, so tags 0x41 and 0x42 are
        // expected next to absent components.
        EXPECT_EQ(kit::word_at(AddressHeld::element(a, i)), 0x40 + i) << i;
        if (i > 0) {
            // Leaving b's address here would make the two releases free the same block twice.
            EXPECT_EQ(AddressHeld::held(a, i), nullptr) << i;
        }
    }
    release(a);
    release(b);
}

}  // namespace
