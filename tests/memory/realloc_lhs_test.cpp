// Reallocation of allocatable left-hand sides and the shape check of
// pointer assignments, on descriptors laid out as compiled code lays them
// out, with the heap watch showing what is freed and allocated.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "tests/kit/alloc_watch.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;
namespace dw = kit::dw;
namespace watch = kit::alloc_watch;
using kit::Dope;

// The tests compare the whole flags word with this value, so a variable that has been given
// storage must carry these three bits and no others.
constexpr uint64_t allocated = dv::defined | dv::allocatable | dv::contiguous;

// Tests compare the child's error output whole, so a stack trace after the message line would
// break every comparison.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// Returning 1 lets the run time carry on after the message, so a child that installs this handler
// gets past the failed assignment and ends with status 0.
int32_t dismiss(int32_t *, int32_t *, char *, int64_t *, int32_t) { return 1; }

// The block comes from for_allocate, so for_realloc_lhs and for_deallocate are handed storage of
// the run time's own allocator. The caller must release it.
void *allocate(int64_t bytes) {
    void *p = nullptr;
    for_allocate(bytes, &p, 0);
    return p;
}

// An allocated array of REAL(8) with the given extents and lower bounds.
Dope real8(std::initializer_list<int64_t> extents, std::initializer_list<int64_t> lowers, int64_t corank = 0) {
    Dope d(static_cast<int64_t>(extents.size()), corank);
    int64_t n = 1;
    for (int64_t e : extents) n *= e;
    d.base(allocate(8 * n)).elem_len(8).flags(allocated);
    // Strides are in bytes and grow by each extent passed. Extents (3,4) give strides 8 and 24 in
    // a block of 96 bytes, which is contiguous as the flags claim. There must be as many lower
    // bounds as extents.
    int64_t stride = 8, k = 0;
    auto lower = lowers.begin();
    for (int64_t e : extents) {
        d.dim(k++, e, stride, *lower++);
        stride *= e;
    }
    if (corank != 0) d.codim(0, 1, 0, 1);
    return d;
}

// The value: only its element length and shape are read.
Dope value(int64_t elem_len, std::initializer_list<int64_t> extents, std::initializer_list<int64_t> lowers) {
    // Empty extents give rank 0, a scalar. The descriptor has no base and its strides are 0, so it
    // serves only calls that do not read the value's elements.
    Dope d(static_cast<int64_t>(extents.size()));
    d.elem_len(elem_len).flags(dv::defined);
    int64_t k = 0;
    auto lower = lowers.begin();
    for (int64_t e : extents) d.dim(k++, e, 0, *lower++);
    return d;
}

TEST(ReallocLhs, FittingStorageIsKept) {
    Dope l = real8({3, 4}, {1, 1});
    Dope same = value(8, {3, 4}, {0, -5});
    Dope scalar = value(8, {}, {});
    void *p = malloc(1);
    free(p);
    watch::start();
    // The shapes agree at (3,4) and so does the element length, so the storage stays. The value's
    // lower bounds 0 and -5 are not taken over: the variable still starts at 1 in both dimensions
    // afterwards.
    EXPECT_EQ(for_realloc_lhs(l.get(), same.get(), 0), l.get()->base);
    // A scalar conforms to an array of whatever shape, so here the element length alone decides.
    EXPECT_EQ(for_realloc_lhs(l.get(), scalar.get(), 0), l.get()->base);
    watch::stop();
    if (watch::available) {
        // Zero events means no new block was taken even for a moment. An unchanged base alone
        // would not show that.
        EXPECT_EQ(watch::count(), 0u);
    }
    EXPECT_EQ(l.triple(0, dw::lower), 1);
    EXPECT_EQ(l.triple(1, dw::lower), 1);
    // A vector-subscripted value of as many elements fits as well.
    Dope v = real8({3}, {1});
    // Three subscripts make an extent of 3, equal to that of v. The subscript values 4, 2 and 9
    // have no part in the decision.
    Dope section = Dope(1).elem_len(8).flags(dv::defined).vector_dim(0, {4, 2, 9}, 1, 8);
    EXPECT_EQ(for_realloc_lhs(v.get(), section.get(), 0), v.get()->base);
    for_deallocate(l.get()->base, 0);
    for_deallocate(v.get()->base, 0);
}

