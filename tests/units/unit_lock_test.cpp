// The unit-lock layer within one thread: the index of units with a lock
// block and its shared buckets, a unit acquired again by its holder, the
// retirement of closed units, the exit-time close, the lookup by file name,
// and the binding of the thread functions with its single-threaded
// replacements.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/unit_lock_driver.h"

namespace {

using lock_driver::close_async;
using lock_driver::open_async;

// Lists the keys of bucket b in chain order, so a comparison checks the order of the blocks as
// well as their presence. It walks the chain without the table mutex, which is fine while a single
// thread uses the index.
std::vector<int64_t> bucket_units(int b) {
    std::vector<int64_t> units;
    for (const LUB *u = for__aio_lub_table[b]; u != nullptr; u = u->lub_a_aio_next) units.push_back(u->lub_aio_key);
    return units;
}

// Units 128, 256 and -122 share bucket 6 with the static block of unit 0.
TEST(UnitLock, UnitsSharingABucketFindTheirOwnBlocks) {
    kit::TempDir dir;
    for__preconnected_units_create();
    // Taken from the unit table before any OPEN, so that later checks can tell that unit 0 keeps
    // this very block instead of getting a new one.
    LUB *const unit0 = for__lub_table[6].head;
    LUB *u128 = open_async(128, dir.file("a"));
    LUB *u256 = open_async(256, dir.file("b"));
    // -122 as OPEN with NEWUNIT= and ASYNCHRONOUS='YES' acquires it.
    LUB *u122 = nullptr;
    // The acquisition alone makes the lock block, without an OPEN behind it. It also leaves the
    // unit held, hence the release before the unit is used below.
    ASSERT_EQ(for__acquire_lun(-122, &u122, nullptr, sk_open_newunit_async), 0);
    for__release_lun(-122);
    ASSERT_TRUE(u128 && u256 && u122);
    // The preconnected unit gets its lock block where it stands, first.
    EXPECT_EQ(open_async(0, dir.file("z")), unit0);
    LUB *u = nullptr;
    // Unit 0 was opened last and still stands first, while the others follow in the order of their
    // opens.
    EXPECT_EQ(bucket_units(6), (std::vector<int64_t>{0, 128, 256, -122})) << "new units go at the end of the chain";

    // All four sit in one chain, so a search that matched on the bucket instead of the key would
    // return unit 0 for each of them.
    for (LUB *want : {unit0, u128, u256, u122}) {
        const auto unit = static_cast<int32_t>(want->lub_unit);
        ASSERT_NE(want->lub_a_aio_ctl, nullptr) << unit;
        kit::IoBlock blk;
        ASSERT_EQ(for__acquire_lun(unit, &u, blk, sk_write), 0) << unit;
        EXPECT_EQ(u, want) << unit;
        EXPECT_EQ(blk.blk.io_lub, want) << unit;
        EXPECT_EQ(for__release_lun(unit), 0) << unit;
        // Release must clear the statement's pointer to the unit, or the I/O block would go on
        // naming a unit it no longer holds.
        EXPECT_EQ(blk.blk.io_lub, nullptr) << unit;
        EXPECT_EQ(for__aio_check_unit(unit), 0) << unit;
    }
    EXPECT_EQ(for__lub_table[kestle::table::slot_of(128)].head, nullptr) << "units with a lock block stay out of the unit table";

    // Closing the head resets it in place; closing one in the middle
    // bridges the chain.
    EXPECT_EQ(close_async(0), 0);
    // The chain is unchanged because unit 0 lost its lock block but not its place. Being in the
    // index therefore does not prove that a unit has a lock block.
    EXPECT_EQ(bucket_units(6), (std::vector<int64_t>{0, 128, 256, -122}));
    EXPECT_EQ(unit0->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(unit0->lub_preconnected, 1);
    EXPECT_EQ(unit0->lub_reset, 1);
    EXPECT_EQ(unit0->lub_connected, 0);
    EXPECT_EQ(unit0->lub_unit, 0);
    EXPECT_EQ(close_async(256), 0);
    EXPECT_EQ(bucket_units(6), (std::vector<int64_t>{0, 128, -122}));
    // for__aio_check_unit answers 1 for a unit that is not in the index and 0 for one that is.
    EXPECT_EQ(for__aio_check_unit(256), 1);
    // 128 stood before the removed block and -122 behind it. Finding -122 shows that the link
    // across the gap leads on to the rest of the chain.
    for (const int32_t unit : {128, -122}) {
        ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, sk_write), 0) << unit;
        EXPECT_EQ(u->lub_unit, unit);
        EXPECT_NE(u->lub_a_aio_ctl, nullptr);
        for__release_lun(unit);
    }
    // A closed number used again is an ordinary unit.
    ASSERT_EQ(for__acquire_lun(256, &u, nullptr, sk_write), 0);
    EXPECT_EQ(u->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(u->lub_connected, 0);
    EXPECT_EQ(for__aio_check_unit(256), 1);
    for__release_lun(256);
}

// Only the holding thread could release the unit, so queueing its second request would wait
// forever. The request is refused at once with 40.
TEST(UnitLock, HolderAcquiringAgainGets40) {
    kit::TempDir dir;
    ASSERT_NE(open_async(10, dir.file("f")), nullptr);
    kit::IoBlock first, second;
    LUB *u = nullptr, *again = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, first, sk_write), 0);
    EXPECT_EQ(for__acquire_lun(10, &again, second, sk_write), 40);
    // A refusal hands out nothing: neither the caller's pointer nor the second I/O block refers to
    // the unit.
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(second.blk.io_lub, nullptr);
    EXPECT_EQ(first.blk.io_lub, u) << "the first hold is left as it was";
    EXPECT_EQ(u->lub_a_io_block, first.get());
    // The lower-level call tells the same story in its outputs: the unit was in the index (existed
    // 1), and the request was turned away without waiting (queued 0).
    int32_t existed = 0, queued = 0;
    EXPECT_EQ(for__aio_acquire_lun(10, &again, sk_inquire, &existed, &queued, nullptr), 40);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(for__release_lun(10), 0);
    // One release was enough, so the two refused requests were not counted as further holds.
    EXPECT_EQ(for__acquire_lun(10, &again, second, sk_write), 0);
    EXPECT_EQ(again, u);
    EXPECT_EQ(for__release_lun(10), 0);
}

