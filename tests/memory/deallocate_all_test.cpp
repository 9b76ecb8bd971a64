// Deep deallocation and the set-up of parameterized objects, on element
// storage laid out as compiled code lays it out, with the heap watch
// showing which blocks are freed and in which order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "tests/kit/alloc_watch.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
namespace watch = kit::alloc_watch;
using kit::CompList;
using kit::Dope;
using kit::Elements;
using kit::TypeInfo;
using kit::XDesc;

constexpr uint64_t allocated = dv::defined | dv::allocatable | dv::contiguous;

void *allocate(int64_t bytes) {
    void *p = nullptr;
    EXPECT_EQ(for_allocate(bytes, &p, 0), 0);
    return p;
}

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// An allocatable rank-1 INTEGER(4) component of 10 elements, as an xdesc
// embedded in its element.
XDesc allocated_component(void *block) {
    return XDesc(Dope(1).base(block).elem_len(4).flags(allocated).dim(0, 10, 4));
}

// The thread's allocator word is made by its first use, with a heap call
// of its own: before the watch starts.
void warm_up() { for_deallocate(allocate(1), 0); }

TEST(DeallocateAll, ComponentsBeforeTheArray) {
    // Element storage from ALLOCATE, so that the array's block is the one
    // the library frees.
    warm_up();
    const int64_t n = 3;
    std::vector<void *> blocks;
    void *array = allocate(160 * n);
    auto *raw = static_cast<char *>(array);
    for (int64_t i = 0; i < n; ++i) {
        blocks.push_back(allocate(40));
        allocated_component(blocks.back()).embed(raw + 160 * i + 8);
    }
    CompList list;
    list.add(kestle::comp::embedded, 8, nullptr);
    XDesc x(Dope(1).base(array).elem_len(160).flags(allocated).dim(0, n, 160));
    x.components(list);

    watch::start();
    const int32_t rc = for_deallocate_all(x.get(), array, 0x1);
    watch::stop();
    EXPECT_EQ(rc, 0);
    if (watch::available) {
        ASSERT_EQ(watch::count(), 4u);
        for (int64_t i = 0; i < n; ++i) EXPECT_EQ(watch::find(watch::op_free, blocks[i]), i);
        EXPECT_EQ(watch::find(watch::op_free, array), 3);
    }
    EXPECT_EQ(x.word(kit::dw::base), 0);
    EXPECT_EQ(x.word(kit::dw::flags) & dv::defined, 0u);
}

