// The frame of every data-transfer statement: the one piece of code that
// every statement entry and every _xmit entry runs around its own work.
//
// An entry fills a for_stmt from its arguments and runs the frame with its
// constants (a for_stmt_entry); its _xmit entry finds the unit in the
// io_block's second word and ends the statement through the frame:
//
//   int32_t for_write_seq(io_block *blk, int32_t unit, uint64_t flags,
//                         const int8_t *items, const uint64_t *args, ...) {
//       for_stmt s{blk, unit, flags};
//       va_list ap;
//       va_start(ap, args);
//       kestle::frame::take_key_list(s, ap);        // step 1
//       va_end(ap);
//       if (int32_t r = for__stmt_begin(&s, &kestle::frame::write_seq)) return r;  // steps 2 to 7
//       ... the entry's own set-up; errors: return for__stmt_error(s.lub, 1, n, n);
//       return for_write_seq_xmit(blk, items, args);                               // step 8
//   }
//
//   int32_t for_write_seq_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
//       LUB *lub = blk->io_lub;
//       ... the item loop; at type code 2: return 0;
//       ... at type code 1: finish the record, then
//       return for__stmt_end(lub);                                                  // step 10
//   }
//
// Every frame routine that can end the statement returns 0 when the
// statement goes on, and otherwise the status the entry returns: the error
// has then been delivered by the error disposition rule (for__stmt_error)
// and the unit released or left as the step says.  Entries whose statement
// skips or changes a step call the step routines one by one instead of
// for__stmt_begin.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"

struct io_block;

// A connection check, named by the message it fails with.
enum for_stmt_check : int16_t {
    stmt_check_none = 0,          // ends the list
    stmt_check_readonly = 47,     // output to a unit connected for reading only
    stmt_check_unformatted = 256, // an unformatted statement on a formatted unit
    stmt_check_formatted = 257,   // a formatted statement on a unit not formatted (never unit -5 or a child)
    stmt_check_keyed = 258,       // a direct-access statement on a keyed unit
    stmt_check_sequential = 259,  // a sequential statement on a direct-access unit (not in the dialect or a child)
    stmt_check_direct = 554,      // a direct-access statement on a unit not connected for direct access
    stmt_check_child_rec = 271,   // REC= in a child data transfer
    stmt_check_recnum = 25,       // a record number below 1 or above a non-zero MAXREC
    stmt_check_modes = 114,       // a statement mode given that the statement cannot use
    stmt_check_keyed_mixed = 31,  // a list-directed statement on a keyed unit
};

// Entry options.
inline constexpr uint8_t stmt_opt_clear_zero_len = 1;   // output entries clear the zero-length-item flag
inline constexpr uint8_t stmt_opt_keep_cvt_flag = 2;    // the conversion-error-ignored bit keeps its value
inline constexpr uint8_t stmt_opt_no_internal_open = 4; // the internal unit -5 is never opened by default
inline constexpr uint8_t stmt_opt_dialect_cc = 8;       // 259's dialect exception needs carriage control other than FORTRAN

inline constexpr int stmt_max_checks = 8;

// What one statement entry fixes about its frame.
struct for_stmt_entry {
    int32_t kind;                 // stmt_kind of the acquisition
    int32_t open_access;          // the default open's key_access, key_status and key_form codes
    int32_t open_status;
    int32_t open_form;
    uint8_t options;              // stmt_opt_ bits
    uint8_t refused_modes;        // restore_ bits that make check 114 fail
    for_stmt_check checks[stmt_max_checks];   // in the order they are made
    const char *module;           // named by message 8 when the specifier list is malformed
    int32_t line;
};

// One statement's call: filled by the entry, the unit added by acquisition.
struct for_stmt {
    io_block *blk;
    int32_t unit;
    uint64_t flags;               // control_flags
    const uint8_t *key_desc;      // the specifier list, null when none follows
    const uint64_t *key_args;
    int64_t recnum;               // REC= of a direct-access statement
    LUB *lub;                     // the held unit
};

KESTLE_BEGIN_C

// Steps 2 and 3: acquisition.  A failure without ERR=/IOSTAT= ends the
// program naming the file "unknown"; with them the message number is
// returned, and IOMSG= given first in the specifier list receives its text.
KESTLE_EXPORT int32_t for__stmt_acquire(for_stmt *s, const for_stmt_entry *e);
// Step 4: the per-statement flags.
KESTLE_EXPORT void for__stmt_stamp(for_stmt *s, const for_stmt_entry *e);
// Step 5: the specifier list in its fixed order IOMSG=, POS=, BLANK=,
// DECIMAL=, DELIM=, PAD=, ROUND=, SIGN=, then the end item (else message 8,
// which ends the program).
KESTLE_EXPORT int32_t for__stmt_specifiers(for_stmt *s, const for_stmt_entry *e);
// Step 6: an unconnected unit takes the statement's compile-time options
// and is opened by default.
KESTLE_EXPORT int32_t for__stmt_default_open(for_stmt *s, const for_stmt_entry *e);
// Step 7: the entry's connection checks in its order.
KESTLE_EXPORT int32_t for__stmt_checks(for_stmt *s, const for_stmt_entry *e);
// Steps 2 to 7 in order.
KESTLE_EXPORT int32_t for__stmt_begin(for_stmt *s, const for_stmt_entry *e);

