// Acquiring and releasing units as statements do: the unit table, the
// statement-active flag, internal units, per-statement modes and the record
// another unit left pending on the same file.

#include <gtest/gtest.h>

#include <cerrno>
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

// Acquires and releases units with for__acquire_lun and for__release_lun as statements would, then
// inspects the unit blocks, the table and the file entry directly. An acquisition finds or creates
// the LUB, links it with the statement's I/O block if there is one and marks an external unit
// active; the release undoes the link and the mark but leaves an external unit in the table.
// Internal units are stacked on a per-thread chain instead. The pointer here is never
// dereferenced: it shows whether a failed acquisition wrote to its output argument.
LUB *const untouched = reinterpret_cast<LUB *>(0x1234);

// Takes a slot index, not a unit number. The small units used here sit at unit + 6, so unit 0 is
// in slot 6 and unit 77 in slot 83.
LUB *slot_head(int slot) { return for__lub_table[slot].head; }

TEST(UnitTable, DirectSlotsAndOrderedBuckets) {
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(99, &u, nullptr, sk_write), 0);
    EXPECT_EQ(slot_head(105), u);
    for__release_lun(99);

    // Inserted out of order; each chain stays ascending as unsigned numbers.
    for (const int32_t unit : {621, -532, 100}) {
        // A negative unit can only be created by an OPEN with NEWUNIT=, hence the different
        // statement kind for -532.
        ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, unit < 0 ? sk_open_newunit : sk_write), 0) << unit;
        for__release_lun(unit);
    }
    ASSERT_EQ(for__acquire_lun(-7, &u, nullptr, sk_open_newunit), 0);
    for__release_lun(-7);

    std::vector<int64_t> chain;
    for (const LUB *p = slot_head(212); p != nullptr; p = p->lub_a_hash_next) chain.push_back(p->lub_unit);
    // All three units share this slot, since 621 is 100 + 521. As an unsigned 32-bit number -532
    // is 4294966764, which puts it last.
    EXPECT_EQ(chain, (std::vector<int64_t>{100, 621, -532}));
    ASSERT_NE(slot_head(216), nullptr);
    EXPECT_EQ(slot_head(216)->lub_unit, -7);
    EXPECT_EQ(slot_head(216)->lub_a_hash_next, nullptr);
    EXPECT_EQ(find_min_lun(212), 100);
    // An empty slot answers with the largest 32-bit integer, so it never wins a search for the
    // minimum.
    EXPECT_EQ(find_min_lun(213), 2147483647);
}

TEST(Acquire, LinksUnitAndStatementBlock) {
    kit::IoBlock blk;
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, blk, sk_write), 0);
    EXPECT_EQ(blk.blk.io_lub, u);
    EXPECT_EQ(u->lub_a_io_block, blk.get());
    EXPECT_EQ(u->lub_stmt_active, 1);
    EXPECT_EQ(u->lub_owned, 1);
    EXPECT_EQ(u->lub_stmt_kind, sk_write);
    EXPECT_EQ(for__l_exit_hand_decl, 1) << "the exit handler must close this unit";
    EXPECT_EQ(for__release_lun(10), 0);
    // The LUB outlives its release, which is why its fields can still be read through u below.
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    EXPECT_EQ(u->lub_a_io_block, nullptr);
    EXPECT_EQ(u->lub_stmt_active, 0);
    EXPECT_EQ(u->lub_owned, 0);
}

TEST(Acquire, SecondStatementOnAHeldUnitIsRecursive) {
    kit::IoBlock first, second;
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(10, &u, first, sk_write_seq_fmt), 0);
    LUB *again = untouched;
    EXPECT_EQ(for__acquire_lun(10, &again, second, sk_write_seq_fmt), 40);
    // Error 40 leaves the output pointer as it was, unlike error 32 for an unknown negative unit,
    // which sets it to null.
    EXPECT_EQ(again, untouched);
    EXPECT_EQ(first.blk.io_lub, u) << "the first hold survives";
    EXPECT_EQ(u->lub_a_io_block, first.get());
    EXPECT_EQ(second.blk.io_lub, nullptr);
    EXPECT_EQ(u->lub_stmt_active, 1);

    // A child statement of user-defined I/O works inside its parent's hold.
    u->lub_child_depth = 1;
    EXPECT_EQ(for__acquire_lun(10, &again, second, sk_write_seq_fmt), 0);
    EXPECT_EQ(again, u);
    u->lub_child_depth = 0;
    for__release_lun(10);
}