TEST(UnitLock, ReleaseRestoresTheStatementsModes) {
    kit::TempDir dir;
    LUB *u = open_async(10, dir.file("f"));
    ASSERT_NE(u, nullptr);
    LUB *held = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &held, nullptr, sk_write), 0);
    // DECIMAL='COMMA' for this statement only.
    held->lub_decimal_saved = held->lub_decimal;
    // The unit's own value was saved first. The bit set in lub_restore_modes is what tells the
    // release to copy it back.
    held->lub_decimal = kestle::key::decimal_comma;
    held->lub_restore_modes = kestle::restore_decimal;
    const uint8_t own = held->lub_decimal_saved;
    EXPECT_EQ(for__release_lun(10), 0);
    EXPECT_EQ(u->lub_decimal, own);
    EXPECT_EQ(u->lub_restore_modes, 0);
    // A free unit has a zero owner and no held flag. A stale owner would make this thread's next
    // acquisition look like a second one by the holder.
    EXPECT_EQ(u->lub_a_aio_ctl->owner, pthread_t{});
    EXPECT_EQ(u->lub_a_aio_ctl->flags & kestle::aio::held, 0);
}

TEST(UnitLock, OnlyAnAsynchronousOpenMakesALockBlock) {
    // The junk pointer and the sevens make sure that the null and the zeros checked below were
    // written by the call and not left over.
    LUB *u = reinterpret_cast<LUB *>(0x1234);
    int32_t existed = 7, queued = 7;
    lub_slot &slot = for__lub_table[kestle::table::slot_of(20)];
    // A unit outside the index is no error for a WRITE: the result is 0 with a null unit, and no
    // lock block is made.
    EXPECT_EQ(for__aio_acquire_lun(20, &u, sk_write, &existed, &queued, &slot), 0);
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(for__aio_check_unit(20), 1);
    ASSERT_EQ(for__aio_acquire_lun(20, &u, sk_open_async, &existed, &queued, &slot), 0);
    ASSERT_NE(u, nullptr);
    // existed describes the index before the call, so it is still 0 for the OPEN that has just
    // made the block.
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(u->lub_unit, 20);
    EXPECT_EQ(u->lub_aio_key, 20);
    ASSERT_NE(u->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(u->lub_a_aio_ctl->last_kind, sk_open_async);
    EXPECT_EQ(for__aio_check_unit(20), 0);
    // An ordinary release keeps the block in the index, which is why the WRITE below finds the
    // same one and sees existed as 1.
    EXPECT_EQ(for__aio_release_lun(20, 0), 0);
    LUB *again = nullptr;
    ASSERT_EQ(for__aio_acquire_lun(20, &again, sk_write, &existed, &queued, &slot), 0);
    EXPECT_EQ(again, u);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(for__aio_release_lun(20, 0), 0);
}

TEST(UnitLock, FileNameLookup) {
    kit::TempDir dir;
    for__preconnected_units_create();
    ASSERT_NE(open_async(11, dir.file("one")), nullptr);
    LUB *two = open_async(12, dir.file("two"));
    ASSERT_NE(two, nullptr);
    LUB *u = reinterpret_cast<LUB *>(0x1234);
    // Without a match the result is also 0 and the caller's pointer stays untouched, unlike
    // for__aio_acquire_lun, which sets it to null. A caller must preset the pointer to tell the
    // two outcomes apart.
    EXPECT_EQ(for__aio_acquire_lun_fname(dir.file("nothing").c_str(), sk_inquire, &u), 0);
    EXPECT_EQ(u, reinterpret_cast<LUB *>(0x1234));
    ASSERT_EQ(for__aio_acquire_lun_fname(dir.file("two").c_str(), sk_inquire, &u), 0);
    EXPECT_EQ(u, two);
    EXPECT_EQ(two->lub_a_aio_ctl->flags & kestle::aio::held, kestle::aio::held) << "the unit is taken";
    // The lookup by name acquires the unit, so the same thread asking again gets 40 just as it
    // would by number.
    EXPECT_EQ(for__aio_acquire_lun_fname(dir.file("two").c_str(), sk_inquire, &u), 40);
    for__release_lun(12);
}

// A request the asynchronous statement finished is dropped by CLOSE,
// REWIND, BACKSPACE, ENDFILE and INQUIRE, and kept by the other statements.
TEST(UnitLock, FinishedRequestsDroppedByPositioningStatements) {
    kit::TempDir dir;
    LUB *u = open_async(10, dir.file("f"));
    ASSERT_NE(u, nullptr);
    aio_ctl &c = *u->lub_a_aio_ctl;
    void *mem = nullptr;
    ASSERT_EQ(for__get_vm(3 * sizeof(aio_request), 0, &mem), 0);
    c.requests = static_cast<aio_request *>(mem);   // the lock block owns its slots
    c.request_count = 3;
    // A finished request carries both bits. Slot 1 has the busy bit alone and must survive
    // whatever the statement is.
    const uint8_t busy = kestle::aio::request_busy, done = busy | kestle::aio::request_done;
    for (const int32_t kind : {sk_write, sk_read, sk_eof, sk_rewind, sk_inquire}) {
        // The slots are filled anew for each kind, since a REWIND or INQUIRE clears some of them.
        memset(c.requests, 0, 3 * sizeof(aio_request));
        c.requests[0].flags = done;
        c.requests[1].flags = busy;
        c.requests[2].flags = done;
        LUB *held = nullptr;
        ASSERT_EQ(for__acquire_lun(10, &held, nullptr, kind), 0) << kind;
        const bool drops = kind == sk_rewind || kind == sk_inquire;
        // Dropping clears the whole flags byte, the busy bit included, not just the done bit.
        EXPECT_EQ(c.requests[0].flags, drops ? 0 : done) << kind;
        EXPECT_EQ(c.requests[1].flags, busy) << kind;
        EXPECT_EQ(c.requests[2].flags, drops ? 0 : done) << kind;
        for__release_lun(10);
    }
}

// At exit every unit with a lock block is closed with its default
// disposition and leaves the index; a preconnected one is reset in place.
// A unit the exiting thread holds itself cannot be taken and is passed over.
TEST(UnitLock, ExitTimeCloseOfEveryLockedUnit) {
    kit::TempDir dir;
    for__preconnected_units_create();
    LUB *u = nullptr;
    // Acquiring preconnected unit 6 as an asynchronous OPEN gives its static block a lock block
    // without connecting a file of the test's own.
    ASSERT_EQ(for__acquire_lun(6, &u, nullptr, sk_open_async), 0);
    for__release_lun(6);
    LUB *const unit6 = u;
    std::vector<int> fds;
    for (const int32_t unit : {10, 138, 11}) {   // 138 shares the bucket of 10
        LUB *v = open_async(unit, dir.file("f" + std::to_string(unit)));
        ASSERT_NE(v, nullptr) << unit;
        // The descriptor numbers are noted now, so that the checks after the close need not read
        // the blocks of closed units.
        fds.push_back(v->lub_fd);
    }
    // Unit 11 stays held across the exit-time close, which must neither wait for it nor fail
    // because of it.
    ASSERT_EQ(for__acquire_lun(11, &u, nullptr, sk_write), 0);
    EXPECT_EQ(for__aio_release(), 0);
    EXPECT_EQ(for__aio_check_unit(10), 1);
    EXPECT_EQ(for__aio_check_unit(138), 1);
    // fcntl with F_GETFD fails on a number that is not open, so -1 shows that the descriptor
    // really was closed.
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "closed";
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1) << "closed";
    EXPECT_EQ(for__aio_check_unit(11), 0) << "held by the exiting thread";
    EXPECT_NE(fcntl(fds[2], F_GETFD), -1);
    // Unit 6 remains in the index, but its lock block is gone. Its static block also stays at its
    // place in the unit table.
    EXPECT_EQ(for__aio_check_unit(6), 0);
    EXPECT_EQ(unit6->lub_a_aio_ctl, nullptr);
    EXPECT_EQ(unit6->lub_reset, 1);
    EXPECT_EQ(for__lub_table[12].head, unit6);
    for__release_lun(11);
}

