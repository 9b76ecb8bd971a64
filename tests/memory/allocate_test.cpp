// ALLOCATE and DEALLOCATE through every entry form: alignment, the blocks
// handed to and taken back from the C heap (seen by the heap watch), the
// errors with and without STAT=, and a signal that arrives inside the
// allocator.

#define KIT_ALLOC_WATCH_HOOKS
#include "tests/kit/alloc_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "tests/kit/child.h"

namespace {

namespace watch = kit::alloc_watch;

using alloc_fn = int32_t (*)(int64_t, void **, int32_t);
using dealloc_fn = int32_t (*)(void *, int32_t);

// Each allocation entry with the deallocation entry of the same family.
struct Entry {
    // Not just a label: FailuresWithStatReturnTheirNumber looks for "allocatable" in it to decide
    // which checks apply.
    const char *name;
    alloc_fn alloc;
    dealloc_fn dealloc;
};
const Entry entries[] = {
    {"for_allocate", for_allocate, for_deallocate},
    {"for_allocate_handle", for_allocate_handle, for_deallocate_handle},
    {"for_alloc_allocatable", for_alloc_allocatable, for_dealloc_allocatable},
    {"for_alloc_allocatable_handle", for_alloc_allocatable_handle, for_dealloc_allocatable_handle},
};

kit::ChildOptions quiet() {
    kit::ChildOptions o;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "yes"}};
    return o;
}

// The thread's in-allocator word is created by its first use, with a heap
// call of its own: made before the watch starts.
void warm_up() {
    void *p = nullptr;
    for_allocate(1, &p, 0);
    for_deallocate(p, 0);
}

TEST(Allocate, AlignmentAndSizeHandedToTheHeap) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        int64_t size;
        // The field at bit 16 holds the base-2 logarithm of the alignment: 3 asks for 8 bytes, 6
        // for 64 and 12 for 4096. Bit 0x8 asks for a page and overrides that field, so 0x8 | (6 <<
        // 16) still gives a page.
        int32_t flags;
        size_t alignment;
        size_t requested;
    } const cases[] = {
        {0, 0, 32, 1},                  // size 0 is a 1-byte block
        {100, 3 << 16, 32, 100},        // 8 bytes asked: at least 32
        {100, 6 << 16, 64, 100},
        {100, 12 << 16, 4096, 100},
        {64, 0x8, page, 64},            // page alignment instead of the field
        {64, 0x8 | (6 << 16), page, 64},
        {64, 0x80 | 0x1 | (0x1F << 21), 32, 64},   // bits without effect
    };
    warm_up();
    for (const Entry &e : entries) {
        for (const Case &c : cases) {
            // Reset for every case because the allocatable entries return 151 when the variable is
            // not null.
            void *p = nullptr;
            watch::start();
            ASSERT_EQ(e.alloc(c.size, &p, c.flags), 0) << e.name << " " << std::hex << c.flags;
            ASSERT_NE(p, nullptr);
            // Checked on the address itself, so the alignment is tested even where the heap watch
            // is unavailable; the recorded alignment below rules out a lucky address.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << e.name << " " << std::hex << c.flags;
            // Zero means the thread has left the allocator. If the word stayed set, a later signal
            // would be deferred as if the thread were still inside.
            EXPECT_EQ(for__in_allocator(), 0);
            EXPECT_EQ(e.dealloc(p, 0), 0) << e.name;
            watch::stop();
            if (!watch::available) continue;
            ASSERT_EQ(watch::count(), 2u) << e.name << " " << std::hex << c.flags;
            EXPECT_EQ(watch::event(0).op, watch::op_posix_memalign);
            EXPECT_EQ(watch::event(0).block, p);
            EXPECT_EQ(watch::event(0).size, c.requested) << e.name;
            EXPECT_EQ(watch::event(0).alignment, c.alignment) << e.name << " " << std::hex << c.flags;
            EXPECT_EQ(watch::event(1).op, watch::op_free);
            EXPECT_EQ(watch::event(1).block, p);
        }
    }
}