TEST(Acquire, NegativeUnitsNeedNewunit) {
    LUB *u = untouched;
    EXPECT_EQ(for__acquire_lun(-200, &u, nullptr, sk_write), 32);
    // The pointer started as untouched, so null shows that the failing call cleared it.
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(for__acquire_lun(-200, &u, nullptr, sk_open_newunit), 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->lub_unit, -200);
    EXPECT_EQ(u->lub_stmt_kind, sk_open) << "OPEN with NEWUNIT= is recorded as OPEN";
    for__release_lun(-200);
    // Once it exists, any statement finds it.
    EXPECT_EQ(for__acquire_lun(-200, &u, nullptr, sk_write), 0);
    for__release_lun(-200);
}

TEST(Acquire, AsynchronousOpenIsRecordedAsOpen) {
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(12, &u, nullptr, sk_open_async), 0);
    EXPECT_EQ(u->lub_stmt_kind, sk_open);
    for__release_lun(12);
}

TEST(Acquire, PreconnectedUnitsKeepTheirStaticBlocks) {
    for__preconnected_units_create();
    for (const int32_t unit : {-4, -3, -2, -1, 0, 5, 6}) {
        // Remembering the block before the first acquisition lets the loop show that neither a
        // WRITE nor an asynchronous OPEN puts another one in its place.
        LUB *const fixed = slot_head(unit + 6);
        ASSERT_NE(fixed, nullptr) << unit;
        EXPECT_EQ(fixed->lub_preconnected, 1) << unit;
        for (const int32_t kind : {sk_write, sk_open_async}) {
            LUB *u = nullptr;
            ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, kind), 0) << unit;
            EXPECT_EQ(u, fixed) << unit << " kind " << kind;
            for__release_lun(unit);
        }
        EXPECT_EQ(slot_head(unit + 6), fixed);
        EXPECT_EQ(for__aio_check_unit(unit), 0) << "indexed by the lock layer too";
    }
    // Unit 7 is not preconnected; its 1 shows that the zeros above really mean an indexed unit.
    EXPECT_EQ(for__aio_check_unit(7), 1);
}

TEST(Preconnected, FortVariablesNameUnits0To6) {
    const auto r = kit::run_child(
        [] {
            for__preconnected_units_create();
            // Slots 6, 11, 12 and 2 hold units 0, 5, 6 and -4. A FORTn variable turns the mark
            // from 1 into 2 even when it is empty, as FORT5 is; FOR_READ has no such effect on
            // unit -4. The units are created in a child so that they see the changed environment.
            const int kinds[] = {slot_head(6)->lub_preconnected, slot_head(11)->lub_preconnected,
                                 slot_head(12)->lub_preconnected, slot_head(2)->lub_preconnected};
            printf("%d %d %d %d\n", kinds[0], kinds[1], kinds[2], kinds[3]);
        },
        kit::with_env({{"FORT0", "err.txt"}, {"FORT5", ""}, {"FORT6", std::nullopt}, {"FOR_READ", "x"}}));
    EXPECT_EQ(r.out, "2 2 1 1\n") << describe(r);
}