// Step 9, the error disposition rule: every error after acquisition goes
// here with its unit disposition (0 leave the unit held, 1 release it, 2
// discard the half-built unit) and IOSTAT value.  Returns the statement's
// status; an unhandled severe error ends the program.
KESTLE_EXPORT int32_t for__stmt_error(LUB *lub, int32_t disposition, int32_t msgnum, int32_t iostat);
// Step 10 after the statement finished its record: the per-statement
// condition flags cleared, the unit released (which undoes the statement's
// modes) and the io_block's unit word cleared.  0 or the status of a failed
// release.
KESTLE_EXPORT int32_t for__stmt_end(LUB *lub);

KESTLE_END_C

namespace kestle::frame {

inline bool has_key_list(uint64_t flags) {
    return (flags & cf::upper_valid) != 0 && (flags & cf::has_key_list) != 0;
}

// Step 1: when the flags say so, the specifier list is the next two
// variable arguments after the entry's own fixed ones.  The last use of ap.
inline void take_key_list(for_stmt &s, va_list ap) {
    if (!has_key_list(s.flags)) return;
    s.key_desc = va_arg(ap, const uint8_t *);
    s.key_args = va_arg(ap, const uint64_t *);
}

// The statement modes that an unformatted WRITE and an unformatted READ cannot use.
inline constexpr uint8_t write_refused = restore_decimal | restore_delim | restore_round | restore_sign;
inline constexpr uint8_t read_refused = restore_blank | restore_decimal | restore_pad | restore_round;

inline constexpr for_stmt_entry write_seq{
    sk_write, key::access_sequential, key::status_unknown, key::form_unformatted, stmt_opt_clear_zero_len,
    write_refused, {stmt_check_readonly, stmt_check_unformatted, stmt_check_sequential, stmt_check_modes},
    "for_wseq", 1283};
inline constexpr for_stmt_entry read_seq{
    sk_read, key::access_sequential, key::status_old, key::form_unformatted, 0,
    read_refused, {stmt_check_unformatted, stmt_check_sequential, stmt_check_modes},
    "for_rseq", 1178};
inline constexpr for_stmt_entry write_dir{
    sk_write, key::access_direct, key::status_unknown, key::form_unformatted, stmt_opt_clear_zero_len,
    write_refused,
    {stmt_check_readonly, stmt_check_unformatted, stmt_check_keyed, stmt_check_direct, stmt_check_child_rec,
     stmt_check_recnum, stmt_check_modes},
    "for_wdir", 454};
inline constexpr for_stmt_entry write_seq_fmt{
    sk_write_seq_fmt, key::access_sequential, key::status_unknown, key::form_formatted,
    stmt_opt_clear_zero_len | stmt_opt_no_internal_open | stmt_opt_dialect_cc, 0,
    {stmt_check_readonly, stmt_check_formatted, stmt_check_sequential},
    "for_wseq_fmt", 766};
inline constexpr for_stmt_entry read_seq_fmt{
    sk_read, key::access_sequential, key::status_old, key::form_formatted, stmt_opt_no_internal_open, 0,
    {stmt_check_formatted, stmt_check_sequential},
    "for_rseq_fmt", 742};

// List-directed WRITE, external and internal: the specifier list is read the
// same way; the internal unit is never opened and takes no connection checks.
inline constexpr for_stmt_entry write_seq_lis{
    sk_write_seq_fmt, key::access_sequential, key::status_unknown, key::form_formatted, stmt_opt_no_internal_open, 0,
    {stmt_check_readonly, stmt_check_keyed_mixed, stmt_check_formatted, stmt_check_sequential},
    "for_wseq_lis", 955};
inline constexpr for_stmt_entry write_int_lis{
    sk_write, key::access_sequential, key::status_unknown, key::form_formatted, stmt_opt_no_internal_open, 0,
    {}, "for_wint_lis", 505};

// Namelist WRITE, external and internal (unit -5): the statement makes its
// own connection checks, in its own order.
inline constexpr for_stmt_entry write_seq_nml{
    sk_write, key::access_sequential, key::status_unknown, key::form_formatted, stmt_opt_no_internal_open, 0,
    {}, "for_wseq_nml", 660};

// List-directed READ, external and internal.
inline constexpr for_stmt_entry read_seq_lis{
    sk_read_list, key::access_sequential, key::status_old, key::form_formatted, stmt_opt_no_internal_open, 0,
    {stmt_check_keyed, stmt_check_formatted, stmt_check_sequential},
    "for_rseq_lis", 866};
inline constexpr for_stmt_entry read_int_lis{
    sk_read_list, key::access_sequential, key::status_old, key::form_formatted, stmt_opt_no_internal_open, 0,
    {}, "for_rint_lis", 611};

// Namelist READ, external and internal (unit -5): the statement makes its
// own connection checks.
inline constexpr for_stmt_entry read_seq_nml{
    sk_read_namelist, key::access_sequential, key::status_old, key::form_formatted, stmt_opt_no_internal_open, 0,
    {}, "for_rseq_nml", 1848};

}  // namespace kestle::frame