// The failures with STAT=: the number returned, what the variable holds,
// how many heap calls were made, and the thread left outside the allocator.
TEST(Allocate, FailuresWithStatReturnTheirNumber) {
    // Its address serves as a non-null value. The stack object is never handed to the heap,
    // because the rows that pass it to a deallocation are refused before a heap call.
    int keep = 0;
    struct Case {
        const char *name;
        int32_t (*call)(const Entry &, void **);
        // With 0x4 set, even a null address gives 173 from the allocatable entries, where
        // NullAddress gets 153 without that bit: the 0x4 check comes first.
        int32_t result;
        bool stores_null;      // else the variable keeps its value
        // A size of 2^62 or -8 gets as far as the heap, which refuses it: one call. As an unsigned
        // size, -8 is 2^64 - 8. The other rows fail a check first and make no call.
        size_t heap_calls;
        // The plain entries do not look at the old value and would simply allocate over it, so the
        // 151 row is not for them.
        bool allocatable_only;
    } const cases[] = {
        {"size overflow", [](const Entry &e, void **v) { return e.alloc(64, v, 0x10 | 0x1); }, 179, false, 0, false},
        {"2^62 bytes", [](const Entry &e, void **v) { return e.alloc(int64_t{1} << 62, v, 0x1); }, 41, true, 1, false},
        {"negative size", [](const Entry &e, void **v) { return e.alloc(-8, v, 0x1); }, 41, true, 1, false},
        {"already allocated", [](const Entry &e, void **v) { return e.alloc(64, v, 0x1); }, 151, false, 0, true},
        {"cannot deallocate", [](const Entry &e, void **v) { return e.dealloc(*v, 0x4 | 0x1); }, 173, false, 0, false},
        {"cannot deallocate null", [](const Entry &e, void **) { return e.dealloc(nullptr, 0x4 | 0x1); }, 173, false,
         0, false},
    };
    warm_up();
    for (const Entry &e : entries) {
        const bool allocatable = std::string(e.name).find("allocatable") != std::string::npos;
        for (const Case &c : cases) {
            if (c.allocatable_only && !allocatable) continue;
            // An allocatable variable must be unallocated to get past the 151 check.
            void *const before = allocatable && !c.allocatable_only ? nullptr : &keep;
            void *v = before;
            watch::start();
            const int32_t result = c.call(e, &v);
            watch::stop();
            EXPECT_EQ(result, c.result) << e.name << ": " << c.name;
            EXPECT_EQ(v, c.stores_null ? nullptr : before) << e.name << ": " << c.name;
            EXPECT_EQ(for__in_allocator(), 0) << e.name << ": " << c.name;
            if (watch::available) {
                EXPECT_EQ(watch::count(), c.heap_calls) << e.name << ": " << c.name;
            }
        }
    }
}

TEST(Deallocate, NullAddress) {
    warm_up();
    watch::start();
    // A braced list is evaluated left to right, so the results keep the order of the calls. The
    // first runs without STAT= and still returns 0; the allocatable entries need 0x1 here, since
    // their 153 would otherwise end the process.
    const int32_t results[] = {for_deallocate(nullptr, 0), for_deallocate_handle(nullptr, 0x1),
                               for_dealloc_allocatable(nullptr, 0x1), for_dealloc_allocatable_handle(nullptr, 0x1)};
    watch::stop();
    EXPECT_EQ(results[0], 0);   // a null block releases nothing
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 153);
    EXPECT_EQ(results[3], 153);
    EXPECT_EQ(for__in_allocator(), 0);
    if (watch::available) {
        // The plain forms hand null to the allocator, which releases nothing.
        EXPECT_EQ(watch::count_of(watch::op_free), 2);
        EXPECT_EQ(watch::find(watch::op_free, nullptr), 0);
        EXPECT_EQ(watch::count(), 2u);
    }
}

