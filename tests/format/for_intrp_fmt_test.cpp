// The format interpreter: what it hands the statement loops, groups and
// reversion, the unlimited group, modes, the item layouts it reads, and its
// errors.  Descriptors are shown as their base opcode and non-zero operands
// (37 r1 w5 d1 is I5).

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/format/for_intrp_fmt_statement.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

using fmt_test::Statement;
using Steps = std::vector<std::string>;

// Error output is compared as a whole below, so the child must not add a stack trace to it.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

TEST(FormatInterpreter, RepeatsAreLeftToTheLoopAndTheFormatReverts) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;
    f.start().item(op_iwm, 3, 5, 1).end();
    s.use(f);
    // 3I5 is handed out once with its repeat count, and the loop does the repeating. The second
    // call returns the format end, and the third starts over from the beginning, as the format has
    // no group to revert to.
    EXPECT_EQ(s.steps(3), (Steps{"37 r3 w5 d1", "2", "37 r3 w5 d1"}));
    EXPECT_EQ(s.isb->isb_a_fmt_start, f.data());
    EXPECT_NE(s.isb->isb_modes & kestle::isb::mode_data_seen, 0);
}

TEST(FormatInterpreter, ReversionResumesAtTheLastOutermostGroup) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;   // (I5,(2X,I3))
    // The group has a repeat count of 2. Its 2X never appears among the steps, because positioning
    // runs inside the call that returns the next descriptor.
    f.start().item(op_iwm, 1, 5, 1).group(2).item(op_x, 2).item(op_iwm, 1, 3, 1).group_end().end();
    s.use(f);
    EXPECT_EQ(s.steps(4), (Steps{"37 r1 w5 d1", "37 r1 w3 d1", "37 r1 w3 d1", "2"}));
    EXPECT_EQ(s.column(), 16) << "5 + 2 + 3 + 2 + 3 columns";
    // The reversion point is kept as a byte offset from the format start, here that of item 2,
    // counting from 0: the group start after the start item and I5.
    EXPECT_EQ(s.isb->isb_reversion, static_cast<int16_t>(f.offset(2)));
    EXPECT_EQ(s.isb->isb_depth, 0);
    // The interpreter does not begin records on reversion. Without this reset the columns of the
    // second round would go on from 16.
    s.lub->lub_a_cur = s.lub->lub_a_line_start;   // the loop begins a new record
    EXPECT_EQ(s.steps(3), (Steps{"37 r1 w3 d1", "37 r1 w3 d1", "2"})) << "both passes of the group again";
    // Two passes of 2 + 3 columns from column 1.
    EXPECT_EQ(s.column(), 11);
}

TEST(FormatInterpreter, DataSeenSinceTheReversionPoint) {
    // The bit tells whether a data edit descriptor was met since the last reversion point. The
    // number of calls must end exactly on the format end, where the bit is read.
    struct Case {
        const char *name;
        kit::Format format;
        int calls;
        bool data_seen;   // at the format end
    };
    std::vector<Case> cases;
    // (2(I3,(X))): the inner group is no reversion point.
    cases.push_back({"2(I3,(X))", {}, 3, true});
    // I3 comes once in each of the two passes, and the third call gives the format end. If the
    // inner group counted as a reversion point, its start would clear the bit that I3 had set.
    cases.back().format.start().group(2).item(op_iwm, 1, 3, 1).group(1).item(op_x, 1).group_end().group_end().end();
    // (I3,(2X)): reversion to a group without data edit descriptors.
    cases.push_back({"I3,(2X)", {}, 2, false});
    // The group start clears the bit set by I3, and 2X does not set it again.
    cases.back().format.start().item(op_iwm, 1, 3, 1).group(1).item(op_x, 2).group_end().end();
    // (DT): DT items revert like other data edit descriptors.
    cases.push_back({"DT", {}, 2, true});
    cases.back().format.start().dt(1, "", "").end();
    for (Case &c : cases) {
        kit::TempDir dir;
        Statement s(dir.file("out"));
        s.use(c.format);
        for (int i = 0; i < c.calls; ++i) ASSERT_EQ(s.next(), 0) << c.name;
        EXPECT_EQ(s.isb->isb_opcode, op_format_end) << c.name;
        // The reversion runs the group start again, which clears the bit for
        // the next pass; the loop reads it right at the format end.
        EXPECT_EQ((s.isb->isb_modes & kestle::isb::mode_data_seen) != 0, c.data_seen) << c.name;
    }
}

