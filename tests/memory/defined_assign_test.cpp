// Components with a defined assignment inside a derived-type assignment:
// how the ASSIGNMENT(=) procedure is called (addresses, the record's
// descriptors, a scalar descriptor of an embedded xdesc), storage for the
// left side first, and how the component lists merge by offset.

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
namespace da = kestle::da;
namespace dw = kit::dw;
namespace watch = kit::alloc_watch;
using kit::CompList;
using kit::DefAssignRecord;
using kit::Dope;
using kit::Elements;
using kit::TypeInfo;
using kit::XDesc;

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// What the procedure saw at each call: its arguments, and for a descriptor
// argument the base and flags words at the time of the call.
struct Call {
    void *lhs, *rhs;
    int64_t lhs_base, rhs_base;
    uint64_t lhs_flags, rhs_flags;
    char tag;
};
std::vector<Call> calls;
const void *lhs_descriptor = nullptr;   // arguments the test knows to be descriptors
const void *rhs_descriptor = nullptr;

Call record(void *l, void *r, char tag) {
    Call c{l, r, 0, 0, 0, 0, tag};
    if (l == lhs_descriptor) {
        c.lhs_base = kit::address(static_cast<dope_vector *>(l)->base);
        c.lhs_flags = static_cast<dope_vector *>(l)->flags;
    }
    if (r == rhs_descriptor) {
        c.rhs_base = kit::address(static_cast<dope_vector *>(r)->base);
        c.rhs_flags = static_cast<dope_vector *>(r)->flags;
    }
    return c;
}
void assign_a(void *l, void *r) { calls.push_back(record(l, r, 'A')); }
void assign_b(void *l, void *r) { calls.push_back(record(l, r, 'B')); }
void assign_c(void *l, void *r) { calls.push_back(record(l, r, 'C')); }

// Storage of an inline component: the component type's xdesc says the
// object argument is the object.
XDesc inline_type(int64_t len) { return XDesc::scalar(len, dv::defined | dv::foreign | dv::indirect_scalar); }

// Arrays of n elements of len bytes, each byte of element i set to i + seed,
// in storage of the test's own; described with the given lists.
struct Side {
    Elements storage;
    XDesc x;
    Side(int64_t n, int64_t len, unsigned char seed, kit::DynChain &type, TypeInfo *info, CompList *components)
        : storage(n, len), x(Dope(1).base(storage.data()).elem_len(len).flags(dv::defined).dim(0, n, len)) {
        for (int64_t i = 0; i < n; ++i) memset(storage.at(i), seed + static_cast<int>(i), static_cast<size_t>(len));
        x.dyn_type(type.get());
        if (info != nullptr) x.type_info(*info);
        if (components != nullptr) x.components(*components);
    }
    char *at(int64_t i, int64_t offset = 0) { return storage.at(i, offset); }
};

int32_t assign(Side &from, Side &to, int32_t flags = 0x1) {
    return for_alloc_assign(from.x.get(), from.storage.data(), to.x.get(), to.storage.data(), flags);
}