TEST(Allocate, FailuresWithoutStatEndTheProgram) {
    struct Case {
        void (*call)();
        int status;
        const char *text;
    } const cases[] = {
        {[] { void *p; for_allocate(64, &p, 0x10); }, 179,
         "Cannot allocate array - overflow on array size calculation."},
        {[] { void *p; for_allocate_handle(int64_t{1} << 62, &p, 0); }, 41, "insufficient virtual memory"},
        {[] { void *p = &p; for_alloc_allocatable(8, &p, 0); }, 151, "allocatable array is already allocated"},
        {[] { for_dealloc_allocatable(nullptr, 0); }, 153, "allocatable array or pointer is not allocated"},
        {[] { int x; for_deallocate(&x, 0x4); }, 173,
         "A pointer passed to DEALLOCATE points to an object that cannot be deallocated"},
        {[] { int x; for_dealloc_allocatable_handle(&x, 0x4); }, 173,
         "A pointer passed to DEALLOCATE points to an object that cannot be deallocated"},
    };
    for (const Case &c : cases) {
        auto call = c.call;
        const kit::ChildResult r = kit::run_child(
            [call] {
                call();
                // Reaching this line would mean that the entry came back; the empty r.out expected
                // below rules that out.
                printf("returned\n");
            },
            quiet());
        EXPECT_TRUE(r.exited && r.status == c.status) << c.text << describe(r);
        // (A sanitizer's allocator may warn before the message.)
        const std::string line = "viruvi: severe (" + std::to_string(c.status) + "): " + c.text + "\n";
        EXPECT_TRUE(r.err.ends_with(line)) << r.err;
        // The first "viruvi" in the output must start the last line, so no other message comes
        // before it. With 10 bytes of warning ahead of a 60-byte line, find() gives 10, and so
        // does 70 - 60.
        EXPECT_EQ(r.err.find("viruvi"), r.err.size() - line.size()) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(Allocate, FailedHeapRequestStoresNull) {
    if (!watch::available) GTEST_SKIP() << "the heap watch needs the C library's allocator";
    warm_up();
    int keep = 0;
    void *p = &keep;
    watch::start();
    // Makes the heap refuse an ordinary 64-byte request, so the failure path is tested apart from
    // sizes that cannot be met.
    watch::fail(watch::op_posix_memalign);
    EXPECT_EQ(for_allocate(64, &p, 0x1), 41);
    watch::stop();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(for__in_allocator(), 0);
}

TEST(Allocate, SignalInsideTheAllocatorIsDeliveredBeforeReturning) {
    if (!watch::available) GTEST_SKIP() << "the heap watch needs the C library's allocator";
    // The process is expected to end, so this runs in a child. SIGTERM's default action would kill
    // the child and leave r.exited false; a normal exit shows that the signal was handled.
    const kit::ChildResult r = kit::run_child(
        [] {
            for_rtl_init_(nullptr, nullptr);
            // Done before the watch starts, so that the posix_memalign in which the signal is
            // raised belongs to the 64-byte request.
            warm_up();
            void *p = nullptr;
            watch::start();
            // The handler defers the signal: raise() returns inside the heap
            // call, and leaving the allocator sends it again.
            watch::raise_in(watch::op_posix_memalign, SIGTERM, 0, [] { (void)!write(1, "deferred\n", 9); });
            for_allocate(64, &p, 0);
            watch::stop();
            printf("returned\n");
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
    EXPECT_EQ(r.err, "viruvi: error (78): process killed (SIGTERM)\n");
    // "deferred" goes out through write(), past stdio's buffer, and marks that the signal was held
    // back. The missing "returned" shows that for_allocate() did not get back to its caller.
    EXPECT_EQ(r.out, "deferred\n");
}

TEST(CheckMultOverflow, ThirtyTwoBitProducts) {
    struct Case {
        const char *name;
        int32_t (*call)(uint32_t *);
        // 1 reports an overflow and 0 a product that fits: 65536 x 65536 is 2^32, one more than 32
        // bits can hold, while 65535 x 65537 is 2^32 - 1.
        int32_t result;
        // The factors are taken left to right: 2^20 x 2^20 overflows before the final 0 is seen,
        // but a leading 0 keeps the product at 0. With count 0 the stored result is 0, not the
        // empty product 1.
        uint32_t stored;   // 0xDEADBEEF: nothing stored
    } const cases[] = {
        {"65536 x 65536", [](uint32_t *r) { return for_check_mult_overflow(r, 2, 65536u, 65536u); }, 1, 0xDEADBEEF},
        {"65535 x 65537", [](uint32_t *r) { return for_check_mult_overflow(r, 2, 65535u, 65537u); }, 0, 4294967295u},
        {"count 0", [](uint32_t *r) { return for_check_mult_overflow(r, 0); }, 0, 0},
        {"count 1", [](uint32_t *r) { return for_check_mult_overflow(r, 1, 4000000000u); }, 0, 4000000000u},
        {"unsigned factors", [](uint32_t *r) { return for_check_mult_overflow(r, 2, 0xFFFFFFFFu, 1u); }, 0,
         0xFFFFFFFFu},
        {"overflow then zero", [](uint32_t *r) { return for_check_mult_overflow(r, 3, 1u << 20, 1u << 20, 0u); }, 1,
         0xDEADBEEF},
        {"zero first", [](uint32_t *r) { return for_check_mult_overflow(r, 3, 0u, 1u << 20, 1u << 20); }, 0, 0},
    };
    for (const Case &c : cases) {
        // Preset so that a store on overflow would show: the caller's variable must keep its old
        // value then.
        uint32_t stored = 0xDEADBEEF;
        EXPECT_EQ(c.call(&stored), c.result) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

TEST(CheckMultOverflow, SixtyFourBitProducts) {
    constexpr uint64_t untouched = 0xDEADBEEFDEADBEEF;
    struct Case {
        const char *name;
        // The factors are spelled as uint64_t so that each is passed with its full 64 bits; a
        // plain 2 would be an int.
        int32_t (*call)(uint64_t *);
        int32_t result;
        // 2^32 x 2^31 is 2^63, above the largest signed value, and must still pass as unsigned;
        // 2^63 x 2 is 2^64 and does not fit.
        uint64_t stored;
    } const cases[] = {
        {"2^32 x 2^32", [](uint64_t *r) { return for_check_mult_overflow64(r, 2, uint64_t{1} << 32, uint64_t{1} << 32); },
         1, untouched},
        {"2^32 x 2^31", [](uint64_t *r) { return for_check_mult_overflow64(r, 2, uint64_t{1} << 32, uint64_t{1} << 31); },
         0, uint64_t{1} << 63},
        {"2^63 x 2", [](uint64_t *r) { return for_check_mult_overflow64(r, 2, uint64_t{1} << 63, uint64_t{2}); }, 1,
         untouched},
        {"count 0", [](uint64_t *r) { return for_check_mult_overflow64(r, 0); }, 0, 0},
        {"three factors", [](uint64_t *r) { return for_check_mult_overflow64(r, 3, uint64_t{3}, uint64_t{5}, uint64_t{7}); },
         0, 105},
    };
    for (const Case &c : cases) {
        uint64_t stored = untouched;
        EXPECT_EQ(c.call(&stored), c.result) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

}  // namespace