TEST(DeallocateAll, ComponentDescriptorsAreReset) {
    // Element storage of the test's own, marked foreign, so that the reset
    // component descriptors can be read afterwards.
    std::vector<void *> blocks;
    Elements e(3, 160);
    CompList list;
    list.add(kestle::comp::embedded, 8, nullptr);
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(allocate(40));
        e.embed(i, 8, allocated_component(blocks.back()));
    }
    XDesc x(Dope(1).base(e.data()).elem_len(160).flags(dv::defined | dv::foreign).dim(0, 3, 160));
    x.components(list);
    warm_up();
    watch::start();
    EXPECT_EQ(for_dealloc_all_nocheck(x.get(), e.data(), 0x1), 0);
    watch::stop();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.word(i, 8 + 8 * kit::dw::base), 0) << i;
        EXPECT_EQ(e.word(i, 8 + 8 * kit::dw::flags), static_cast<int64_t>(allocated & ~dv::defined)) << i;
    }
    // Foreign storage keeps its block and its description.
    EXPECT_EQ(x.word(kit::dw::base), kit::address(e.data()));
    EXPECT_EQ(x.word(kit::dw::flags), static_cast<int64_t>(dv::defined | dv::foreign));
    if (watch::available) {
        EXPECT_EQ(watch::count(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(watch::find(watch::op_free, blocks[i]), i);
    }
}

TEST(DeallocateAll, AnErrorStopsTheWalk) {
    // The second component claims to be allocated without storage: the
    // first stays released, the third and the array are untouched.
    std::vector<void *> blocks = {allocate(40), nullptr, allocate(40)};
    Elements e(3, 160);
    for (int i = 0; i < 3; ++i) e.embed(i, 8, allocated_component(blocks[i]));
    CompList list;
    list.add(kestle::comp::embedded, 8, nullptr);
    XDesc x(Dope(1).base(e.data()).elem_len(160).flags(allocated).dim(0, 3, 160));
    x.components(list);
    EXPECT_EQ(for_deallocate_all(x.get(), e.data(), 0x1), 153);
    EXPECT_EQ(e.word(0, 8), 0);
    EXPECT_EQ(e.word(2, 8), kit::address(blocks[2]));
    EXPECT_EQ(x.word(kit::dw::base), kit::address(e.data()));
    EXPECT_EQ(for__in_allocator(), 0);
    for_deallocate(blocks[2], 0);

    const kit::ChildResult r = kit::run_child(
        [] {
            Elements f(1, 160);
            f.embed(0, 8, allocated_component(nullptr));
            CompList l;
            l.add(kestle::comp::embedded, 8, nullptr);
            XDesc y(Dope(1).base(f.data()).elem_len(160).flags(dv::defined | dv::foreign).dim(0, 1, 160));
            y.components(l);
            for_dealloc_all_nocheck(y.get(), f.data(), 0);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 153) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (153): allocatable array or pointer is not allocated\n");
}

TEST(DeallocateAll, UndefinedAndForeignObjects) {
    int storage = 0;
    XDesc unallocated(Dope(1).elem_len(4).flags(dv::allocatable).dim(0, 3, 4));
    XDesc foreign(Dope(1).base(&storage).elem_len(4).flags(dv::defined | dv::foreign).dim(0, 1, 4));
    XDesc indirect = XDesc::scalar(4, dv::indirect_scalar | dv::defined | dv::allocatable);
    void *null_variable = nullptr;
    EXPECT_EQ(for_deallocate_all(unallocated.get(), nullptr, 0x1), 153);
    EXPECT_EQ(for_deallocate_all(indirect.get(), &null_variable, 0x1), 153);
    EXPECT_EQ(for_deallocate_all(foreign.get(), &storage, 0x1), 173);
    EXPECT_EQ(for_dealloc_all_nocheck(unallocated.get(), nullptr, 0x1), 0);
    EXPECT_EQ(for_dealloc_all_nopdtlen(unallocated.get(), nullptr, 0), 0);
    EXPECT_EQ(storage, 0);

    struct Case {
        void (*call)();
        int status;
        const char *text;
    } const cases[] = {
        {[] {
             XDesc x(Dope(1).elem_len(4).flags(dv::allocatable).dim(0, 3, 4));
             for_deallocate_all(x.get(), nullptr, 0);
         },
         153, "allocatable array or pointer is not allocated"},
        {[] {
             int s = 0;
             XDesc x(Dope(0).base(&s).elem_len(4).flags(dv::defined | dv::foreign));
             for_deallocate_all(x.get(), &s, 0);
         },
         173, "A pointer passed to DEALLOCATE points to an object that cannot be deallocated"},
    };
    for (const Case &c : cases) {
        const kit::ChildResult r = kit::run_child(c.call, quiet());
        EXPECT_TRUE(r.exited && r.status == c.status) << describe(r);
        EXPECT_EQ(r.err, std::string("viruvi: severe (") + std::to_string(c.status) + "): " + c.text + "\n");
    }
}

TEST(DeallocateAll, ComponentsOfAComponentAndAnIndirectScalar) {
    // A listed component that is neither allocatable nor length-dependent
    // (at offset 8 of a one-element foreign array): its own allocatable
    // component is freed, its storage stays and stays defined.
    void *inner = allocate(40);
    Elements e(1, 8 + 152);
    e.embed(0, 8, allocated_component(inner));
    CompList inner_list;
    inner_list.add(kestle::comp::embedded, 0, nullptr);
    XDesc component_type(Dope(0).elem_len(152).flags(dv::defined));
    component_type.components(inner_list);
    CompList outer_list;
    outer_list.add(kestle::comp::separate, 8, component_type.get());
    XDesc array(Dope(1).base(e.data()).elem_len(160).flags(dv::defined | dv::foreign).dim(0, 1, 160));
    array.components(outer_list);
    watch::start();
    EXPECT_EQ(for_dealloc_all_nocheck(array.get(), e.data(), 0x1), 0);
    watch::stop();
    EXPECT_EQ(e.word(0, 8), 0);                                          // the inner descriptor reset
    EXPECT_NE(component_type.word(kit::dw::flags) & dv::defined, 0u);   // the component stays defined
    if (watch::available) {
        EXPECT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::find(watch::op_free, inner), 0);
    }

    // An indirect scalar: freed through the variable, which becomes null;
    // the descriptor keeps 0x1.
    void *object = allocate(16);
    void *variable = object;
    XDesc scalar = XDesc::scalar(16, dv::indirect_scalar | dv::defined | dv::allocatable);
    watch::start();
    EXPECT_EQ(for_deallocate_all(scalar.get(), &variable, 0x1), 0);
    watch::stop();
    EXPECT_EQ(variable, nullptr);
    EXPECT_NE(scalar.word(kit::dw::flags) & dv::defined, 0u);
    if (watch::available) {
        EXPECT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::find(watch::op_free, object), 0);
    }
}

