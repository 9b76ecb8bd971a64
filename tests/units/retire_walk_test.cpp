// Retiring units, walking every unit of the table, and the exit handler's
// closing of all units through that walk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

void make_unit(int32_t unit) {
    LUB *u = nullptr;
    // Numbers below -6, such as -7 and -528, are acquired with the kind for NEWUNIT=. The release
    // below leaves a LUB in the table that is neither held nor connected.
    ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, unit < -6 ? sk_open_newunit : sk_open), 0) << unit;
    for__release_lun(unit);
}

// The units a whole walk returns, in order.
std::vector<int64_t> walk(bool retire_each = false) {
    // A walk starts from a null cursor and slot -1, and both are handed back unchanged to each
    // following call.
    std::vector<int64_t> seen;
    LUB *cursor = nullptr;
    int32_t slot = -1;
    // The bound turns a walk that never ends into a wrong list, which the caller's comparison
    // reports, instead of a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        EXPECT_EQ(for__get_next_lub(&cursor, &slot, sk_close), 0);
        // The end must be read from the slot. The cursor still points at the last unit then, and
        // going on would record that unit twice.
        if (slot == -1) break;
        // The number is copied out first because the LUB may be gone after the retirement below.
        const auto unit = static_cast<int32_t>(cursor->lub_unit);
        seen.push_back(unit);
        for__release_lun(unit);
        // The cursor given to the next call still points at the unit retired here, so the next
        // step has to find its way without that unit in the table.
        if (retire_each) for__deallocate_lub(unit);
    }
    return seen;
}

TEST(Retire, PreconnectedUnitIsResetInPlace) {
    for__preconnected_units_create();
    // A unit with a slot of its own sits at its number plus 6: unit 6 in slot 12, unit 10 in slot
    // 16.
    LUB *const fixed = for__lub_table[12].head;
    kit::IoBlock blk;
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(6, &u, blk, sk_close), 0);
    // These values all differ from those expected after the reset, so a field left untouched would
    // show. The preconnected mark goes from 2 back to 1, not to 0.
    u->lub_connected = 1;
    u->lub_preconnected = 2;
    u->lub_formatted = 1;
    u->lub_recl = 132;
    EXPECT_EQ(for__deallocate_lub(6), 0);
    EXPECT_EQ(for__lub_table[12].head, fixed);
    EXPECT_EQ(fixed->lub_unit, 6);
    EXPECT_EQ(fixed->lub_connected, 0);
    EXPECT_EQ(fixed->lub_formatted, 0);
    EXPECT_EQ(fixed->lub_recl, 0);
    EXPECT_EQ(fixed->lub_preconnected, 1);
    EXPECT_EQ(fixed->lub_reset, 1);
    EXPECT_EQ(fixed->lub_owned, 0);
    // The unit was acquired through this block, and retiring it must also clear the block's
    // pointer to the LUB.
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    EXPECT_EQ(for__aio_check_unit(6), 0) << "it stays in the lock layer's index";
}

TEST(Retire, OrdinaryUnitsLeaveTheirSlotOrChain) {
    make_unit(10);
    make_unit(500);
    make_unit(-7 - 521);   // shares bucket 216 with -7
    make_unit(-7);
    EXPECT_EQ(for__deallocate_lub(10), 0);
    EXPECT_EQ(for__lub_table[16].head, nullptr);
    EXPECT_EQ(for__deallocate_lub(500), 0);
    EXPECT_EQ(for__lub_table[106 + 506].head, nullptr);
    // -7 was made after -528 and so stands before it in the chain. Removing it must leave -528 as
    // the head with nothing behind it.
    EXPECT_EQ(for__deallocate_lub(-7), 0);
    ASSERT_NE(for__lub_table[216].head, nullptr);
    EXPECT_EQ(for__lub_table[216].head->lub_unit, -528);
    EXPECT_EQ(for__lub_table[216].head->lub_a_hash_next, nullptr);
    EXPECT_EQ(for__deallocate_lub(10), 0) << "a unit without LUB is not an error";
    EXPECT_EQ(free_evaporated_LUBS(), 0);

    // The next statement on the number gets a fresh, unconnected LUB.
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 0);
    EXPECT_EQ(u->lub_connected, 0);
    for__release_lun(10);
}

TEST(Retire, InternalUnitIsPopped) {
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(-5, &u, nullptr, sk_write), 0);
    EXPECT_EQ(for__deallocate_lub(-5), 0);
    EXPECT_EQ(for__static_threadstor_private.internal_units, nullptr);
    // With the list already empty the call still returns 0, as it does for an ordinary unit
    // without a LUB.
    EXPECT_EQ(for__deallocate_lub(-5), 0);
}

