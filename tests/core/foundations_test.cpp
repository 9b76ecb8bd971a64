// Once blocks, reentrancy words, the heap wrappers and the version query.

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "tests/kit/child.h"

namespace {

for_once_block recursive_block = {0, 0};
// The routine calls the once block it is running under, so the inner call finds the block busy.
// That gives contention on one thread, without any timing.
void enters_itself() { for__once_private(&recursive_block, enters_itself); }

// Nothing resets this counter, so the expected 1 relies on count_run being used by a single test.
int runs = 0;
void count_run() { ++runs; }

TEST(OnceBlock, RunsItsRoutineOnce) {
    for_once_block block = {0, 0};
    for__once_private(&block, count_run);
    for__once_private(&block, count_run);
    EXPECT_EQ(runs, 1);
    // A finished block is no longer busy and is marked done, which is what makes the second call
    // skip the routine.
    EXPECT_EQ(block.busy, 0u);
    EXPECT_EQ(block.done, 1u);
}

TEST(OnceBlock, ContentionEndsWith152AndNoMessage) {
    const kit::ChildResult r = kit::run_child([] { for__once_private(&recursive_block, enters_itself); });
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 152);
    EXPECT_EQ(r.err, "");
}

TEST(Reentrancy, RequestThreeOnlyQueries) {
    const kit::ChildResult r = kit::run_child([] {
        for__reentrancy_init();
        for__reentrancy_init();   // once: counted one time
        if (for__reentrancy_initialized != 1) _exit(1);
        for__reentrancy_mode = 5;
        const int32_t query = 3, other = 1;
        // Request 3 returns the mode 5 and leaves it alone. Request 1 on the next line also
        // returns the old 5, but sets the mode to 0.
        if (for_set_reentrancy(&query) != 5 || for__reentrancy_mode != 5) _exit(2);
        if (for_set_reentrancy(&other) != 5 || for__reentrancy_mode != 0) _exit(3);
        reentrancy_init();        // the zeroing without a once block
        if (for__reentrancy_initialized != 2) _exit(4);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

TEST(HeapWrappers, SizesAndFailures) {
    // A non-null start value shows that the call itself stores the null pointer, both on failure
    // (41) and for a successful request of size 0.
    void *p = reinterpret_cast<void *>(1);
    EXPECT_EQ(for__get_vm(-1, 0, &p), 41);
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void *>(1);
    EXPECT_EQ(for__get_vm(0, 0, &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(for__free_vm(nullptr), 0);

    ASSERT_EQ(for__get_vm(16, 0, &p), 0);
    ASSERT_NE(p, nullptr);
    memcpy(p, "0123456789abcdef", 16);
    // Growing from 16 bytes to 1 MiB must keep the old contents. The last argument is the old size
    // of the block.
    ASSERT_EQ(for__realloc_vm(1 << 20, &p, 16), 0);
    EXPECT_EQ(memcmp(p, "0123456789abcdef", 16), 0);

    // Both realloc and the fresh allocation fail: the block stays as it was.
    void *const before = p;
    // UINT64_MAX / 2 is 2^63 - 1 bytes, more than any allocation can supply.
    EXPECT_EQ(for__realloc_vm(UINT64_MAX / 2, &p, 16), 41);
    EXPECT_EQ(p, before);

    // Size 0 frees the block once and leaves a null pointer.
    EXPECT_EQ(for__realloc_vm(0, &p, 16), 0);
    EXPECT_EQ(p, nullptr);
}

TEST(HeapWrappers, DisabledFreeFreesNothing) {
    const kit::ChildResult r = kit::run_child([] {
        void *p = nullptr;
        // 64 KiB lies below glibc's default threshold for mapping a block separately, so the block
        // is counted in uordblks, the figure compared below.
        if (for__get_vm(1 << 16, 0, &p) != 0) _exit(1);
        memset(p, 1, 1 << 16);
        for__disable_vm();
        const size_t before = mallinfo2().uordblks;
        for__free_vm(p);
        if (mallinfo2().uordblks != before) _exit(2);
        // The byte may still be read because the block was not released. It must hold the 1
        // written by memset.
        if (static_cast<unsigned char *>(p)[100] != 1) _exit(3);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

volatile sig_atomic_t handled = 0;
// A result of 1 means the signal may be handled now. Any other result means the runtime has noted
// it for later, and the handler must do nothing.
void deferring_handler(int signo) {
    if (for__set_signal_ops_during_vm(signo) == 1) handled = handled + 1;
}

TEST(HeapWrappers, SignalInsideHeapCallIsDeliveredOnLeaving) {
    const kit::ChildResult r = kit::run_child([] {
        signal(SIGUSR1, deferring_handler);
        for__enter_allocator();
        raise(SIGUSR1);                         // arrives inside the heap call: recorded
        if (handled != 0 || for__signal_num != SIGUSR1 || for__signal_ops_is_on != 1) _exit(1);
        for__leave_allocator();                 // re-sent to the process, handled now
        // The count of exactly 1 shows a single re-delivery, and the cleared words show that a
        // later signal is not deferred again.
        if (handled != 1 || for__signal_num != 0 || for__signal_ops_is_on != 0) _exit(2);
        raise(SIGUSR1);                         // outside any heap call: handled at once
        if (handled != 2) _exit(3);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

TEST(Version, CopiesBlankPadsAndCuts) {
    const std::string text = "Zorva Fortran RTL Core Library\tV20.0-002\tFeb 28 2021";
    ASSERT_EQ(text.size(), 52u);
    char buf[64];
    memset(buf, '#', sizeof buf);
    // The result is 3 whether the text is padded or cut, and 0 when the buffer has no room at all.
    // The '#' after the given length proves that nothing is written beyond it.
    EXPECT_EQ(for_kestle_version(buf, 60), 3);
    EXPECT_EQ(std::string(buf, 60), text + std::string(8, ' '));
    EXPECT_EQ(buf[60], '#');

    memset(buf, '#', sizeof buf);
    EXPECT_EQ(for_kestle_version(buf, 10), 3);
    EXPECT_EQ(std::string(buf, 11), text.substr(0, 10) + "#");

    memset(buf, '#', sizeof buf);
    EXPECT_EQ(for_kestle_version(buf, 0), 0);
    EXPECT_EQ(buf[0], '#');
}

}  // namespace