TEST(Acquire, RewindMarkSurvivesOnlyInquireWaitAndEof) {
    struct Case {
        int32_t kind;
        int after;
    } const cases[] = {
        {sk_rewind, 1}, {sk_inquire, 1}, {sk_wait, 1}, {sk_eof, 1}, {sk_read, 0}, {sk_rewind, 1}, {sk_write, 0},
    };
    // The rows build on each other, because every one acquires unit 20 again and finds the mark
    // the previous row left. Inquire, wait and eof therefore show that they keep the mark of the
    // rewind, and the second rewind sets it again for the write to clear.
    for (const Case &c : cases) {
        LUB *u = nullptr;
        ASSERT_EQ(for__acquire_lun(20, &u, nullptr, c.kind), 0);
        EXPECT_EQ(u->lub_after_rewind, c.after) << "kind " << c.kind;
        // Set by hand on each pass so that the acquisition after the loop has something to clear.
        u->lub_list_input = 1;
        for__release_lun(20);
    }
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(20, &u, nullptr, sk_inquire), 0);
    EXPECT_EQ(u->lub_list_input, 0) << "per-statement flags clear at every acquisition";
    for__release_lun(20);
}

TEST(Release, RestoresTheModesAStatementChangedForItself) {
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(30, &u, nullptr, sk_write), 0);
    // These values stand for the unit's lasting modes. No restore bit is set, so this release must
    // keep them.
    u->lub_decimal = 1;
    u->lub_round = 4;
    u->lub_pad_yes = 1;
    u->lub_blank_null = 0;
    for__release_lun(30);

    // DECIMAL='COMMA' and BLANK='NULL' for one statement; ROUND and PAD untouched.
    ASSERT_EQ(for__acquire_lun(30, &u, nullptr, sk_write), 0);
    // The test does here what a statement does: save the old mode, set the new one and ask for its
    // return with a bit in lub_restore_modes. DECIMAL goes from 1 to 2 and comes back as 1, while
    // ROUND goes from 4 to 2 and stays there.
    u->lub_decimal_saved = u->lub_decimal;
    u->lub_decimal = 2;
    u->lub_blank_null_saved = u->lub_blank_null;
    u->lub_blank_null = 1;
    u->lub_round = 2;   // changed without its restore bit: it stays
    u->lub_restore_modes = kestle::restore_decimal | kestle::restore_blank;
    for__release_lun(30);
    EXPECT_EQ(u->lub_decimal, 1);
    EXPECT_EQ(u->lub_blank_null, 0);
    EXPECT_EQ(u->lub_round, 2);
    EXPECT_EQ(u->lub_pad_yes, 1);
    // The bits must be cleared too, or the next release would restore stale values.
    EXPECT_EQ(u->lub_restore_modes, 0);
}

TEST(Release, UnitWithoutLubDoesNothing) {
    EXPECT_EQ(for__release_lun(77), 0);
    EXPECT_EQ(for__release_lun(1000), 0);
    EXPECT_EQ(for__release_lun(-5), 0);
    EXPECT_EQ(for__release_lun(-6), 0);
    // Releasing an unknown unit must not create it: slot 83, where unit 77 would be, is still
    // empty.
    EXPECT_EQ(slot_head(83), nullptr);
}

TEST(InternalUnits, EveryStatementStacksAFreshBlock) {
    kit::IoBlock b1, b2;
    LUB *first = nullptr, *second = nullptr;
    ASSERT_EQ(for__acquire_lun(-5, &first, b1, sk_write), 0);
    ASSERT_EQ(for__acquire_lun(-5, &second, b2, sk_read), 0);
    ASSERT_NE(first, second);
    // The chain works as a stack with the newest block at its head, so a release of -5 always
    // concerns the statement begun last.
    EXPECT_EQ(for__static_threadstor_private.internal_units, second);
    EXPECT_EQ(second->lub_a_internal_next, first);
    EXPECT_EQ(second->lub_stmt_kind, sk_read);
    EXPECT_EQ(second->lub_stmt_active, 0) << "internal units never carry the statement-active flag";
    EXPECT_EQ(b2.blk.io_lub, second);
    ASSERT_NE(second->lub_a_fmt_isb, nullptr);

    EXPECT_EQ(for__release_lun(-5), 0);
    EXPECT_EQ(b2.blk.io_lub, nullptr);
    EXPECT_EQ(for__static_threadstor_private.internal_units, first);
    EXPECT_EQ(for__release_lun(-5), 0);
    EXPECT_EQ(for__static_threadstor_private.internal_units, nullptr);
    // With the stack already empty a further release still succeeds and does nothing.
    EXPECT_EQ(for__release_lun(-5), 0);
}