TEST(ReallocLhs, OtherShapeOrLengthIsReplaced) {
    // The last three fields are the state expected after the call. For a variable of rank 1 the
    // second extent and lower bound are fillers that the loop over rank does not reach.
    struct Case {
        const char *name;
        Dope l, r;
        int64_t elem_len;
        int64_t extents[2], lowers[2];
    };
    // An array value passes on its extents and its lower bounds, here 0 and 7. A scalar changes
    // the element length alone, so the second variable keeps extent 10 and lower bound 3. A
    // vector-subscripted value gives lower bound 1 in place of the variable's 5.
    Case cases[] = {
        {"(3,4) = (4,3)", real8({3, 4}, {1, 1}), value(8, {4, 3}, {0, 7}), 8, {4, 3}, {0, 7}},
        {"rank 1 of 10 = scalar of 20", real8({10}, {3}), value(20, {}, {}), 20, {10, 0}, {3, 0}},
        {"vector subscript", real8({2}, {5}), Dope(1).elem_len(8).flags(dv::defined).vector_dim(0, {1, 2, 3}, 4, 8),
         8, {3, 0}, {1, 0}},
    };
    for (Case &c : cases) {
        // The old address has to be saved here, because the call frees that block and overwrites
        // the base.
        void *old = c.l.get()->base;
        const int64_t rank = c.l.get()->rank;
        watch::start();
        void *p = for_realloc_lhs(c.l.get(), c.r.get(), 0);
        watch::stop();
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(c.l.get()->base, p) << c.name;
        EXPECT_EQ(c.l.get()->elem_len, c.elem_len) << c.name;
        EXPECT_EQ(c.l.get()->flags, allocated) << c.name;
        // This follows the layout a contiguous array must have: element length first, then the
        // product with each extent. In the first case it runs 8, 32, 96, and the final 96 is also
        // the byte size the new block must have. The other two end at 200 and 24.
        int64_t stride = c.elem_len;
        for (int64_t d = 0; d < rank; ++d) {
            EXPECT_EQ(c.l.triple(d, dw::extent), c.extents[d]) << c.name << " " << d;
            EXPECT_EQ(c.l.triple(d, dw::lower), c.lowers[d]) << c.name << " " << d;
            EXPECT_EQ(c.l.triple(d, dw::stride), stride) << c.name << " " << d;
            stride *= c.extents[d];
        }
        if (watch::available) {
            // Two events in this order: the old block is freed at index 0, then the new one is
            // taken at index 1. The old elements are therefore gone before the new storage exists.
            ASSERT_EQ(watch::count(), 2u) << c.name;
            EXPECT_EQ(watch::find(watch::op_free, old), 0) << c.name;
            EXPECT_EQ(watch::event(1).op, watch::op_posix_memalign) << c.name;
            EXPECT_EQ(watch::event(1).size, static_cast<size_t>(stride)) << c.name;
        }
        for_deallocate(p, 0);
    }
}

