// The unit block itself: where its flags sit, what stamping copies, what a
// reset keeps, and the blocks for__create_lub makes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "kestle/core.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/units.h"
#include "tests/kit/io.h"

namespace {

namespace cf = kestle::cf;

// The byte and bits one flag occupies, found by setting it on a zeroed block.
struct placement {
    // Offset of the changed byte within LUB, or sizeof(LUB) when the setter changed nothing.
    size_t byte;
    // Mask of the changed bits within that byte.
    uint8_t bits;
};

// Finds a flag by experiment, because offsetof cannot be applied to a bit-field: one of two zeroed
// blocks gets the flag, and the byte where they differ is its place.
placement place(const std::function<void(LUB &)> &set) {
    LUB a{}, b{};
    set(b);
    const auto *pa = reinterpret_cast<const uint8_t *>(&a);
    const auto *pb = reinterpret_cast<const uint8_t *>(&b);
    // sizeof(LUB) is one past the last valid offset and so means that no difference has been found
    // yet. A setter without effect returns it and then fails the upper bound in the overlap test.
    placement p{sizeof(LUB), 0};
    for (size_t i = 0; i < sizeof(LUB); ++i) {
        if (pa[i] == pb[i]) continue;
        // On a second differing byte p.byte already holds an offset, so this check fails. The
        // result then describes the later byte only.
        EXPECT_EQ(p.byte, sizeof(LUB)) << "a flag spans two bytes";
        // XOR keeps just the bits that changed: 0x00 against 0x20 gives the mask 0x20.
        p = {i, static_cast<uint8_t>(pa[i] ^ pb[i])};
    }
    return p;
}

// Storing 1 covers a one-bit flag only. Wider fields need an entry of their own with all their
// bits set, such as 3 for two bits, 15 for four or 63 for six; otherwise the upper bits would not
// be tested for overlap.
#define FLAG(name) {#name, [](LUB &u) { u.name = 1; }}

// A setter with the field's name, since a bit-field cannot be reached through a pointer to member.
struct Flag {
    const char *name;
    std::function<void(LUB &)> set;
};

// The overlap test sees only what is listed here, so a flag added to LUB needs an entry too.
const Flag flags[] = {
    FLAG(lub_endfile_record), FLAG(lub_std_semantics), FLAG(lub_opt26), FLAG(lub_nuf_rules),
    FLAG(lub_nuf_msgs), FLAG(lub_nuf_format), FLAG(lub_nuf_blocked), FLAG(lub_nonzero_true),
    FLAG(lub_prompt), FLAG(lub_nuf_rules3), FLAG(lub_console), FLAG(lub_virtual_recl),
    FLAG(lub_write_buffered), FLAG(lub_buffered), FLAG(lub_threshold_given), FLAG(lub_buffer_bypassed),
    FLAG(lub_minus_zero), FLAG(lub_opt33), FLAG(lub_g_zero_f), FLAG(lub_opt41), FLAG(lub_no_wrap),
    FLAG(lub_opt46), FLAG(lub_connected), FLAG(lub_action_read), FLAG(lub_action_write),
    FLAG(lub_readonly), FLAG(lub_old_file), FLAG(lub_defined), FLAG(lub_share_locked),
    FLAG(lub_lock_request), FLAG(lub_scratch), FLAG(lub_dispose_delete), FLAG(lub_dispose_print),
    FLAG(lub_dispose_submit), FLAG(lub_closing), FLAG(lub_reset), FLAG(lub_deleted), FLAG(lub_owned),
    FLAG(lub_iomsg_recorded), FLAG(lub_child_iomsg), FLAG(lub_formatted), FLAG(lub_unformatted),
    FLAG(lub_unformatted_compat), FLAG(lub_binary), FLAG(lub_recl_default), FLAG(lub_recl_units4),
    FLAG(lub_big_endian), FLAG(lub_convert_active), FLAG(lub_access_sequential),
    FLAG(lub_access_append), FLAG(lub_access_stream), FLAG(lub_access_direct), FLAG(lub_access_keyed),
    FLAG(lub_blank_null), FLAG(lub_blank_null_saved), FLAG(lub_access_spare), FLAG(lub_err_handled),
    FLAG(lub_end_handled), FLAG(lub_eor_handled), FLAG(lub_seekable), FLAG(lub_end_condition),
    FLAG(lub_past_eof), FLAG(lub_endfile_written), FLAG(lub_quiet_cvt_error), FLAG(lub_read_ahead),
    FLAG(lub_in_record), FLAG(lub_in_record2), FLAG(lub_output_pending),
    FLAG(lub_truncate_after_write), FLAG(lub_cc_pending), FLAG(lub_rec_partial), FLAG(lub_ufseq_open),
    FLAG(lub_pad_yes), FLAG(lub_pad_yes_saved), FLAG(lub_pad_active), FLAG(lub_eor_pending),
    FLAG(lub_size_active), FLAG(lub_parent_size), FLAG(lub_dt_skip), FLAG(lub_coerce_types),
    FLAG(lub_after_rewind), FLAG(lub_list_input), FLAG(lub_nml_position), FLAG(lub_stamp37),
    FLAG(lub_child_check), FLAG(lub_stamp46), FLAG(lub_child_error), FLAG(lub_statement_spare),
    FLAG(lub_data_transferred), FLAG(lub_prompt_mark), FLAG(lub_no_record), FLAG(lub_rec_pending),
    FLAG(lub_rec_delivered), FLAG(lub_long_record), FLAG(lub_subrec_continued),
    FLAG(lub_lead_word_final), FLAG(lub_at_file_start), FLAG(lub_blocked_writing),
    FLAG(lub_rec_scanned), FLAG(lub_handle_valid), FLAG(lub_std_stream), FLAG(lub_shared),
    {"lub_preconnected", [](LUB &u) { u.lub_preconnected = 3; }},
    {"lub_share_mode", [](LUB &u) { u.lub_share_mode = 15; }},
    {"lub_cc_option", [](LUB &u) { u.lub_cc_option = 3; }},
    {"lub_restore_modes", [](LUB &u) { u.lub_restore_modes = 63; }},
};

TEST(LubLayout, EveryFlagHasBitsOfItsOwnInTheFlagBytes) {
    // Holds each byte and bit pair already taken. insert reports false in second when the pair is
    // there, which means that two flags overlap.
    std::set<std::pair<size_t, int>> used;
    for (const Flag &f : flags) {
        const placement p = place(f.set);
        // The flag bytes run from lub_fb_options to lub_fb_open, both included. A flag outside
        // them would be missed by code that handles these bytes as a group.
        EXPECT_GE(p.byte, offsetof(LUB, lub_fb_options)) << f.name;
        EXPECT_LE(p.byte, offsetof(LUB, lub_fb_open)) << f.name;
        for (int bit = 0; bit < 8; ++bit)
            if (p.bits & (1u << bit)) {
                EXPECT_TRUE(used.insert({p.byte, bit}).second) << f.name << " shares a bit";
            }
    }
}

// The overlap test accepts a flag anywhere in the flag bytes. This one pins exact positions, so
// moving one of these fields passes there and fails here.
TEST(LubLayout, BitsThatOtherLayersTestByPosition) {
    struct Case {
        const char *name;
        std::function<void(LUB &)> set;
        size_t byte;
        uint8_t bits;
    } const cases[] = {
        // The handled-condition flags and the seekable bit share one byte.
        {"err_handled", [](LUB &u) { u.lub_err_handled = 1; }, offsetof(LUB, lub_fb_conditions), 0x01},
        {"end_handled", [](LUB &u) { u.lub_end_handled = 1; }, offsetof(LUB, lub_fb_conditions), 0x02},
        {"eor_handled", [](LUB &u) { u.lub_eor_handled = 1; }, offsetof(LUB, lub_fb_conditions), 0x04},
        {"seekable", [](LUB &u) { u.lub_seekable = 1; }, offsetof(LUB, lub_fb_conditions), 0x08},
        // The modes release restores, in the order BLANK, DECIMAL, DELIM, PAD, ROUND, SIGN.
        {"restore", [](LUB &u) { u.lub_restore_modes = kestle::restore_sign; }, offsetof(LUB, lub_fb_restore), 0x20},
        {"stmt_active", [](LUB &u) { u.lub_stmt_active = 1; }, offsetof(LUB, lub_stmt_active), 0x01},
    };
    for (const Case &c : cases) {
        const placement p = place(c.set);
        EXPECT_EQ(p.byte, c.byte) << c.name;
        // The whole mask is compared, so a setter that touched a neighbouring bit would fail too.
        // SIGN is the sixth mode in the order given above, hence 1 << 5, which is 0x20.
        EXPECT_EQ(p.bits, c.bits) << c.name;
    }
}

// Rows set one option, or two that belong together, on a zeroed block and ask whether the matching
// fields followed. Options 34 and 35 fill one two-bit field, so both together give 3.
TEST(OptionStamping, CopiesTheCompileTimeOptions) {
    struct Case {
        // The option's bit number in the control flags, used in the failure message.
        const char *name;
        uint64_t flags;
        // A predicate instead of a single field, because one option can set several: bit 27 sets
        // three fields and bit 29 two.
        std::function<bool(const LUB &)> copied;
    } const cases[] = {
        {"7", cf::endfile_record, [](const LUB &u) { return u.lub_endfile_record == 1; }},
        {"18", cf::standard_semantics, [](const LUB &u) { return u.lub_std_semantics == 1; }},
        {"27", cf::compat_dialect,
         [](const LUB &u) { return u.lub_nuf_rules && u.lub_nuf_msgs && u.lub_nuf_rules3; }},
        {"28", cf::unit_option_28, [](const LUB &u) { return u.lub_prompt == 1; }},
        {"29", cf::length_byte_blocked, [](const LUB &u) { return u.lub_nuf_format && u.lub_nuf_blocked; }},
        {"30", cf::nonzero_true, [](const LUB &u) { return u.lub_nonzero_true == 1; }},
        {"32", kit::flags({cf::unit_option_32}), [](const LUB &u) { return u.lub_minus_zero == 1; }},
        {"34,35", kit::flags({cf::unit_option_34, cf::unit_option_35}),
         [](const LUB &u) { return u.lub_cc_option == 3; }},
        {"39", kit::flags({cf::unit_option_39}), [](const LUB &u) { return u.lub_g_zero_f == 1; }},
        {"42", kit::flags({cf::unit_option_42}), [](const LUB &u) { return u.lub_no_wrap == 1; }},
        {"46", kit::flags({cf::stmt_option_46}), [](const LUB &u) { return u.lub_opt46 == 1; }},
        // An upper-word bit without bit 31 is not valid and is not copied.
        {"32 without 31", cf::unit_option_32, [](const LUB &u) { return u.lub_minus_zero == 0; }},
    };
    for (const Case &c : cases) {
        // A fresh block for each row, so that a copy left by the row before cannot make this one
        // pass.
        LUB u{};
        kestle::stamp_unit_options(u, c.flags);
        EXPECT_TRUE(c.copied(u)) << "control_flags bit " << c.name;
    }
}

TEST(OptionStamping, RebuildsTheOptionByteAndLeavesOtherFlags) {
    LUB u{};
    // All bits are set beforehand, so the 0x02 expected below shows that stamping replaces the
    // byte and does not merely add bits to it.
    u.lub_fb_options = 0xFF;
    u.lub_connected = 1;
    u.lub_write_buffered = 1;
    kestle::stamp_unit_options(u, cf::standard_semantics);
    EXPECT_EQ(u.lub_fb_options, 0x02);   // only bit 18's copy is left
    EXPECT_EQ(u.lub_connected, 1);
    EXPECT_EQ(u.lub_write_buffered, 1);
}

// Eight options fill the eight bits of the byte, giving 0xFF. The second stamp passes no flags at
// all, so bit 31 is missing and seven copies go, leaving 0x40.
TEST(OptionStamping, WithoutBit31TheUpperCopiesClearExceptBit42s) {
    LUB u{};
    kestle::stamp_unit_options(u, kit::flags({cf::unit_option_32, cf::unit_option_33, cf::unit_option_34,
                                              cf::unit_option_35, cf::unit_option_39, cf::unit_option_41,
                                              cf::unit_option_42, cf::stmt_option_46}));
    // If the byte were not full here, the zeros found after the second stamp would prove nothing.
    ASSERT_EQ(u.lub_fb_upper, 0xFF);
    kestle::stamp_unit_options(u, 0);
    EXPECT_EQ(u.lub_fb_upper, 0x40) << "only bit 42's copy stays";
    EXPECT_EQ(u.lub_no_wrap, 1);
}

// The block is filled with a pattern and reset, and then the kept fields are compared with a copy
// taken before, the others with zero.
TEST(ResetInPlace, KeepsWhatAResetCarriesAndClearsTheRest) {
    LUB u;
    // A non-zero pattern is needed: on a zeroed block a kept pointer and a cleared one would look
    // the same.
    memset(static_cast<void *>(&u), 0xA5, sizeof u);
    LUB before = u;
    // The second argument decides whether lub_a_io_block survives: false clears it, true keeps it.
    kestle::reset_lub_in_place(u, false);
    EXPECT_EQ(u.lub_lock, before.lub_lock);
    EXPECT_EQ(u.lub_unit, before.lub_unit);
    EXPECT_EQ(u.lub_a_hash_next, before.lub_a_hash_next);
    EXPECT_EQ(u.lub_reset_carry, before.lub_reset_carry);
    EXPECT_EQ(u.lub_a_udio_saved, before.lub_a_udio_saved);
    EXPECT_EQ(u.lub_owner, before.lub_owner);
    EXPECT_EQ(u.lub_owned, before.lub_owned);
    EXPECT_EQ(u.lub_a_aio_next, before.lub_a_aio_next);
    EXPECT_EQ(u.lub_aio_key, before.lub_aio_key);
    EXPECT_EQ(u.lub_a_io_block, nullptr);
    EXPECT_EQ(u.lub_a_aio_ctl, nullptr);
    EXPECT_EQ(u.lub_a_buf, nullptr);
    EXPECT_EQ(u.lub_fd, 0);
    EXPECT_EQ(u.lub_connected, 0);
    EXPECT_EQ(u.lub_stmt_active, 0);

    // The first reset has cleared most of what it touched, so the pattern is written again before
    // the other variant runs.
    memset(static_cast<void *>(&u), 0xA5, sizeof u);
    kestle::reset_lub_in_place(u, true);
    EXPECT_EQ(u.lub_a_io_block, before.lub_a_io_block);
}

TEST(CreateLub, InternalUnitGetsOneIsbBlockPointingBack) {
    LUB *u = nullptr;
    ASSERT_EQ(for__create_lub(-5, &u), 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->lub_unit, -5);
    ASSERT_NE(u->lub_a_fmt_isb, nullptr);
    // Both views name one block, so it is freed once below; freeing each pointer would free the
    // same memory twice.
    EXPECT_EQ(static_cast<void *>(u->lub_a_fmt_isb), static_cast<void *>(u->lub_a_ldir_isb));
    EXPECT_EQ(u->lub_a_fmt_isb->isb_a_lub, u);
    // Reading through the raw address requires the back pointer to sit at offset 0, whichever view
    // of the block is used.
    EXPECT_EQ(*reinterpret_cast<LUB **>(u->lub_a_fmt_isb), u) << "the block's first word is the LUB";
    // The whole block is cleared (its formatted view is shorter than the block).
    const auto *bytes = reinterpret_cast<const uint8_t *>(u->lub_a_fmt_isb);
    // The scan starts behind the back pointer, the one part that is not zero, and stops at the
    // first byte that fails.
    for (size_t i = sizeof(LUB *); i < kestle::isb::block_size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // The ISB goes first because its address is read from the unit, which is gone after the next
    // call.
    for__free_vm(u->lub_a_fmt_isb);
    for__free_vm(u);
}

// Unit -7 is in the list to show that a negative number alone does not bring an ISB block.
TEST(CreateLub, OrdinaryUnitsHaveNoIsbAndOnlyTheirNumber) {
    for (const int32_t unit : {5, 100, -7, 2147483647}) {
        LUB *u = nullptr;
        ASSERT_EQ(for__create_lub(unit, &u), 0) << unit;
        EXPECT_EQ(u->lub_unit, unit);
        EXPECT_EQ(u->lub_a_fmt_isb, nullptr);
        EXPECT_EQ(u->lub_a_ldir_isb, nullptr);
        // The reference block is zero except for the unit number, so the byte comparison also
        // catches a field this test does not name.
        LUB zero{};
        zero.lub_unit = unit;
        EXPECT_EQ(memcmp(static_cast<const void *>(u), static_cast<const void *>(&zero), sizeof zero), 0) << unit;
        for__free_vm(u);
    }
}

}  // namespace