// ---- the thread functions ----

void *bound(const char *name) { return dlsym(RTLD_DEFAULT, name); }

TEST(UnitLockBinding, TheSystemsFunctionsWhenAllAreFound) {
    for__aio_init();
    EXPECT_EQ(for__aio_initialized, 1);
    EXPECT_EQ(reinterpret_cast<void *>(for__pthread_mutex_lock_ptr), bound("pthread_mutex_lock"));
    EXPECT_EQ(reinterpret_cast<void *>(for__pthread_mutex_unlock_ptr), bound("pthread_mutex_unlock"));
    // real_aio_init adds 1 to the counter on each run, so a second binding would show as 2.
    for__aio_init();
    EXPECT_EQ(for__aio_initialized, 1) << "bound once";
}

// The lookup seam: the names asked for, in their order, and one of them
// missing.
std::vector<std::string> asked;
const char *missing = nullptr;
// Notes the name before deciding, so the missing function appears in the list too. The state is
// global because the hook is a plain function pointer and cannot carry captures.
void *lookup_without_one(const char *name) {
    asked.emplace_back(name);
    return missing != nullptr && strcmp(name, missing) == 0 ? nullptr : bound(name);
}

TEST(UnitLockBinding, OneMissingFunctionReplacesAll) {
    // These are the last and the first name looked up. A gap at the end must still undo the ten
    // functions already found, and a gap at the start must not cut the lookup short.
    for (const char *gone : {"pthread_equal", "pthread_self"}) {
        // The binding happens once per process, so each case gets a child of its own, with the
        // hook set before for__aio_init.
        const auto r = kit::run_child([gone] {
            missing = gone;
            for__aio_find_thread_function = lookup_without_one;
            for__aio_init();
            for (const std::string &n : asked) printf("%s ", n.c_str());
            // Both mutex functions were found, yet both pointers must hold the replacements.
            printf("\n%d %d\n", for__pthread_mutex_lock_ptr == for__aio_pthread_mutex_lock,
                   for__pthread_mutex_unlock_ptr == for__aio_pthread_mutex_unlock);
        });
        EXPECT_EQ(r.out,
                  "pthread_self pthread_create pthread_cancel pthread_detach pthread_exit pthread_mutex_init "
                  "pthread_mutex_lock pthread_mutex_unlock pthread_cond_wait pthread_cond_signal pthread_equal \n1 1\n")
            << gone << describe(r);
    }
}