TEST(Walk, VisitsSlotsThenBucketsInChainOrder) {
    for__preconnected_units_create();
    make_unit(500);
    make_unit(10);
    // Unit 500 was made before 10 but comes after it: single slots are walked first, in number
    // order, and the hashed buckets follow.
    EXPECT_EQ(walk(), (std::vector<int64_t>{-4, -3, -2, -1, 0, 5, 6, 10, 500}));
}

TEST(Walk, ReturnsEveryRecordOfABucketOnce) {
    for (const int32_t unit : {-532, 621, 100, 99, 101}) make_unit(unit);
    // 100 and 621 differ by 521 and share a bucket with -532. A new LUB goes to the front of its
    // chain, so these three come back in the reverse of the order they were made in.
    EXPECT_EQ(walk(), (std::vector<int64_t>{99, 100, 621, -532, 101}));
}

TEST(Walk, SurvivesRetiringEachUnitItReturns) {
    for__preconnected_units_create();
    for (const int32_t unit : {-532, 621, 100, 10, -7}) make_unit(unit);
    EXPECT_EQ(walk(true), (std::vector<int64_t>{-4, -3, -2, -1, 0, 5, 6, 10, 100, 621, -532, -7}));
    // The preconnected units were retired in the first walk too, but they are reset in place and
    // so are found again.
    EXPECT_EQ(walk(), (std::vector<int64_t>{-4, -3, -2, -1, 0, 5, 6})) << "only the static units remain";
}

TEST(Walk, EndsWithPositionMinusOneAndLeavesTheCursor) {
    make_unit(3);
    LUB *cursor = nullptr;
    int32_t slot = -1;
    ASSERT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 0);
    LUB *const last = cursor;
    EXPECT_EQ(slot, 9);
    ASSERT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 0);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(cursor, last);
}

TEST(Walk, LoopGuardTripsForGood) {
    make_unit(100);
    make_unit(621);
    LUB *cursor = nullptr;
    int32_t slot = -1;
    ASSERT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 0);   // 100, at position 106
    ASSERT_EQ(slot, 106);
    LUB *const stuck = cursor;
    // Putting cursor and slot back to unit 100 each time makes the walk take the same step again
    // and again, as it would in a chain that loops.
    for (int call = 1; call <= 5; ++call) {
        cursor = stuck;
        slot = 106;
        EXPECT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 0) << "call " << call;
    }
    cursor = stuck;
    slot = 106;
    EXPECT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 2) << "the sixth call";
    // A new walk from the start gets 2 as well, so the tripped guard does not depend on the cursor
    // that caused it.
    slot = -1;
    cursor = nullptr;
    EXPECT_EQ(for__get_next_lub(&cursor, &slot, sk_inquire), 2) << "and every call after it";
}

TEST(ExitHandlerUnits, ClosesAndFreesEveryUnit) {
    kit::TempDir dir;
    const std::string kept = dir.file("kept.txt"), scratch = dir.file("scratch.txt");
    // The handler closes every unit of its process, so it runs in a child, and the files are
    // checked once that child has ended.
    const auto r = kit::run_child([&] {
        for__preconnected_units_create();
        LUB *u = kit::connect_unit(10, {kept});
        // Output held in the record buffer, not yet written.
        kit::put_record_text(u, "held line\n");
        // These two fields mark the text as a finished record still waiting to be written. Only
        // the handler's close can bring it into kept.txt.
        u->lub_a_rec_start = u->lub_a_cur;
        u->lub_output_pending = 1;
        LUB *s = kit::connect_unit(11, {scratch});
        s->lub_scratch = 1;
        LUB *six = kit::connect_unit(6, {"stdout", STDOUT_FILENO});
        for__exit_handler(0, 0);
        printf("decl %d slots %d %d six %d %d\n", for__l_exit_hand_decl, for__lub_table[16].head != nullptr,
               for__lub_table[17].head != nullptr, six->lub_connected, for__lub_table[12].head == six);
        // Writing no bytes fails on a closed descriptor, so this tells whether the handler left
        // standard output open while unit 6 was disconnected.
        printf("stdout %s\n", write(STDOUT_FILENO, "", 0) == 0 ? "open" : "closed");
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "decl 0 slots 0 0 six 0 1\nstdout open\n");
    EXPECT_EQ(kit::read_file(kept), "held line\n");
    EXPECT_NE(access(scratch.c_str(), F_OK), 0) << "a scratch file goes at exit";
}

}  // namespace