TEST(FormatInterpreter, UnlimitedGroupWithoutDataEndsAfterOnePass) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;   // (I5,*(X)), as the run-time compiler accepts it
    f.start().item(op_iwm, 1, 5, 1).unlimited().item(op_x, 1).group_end().end();
    s.use(f);
    // X hands nothing back, so an unlimited group that went on without data would never return
    // from the call.
    EXPECT_EQ(s.steps(2), (Steps{"37 r1 w5 d1", "2"}));
    // I5 moves from column 1 to 6, and the single X to 7.
    EXPECT_EQ(s.column(), 7) << "one pass of X";
    EXPECT_EQ(s.isb->isb_modes & kestle::isb::mode_data_seen, 0) << "the loop reports 105 if items remain";
    EXPECT_EQ(s.steps(2), (Steps{"2", "2"})) << "each call after reversion is one pass again";
    // Reversion goes back to the unlimited group and not to I5, so each of the two calls adds one
    // column: 7 + 2.
    EXPECT_EQ(s.column(), 9);

    // A literal takes no item either: *('a',:) ends after one pass.
    kit::Format g;
    g.start().unlimited().literal("a").item(op_colon).group_end().end();
    s.use(g);
    // The literal and the colon are each returned to the caller, yet they do not count as data, so
    // the format end follows the first pass.
    EXPECT_EQ(s.steps(4), (Steps{"'a'", "17", "2", "'a'"}));

    // Passes that hand out data edit descriptors go on.
    kit::Format h;
    h.start().unlimited().item(op_x, 1).item(op_iwm, 1, 2, 1).group_end().end();
    s.use(h);
    EXPECT_EQ(s.steps(3), (Steps{"37 r1 w2 d1", "37 r1 w2 d1", "37 r1 w2 d1"}));
    // The count goes down by one for each finished pass. When the third I2 is handed out, two
    // passes are finished and the third is under way.
    EXPECT_EQ(s.isb->isb_group_count[0], static_cast<int64_t>(kestle::comp_fmt::unlimited_repeat) - 2);
}

TEST(FormatInterpreter, ModesAndScaleFactor) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    namespace b = kestle::isb;
    kit::Format f;
    // Control items are carried out inside a call and are not returned, so the three calls below
    // stop at I5 and at the two A items, with the modes as they stand there.
    f.start().item(op_bn).item(op_sp).item(op_scale, 0, 3).item(op_rz).item(op_dc).item(op_iwm, 1, 5, 1);
    f.item(op_bz).item(op_ss).wide(op_scale, 0, -2).item(op_rp).item(op_dp).item(op_a, 1);
    // The scale of the compact item is one signed byte: 0xFD is 253, and 253 - 256 gives -3.
    f.item(op_s).compact(63, 0, 0xFD).item(op_a, 1).end();
    s.use(f);
    ASSERT_EQ(s.next(), 0);
    // The data bit is masked out because the descriptor just returned has set it.
    EXPECT_EQ(s.isb->isb_modes & ~b::mode_data_seen, b::mode_bn | b::mode_sp);
    EXPECT_EQ(s.isb->isb_scale, 3);
    EXPECT_EQ(s.isb->isb_round, b::round_zero);
    EXPECT_EQ(s.isb->isb_edit_flags, b::edit_dc);
    ASSERT_EQ(s.next(), 0);
    // BZ replaces BN and SS replaces SP; the two pairs are independent. The S that follows changes
    // only the sign mode and leaves BZ in force.
    EXPECT_EQ(s.isb->isb_modes & ~b::mode_data_seen, b::mode_bz | b::mode_ss);
    EXPECT_EQ(s.isb->isb_scale, -2);
    EXPECT_EQ(s.isb->isb_round, b::round_processor);
    EXPECT_EQ(s.isb->isb_edit_flags, b::edit_dp);
    ASSERT_EQ(s.next(), 0);
    EXPECT_EQ(s.isb->isb_modes & ~b::mode_data_seen, b::mode_bz | b::mode_s);
    EXPECT_EQ(s.isb->isb_scale, -3) << "compact kP: the low byte, signed";
}