void *nothing_found(const char *) { return nullptr; }

int ran = 0;
void *routine(void *arg) {
    ran = *static_cast<int *>(arg);
    return nullptr;
}

// One thread: the replacements do what they promise, a unit held by it is
// 40 again, and no lock waits, not even one that a WAIT kept.
TEST(UnitLockSingleThreaded, EverythingRunsInTheCallingThread) {
    // The hook must be in place before the first for__aio_init of the process, since a binding
    // already made would be kept.
    for__aio_find_thread_function = nothing_found;
    for__aio_init();
    ASSERT_EQ(for__pthread_mutex_lock_ptr, for__aio_pthread_mutex_lock);
    EXPECT_EQ(for__aio_pthread_self(), pthread_t{12345});
    pthread_t t = 0;
    int value = 42;
    // The replacement calls the routine directly, so ran is 42 with no join and no other thread.
    EXPECT_EQ(for__aio_pthread_create(&t, nullptr, routine, &value), 0);
    EXPECT_EQ(ran, 42) << "the routine ran before the creation returned";
    EXPECT_EQ(t, pthread_t{12345});
    EXPECT_EQ(for__aio_pthread_equal(t, for__aio_pthread_self()), 1);
    EXPECT_EQ(for__aio_pthread_equal(t, 1), 0);
    for__aio_pthread_exit(nullptr);   // returns
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
    // Nothing is locked and the result is -1. aio::lock ignores that result, so the layer above
    // works on unchanged.
    EXPECT_EQ(for__aio_pthread_mutex_lock(&m), -1);
    // This -1 is what ends the loop in lock_unit. A replacement that returned 0 would leave it
    // spinning on a lock nobody can release.
    EXPECT_EQ(for__aio_pthread_cond_wait(&cv, &m), -1);
    EXPECT_EQ(for__aio_pthread_cancel(t), -1);

    kit::TempDir dir;
    ASSERT_NE(open_async(10, dir.file("f")), nullptr);
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 0);
    // The owner comes from the replacement for pthread_self, and that is enough for the second
    // acquisition to be recognised and refused.
    EXPECT_EQ(u->lub_a_aio_ctl->owner, pthread_t{12345});
    EXPECT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 40);
    EXPECT_EQ(for__release_lun(10), 0);
    // Should the lock still be marked taken after this WAIT is released, the WRITE that follows
    // gets the unit all the same, because the failed wait breaks the loop.
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_wait), 0);
    EXPECT_EQ(for__release_lun(10), 0);
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 0);
    EXPECT_EQ(for__release_lun(10), 0);
    EXPECT_EQ(close_async(10), 0);
    EXPECT_EQ(for__aio_check_unit(10), 1);
}

}  // namespace
