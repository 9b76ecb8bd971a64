// The list-directed ISB: the per-unit state of a list-directed (and
// namelist) statement, reached through lub_a_ldir_isb.  One layout for the
// whole library: list-directed WRITE uses its output fields, list-directed
// READ its input fields, and the user-defined I/O dispatch saves and
// restores its second word (the work buffer) around a list-directed child
// call, installing a fresh zeroed block for the call.
//
// A formatted unit and every internal unit have one block of
// kestle::isb::block_size bytes behind both lub_a_fmt_isb and lub_a_ldir_isb
// (a statement is formatted or list-directed, never both), so this layout
// must fit that block; its first word, the LUB pointer, is the first word of
// the formatted view too.  The statement entries zero the whole block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestle/types/isb.h"

struct LUB;

struct ldir_isb {
    LUB *ldir_a_lub;                // the unit
    char *ldir_a_work;              // input: the statement's work buffer (character values)
    char *ldir_a_saved_text[2];     // input: the texts kept for a repeat count: plain or real part, imaginary part
    int64_t ldir_repeat;            // input: values still to come from the current repeated value
    int64_t ldir_error;             // the statement's error: input's ending error, output's deferred error
    int64_t ldir_saved_len[2];      // input: lengths of the two kept texts
    int64_t ldir_field_len;         // input: the current value's text and its length
    char *ldir_a_field;
    uint8_t ldir_value_flags;       // input: what the scanned value looks like
    uint8_t ldir_scan_flags;        // kestle::ldir::scan_* bits; scan_slash is the stop flag of output too
    uint8_t ldir_position_flags;    // input: where the scanner stands
    uint8_t ldir_token_flags;       // input: what the last token held
    uint8_t ldir_out_flags;         // output: kestle::ldir::out_* bits
    uint8_t ldir_spare0[3];
    uint8_t ldir_reserved[128];     // room for the rest of the input state
};

static_assert(offsetof(ldir_isb, ldir_a_lub) == 0, "the first word is the LUB, in both views of the block");
static_assert(offsetof(ldir_isb, ldir_a_work) == 8, "the second word is saved around a child call");
static_assert(offsetof(ldir_isb, ldir_a_saved_text) == 16);
static_assert(offsetof(ldir_isb, ldir_repeat) == 32);
static_assert(offsetof(ldir_isb, ldir_error) == 40);
static_assert(offsetof(ldir_isb, ldir_saved_len) == 48);
static_assert(offsetof(ldir_isb, ldir_field_len) == 64);
static_assert(offsetof(ldir_isb, ldir_a_field) == 72);
static_assert(offsetof(ldir_isb, ldir_value_flags) == 80);
static_assert(offsetof(ldir_isb, ldir_scan_flags) == 81);
static_assert(offsetof(ldir_isb, ldir_position_flags) == 82);
static_assert(offsetof(ldir_isb, ldir_token_flags) == 83);
static_assert(offsetof(ldir_isb, ldir_out_flags) == 84);
static_assert(offsetof(ldir_isb, ldir_reserved) == 88);
static_assert(sizeof(ldir_isb) == kestle::isb::block_size, "the list-directed view fills the shared block");

namespace kestle::ldir {

// The work buffer of list-directed input: the characters of one value; a
// complex pair keeps its two texts in its halves.
inline constexpr int64_t work_size = 2050;
inline constexpr int64_t work_most = work_size - 1;     // the longest character value
inline constexpr int64_t work_half = work_size / 2;

// ldir_value_flags: what the value at hand is (at most one of them)
inline constexpr uint8_t val_null = 1u << 0;            // a null value: the element keeps its value
inline constexpr uint8_t val_logical = 1u << 1;         // T, F, .T, .F ...: the field is the letter
inline constexpr uint8_t val_integer = 1u << 2;         // a numeric token without decimal character or exponent
inline constexpr uint8_t val_number = 1u << 3;          // a numeric token
inline constexpr uint8_t val_pair = 1u << 4;            // a complex pair: its texts in the saved texts
inline constexpr uint8_t val_string = 1u << 5;          // a character value in the work buffer

// ldir_scan_flags
inline constexpr uint8_t scan_slash = 1u << 0;          // a slash ended the input: the statement's items stop
inline constexpr uint8_t scan_undelimited = 1u << 1;    // the string at hand had no delimiters

// ldir_position_flags
inline constexpr uint8_t pos_value_open = 1u << 0;      // a value was taken: the next separator only ends it
inline constexpr uint8_t pos_new_record = 1u << 1;      // a record was started and nothing taken from it yet

// ldir_token_flags
inline constexpr uint8_t tok_decimal = 1u << 0;         // the token (the pair's real part) held a decimal character
inline constexpr uint8_t tok_decimal_imag = 1u << 1;    // the pair's imaginary part held one

// ldir_out_flags
inline constexpr uint8_t out_leading_blank = 1u << 0;   // the record still owes its leading blank
inline constexpr uint8_t out_first_part = 1u << 1;      // the real part of a complex value waits
inline constexpr uint8_t out_pair_complete = 1u << 2;   // the last complex pair was placed
inline constexpr uint8_t out_option44 = 1u << 3;        // control_flags bit 44: the standard G rule for every real

}  // namespace kestle::ldir