TEST(FormatInterpreter, ItemsTheStatementActsOn) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;
    f.start().item(op_q).item(op_dollar).item(op_colon).item(op_slash, 3).literal("hello").literal("");
    f.item(op_iw, 1, 4).item(op_l, 1).item(op_bw, 1, 8).item(op_gwde, 1, 0, 3).item(op_ex, 1, 12, 4, 2).end();
    s.use(f);
    // Q, $, the colon, slashes and literals each end a call, even the empty literal. I4, L and B8
    // come back with d 1, though none was given when they were built. A zero operand is not shown,
    // so G0.3 has no w.
    EXPECT_EQ(s.steps(12), (Steps{"15", "16", "17", "18 r3", "'hello'", "''", "36 r1 w4 d1", "25 r1 d1", "44 r1 w8 d1",
                                  "35 r1 d3", "120 r1 w12 d4 e2", "2"}));
}

TEST(FormatInterpreter, CompactItems) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;   // the compiler's (2(I5,2X,F8.3,A),TL4) in compact items
    // For the start, end, groups, X, TL and A the compact opcode is the base opcode plus 53, so 64
    // is X, base 11. The 86 of I5 and the 84 of F8.3 do not follow that difference; they come back
    // as 36 and 33.
    f.compact(54).compact(56, 0, 2).compact(86, 1, 5).compact(64, 0, 2).compact_rwd(84, 1, 8, 3).compact(72, 0, 1);
    f.compact(57).compact(66, 0, 4).compact(55);
    s.use(f);
    EXPECT_EQ(s.steps(4), (Steps{"36 r1 w5 d1", "33 r1 w8 d3", "19 r1", "36 r1 w5 d1"}));
    // A without a width has w 0 and moves nothing here. The second pass has got as far as I5,
    // which leaves column 21.
    EXPECT_EQ(s.column(), 1 + 5 + 2 + 8 + 0 + 5);
    EXPECT_EQ(s.steps(3), (Steps{"33 r1 w8 d3", "19 r1", "2"}));
    // The rest of the second pass adds 2 and 8, and TL4 then takes back 4, all before the format
    // end is returned.
    EXPECT_EQ(s.column(), 21 + 2 + 8 - 4);
}

TEST(FormatInterpreter, DtItems) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;
    // The last argument is a separate repeat part: the 7 replaces the count of 1 in the wanted
    // values below, while a 0 on the next DT leaves its count at 1.
    f.start().dt(2, "point", "10,-2").dt_compiler(5, "name", "1,2").dt_compiler(1, std::nullopt, "3", 7);
    f.dt_compiler(1, "last", std::nullopt, 0).dt_compiler(4, std::nullopt, std::nullopt).end();
    s.use(f);
    struct Want {
        int64_t r;
        const char *type, *vlist;
    } const wants[] = {{2, "point", "10,-2"}, {5, "name", "1,2"}, {7, nullptr, "3"}, {1, "last", nullptr},
                       {4, nullptr, nullptr}};
    for (const Want &w : wants) {
        ASSERT_EQ(s.next(), 0);
        EXPECT_EQ(s.isb->isb_opcode, op_dt);
        EXPECT_EQ(s.isb->isb_repeat, w.r);
        // An absent type or value list is a null pointer, which must not be made into a string;
        // the substitute text also keeps it apart from an empty one.
        EXPECT_EQ(s.isb->isb_a_dt_type == nullptr ? "(none)" : std::string(s.isb->isb_a_dt_type),
                  w.type == nullptr ? "(none)" : w.type);
        EXPECT_EQ(s.isb->isb_a_dt_vlist == nullptr ? "(none)" : std::string(s.isb->isb_a_dt_vlist),
                  w.vlist == nullptr ? "(none)" : w.vlist);
    }
    EXPECT_EQ(s.step(), "2") << "a repeat part of count 0 belongs to the next item";
}

TEST(FormatInterpreter, EmptyFormat) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::Format f;
    f.start().end();
    s.use(f);
    EXPECT_EQ(s.step(), "2");
    // A format with nothing between its start and end sets this flag on the first call.
    EXPECT_NE(s.isb->isb_item_flags & kestle::isb::item_empty_format, 0);
}

