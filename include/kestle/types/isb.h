// The formatted ISB: the edit-descriptor state of a formatted statement on a
// unit (lub_a_fmt_isb).  The format interpreter leaves the decoded data edit
// descriptor here for the item loops and the value converters; the whole
// block is cleared at each statement start.  The text-to-number intrinsics
// build one of their own with a null LUB pointer.
//
// An internal unit's LUB gets a block of isb_block_size bytes that serves as
// both its formatted and its list-directed ISB, so the formatted view must fit.
#pragma once

#include <cstddef>
#include <cstdint>

struct LUB;

struct ISB {
    LUB *isb_a_lub;                 // the unit; null only on input without a unit
    const char *isb_a_fmt_start;    // first item of the format (the compiled format)
    const char *isb_a_cur_item;     // next item to interpret; null: no format
    const char *isb_a_dt_type;      // DT type-name text, NUL-terminated, or null
    const char *isb_a_dt_vlist;     // DT v-list text, or null
    int64_t isb_repeat;             // r of the item returned
    int64_t isb_deferred_err;       // output conversion error kept to the statement's end
    int64_t isb_group_count[8];     // remaining repetitions of group levels 1 to 8
    uint16_t isb_group_body[8];     // offsets of the group bodies from the format start
    int64_t isb_w_copy;             // w as decoded, kept for each repetition
    int64_t isb_w;                  // field width; the converters take its low 32 bits
    const char *isb_a_literal;      // text of the literal item returned
    uint16_t isb_d;                 // d, or m of Iw.m, Bw.m, Ow.m, Zw.m
    uint16_t isb_e;                 // e of an Ee part
    int8_t isb_scale;               // k of the last kP
    uint8_t isb_depth;              // group nesting level, 0 outside groups
    int16_t isb_reversion;          // offset of the item where reversion resumes
    int8_t isb_opcode;              // base opcode of the current data edit descriptor
    uint8_t isb_round;              // kestle::isb::round_* (0: none given)
    uint8_t isb_modes;              // blank, sign and data-seen bits
    uint8_t isb_item_flags;         // control bits
    uint8_t isb_edit_flags;         // option bits
    uint8_t isb_unlimited;          // the open unlimited group: kestle::isb::unlimited_* bits
};

static_assert(offsetof(ISB, isb_a_lub) == 0, "the first word is the LUB");
static_assert(offsetof(ISB, isb_a_fmt_start) == 8);
static_assert(offsetof(ISB, isb_a_cur_item) == 16);
static_assert(offsetof(ISB, isb_a_dt_type) == 24);
static_assert(offsetof(ISB, isb_a_dt_vlist) == 32);
static_assert(offsetof(ISB, isb_repeat) == 40);
static_assert(offsetof(ISB, isb_deferred_err) == 48);
static_assert(offsetof(ISB, isb_group_count) == 56);
static_assert(offsetof(ISB, isb_group_body) == 120);
static_assert(offsetof(ISB, isb_w_copy) == 136);
static_assert(offsetof(ISB, isb_w) == 144);
static_assert(offsetof(ISB, isb_a_literal) == 152);
static_assert(offsetof(ISB, isb_d) == 160);
static_assert(offsetof(ISB, isb_e) == 162);
static_assert(offsetof(ISB, isb_scale) == 164);
static_assert(offsetof(ISB, isb_depth) == 165);
static_assert(offsetof(ISB, isb_reversion) == 166);
static_assert(offsetof(ISB, isb_opcode) == 168);
static_assert(offsetof(ISB, isb_round) == 169);
static_assert(offsetof(ISB, isb_modes) == 170);
static_assert(offsetof(ISB, isb_item_flags) == 171);
static_assert(offsetof(ISB, isb_edit_flags) == 172);
static_assert(offsetof(ISB, isb_unlimited) == 173, "in the padding after the option bits");
static_assert(sizeof(ISB) == 176);

namespace kestle::isb {

// The block an internal unit's LUB gets for both of its ISBs.
inline constexpr size_t block_size = 216;
static_assert(sizeof(ISB) <= block_size, "the formatted ISB fits the internal unit's block");

inline constexpr int group_levels = 8;

// isb_round
inline constexpr uint8_t round_none = 0, round_up = 1, round_down = 2, round_zero = 3,
                         round_nearest = 4, round_compatible = 5, round_processor = 6;

// isb_modes: at most one of SP, SS, S.
inline constexpr uint8_t mode_bn = 1u << 0;
inline constexpr uint8_t mode_bz = 1u << 1;
inline constexpr uint8_t mode_sp = 1u << 2;
inline constexpr uint8_t mode_ss = 1u << 3;
inline constexpr uint8_t mode_s = 1u << 4;
inline constexpr uint8_t mode_data_seen = 1u << 5;     // a data edit descriptor since the reversion point
inline constexpr uint8_t mode_no_leading_blanks = 1u << 6;   // complex parts, namelist output

// isb_item_flags (the control bits)
inline constexpr uint8_t item_owned_format = 1u << 1;  // a run-time compiled format, freed by its owner
inline constexpr uint8_t item_logical_given = 1u << 2; // list-directed/namelist input: a logical constant, letter first
inline constexpr uint8_t item_converter_option = 1u << 3;  // set by namelist WRITE, cleared before each value
inline constexpr uint8_t item_vfe_met = 1u << 4;
inline constexpr uint8_t item_vfe_defer = 1u << 5;
inline constexpr uint8_t item_vfe_no_check = 1u << 6;
inline constexpr uint8_t item_empty_format = 1u << 7;
// A formatted direct READ, WRITE or REWRITE is running: its records are the
// fixed-length records of a record number, and never grow.
inline constexpr uint8_t item_direct_records = 1u << 0;

// isb_edit_flags (the option bits)
inline constexpr uint8_t edit_default_width = 1u << 1;  // w = 0: a minimal or default-width field
inline constexpr uint8_t edit_dc = 1u << 2;
inline constexpr uint8_t edit_dp = 1u << 3;
inline constexpr uint8_t edit_g = 1u << 4;              // G editing in progress (bare G: default shape)
inline constexpr uint8_t edit_cf40 = 1u << 5;           // converter option from control_flags bit 40
inline constexpr uint8_t edit_std_g_zero = 1u << 6;     // the standard G rule for zero (namelist WRITE)

// isb_unlimited: the level of the open unlimited group *(...), and whether
// its current pass has handed out a descriptor that takes an I/O item.  A
// pass that has not ends as a format end, so that a group without data edit
// descriptors is never cycled through to its repeat count.
inline constexpr uint8_t unlimited_level_mask = 0x0F;   // 0: none open
inline constexpr uint8_t unlimited_took_item = 1u << 7;

// The compiled format an ISB owns: its format start once the interpreter has
// met the format-start item, before that the current item.
inline const char *owned_format(const ISB &b) {
    if ((b.isb_item_flags & item_owned_format) == 0) return nullptr;
    return b.isb_a_fmt_start != nullptr ? b.isb_a_fmt_start : b.isb_a_cur_item;
}

}  // namespace kestle::isb