TEST(ReallocLhs, UnallocatedVariable) {
    // With rank 0 there is no shape to find, so a scalar value can allocate the variable. Its
    // element length changes from 4 to the value's 24.
    Dope l = Dope(0).elem_len(4).flags(dv::allocatable);
    Dope r = value(24, {}, {});
    void *p = for_realloc_lhs(l.get(), r.get(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(l.get()->elem_len, 24);
    EXPECT_EQ(l.get()->flags, allocated);
    for_deallocate(p, 0);

    const kit::ChildResult c = kit::run_child(
        [] {
            // A scalar brings no extents, and an unallocated array has none of its own, so there
            // is no size to allocate. The error ends the process, hence the child.
            Dope array = Dope(1).elem_len(4).flags(dv::allocatable).dim(0, 0, 4);
            Dope s = value(4, {}, {});
            for_realloc_lhs(array.get(), s.get(), 0);
        },
        quiet());
    EXPECT_TRUE(c.exited && c.status == 123) << describe(c);
    EXPECT_EQ(c.err, "viruvi: severe (123): attempt to assign a scalar to an unallocated allocatable array\n");
}

TEST(ReallocLhs, CoarrayIsLeftAsItWas) {
    const kit::ChildResult c = kit::run_child(
        [] {
            // Extents 3 and 4 differ, so the assignment would need new storage. That is what a
            // coarray may not get.
            Dope l = real8({3}, {1}, 1);
            Dope r = value(8, {4}, {1});
            for_realloc_lhs(l.get(), r.get(), 0);
        },
        quiet());
    EXPECT_TRUE(c.exited && c.status == 195) << describe(c);
    EXPECT_EQ(c.err, "viruvi: severe (195): An allocatable coarray cannot be allocated by an assignment statement\n");

    // A handler that dismisses the message finds the variable untouched.
    const kit::ChildResult d = kit::run_child(
        [] {
            for__establish_user_error_handler(dismiss, nullptr, nullptr, nullptr);
            Dope l = real8({3}, {1}, 1);
            // The copy takes in each 8-byte word of the descriptor, the codimension included, so a
            // change to a single bound or flag shows up in the comparison.
            const std::vector<int64_t> before(reinterpret_cast<int64_t *>(l.get()),
                                              reinterpret_cast<int64_t *>(l.get()) + l.bytes() / 8);
            Dope r = value(8, {4}, {1});
            watch::start();
            void *p = for_realloc_lhs(l.get(), r.get(), 0);
            watch::stop();
            const std::vector<int64_t> after(reinterpret_cast<int64_t *>(l.get()),
                                             reinterpret_cast<int64_t *>(l.get()) + l.bytes() / 8);
            // A result of -1 from find means that no free of this block was recorded. Where the
            // watch is not available this part counts as passed.
            const bool kept = !watch::available || watch::find(watch::op_free, l.get()->base) == -1;
            // The first value shows that the result is null although the variable still has its
            // storage. Callers cannot take a null result to mean that the variable is unallocated.
            printf("%d %d %d", p == nullptr, before == after, kept);
        },
        quiet());
    EXPECT_TRUE(d.exited && d.status == 0) << describe(d);
    EXPECT_EQ(d.out, "1 1 1");
}

TEST(ReallocLhs, FailedAllocationUnderStat) {
    // More than the heap holds: with STAT= the variable ends unallocated,
    // with a null base, and the result is null.
    for (const int64_t extent : {int64_t{1} << 58, int64_t{1} << 62}) {   // too large, and past 64 bits
        Dope l = real8({2}, {1});
        // At 8 bytes an element, 2**58 elements need 2**61 bytes, which fits in 64 bits but cannot
        // be served. 2**62 elements need 2**65, so the multiplication itself overflows and must
        // not wrap to a small size.
        Dope r = value(8, {extent}, {1});
        // Bit 0x1 stands for STAT=, so the failure comes back to the caller instead of ending the
        // program.
        EXPECT_EQ(for_realloc_lhs(l.get(), r.get(), 0x1), nullptr) << extent;
        EXPECT_EQ(l.get()->base, nullptr) << extent;
        EXPECT_EQ(l.get()->flags & (dv::defined | dv::contiguous), 0u) << extent;
    }
}

TEST(CheckShape, ReportsTheFirstDifferingDimension) {
    double x[42];
    Dope a = Dope(2).base(x).elem_len(8).flags(dv::defined).dim(0, 5, 8).dim(1, 6, 40);
    Dope same = Dope(2).base(x).elem_len(8).flags(dv::defined).dim(0, 5, 8, 3).dim(1, 6, 40, 0);
    Dope scalar = Dope(0).base(x).elem_len(8).flags(dv::defined);
    // Extents alone are compared, so the lower bounds 3 and 0 do no harm. Passing means that the
    // call returns, since a mismatch would end the test program.
    for_check_shape(a.get(), same.get());
    for_check_shape(a.get(), scalar.get());

    struct Case {
        void (*call)();
        // An exit status keeps the low eight bits of the message number: 747 arrives as 235 and
        // 659 as 147.
        int status;
        const char *text;
    } const cases[] = {
        {[] {
             double y[42];
             Dope p = Dope(2).base(y).elem_len(8).flags(dv::defined).dim(0, 5, 8).dim(1, 6, 40);
             // The first extents agree at 5, so the report names the second. Dimensions are
             // counted from 1, and the extent of the first argument comes before that of the
             // second.
             Dope q = Dope(2).base(y).elem_len(8).flags(dv::defined).dim(0, 5, 8).dim(1, 7, 40);
             for_check_shape(p.get(), q.get());
         },
         747 % 256, "viruvi: severe (747): Shape mismatch: Dimension 2 extents are 6 and 7\n"},
        {[] {
             // Without the defined bit the pointer is not associated. The extents are equal, so
             // nothing but the flag can cause this error.
             Dope p = Dope(1).elem_len(8).dim(0, 5, 8);
             Dope q = Dope(1).elem_len(8).flags(dv::defined).dim(0, 5, 8);
             for_check_shape(p.get(), q.get());
         },
         122, "viruvi: severe (122): invalid attempt to assign into a pointer that is not associated\n"},
        {[] {
             Dope p = Dope(1).elem_len(8).flags(dv::defined).dim(0, 5, 8);
             // Here the second argument lacks the defined bit, which gives a different message
             // from the first argument lacking it.
             Dope q = Dope(1).elem_len(8).dim(0, 5, 8);
             for_check_shape(p.get(), q.get());
         },
         659 % 256, "viruvi: severe (659): Reference to uninitialised POINTER\n"},
    };
    for (const Case &c : cases) {
        const kit::ChildResult r = kit::run_child(c.call, quiet());
        EXPECT_TRUE(r.exited && r.status == c.status) << describe(r);
        EXPECT_EQ(r.err, c.text);
    }
}

}  // namespace