TEST(InternalUnits, ChildStatementsUseTheParentsBlock) {
    LUB *u = untouched;
    // With no internal unit on the chain there is no parent to work in, so -6 fails with 32 and
    // leaves the pointer alone.
    EXPECT_EQ(for__acquire_lun(-6, &u, nullptr, sk_write), 32);
    EXPECT_EQ(u, untouched);

    kit::IoBlock parent_blk, child_blk;
    LUB *parent = nullptr;
    ASSERT_EQ(for__acquire_lun(-5, &parent, parent_blk, sk_write), 0);
    // A nonzero depth marks a child transfer in progress, and that is what makes -6 resolve to the
    // parent's block.
    parent->lub_child_depth = 1;
    LUB *child = nullptr;
    ASSERT_EQ(for__acquire_lun(-6, &child, child_blk, sk_write), 0);
    EXPECT_EQ(child, parent);
    EXPECT_EQ(child_blk.blk.io_lub, parent);
    // This ends only the child statement; the parent's block stays on the chain.
    EXPECT_EQ(for__release_lun(-6), 0);
    EXPECT_EQ(for__release_lun(-5), 0) << "a child transfer is still active: the parent keeps it";
    EXPECT_EQ(for__static_threadstor_private.internal_units, parent);

    // Outside a child transfer, unit -6 gets a block of its own, without an ISB,
    // which its own release takes away again.
    parent->lub_child_depth = 0;
    ASSERT_EQ(for__acquire_lun(-6, &child, child_blk, sk_write), 0);
    EXPECT_NE(child, parent);
    EXPECT_EQ(child->lub_unit, -6);
    EXPECT_EQ(child->lub_a_fmt_isb, nullptr);
    EXPECT_EQ(for__release_lun(-6), 0);
    EXPECT_EQ(for__static_threadstor_private.internal_units, parent);
    EXPECT_EQ(for__release_lun(-5), 0);
    EXPECT_EQ(for__static_threadstor_private.internal_units, nullptr);
}

// Two formatted units on one file; unit 10 leaves a prompt pending.
class PendingRecord : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("shared.txt");
        holder_ = kit::connect_unit(10, {path_});
        other_ = kit::connect_unit(11, {path_});
        ASSERT_NE(holder_, nullptr);
        ASSERT_NE(other_, nullptr);
        // The pending record is noted in the file entry, so the tests work only if both units
        // share the same one.
        ASSERT_EQ(holder_->lub_a_file_entry, other_->lub_a_file_entry);
    }
    // Imitates a prompt left by a nonadvancing write: the text waits in the holder's record
    // buffer, and the shared entry says whose it is and that it is still unwritten. Nothing
    // reaches the file here.
    void leave_prompt(const std::string &text) {
        kit::put_record_text(holder_, text);
        entry()->holder = holder_;
        entry()->pending = 1;
    }
    for_file_entry *entry() { return holder_->lub_a_file_entry; }

    kit::TempDir dir_;
    std::string path_;
    LUB *holder_ = nullptr;
    LUB *other_ = nullptr;
};

TEST_F(PendingRecord, WrittenFirstAccordingToTheStatement) {
    struct Case {
        int32_t unit;
        int32_t kind;
        bool written;
        int mark_after;
    } const cases[] = {
        {11, sk_read, true, 1},        // the READ consumes the mark itself
        {11, sk_rewind, true, 0},
        {11, sk_close, true, 0},
        {11, sk_inquire, false, 1},
        {11, sk_wait, false, 1},
        {11, sk_flush, false, 1},
        {11, sk_gerror, false, 0},     // only the mark goes
        {11, sk_write_seq_fmt, true, 0},
        {10, sk_write_seq_fmt, false, 1},   // the holder's own record simply continues
        {10, sk_write, true, 0},
    };
    std::string expected;
    // Each row only acquires the unit with the given kind and releases it; the statement itself
    // does not run. That is why unit 11 is still connected after the row for sk_close.
    for (const Case &c : cases) {
        // Every row starts from a fresh prompt. Text that an earlier row left unwritten is
        // replaced, not added to, so a later write adds just one line.
        leave_prompt("Name? ");
        const int64_t records = holder_->lub_recnum;
        LUB *u = nullptr;
        ASSERT_EQ(for__acquire_lun(c.unit, &u, nullptr, c.kind), 0) << "kind " << c.kind;
        for__release_lun(c.unit);
        // The file is not emptied between rows, so the expected content grows. A written prompt
        // becomes a complete record, which also advances the holder's record number by one.
        if (c.written) expected += "Name? \n";
        EXPECT_EQ(kit::read_file(path_), expected) << "kind " << c.kind;
        EXPECT_EQ(holder_->lub_recnum, records + (c.written ? 1 : 0)) << "kind " << c.kind;
        EXPECT_EQ(entry()->pending, c.mark_after) << "kind " << c.kind;
    }
}