TEST(DefinedAssignment, ArgumentsPerCall) {
    // Two elements of 40 bytes; the component at 8 is three 8-byte elements.
    struct Case {
        const char *name;
        uint32_t flags;
        bool elemental;
        bool descriptors;
    } const cases[] = {
        {"addresses, elemental", da::elemental, true, false},
        {"descriptors, elemental", da::elemental | da::lhs_descriptor | da::rhs_descriptor, true, true},
        {"addresses, one call", 0, false, false},
        {"descriptors, one call", da::lhs_descriptor | da::rhs_descriptor, false, true},
    };
    for (const Case &c : cases) {
        kit::DynChain type{"d"};
        XDesc component_type = inline_type(24);
        Dope left = Dope(1).elem_len(8).flags(dv::defined | dv::indirect_scalar).dim(0, 3, 8);
        Dope right = left;
        DefAssignRecord rec(c.flags, 8, 3);
        rec.procedure(assign_a).xdesc(component_type).lhs(left).rhs(right);
        CompList assignments;
        assignments.add(kestle::comp::def_assign, 8, rec.get());
        TypeInfo info;
        info.def_assign(assignments);
        Side src(2, 40, 0x10, type, &info, nullptr), dst(2, 40, 0x60, type, &info, nullptr);
        lhs_descriptor = left.get();
        rhs_descriptor = right.get();
        calls.clear();
        ASSERT_EQ(assign(src, dst), 0) << c.name;

        const int per_element = c.elemental ? 3 : 1;
        ASSERT_EQ(calls.size(), static_cast<size_t>(2 * per_element)) << c.name;
        for (int64_t i = 0; i < 2; ++i) {
            for (int k = 0; k < per_element; ++k) {
                const Call &call = calls[static_cast<size_t>(i * per_element + k)];
                const int64_t l = kit::address(dst.at(i, 8 + 8 * k)), r = kit::address(src.at(i, 8 + 8 * k));
                if (c.descriptors) {
                    EXPECT_EQ(call.lhs, left.get()) << c.name;
                    EXPECT_EQ(call.rhs, right.get()) << c.name;
                    EXPECT_EQ(call.lhs_base, l) << c.name << " " << i << "," << k;
                    EXPECT_EQ(call.rhs_base, r) << c.name << " " << i << "," << k;
                    EXPECT_EQ(call.lhs_flags & dv::indirect_scalar, 0u) << c.name;
                    EXPECT_EQ(call.rhs_flags & dv::indirect_scalar, 0u) << c.name;
                } else {
                    EXPECT_EQ(kit::address(call.lhs), l) << c.name << " " << i << "," << k;
                    EXPECT_EQ(kit::address(call.rhs), r) << c.name << " " << i << "," << k;
                }
            }
            // The element's own bytes are copied, the component's left to the
            // procedure.
            EXPECT_EQ(static_cast<unsigned char>(*dst.at(i, 0)), 0x10 + i) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(*dst.at(i, 32)), 0x10 + i) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(*dst.at(i, 8)), 0x60 + i) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(*dst.at(i, 31)), 0x60 + i) << c.name;
        }
    }
    lhs_descriptor = rhs_descriptor = nullptr;
}

// The words of the left-hand descriptor at each call, and the storage the
// left side's field addresses then.
std::vector<std::vector<int64_t>> descriptors_seen;
const char *left_field = nullptr;
void *left_at_call = nullptr;

void probe(void *l, void *r) {
    const auto *w = static_cast<const int64_t *>(l);
    descriptors_seen.push_back(std::vector<int64_t>(w, w + 16));
    calls.push_back(Call{l, r, 0, 0, 0, 0, 'P'});
}
void probe_left(void *l, void *r) {
    left_at_call = reinterpret_cast<void *>(kit::word_at(left_field));
    calls.push_back(Call{l, r, 0, 0, 0, 0, 'P'});
}

TEST(DefinedAssignment, ScalarDescriptorOfAnEmbeddedXdesc) {
    // The field is an xdesc of a scalar whose word 0 addresses three 8-byte
    // elements; each elemental call gets a scalar descriptor with the
    // field's header and extension words, its base stepping.
    kit::DynChain type{"d"};
    DefAssignRecord rec(da::embedded_xdesc | da::elemental | da::lhs_descriptor, 8, 3);
    rec.procedure(probe);
    CompList assignments;
    assignments.add(kestle::comp::def_assign, 8, rec.get());
    TypeInfo info;
    info.def_assign(assignments);
    int64_t src_data[3] = {1, 2, 3}, dst_data[3] = {0, 0, 0};
    Side src(1, 8 + 128 + 8, 0x10, type, &info, nullptr), dst(1, 8 + 128 + 8, 0x60, type, &info, nullptr);
    for (auto [side, data] : {std::pair{&src, src_data}, std::pair{&dst, dst_data}}) {
        XDesc field(Dope(0).base(data).elem_len(8).flags(dv::defined).reserved(0x55));
        field.set_ext(1, 0x1111).set_ext(9, 0x9999);
        field.embed(side->at(0, 8));
    }
    descriptors_seen.clear();
    calls.clear();
    ASSERT_EQ(assign(src, dst), 0);
    ASSERT_EQ(descriptors_seen.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const std::vector<int64_t> &w = descriptors_seen[static_cast<size_t>(k)];
        EXPECT_EQ(w[dw::base], kit::address(&dst_data[k])) << k;
        EXPECT_EQ(w[dw::elem_len], 8) << k;
        EXPECT_EQ(w[dw::rank], 0) << k;
        EXPECT_EQ(w[dw::reserved], 0x55) << k;
        EXPECT_EQ(w[dw::dims + 1], 0x1111) << k;   // extension word 1
        EXPECT_EQ(w[dw::dims + 9], 0x9999) << k;   // extension word 9
        EXPECT_NE(calls[static_cast<size_t>(k)].lhs, dst.at(0, 8)) << "a descriptor of its own";
        EXPECT_EQ(calls[static_cast<size_t>(k)].rhs, &src_data[k]) << k;
    }
}