TEST(AllocPdtlen, LengthParameterInEveryElement) {
    unsigned char image[16];
    memset(image, 0xAB, sizeof image);
    TypeInfo info;
    info.default_init(image).len_param(4, 8, 10);
    struct Case {
        int64_t rank;
        int64_t n;
    } const cases[] = {{1, 4}, {0, 1}};
    for (const Case &c : cases) {
        Dope shape(c.rank);
        shape.elem_len(16).flags(dv::allocatable);
        if (c.rank == 1) shape.dim(0, c.n, 16);
        XDesc x(shape);
        x.type_info(info);
        ASSERT_EQ(for_alloc_pdtlen(x.get(), nullptr, 0x1), 0);
        auto *base = reinterpret_cast<unsigned char *>(x.word(kit::dw::base));
        ASSERT_NE(base, nullptr);
        EXPECT_NE(x.word(kit::dw::flags) & dv::defined, 0u);
        for (int64_t i = 0; i < c.n; ++i) {
            const unsigned char want[16] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB,
                                            10,   0,    0,    0,    0xAB, 0xAB, 0xAB, 0xAB};
            EXPECT_EQ(memcmp(base + 16 * i, want, 16), 0) << "rank " << c.rank << " element " << i;
        }
        EXPECT_EQ(for_deallocate_all(x.get(), base, 0x1), 0);
        EXPECT_EQ(x.word(kit::dw::base), 0);
    }
}

TEST(AllocPdtlen, LengthDependentComponentFromItsTemplate) {
    // A scalar object in storage of its own (defined foreign: it gets no new
    // storage) with a length-dependent INTEGER(4) array of 5 at offset 8.
    XDesc tmpl(Dope(1).elem_len(4).flags(dv::allocatable | dv::length_dependent).dim(0, 5, 4, 1));
    tmpl.set_ext(1, 0x7777);
    CompList dependent;
    dependent.add(kestle::comp::template_desc, 8, tmpl.get());
    TypeInfo info;
    info.len_param(4, 0, 5);
    Elements e(1, 8 + 152, 0x11);
    XDesc x(Dope(0).base(e.data()).elem_len(160).flags(dv::defined | dv::foreign | dv::parameterized));
    x.type_info(info).len_components(dependent);

    warm_up();
    watch::start();
    ASSERT_EQ(for_alloc_pdtlen(x.get(), e.data(), 0x1), 0);
    watch::stop();
    EXPECT_EQ(e.word(0, 0) & 0xFFFFFFFF, 5);
    // The field holds the template (with the base of the new storage and 0x1).
    dope_vector *field = e.desc(0, 8);
    void *storage = field->base;
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(field->flags, dv::allocatable | dv::length_dependent | dv::defined);
    EXPECT_EQ(field->dim[0].extent, 5);
    EXPECT_EQ(e.word(0, 8 + 48 + 24 + 8), 0x7777);   // extension word 1 came along
    if (watch::available) {
        ASSERT_EQ(watch::count(), 1u);
        EXPECT_EQ(watch::event(0).size, 20u);
        EXPECT_EQ(watch::event(0).block, storage);
    }
    EXPECT_EQ(tmpl.word(kit::dw::base), 0);   // the template itself is left alone

    // Without length storage it stays; the outer 0x400 reaches the component.
    watch::start();
    EXPECT_EQ(for_dealloc_all_nopdtlen(x.get(), e.data(), 0x1), 0);
    watch::stop();
    EXPECT_EQ(field->base, storage);
    EXPECT_NE(field->flags & dv::parameterized, 0u);
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }
    watch::start();
    EXPECT_EQ(for_dealloc_all_nocheck(x.get(), e.data(), 0x1), 0);
    watch::stop();
    EXPECT_EQ(field->base, nullptr);
    EXPECT_EQ(field->flags & dv::defined, 0u);
    if (watch::available) {
        EXPECT_EQ(watch::find(watch::op_free, storage), 0);
        EXPECT_EQ(watch::count(), 1u);
    }
}

TEST(AllocPdtlen, ObjectTooLargeForTheHeap) {
    unsigned char image[16] = {};
    TypeInfo info;
    info.default_init(image).len_param(4, 8, 10);
    XDesc x(Dope(1).elem_len(16).flags(dv::allocatable).dim(0, int64_t{1} << 58, 16));
    x.type_info(info);
    EXPECT_EQ(for_alloc_pdtlen(x.get(), nullptr, 0x1), 41);
    EXPECT_EQ(x.word(kit::dw::base), 0);
    EXPECT_EQ(x.word(kit::dw::flags) & dv::defined, 0u);

    const kit::ChildResult r = kit::run_child(
        [] {
            XDesc y(Dope(1).elem_len(16).flags(dv::allocatable).dim(0, int64_t{1} << 58, 16));
            for_alloc_pdtlen(y.get(), nullptr, 0);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 41) << describe(r);
    EXPECT_TRUE(r.err.ends_with("viruvi: severe (41): insufficient virtual memory\n")) << r.err;
}

}  // namespace