TEST_F(PendingRecord, UnformattedUnitOnlyClearsTheMark) {
    leave_prompt("Name? ");
    // The unit was connected as formatted, so the flags are switched by hand. A formatted READ on
    // it would have written the prompt first.
    other_->lub_formatted = 0;
    other_->lub_unformatted = 1;
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(11, &u, nullptr, sk_read), 0);
    for__release_lun(11);
    EXPECT_EQ(entry()->pending, 0);
    EXPECT_EQ(kit::read_file(path_), "");
}

TEST_F(PendingRecord, FortranPromptCarriageControlIsFixedUp) {
    // A blank becomes '$' and '+' a NUL: both leave the prompt open, without
    // CR; other characters keep their meaning (here a form feed).
    struct Case {
        char cc;
        const char *written;
    } const cases[] = {{' ', "Go"}, {'+', "Go"}, {'1', "\fGo\r"}};
    std::string expected;
    for (const Case &c : cases) {
        // The control character stands sixth in the record, after five filler characters. Neither
        // the filler nor a blank or '+' appears in the file; '1' does, as a form feed.
        leave_prompt(std::string("xxxxx") + c.cc + "Go");
        holder_->lub_carriage = 1;
        holder_->lub_cc_pending = 1;
        LUB *u = nullptr;
        ASSERT_EQ(for__acquire_lun(11, &u, nullptr, sk_rewind), 0);
        for__release_lun(11);
        expected += c.written;
        EXPECT_EQ(kit::read_file(path_), expected) << c.cc;
        EXPECT_EQ(holder_->lub_cc_pending, 0);
    }
}

TEST_F(PendingRecord, FailedWriteIsTheHoldersErrorAndReleasesTheUnit) {
    leave_prompt("Name? ");
    // An invalid descriptor makes the write of the pending record fail with EBADF.
    holder_->lub_fd = -1;
    // Set on the holder and not on the unit being acquired, since the failure counts as the
    // holder's.
    holder_->lub_err_handled = 1;
    LUB *u = untouched;
    EXPECT_EQ(for__acquire_lun(11, &u, nullptr, sk_read), 38);
    EXPECT_EQ(u, nullptr);
    // The acquisition had failed halfway, so unit 11 must not stay marked active; otherwise its
    // next statement would be refused as recursive.
    EXPECT_EQ(other_->lub_stmt_active, 0);
    EXPECT_EQ(for__static_threadstor_private.last_error.error, 38);
    EXPECT_EQ(for__static_threadstor_private.last_error.sys_errno, EBADF);
    // The error names unit 10, whose record could not be written, although the statement was on
    // unit 11.
    EXPECT_EQ(for__static_threadstor_private.last_error.unit, 10);
}

TEST_F(PendingRecord, UnknownStatementKindIsAnInternalError) {
    leave_prompt("Name? ");
    // The internal error ends the process with status 8, so it has to happen in a child. Stack
    // traces are switched off there because the whole error output is compared.
    const auto r = kit::run_child([this] {
        LUB *u = nullptr;
        for__acquire_lun(11, &u, nullptr, 17);
    }, kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (8): internal consistency check failure, file for_lub_mgt, line 1559\n");
}

}  // namespace