TEST(FormatInterpreter, InvalidItemsGive62) {
    struct Case {
        const char *name;
        kit::Format format;
        // How many calls succeed before the one that must give 62.
        int good_calls;
    };
    std::vector<Case> cases;
    // The reference points into the vector, and the next add may move its elements, so each format
    // must be completed before add is called again.
    auto add = [&cases](const char *name, int good) -> kit::Format & {
        cases.push_back({name, {}, good});
        return cases.back().format;
    };
    add("base opcode 0", 0).start().item(0).end();
    add("compact base opcode 0", 0).start().compact(53).end();
    add("G0 with an exponent", 0).start().item(op_gwde, 1, 0, 3, 2).end();
    add("group end outside groups", 0).start().group_end().end();
    // The A item is still handed out; the error comes at the end item.
    add("no format start", 1).item(op_a, 1).end();
    kit::Format &nine = add("nine levels", 0).start();
    for (int i = 0; i < 9; ++i) nine.group(1);
    nine.item(op_a, 1);
    // Offsets the ISB cannot hold: a group body past 65535 bytes, a
    // reversion point past 32767 bytes.
    add("group body too far", 1).start().group(1).literal(std::string(65535, 'x')).group(1).item(op_a, 1);
    // The 12-byte start and the 32760 characters alone put the group at 32772 or beyond, more than
    // a signed 16-bit offset holds.
    add("reversion point too far", 1).start().literal(std::string(32760, 'x')).group(1).item(op_a, 1);
    for (Case &c : cases) {
        kit::TempDir dir;
        Statement s(dir.file("out"));
        s.use(c.format);
        for (int i = 0; i < c.good_calls; ++i) ASSERT_EQ(s.next(), 0) << c.name;
        EXPECT_EQ(s.next(), 62) << c.name;
        EXPECT_EQ(s.lub->lub_stmt_active, 1) << c.name << ": 62 is the loop's to deliver";
    }
}

TEST(FormatInterpreter, InvalidOpcodeIsAnInternalConsistencyFailure) {
    kit::TempDir dir;
    // This failure ends the process even though the caller does nothing to ask for it, so it needs
    // a child.
    const auto r = kit::run_child([&dir] {
        Statement s(dir.file("out"));
        kit::Format f;
        f.start().raw({52, 0, 0, 0}).end();
        s.use(f);
        s.next();
    }, quiet());
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (8): internal consistency check failure, file for_intrp_fmt, line 470\n");
}

TEST(FormatInterpreter, NoCurrentItemIs40AndClosesTheUnit) {
    kit::TempDir dir;
    int fd = -1;
    {
        // No format is given to this statement: the constructor zeroes the ISB, so its current
        // item is null.
        Statement s(dir.file("out"));
        // With this set the error comes back as a return value; without it the process ends, as
        // the child below shows.
        s.lub->lub_err_handled = 1;
        // The descriptor is saved now because the unit is expected to be closed by the error.
        fd = s.lub->lub_fd;
        EXPECT_EQ(s.next(), 40);
        EXPECT_EQ(s.blk.blk.io_lub, nullptr);
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the file is closed";
    LUB *u = nullptr;
    // The unit is taken again only to look at its state. No Statement owns this hold, so it is
    // released by hand.
    ASSERT_EQ(for__acquire_lun(fmt_test::unit, &u, nullptr, sk_inquire), 0);
    EXPECT_EQ(u->lub_connected, 0);
    for__release_lun(fmt_test::unit);

    const auto r = kit::run_child([&dir] {
        Statement s(dir.file("out"));
        s.next();
    }, quiet());
    EXPECT_TRUE(r.exited && r.status == 40) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (40): recursive I/O operation, unit 10, file " + dir.file("out") + "\n");
}

// The run-time compiler's output walks as the compiler's would.
TEST(FormatInterpreter, RunTimeCompiledFormat) {
    kit::TempDir dir;
    Statement s(dir.file("out"));
    kit::CharFormat text("(I5,2X,'ab',T20,3(F8.3),*(BN,A3))");
    char *format = nullptr;
    ASSERT_EQ(for__format_compiler(text, &format, 0), 0);
    // The constructor has already cleared the ISB, so the format is set directly. A later call of
    // use would wipe both the pointer and the ownership flag, and the block could no longer be
    // freed.
    s.isb->isb_a_cur_item = format;
    s.isb->isb_item_flags |= kestle::isb::item_owned_format;
    EXPECT_EQ(s.steps(5), (Steps{"37 r1 w5 d1", "'ab'", "33 r1 w8 d3", "33 r1 w8 d3", "33 r1 w8 d3"}));
    // T20 sets the column whatever came before it, and three fields of 8 columns follow: 20 + 24 =
    // 44.
    EXPECT_EQ(s.column(), 20 + 24);
    EXPECT_EQ(s.steps(3), (Steps{"29 r1 w3", "29 r1 w3", "29 r1 w3"}));
    EXPECT_NE(s.isb->isb_modes & kestle::isb::mode_bn, 0);
    // The destructor of Statement only releases the unit, so the test frees the format itself,
    // which works because the ownership flag is set.
    EXPECT_EQ(for__format_free(s.isb), 0);
}

}  // namespace