TEST(DefinedAssignment, LeftSideGetsStorageFirst) {
    // An allocatable component held as an address (0x10 | 0x8) of a 16-byte
    // object; 0x100 shapes the left side after the right side before the one
    // call.  Element 1's right side is unallocated: its left side is freed
    // and the procedure is not called.
    kit::DynChain type{"d"};
    XDesc component_type = XDesc::scalar(16, dv::defined | dv::allocatable | dv::indirect_scalar);
    DefAssignRecord rec(da::allocatable | da::address_field | da::obtain_storage | da::elemental, 16, 1);
    rec.procedure(probe_left).xdesc(component_type);
    CompList assignments;
    assignments.add(kestle::comp::def_assign, 8, rec.get());
    TypeInfo info;
    info.def_assign(assignments);
    Side src(2, 24, 0x10, type, &info, nullptr), dst(2, 24, 0x60, type, &info, nullptr);
    void *right = nullptr, *old_left = nullptr;
    for_allocate(16, &right, 0);
    for_allocate(16, &old_left, 0);
    kit::put_word(src.at(0, 8), kit::address(right));
    kit::put_word(dst.at(0, 8), 0);
    kit::put_word(src.at(1, 8), 0);
    kit::put_word(dst.at(1, 8), kit::address(old_left));
    left_field = dst.at(0, 8);
    calls.clear();
    calls.reserve(16);   // the procedure's log takes no heap call while watched
    watch::start();
    ASSERT_EQ(assign(src, dst), 0);
    watch::stop();
    ASSERT_EQ(calls.size(), 1u);
    void *left = reinterpret_cast<void *>(kit::word_at(dst.at(0, 8)));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(calls[0].lhs, left);
    EXPECT_EQ(calls[0].rhs, right);
    EXPECT_EQ(left_at_call, left);
    EXPECT_EQ(kit::word_at(dst.at(1, 8)), 0);
    if (watch::available) {
        EXPECT_EQ(watch::count_of(watch::op_posix_memalign), 1);
        EXPECT_EQ(watch::event(0).block, left);
        EXPECT_EQ(watch::event(0).size, 16u);
        EXPECT_EQ(watch::find(watch::op_free, old_left), 1);
    }
    for_deallocate(left, 0);
    for_deallocate(right, 0);
}

