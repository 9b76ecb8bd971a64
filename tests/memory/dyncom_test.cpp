// Dynamic COMMON through dyncom_blocks as compiled code builds them: the
// registry (sizes, chains, fill), the allocation routines, the two reports
// compared whole in child processes, long names and two threads meeting one
// new block.  The registry is process-wide, so every test uses names of its
// own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/core.h"
#include "kestle/memory.h"
#include "tests/kit/alloc_watch.h"
#include "tests/kit/child.h"
#include "tests/kit/dyncom.h"

namespace {

namespace watch = kit::alloc_watch;
using kit::DynCom;

// The reports are compared whole, so the stack trace that would follow them on stderr is switched
// off.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// Error handler whose result of 1 lets the program carry on after the error, so the state left
// behind can be looked at.
int32_t dismiss(int32_t *, int32_t *, char *, int64_t *, int32_t) { return 1; }

// Builds the full stderr text of a failed declaration: a blank line, the kind of error, its detail
// lines, then the closing severe message.
std::string report(const std::string &kind, const std::vector<std::string> &lines) {
    std::string r = "\nviruvi: Allocate Dynamic Common Error - " + kind + "\n";
    for (const std::string &l : lines) r += l + "\n";
    return r + "viruvi: severe (585): array not allocated\n";
}

// Declares a block with one entry and returns the address f90_dyncom stored for it. The pointer
// starts null, so a null result means that nothing was stored.
void *declare(const std::string &procedure, const std::string &name, int64_t size, uint64_t flags = 0) {
    void *p = nullptr;
    DynCom b(procedure, flags);
    b.add(name, &p, size);
    f90_dyncom(b.get());
    return p;
}

// Sizes are rounded up to a multiple of 8 when a block is created, and a later declaration may ask
// for up to that rounded size. 100 becomes 104, so 60 fits and 105 does not. The report gives the
// rounded current size but the declared size as it was passed.
TEST(DynCom, KnownBlocksAndTheirSizes) {
    const kit::ChildResult r = kit::run_child(
        [] {
            void *first = declare("one", "shared", 100);
            void *second = declare("two", "shared", 60);
            printf("%d %d", first != nullptr, first == second);
            // The next declaration ends the child, so the buffered line is pushed out before it.
            fflush(stdout);
            declare("solve", "shared", 105);
        },
        quiet());
    // An exit status keeps only its low eight bits, so 585 arrives as 73.
    EXPECT_TRUE(r.exited && r.status == 585 % 256) << describe(r);
    EXPECT_EQ(r.out, "1 1");
    EXPECT_EQ(r.err, report("Inconsistent Common Size", {" The current size of dynamic common shared is 104",
                                                         " The declared size in procedure solve is 105 bytes"}));

    // A new child starts with an empty registry; here 60 is rounded to 64, which is too small for
    // 100.
    const kit::ChildResult s = kit::run_child(
        [] {
            declare("init", "work", 60);
            declare("solve", "work", 100);
        },
        quiet());
    EXPECT_TRUE(s.exited && s.status == 585 % 256) << describe(s);
    EXPECT_EQ(s.err, report("Inconsistent Common Size", {" The current size of dynamic common work is 64",
                                                         " The declared size in procedure solve is 100 bytes"}));
}

TEST(DynCom, FailingEntryStopsTheBlock) {
    // With the error dismissed the failing entry's pointer is not written
    // and the entries after it are not taken.
    const kit::ChildResult r = kit::run_child(
        [] {
            for__establish_user_error_handler(dismiss, nullptr, nullptr, nullptr);
            // Creates the block with 8 bytes, so the request for 100 in the middle of the next
            // declaration is the one that fails.
            declare("init", "grid", 8);
            // Its own address serves as a mark that no allocation can return.
            void *sentinel = &sentinel;
            void *p = sentinel, *q = sentinel, *before = sentinel;
            DynCom b("solve");
            b.add("mesh", &before, 16).add("grid", &p, 100).add("later", &q, 8);
            f90_dyncom(b.get());
            // "later" was never seen: declaring it now with 100 bytes is no error.
            void *later = declare("other", "later", 100);
            // Had "later" been registered with 8 bytes, asking for 100 would have failed and, with
            // the error dismissed, left its pointer null.
            printf("%d %d %d %d", before != sentinel, p == sentinel, q == sentinel, later != nullptr);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1 1 1 1");
}

// Installed routines: one that gives 4,096 bytes and one that gives nothing.
int64_t last_request = 0;
std::string last_name;
// Hands out 4,096-byte pieces of a static arena and raises the size to match. The arena holds four
// pieces for the whole process, so tests that install this routine may create at most four new
// blocks between them.
void generous(void **address, int64_t *size, const char *name) {
    last_request = *size;
    last_name = name;
    static char arena[4 * 4096];
    static int used = 0;
    *address = arena + 4096 * used++;
    *size = 4096;
}
void stingy(void **, int64_t *, const char *) {}

TEST(DynCom, InstalledRoutine) {
    EXPECT_EQ(for__set_ftn_alloc(generous), nullptr);
    void *p = declare("setup", "big", 100);
    // The routine is asked for the rounded size: 100 becomes 104.
    EXPECT_EQ(last_request, 104);
    EXPECT_EQ(last_name, "big");
    EXPECT_EQ(declare("solve", "big", 4000), p);   // the node records what the routine gave
    // Installing null brings back the default routine and returns the one in force. The setting is
    // process-wide, so leaving this out would send later blocks to the arena.
    EXPECT_EQ(for__set_ftn_alloc(nullptr), generous);

    const kit::ChildResult r = kit::run_child(
        [] {
            // This routine leaves the address unset, which must be reported as a failed
            // allocation. The message names the declared 100, not the rounded 104.
            for__set_ftn_alloc(stingy);
            declare("solve", "work", 100);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 585 % 256) << describe(r);
    EXPECT_EQ(r.err, report("Allocation Failure",
                            {" The allocation of dynamic common work of size 100 in procedure solve failed"}));

    // The heap gives no address for a block of size 0.
    const kit::ChildResult z = kit::run_child([] { declare("solve", "empty", 0); }, quiet());
    EXPECT_TRUE(z.exited && z.status == 585 % 256) << describe(z);
    EXPECT_EQ(z.err, report("Allocation Failure",
                            {" The allocation of dynamic common empty of size 0 in procedure solve failed"}));
}

// Flag 0x1 asks for a fill of 0x81 over the rounded size, so 13 bytes give 16 filled ones. The
// fill belongs to creation only: data stored since then must survive a second declaration.
TEST(DynCom, NewStorageFilledOnce) {
    auto *p = static_cast<unsigned char *>(declare("init", "filled", 13, 0x1));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0x81) << i;
    memset(p, 0, 16);
    EXPECT_EQ(declare("again", "filled", 13, 0x1), p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(DynCom, NamesSharingAChain) {
    // Same length, first and last byte: one chain, two blocks.
    void *abc = declare("p", "abc", 8), *acb = declare("p", "acb", 8);
    EXPECT_NE(abc, acb);
    EXPECT_EQ(declare("q", "abc", 8), abc);
    EXPECT_EQ(declare("q", "acb", 8), acb);
    // Exact match, case included.
    EXPECT_NE(declare("q", "ABC", 8), abc);
}

TEST(DynCom, NothingToDoAndTheDefaultRoutine) {
    // Points to itself, so any store by f90_dyncom would show.
    void *p = &p;
    DynCom b("none");
    b.add("never", &p, 8).count(0);
    // The watch also proves that a count of 0 or below allocates nothing, not even registry nodes.
    watch::start();
    f90_dyncom(b.get());
    b.count(-3);
    f90_dyncom(b.get());
    watch::stop();
    EXPECT_EQ(p, &p);
    if (watch::available) {
        EXPECT_EQ(watch::count(), 0u);
    }

    void *q = &q;
    // A negative size is brought up to 0 and gives a null address, which has to be written because
    // q does not start null.
    int64_t size = -1;
    default_FTN_ALLOC(&q, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(q, nullptr);
    size = 24;
    default_FTN_ALLOC(&q, &size);
    EXPECT_EQ(size, 24);
    ASSERT_NE(q, nullptr);
    // The default routine's storage belongs to the caller and goes back through for__free_vm.
    for__free_vm(q);
}

TEST(DynCom, LongNameReachesTheRoutineWhole) {
    const std::string name(300, 'n');
    for__set_ftn_alloc(generous);
    void *p = declare("p", name + "x", 8);
    for__set_ftn_alloc(nullptr);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(last_name, name + "x");
    EXPECT_EQ(declare("q", name + "x", 8), p);
}

TEST(DynCom, TwoThreadsMeetingOneNewBlock) {
    // In a child: each thread's allocator word outlives the thread.
    const kit::ChildResult r = kit::run_child([] {
        for (int round = 0; round < 200; ++round) {
            // A fresh name each round makes both threads look for a block that does not exist yet,
            // the only moment when two could be created.
            const std::string name = "race" + std::to_string(round);
            std::atomic<int> ready{0};
            void *got[2] = {};
            DynCom blocks[2] = {DynCom("first"), DynCom("second")};
            for (int k = 0; k < 2; ++k) blocks[k].add(name, &got[k], 64);
            auto run = [&](int k) {
                // Both threads wait here until the other has started, so that their calls overlap
                // as closely as possible.
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                f90_dyncom(blocks[k].get());
            };
            std::thread a(run, 0), c(run, 1);
            a.join();
            c.join();
            // Both must receive the same non-null address; two different ones would mean that the
            // block was created twice.
            if (got[0] == nullptr || got[0] != got[1]) {
                printf("round %d: %p %p", round, got[0], got[1]);
                return;
            }
        }
        printf("one block each round");
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "one block each round");
}

}  // namespace
