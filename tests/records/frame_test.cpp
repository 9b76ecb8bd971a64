// The data-transfer statement frame, driven through a statement entry with
// an empty item loop (frame_entry.h) as compiled code drives an entry:
// acquisition and its failure, the specifier list, the per-statement flags,
// the default open, the connection checks and the end of the statement.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "kestle/types/io_block.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"
#include "tests/records/frame_entry.h"

namespace {

namespace cf = kestle::cf;
namespace frame = kestle::frame;

constexpr uint64_t iostat = cf::err_handled;

// A statement with a specifier list.
int32_t run(kit::IoBlock &blk, int32_t unit, uint64_t flags, kit::Items &items, kit::TransferKeys &keys) {
    // The flag tells take_key_list to read the two extra arguments. No record number is passed, so
    // neither form of run() suits a direct-access entry, which would take the first variable
    // argument for one.
    return frame_test::statement(blk, unit, flags | kit::flags({cf::has_key_list}), items.items(), items.args(),
                                 keys.desc(), keys.args());
}
int32_t run(kit::IoBlock &blk, int32_t unit, uint64_t flags, kit::Items &items) {
    return frame_test::statement(blk, unit, flags, items.items(), items.args());
}

// The LUB of a unit, created when it does not exist yet, not held.
LUB *unit_block(int32_t unit) {
    // The unit is released again at once, so that the statement under test can acquire it. Tests
    // keep the pointer to look at the LUB after the statement, when the block no longer names it.
    LUB *u = nullptr;
    EXPECT_EQ(for__acquire_lun(unit, &u, nullptr, sk_inquire), 0);
    for__release_lun(unit);
    return u;
}

// The text must not be longer than len: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string &text, size_t len) { return text + std::string(len - text.size(), ' '); }

// ---- acquisition ----

TEST(FrameAcquire, InvalidUnitWithIostatReturnsItsNumber) {
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    // No LUB was acquired, so the block stays without one, and a following xmit call would return
    // 0 at once.
    EXPECT_EQ(run(blk, -7, iostat, items), 32);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

TEST(FrameAcquire, InvalidUnitWithoutIostatEndsTheProgram) {
    // An unhandled error ends the process, so it has to happen in a child. The exit status is the
    // message number, 32.
    const auto r = kit::run_child([] {
        kit::IoBlock blk;
        kit::Items items;
        items.end();
        run(blk, -7, 0, items);
    });
    EXPECT_TRUE(r.exited && r.status == 32) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (32): invalid logical unit number, unit -7, file unknown"), std::string::npos)
        << describe(r);
}

TEST(FrameAcquire, IomsgFirstReceivesTheMessage) {
    char msg[80];
    // The stars show how much of the variable is written: all 80 characters must be replaced, by
    // the text and then by blanks.
    memset(msg, '*', sizeof msg);
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    kit::TransferKeys keys;
    // With an invalid unit there is no LUB to hold the IOMSG= address. The message still arrives
    // because IOMSG= is the first specifier; the next test moves it from that place.
    keys.iomsg(msg, 80).blank("NULL");
    EXPECT_EQ(run(blk, -7, iostat, items, keys), 32);
    EXPECT_EQ(std::string(msg, 80), padded("invalid logical unit number, unit -7, file \"Unknown\"", 80));
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

TEST(FrameAcquire, IomsgOutOfItsPlaceIsNotFilled) {
    char msg[20];
    memset(msg, '*', sizeof msg);
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    kit::TransferKeys keys;
    // POS= now comes ahead of IOMSG=. The status is still 32, but the variable keeps its stars.
    keys.pos(3).iomsg(msg, 20).misplace(kit::Spec::pos, kit::Spec::iomsg);
    EXPECT_EQ(run(blk, -7, iostat, items, keys), 32);
    EXPECT_EQ(std::string(msg, 20), std::string(20, '*'));
}

TEST(FrameAcquire, ASecondStatementOnAHeldUnitIsRecursive) {
    kit::IoBlock first, second;
    kit::Items open_list, items;
    // more() ends the call but not the statement, so the first statement still holds unit 10 when
    // the second one starts.
    open_list.more();
    items.end();
    ASSERT_EQ(run(first, 10, 0, open_list), 0);
    LUB *u = first.blk.io_lub;
    ASSERT_NE(u, nullptr);
    // The second statement has its own block and fails with 40. It must leave the LUB and the
    // first block as they were, or the first statement could not be finished.
    EXPECT_EQ(run(second, 10, iostat, items), 40);
    EXPECT_EQ(first.blk.io_lub, u) << "the first statement keeps its unit";
    EXPECT_EQ(u->lub_stmt_active, 1);
    // The first statement is completed through its own block, and only then does the active mark
    // drop from 1 to 0.
    EXPECT_EQ(frame_test::xmit(first, items.items(), items.args()), 0);
    EXPECT_EQ(u->lub_stmt_active, 0);
}

// ---- a statement over several calls ----

TEST(FrameCalls, ListSplitOverThreeCalls) {
    int32_t a = 1, b = 2, c = 3;
    kit::Items one, two, three;
    // The first two lists end with more() and only the third with end(), so one statement spans
    // three calls. It starts through the entry and goes on through xmit with the same block, which
    // carries the LUB from call to call.
    one.ref(tc_int4, &a).more();
    two.value<int32_t>(tc_int4, b).more();
    three.ref(tc_int4, &c).end();
    kit::IoBlock blk;
    ASSERT_EQ(run(blk, 10, 0, one), 0);
    LUB *u = blk.blk.io_lub;
    ASSERT_NE(u, nullptr);
    // Block and LUB point at each other while the statement runs. Both pointers have to be cleared
    // at its end, or the LUB would keep the address of a block that may be gone.
    EXPECT_EQ(u->lub_a_io_block, blk.get());
    EXPECT_EQ(frame_test::xmit(blk, two.items(), two.args()), 0);
    EXPECT_EQ(blk.blk.io_lub, u);
    EXPECT_EQ(u->lub_stmt_active, 1);
    EXPECT_EQ(frame_test::xmit(blk, three.items(), three.args()), 0);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    EXPECT_EQ(u->lub_a_io_block, nullptr);
    EXPECT_EQ(u->lub_stmt_active, 0);
}

TEST(FrameCalls, MalformedItemEndsTheStatement) {
    kit::IoBlock blk;
    kit::Items items;
    items.raw(tc_int4, 13, {0}).end();
    // The LUB is fetched beforehand, because the block's pointer is null again once the statement
    // has failed.
    LUB *u = unit_block(10);
    // The decoder rejects the first item, and xmit passes its status to for__stmt_error. That ends
    // the statement before the end marker is ever read, so the release must happen on this path
    // too.
    EXPECT_EQ(run(blk, 10, iostat, items), 48);
    EXPECT_EQ(u->lub_stmt_active, 0) << "the unit is released";
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

// ---- the specifier list ----

TEST(FrameSpecifiers, OutOfOrderEndsTheProgram) {
    const auto r = kit::run_child([] {
        kit::IoBlock blk;
        kit::Items items;
        items.end();
        kit::TransferKeys keys;
        keys.decimal("POINT").round("UP").misplace(kit::Spec::round, kit::Spec::decimal);
        // The entry is changed inside the child process, so the parent's choice is untouched.
        frame_test::entry = &frame::read_seq_fmt;
        run(blk, 10, iostat, items, keys);
    });
    // Although the statement handles errors, a wrong order is not returned as a status: it counts
    // as an internal failure and ends the program with 8.
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("internal consistency check failure, file for_rseq_fmt, line 742"), std::string::npos)
        << describe(r);
}

TEST(FrameSpecifiers, AnUnknownItemEndsTheProgram) {
    const auto r = kit::run_child([] {
        kit::IoBlock blk;
        kit::Items items;
        items.end();
        // The plain Keys builder is used to put RECL=, a specifier of OPEN, into a data-transfer
        // list.
        kit::Keys keys;
        keys.value(kw_recl, tc_int8, 80).end();
        frame_test::statement(blk, 10, kit::flags({cf::has_key_list}), items.items(), items.args(), keys.desc(),
                              keys.args());
    });
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    // The message names the source of the entry in use; the line number is left unchecked.
    EXPECT_NE(r.err.find("file for_wseq, line"), std::string::npos) << describe(r);
}

// A null setup stands for a unit that is never connected. The target counts from 0 while POS=
// counts from 1, so POS=9 gives 8.
struct PosCase {
    const char *name;
    std::function<void(LUB &)> setup;   // the unit before the statement
    int64_t pos;
    int32_t status;
    int64_t target;                     // with status 0: the POS target during the statement
};

TEST(FrameSpecifiers, PositionOnStreamUnitsOnly) {
    kit::TempDir dir;
    const auto stream = [](LUB &u) { u.lub_access_stream = 1; };
    // Only the two stream cases with a position of at least 1 succeed. Positions 0 and -5 give
    // 111, a unit that is not a stream gives 31 and an unconnected one 109. The child case has a
    // stream unit and a valid position, yet gives 271, so the child check does not depend on
    // either.
    const PosCase cases[] = {
        {"a unit never opened", nullptr, 5, 109, 0},
        {"a sequential unit", [](LUB &) {}, 5, 31, 0},
        {"a stream unit, POS=1", stream, 1, 0, 0},
        {"a stream unit, POS=9", stream, 9, 0, 8},
        {"a stream unit, POS=0", stream, 0, 111, 0},
        {"a stream unit, POS=-5", stream, -5, 111, 0},
        {"a child data transfer", [](LUB &u) { u.lub_access_stream = 1; u.lub_child_depth = 1; }, 3, 271, 0},
    };
    // Each case takes a new unit, from 21 upwards, so no LUB state carries over from the case
    // before.
    int32_t unit = 20;
    for (const PosCase &c : cases) {
        ++unit;
        LUB *u = c.setup ? kit::connect_unit(unit, {dir.file("f" + std::to_string(unit)), -1, false}) : unit_block(unit);
        ASSERT_NE(u, nullptr);
        if (c.setup) c.setup(*u);
        kit::IoBlock blk;
        kit::Items items;
        // The list stays open so that the target can be read while the statement is active. Only
        // an accepted statement then needs the closing call; a rejected one has already released
        // the unit.
        items.more();
        kit::TransferKeys keys;
        keys.pos(c.pos);
        EXPECT_EQ(run(blk, unit, iostat, items, keys), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(u->lub_pos_target, c.target) << c.name;
            kit::Items end;
            end.end();
            frame_test::xmit(blk, end.items(), end.args());
        }
        EXPECT_EQ(u->lub_stmt_active, 0) << c.name << ": released";
        // The setup raised the depth by hand, so it is lowered by hand as well.
        u->lub_child_depth = 0;
    }
}

TEST(FrameSpecifiers, RejectedValueEndsTheStatement) {
    char msg[70];
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    kit::TransferKeys keys;
    keys.iomsg(msg, sizeof msg).blank("XYZ");
    LUB *u = unit_block(10);
    // A bad value, unlike a bad order, is an ordinary error: it is returned as 116 and reaches
    // IOMSG=. The unit was acquired this time, so the text names unit 10, but no file is connected
    // to it.
    EXPECT_EQ(run(blk, 10, iostat, items, keys), 116);
    EXPECT_EQ(std::string(msg, sizeof msg),
              padded("keyword value error in an I/O statement, unit 10, file \"Unknown\"", sizeof msg));
    EXPECT_EQ(u->lub_stmt_active, 0);
    // The rejected value must leave the unit's mode alone.
    EXPECT_EQ(u->lub_blank_null, 0);
}

TEST(FrameSpecifiers, BlankNullHoldsForTheStatementOnly) {
    LUB *u = unit_block(10);
    kit::IoBlock blk;
    kit::Items first, last;
    first.more();
    last.end();
    kit::TransferKeys keys;
    // Lower case and the trailing blank are deliberate: keyword values match without regard to
    // either.
    keys.blank("null ");
    ASSERT_EQ(run(blk, 10, 0, first, keys), 0);
    EXPECT_EQ(u->lub_blank_null, 1);
    // The LUB notes which modes the statement changed, here BLANK= alone, so that the release
    // knows what to put back. The note itself must be cleared too, or a later release would
    // restore again.
    EXPECT_EQ(u->lub_restore_modes, kestle::restore_blank);
    ASSERT_EQ(frame_test::xmit(blk, last.items(), last.args()), 0);
    EXPECT_EQ(u->lub_blank_null, 0) << "undone at release";
    EXPECT_EQ(u->lub_restore_modes, 0);
}

TEST(FrameSpecifiers, ModesHoldForTheStatementOnly) {
    kit::TempDir dir;
    // give adds the specifier, mode reads the LUB field it acts on, and during is the value
    // expected while the statement is active.
    struct Case {
        const char *name;
        std::function<void(kit::TransferKeys &)> give;
        std::function<int(const LUB &)> mode;
        int during;
    } const cases[] = {
        {"BLANK='ZERO'", [](auto &k) { k.blank("ZERO"); }, [](const LUB &u) { return int{u.lub_blank_null}; }, 0},
        {"DECIMAL='COMMA'", [](auto &k) { k.decimal("comma"); }, [](const LUB &u) { return int{u.lub_decimal}; }, 2},
        {"DELIM='QUOTE'", [](auto &k) { k.delim("QUOTE"); }, [](const LUB &u) { return int{u.lub_delim}; }, '"'},
        {"DELIM='APOSTROPHE'", [](auto &k) { k.delim("APOSTROPHE"); },
         [](const LUB &u) { return int{u.lub_delim}; }, '\''},
        {"DELIM='NONE'", [](auto &k) { k.delim("NONE"); }, [](const LUB &u) { return int{u.lub_delim}; }, 0},
        {"ROUND='NEAREST'", [](auto &k) { k.round("NEAREST"); }, [](const LUB &u) { return int{u.lub_round}; }, 4},
        {"SIGN='SUPPRESS'", [](auto &k) { k.sign("SUPPRESS"); }, [](const LUB &u) { return int{u.lub_sign}; }, 3},
    };
    // The formatted entry is needed because unformatted WRITE refuses DELIM=, as FrameChecks
    // shows.
    frame_test::entry = &frame::write_seq_fmt;
    LUB *u = kit::connect_unit(11, {dir.file("modes")});
    ASSERT_NE(u, nullptr);
    for (const Case &c : cases) {
        // The unit's own modes, different from every value given.
        u->lub_blank_null = 1;
        u->lub_decimal = 1;
        u->lub_delim = 'x';
        u->lub_round = 6;
        u->lub_sign = 1;
        // Taken after the presets, this is the value to come back. For ROUND='NEAREST' the field
        // goes from 6 to 4 during the statement and back to 6; had the preset been 4, the test
        // could not tell a change from none.
        const int before = c.mode(*u);
        kit::IoBlock blk;
        kit::Items first, last;
        first.more();
        last.end();
        kit::TransferKeys keys;
        c.give(keys);
        ASSERT_EQ(run(blk, 11, 0, first, keys), 0) << c.name;
        EXPECT_EQ(c.mode(*u), c.during) << c.name;
        ASSERT_EQ(frame_test::xmit(blk, last.items(), last.args()), 0) << c.name;
        EXPECT_EQ(c.mode(*u), before) << c.name << ": restored at release";
    }
}

// PAD= outside standard-semantics mode: an info line, and padding stays off.
TEST(FrameSpecifiers, PadNeedsStandardSemantics) {
    kit::TempDir dir;
    for (const bool standard : {false, true}) {
        // The info line goes to standard error, so each run is a child whose two output streams
        // can be compared.
        const auto r = kit::run_child([standard, &dir] {
            kit::IoBlock blk;
            kit::Items first, last;
            first.more();
            last.end();
            kit::TransferKeys keys;
            keys.pad("YES");
            frame_test::entry = &frame::write_seq_fmt;
            LUB *u = kit::connect_unit(12, {dir.file("pad")});
            const int32_t s = run(blk, 12, standard ? cf::standard_semantics : 0, first, keys);
            // The unit is still held here, since the first list ended with more(); the second line
            // is printed after the release.
            printf("status %d pad %d\n", s, int{u->lub_pad_yes});
            frame_test::xmit(blk, last.items(), last.args());
            printf("after %d\n", int{u->lub_pad_yes});
        });
        ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, standard ? "status 0 pad 1\nafter 0\n" : "status 0 pad 0\nafter 0\n") << describe(r);
        const bool info = r.err.find("viruvi: info (764): PAD= specifier not allowed with 'f77rtl'") != std::string::npos;
        // The info line is no error: both runs return 0 and exit normally, and only the padding
        // mode and this line differ.
        EXPECT_EQ(info, !standard) << describe(r);
    }
}

// ---- stamping and the default open ----

TEST(FrameStamping, PerStatementFlags) {
    LUB *u = unit_block(10);
    // Stale values are planted so that the checks below prove the statement resets them and does
    // not merely find them already clear.
    u->lub_child_error = 1;
    u->lub_zero_len_item = 1;
    u->lub_file_pos = 77;
    u->lub_pos_target = 5;
    char old_msg[4];
    // An address left by an earlier statement must be dropped when the new one has no IOMSG=.
    // Otherwise a later message would be written into a variable that may no longer exist.
    u->lub_a_iomsg = old_msg;
    u->lub_iomsg_len = 4;
    kit::IoBlock blk;
    kit::Items first, last;
    first.more();
    last.end();
    // stmt_option_46 is left out on purpose, so its copy must be 0 while those of the options
    // given are 1.
    const uint64_t flags = kit::flags({cf::err_handled, cf::end_handled, cf::ignore_output_conv,
                                       cf::list_input_option, cf::stmt_option_45});
    ASSERT_EQ(run(blk, 10, flags, first), 0);
    EXPECT_EQ(u->lub_err_handled, 1);
    EXPECT_EQ(u->lub_end_handled, 1);
    EXPECT_EQ(u->lub_quiet_cvt_error, 1);
    EXPECT_EQ(u->lub_child_error, 0);
    EXPECT_EQ(u->lub_zero_len_item, 0);
    EXPECT_EQ(u->lub_a_iomsg, nullptr);
    EXPECT_EQ(u->lub_iomsg_len, 0);
    // Without POS= the target is the current file position, 77, and not the stale 5.
    EXPECT_EQ(u->lub_pos_target, 77);
    EXPECT_EQ(u->lub_stamp37, 1);
    EXPECT_EQ(u->lub_child_check, 1);
    EXPECT_EQ(u->lub_stamp46, 0);
    // These two are set in the middle of the statement, to show that its end clears them along
    // with the flags.
    u->lub_end_condition = 1;
    u->lub_pad_active = 1;
    ASSERT_EQ(frame_test::xmit(blk, last.items(), last.args()), 0);
    EXPECT_EQ(u->lub_err_handled, 0);
    EXPECT_EQ(u->lub_end_handled, 0);
    EXPECT_EQ(u->lub_end_condition, 0);
    EXPECT_EQ(u->lub_pad_active, 0);

    // Bit 37's copy is only ever set; 45 and 46 are rewritten with bit 31.
    ASSERT_EQ(run(blk, 10, kit::flags({cf::stmt_option_46}), first), 0);
    EXPECT_EQ(u->lub_stamp37, 1);
    EXPECT_EQ(u->lub_child_check, 0);
    EXPECT_EQ(u->lub_stamp46, 1);
    // Conversion errors were quiet in the first statement; the flag is absent now, so the mark
    // must go back to 0.
    EXPECT_EQ(u->lub_quiet_cvt_error, 0);
    frame_test::xmit(blk, last.items(), last.args());
}

TEST(FrameStamping, CompileTimeOptionsOfAnUnconnectedUnit) {
    struct Case {
        const char *name;
        uint64_t flags;
        // This is planted in lub_convert to show whether the statement overwrites it. Big-endian
        // alone turns 7 into 0 and makes conversion active; code 255 leaves 7 and conversion
        // inactive. With no flags at all, 5 stays 5.
        uint8_t convert_before;
        int big_endian, convert_active, convert;
    } const cases[] = {
        {"big-endian", cf::big_endian, 7, 1, 1, 0},
        {"CONVERT code 3", uint64_t{3} << cf::convert_code_shift, 0, 0, 1, 3},
        {"CONVERT code 255 is no choice", uint64_t{255} << cf::convert_code_shift, 7, 0, 0, 7},
        {"big-endian with code 4", cf::big_endian | (uint64_t{4} << cf::convert_code_shift), 0, 1, 1, 4},
        {"none", 0, 5, 0, 0, 5},
    };
    int32_t unit = 30;
    for (const Case &c : cases) {
        // The LUB is created but not connected, the state in which a unit takes over the
        // compile-time options. That is also why every case uses another unit.
        LUB *u = unit_block(++unit);
        u->lub_convert = c.convert_before;
        kit::IoBlock blk;
        kit::Items items;
        items.end();
        ASSERT_EQ(run(blk, unit, c.flags | cf::compat_dialect | cf::standard_semantics, items), 0) << c.name;
        EXPECT_EQ(u->lub_big_endian, c.big_endian) << c.name;
        EXPECT_EQ(u->lub_convert_active, c.convert_active) << c.name;
        EXPECT_EQ(u->lub_convert, c.convert) << c.name;
        // The dialect and standard-semantics flags are added to every case, so their marks do not
        // depend on the byte-order options.
        EXPECT_EQ(u->lub_nuf_rules, 1) << c.name;
        EXPECT_EQ(u->lub_std_semantics, 1) << c.name;
    }
}

TEST(FrameStamping, AConnectedUnitKeepsItsOptions) {
    kit::TempDir dir;
    // The unit is connected before the statement. The flags would have set these marks on an
    // unconnected unit, but an existing connection keeps the options it has.
    LUB *u = kit::connect_unit(13, {dir.file("u"), -1, false});
    ASSERT_NE(u, nullptr);
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    ASSERT_EQ(run(blk, 13, cf::big_endian | cf::standard_semantics, items), 0);
    EXPECT_EQ(u->lub_big_endian, 0);
    EXPECT_EQ(u->lub_convert_active, 0);
    EXPECT_EQ(u->lub_std_semantics, 0);
}

// ---- connection checks ----

struct CheckCase {
    const char *name;
    const for_stmt_entry *entry;
    std::function<void(LUB &)> setup;
    // This decides how connect_unit connects the unit; setup then adjusts the LUB directly.
    bool formatted;
    // Used only by the cases for write_dir, the one entry here that takes a record number.
    int64_t recnum;
    std::function<void(kit::TransferKeys &)> give;
    int32_t status;
    // Null for the cases that succeed, where no message is looked at.
    const char *message;   // the start of IOMSG='s text: the IOSTAT value's message
};

TEST(FrameChecks, InTheEntrysOrder) {
    kit::TempDir dir;
    const auto none = [](LUB &) {};
    const auto no_keys = [](kit::TransferKeys &) {};
    // The unit comes back connected for sequential access, so that mark has to be cleared as well
    // as the direct one set.
    const auto direct = [](LUB &u) { u.lub_access_sequential = 0; u.lub_access_direct = 1; };
    // Some cases break two rules to fix the order: a read-only, formatted direct unit gives 47, so
    // the read-only check comes before those giving 31. The dialect lets a sequential WRITE use a
    // direct unit, except for a formatted one when lub_carriage is 1. With a MAXREC of 5, record 5
    // is accepted and record 6 gives 25.
    const CheckCase cases[] = {
        {"unformatted WRITE, formatted unit", &frame::write_seq, none, true, 0, no_keys, 31,
         "mixed file access modes, unit "},
        {"unformatted WRITE, read-only unit", &frame::write_seq, [](LUB &u) { u.lub_action_read = 1; }, true, 0,
         no_keys, 47, "write to READONLY file"},
        {"unformatted WRITE, read-only formatted direct unit: 47 comes first", &frame::write_seq,
         [direct](LUB &u) { direct(u); u.lub_action_read = 1; }, true, 0, no_keys, 47, "write to READONLY file"},
        {"unformatted WRITE, direct unit", &frame::write_seq, direct, false, 0, no_keys, 31,
         "mixed file access modes"},
        {"unformatted WRITE, direct unit, dialect", &frame::write_seq,
         [direct](LUB &u) { direct(u); u.lub_nuf_rules = 1; }, false, 0, no_keys, 0, nullptr},
        {"unformatted WRITE, DELIM=", &frame::write_seq, none, false, 0, [](auto &k) { k.delim("QUOTE"); }, 114,
         "A keyword was specified that is not allowed with unformatted I/O"},
        {"unformatted WRITE, BLANK= and PAD=", &frame::write_seq, none, false, 0,
         [](auto &k) { k.blank("NULL").pad("NO"); }, 0, nullptr},
        {"unformatted READ, PAD=", &frame::read_seq, none, false, 0, [](auto &k) { k.pad("NO"); }, 114,
         "A keyword was specified"},
        {"unformatted READ, DELIM= and SIGN=", &frame::read_seq, none, false, 0,
         [](auto &k) { k.delim("NONE").sign("PLUS"); }, 0, nullptr},
        {"formatted WRITE, unformatted unit", &frame::write_seq_fmt, none, false, 0, no_keys, 31,
         "mixed file access modes"},
        {"formatted WRITE in a child, unformatted unit", &frame::write_seq_fmt,
         [](LUB &u) { u.lub_child_depth = 1; }, false, 0, no_keys, 0, nullptr},
        {"formatted WRITE, direct unit, dialect, LIST", &frame::write_seq_fmt,
         [direct](LUB &u) { direct(u); u.lub_nuf_rules = 1; }, true, 0, no_keys, 0, nullptr},
        {"formatted WRITE, direct unit, dialect, FORTRAN", &frame::write_seq_fmt,
         [direct](LUB &u) { direct(u); u.lub_nuf_rules = 1; u.lub_carriage = 1; }, true, 0, no_keys, 31,
         "mixed file access modes"},
        {"direct WRITE, sequential unit", &frame::write_dir, none, false, 1, no_keys, 554,
         "direct I/O not consistent with OPEN options"},
        {"direct WRITE, keyed unit", &frame::write_dir, [](LUB &u) { u.lub_access_keyed = 1; }, false, 1, no_keys,
         31, "mixed file access modes"},
        {"direct WRITE, record 0", &frame::write_dir, direct, false, 0, no_keys, 25, "record number outside range"},
        {"direct WRITE, record above MAXREC", &frame::write_dir, [direct](LUB &u) { direct(u); u.lub_maxrec = 5; },
         false, 6, no_keys, 25, "record number outside range"},
        {"direct WRITE, record at MAXREC", &frame::write_dir, [direct](LUB &u) { direct(u); u.lub_maxrec = 5; },
         false, 5, no_keys, 0, nullptr},
        {"direct WRITE in a child", &frame::write_dir, [direct](LUB &u) { direct(u); u.lub_child_depth = 1; }, false,
         3, no_keys, 271, "a UDIO child routine may not use POS= or REC="},
    };
    int32_t unit = 40;
    for (const CheckCase &c : cases) {
        ++unit;
        LUB *u = kit::connect_unit(unit, {dir.file("c" + std::to_string(unit)), -1, c.formatted});
        ASSERT_NE(u, nullptr);
        c.setup(*u);
        frame_test::entry = c.entry;
        // The buffer is left unset, since it is read only in cases that expect a message.
        char msg[120];
        kit::IoBlock blk;
        kit::Items items;
        items.end();
        kit::TransferKeys keys;
        keys.iomsg(msg, sizeof msg);
        c.give(keys);
        const uint64_t flags = iostat | kit::flags({cf::has_key_list});
        // The direct entry reads its record number as the first variable argument, before the
        // specifier list. Passing it to another entry, or leaving it out here, would shift every
        // argument after it.
        const int32_t s = c.entry == &frame::write_dir
                              ? frame_test::statement(blk, unit, flags, items.items(), items.args(), c.recnum,
                                                      keys.desc(), keys.args())
                              : frame_test::statement(blk, unit, flags, items.items(), items.args(), keys.desc(),
                                                      keys.args());
        EXPECT_EQ(s, c.status) << c.name;
        if (c.message != nullptr) {
            // Only the start is compared, because the rest can hold the unit number and a
            // temporary path.
            EXPECT_EQ(std::string(msg, strlen(c.message)), c.message) << c.name;
        }
        EXPECT_EQ(u->lub_stmt_active, 0) << c.name << ": released";
        // The depth set by a child case is not undone by the release.
        u->lub_child_depth = 0;
    }
}

// Messages reported with IOSTAT value 31 print their own number when the
// statement does not handle them.
TEST(FrameChecks, MixedAccessMessagesKeepTheirNumbers) {
    struct Case {
        const for_stmt_entry *entry;
        bool formatted;
        std::function<void(LUB &)> setup;
        const char *header;
    } const cases[] = {
        {&frame::write_seq, true, [](LUB &) {}, "viruvi: severe (256): unformatted I/O to unit open for formatted"},
        {&frame::write_seq_fmt, false, [](LUB &) {}, "viruvi: severe (257): formatted I/O to unit open for unformatted"},
        {&frame::write_seq, false, [](LUB &u) { u.lub_access_direct = 1; }, "viruvi: severe (259): sequential-access"},
        {&frame::write_dir, false, [](LUB &u) { u.lub_access_keyed = 1; }, "viruvi: severe (258): direct-access I/O"},
    };
    kit::TempDir dir;
    for (const Case &c : cases) {
        // The flags are 0, so the error is unhandled and ends the process.
        const auto r = kit::run_child([&c, &dir] {
            LUB *u = kit::connect_unit(14, {dir.file("m"), -1, c.formatted});
            c.setup(*u);
            frame_test::entry = c.entry;
            kit::IoBlock blk;
            kit::Items items;
            items.end();
            // The record number must be an int64_t, the type va_arg reads; a plain 1 would be an
            // int. The sequential entries get it too but never read it, as no key list is
            // announced.
            frame_test::statement(blk, 14, 0, items.items(), items.args(), int64_t{1});
        });
        // An exit status keeps only 8 bits, too few for numbers such as 256, so the number is
        // checked in the printed header.
        EXPECT_TRUE(r.exited && r.status != 0) << describe(r);
        EXPECT_NE(r.err.find(c.header), std::string::npos) << describe(r);
    }
}

}  // namespace