TEST(DefinedAssignment, EntriesAtOneOffset) {
    // One component at offset 8 listed as a component (procedure A) and as a
    // length-dependent component (B; the 0x400 keeps extension word 8), and
    // with a defined assignment of the type (C).  SOURCE= processes A then B;
    // an assignment C alone.
    kit::DynChain type{"d"};
    XDesc component_type = inline_type(8);
    DefAssignRecord ra(0, 8, 1), rb(0, 8, 1), rc(0, 8, 1);
    ra.procedure(assign_a).xdesc(component_type);
    rb.procedure(assign_b).xdesc(component_type);
    rc.procedure(assign_c).xdesc(component_type);
    CompList components, dependent, assignments;
    components.add(kestle::comp::def_assign, 8, ra.get());
    dependent.add(kestle::comp::def_assign, 8, rb.get());
    assignments.add(kestle::comp::def_assign, 8, rc.get());
    TypeInfo info;
    info.def_assign(assignments);
    Side src(2, 24, 0x10, type, &info, &components);
    src.x.len_components(dependent);
    src.x.word(dw::flags) |= static_cast<int64_t>(dv::parameterized);

    XDesc fresh(Dope(1).elem_len(24).flags(dv::allocatable).dim(0, 0, 24));
    calls.clear();
    ASSERT_EQ(for_alloc_copy(src.x.get(), src.storage.data(), fresh.get(), nullptr, 0x1), 0);
    std::string order;
    for (const Call &c : calls) order += c.tag;
    EXPECT_EQ(order, "ABAB");
    char *copy = reinterpret_cast<char *>(fresh.word(dw::base));
    EXPECT_EQ(kit::address(calls[0].lhs), kit::address(copy + 8));
    EXPECT_EQ(kit::address(calls[2].lhs), kit::address(copy + 24 + 8));
    for_deallocate(copy, 0);

    Side dst(2, 24, 0x60, type, &info, &components);
    calls.clear();
    ASSERT_EQ(assign(src, dst), 0);
    order.clear();
    for (const Call &c : calls) order += c.tag;
    EXPECT_EQ(order, "CC");
}

// A type of 80 bytes with five inline components of 8 bytes at 8 to 40
// (procedure A) and defined assignments at 24 and 48 to 72 (C): nine merged
// entries, more than fit beside the engine.
struct WideType {
    kit::DynChain type{"w"};
    XDesc component_type = inline_type(8);
    DefAssignRecord ra{0, 8, 1}, rc{0, 8, 1};
    CompList components, assignments;
    TypeInfo info;
    WideType() {
        ra.procedure(assign_a).xdesc(component_type);
        rc.procedure(assign_c).xdesc(component_type);
        for (int64_t at = 8; at <= 40; at += 8) components.add(kestle::comp::def_assign, at, ra.get());
        assignments.add(kestle::comp::def_assign, 24, rc.get());
        for (int64_t at = 48; at <= 72; at += 8) assignments.add(kestle::comp::def_assign, at, rc.get());
        info.def_assign(assignments);
    }
};

TEST(DefinedAssignment, MergedListOnTheHeap) {
    WideType w;
    Side src(1, 80, 0x10, w.type, &w.info, &w.components), dst(1, 80, 0x60, w.type, &w.info, &w.components);
    calls.clear();
    calls.reserve(16);   // the procedure's log takes no heap call while watched
    watch::start();
    ASSERT_EQ(assign(src, dst), 0);
    watch::stop();
    std::string seen;
    for (const Call &c : calls)
        seen += c.tag + std::to_string(static_cast<char *>(c.lhs) - dst.at(0)) + " ";
    EXPECT_EQ(seen, "A8 A16 C24 A32 A40 C48 C56 C64 C72 ");
    if (watch::available) {
        EXPECT_EQ(watch::count_of(watch::op_malloc), 1);
        EXPECT_EQ(watch::count_of(watch::op_free), 1);
    }
}

TEST(DefinedAssignment, MergedListTheHeapCannotHold) {
    if (!watch::available) GTEST_SKIP() << "the heap watch is not available under the sanitizer";
    WideType w;
    Side src(1, 80, 0x10, w.type, &w.info, &w.components), dst(1, 80, 0x60, w.type, &w.info, &w.components);
    calls.clear();
    watch::start();
    watch::fail(watch::op_malloc, 0);
    EXPECT_EQ(assign(src, dst), 41);
    watch::stop();
    EXPECT_TRUE(calls.empty());

    const kit::ChildResult r = kit::run_child(
        [&] {
            watch::start();
            watch::fail(watch::op_malloc, 0);
            assign(src, dst, 0);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 41) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (41): insufficient virtual memory\n");
}

}  // namespace
