// List-directed and namelist I/O: the statement entries compiled code calls
// and the list-directed field tables (which namelist output uses too).
//
// WRITE (6,*) I, X on an external unit is one entry call; its item list
// ends with type code 1:
//
//   io_block blk{};
//   int32_t r = for_write_seq_lis(&blk, 6, flags, items, args);
//
// A statement whose items come in several lists (implied loops) ends each
// list but the last with type code 2 and passes the rest to the _xmit entry:
//
//   for_write_seq_lis(&blk, 6, flags, items1, args1);    // ... type code 2
//   for_write_seq_lis_xmit(&blk, items2, args2);         // ... type code 1
//
// With control_flags bits 31 and 36 set, the specifier list (IOMSG=, POS=,
// BLANK=, DECIMAL=, DELIM=, PAD=, ROUND=, SIGN=, each optional, in that
// order) follows the item arguments as a key_desc/key_args pair.
//
// WRITE (string,*) list has no unit: the first item of the list is the
// internal file (a character scalar or array whose elements are its
// records):
//
//   for_write_int_lis(&blk, flags, items, args);         // items: file, values..., type code 1
//
// Each call returns 0 while the statement stays open, and at its end 0 or
// the IOSTAT value of a handled condition; an unhandled error has issued its
// message (a severe one ends the program).
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/lub.h"

// One entry of a list-directed field table: the field a value of a type
// code takes.
struct wfs_entry {
    uint8_t w;          // field width; 255: the item's own length; 0: no list-directed value
    uint8_t d;          // digits after the point
    uint8_t e;          // exponent digits
    uint8_t opcode;     // edit opcode: 36 Iw, 38 Lw, 35 Gw.dEe, 29 Aw
};
static_assert(sizeof(wfs_entry) == 4);

namespace kestle::ldir {
inline constexpr int wfs_entries = 72;         // indexed by type code 0 to 71
inline constexpr uint8_t wfs_own_length = 255;
}  // namespace kestle::ldir

KESTLE_BEGIN_C

// The fields of list-directed output (and of the text-to-number intrinsics):
// for__wfs_nuf_table in the compatibility dialect, else for__wfs_table.
KESTLE_EXPORT extern const wfs_entry for__wfs_table[kestle::ldir::wfs_entries];
KESTLE_EXPORT extern const wfs_entry for__wfs_nuf_table[kestle::ldir::wfs_entries];

// List-directed WRITE on an external unit; unit -5 is a child statement of
// a transfer to an internal file (it continues the parent's record).
KESTLE_EXPORT int32_t for_write_seq_lis(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                        const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_write_seq_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// List-directed WRITE on an internal file, the first item of the list.
KESTLE_EXPORT int32_t for_write_int_lis(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args,
                                        ...);
KESTLE_EXPORT int32_t for_write_int_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// ---- namelist WRITE ----------------------------------------------------------
//
// WRITE (u, NML=G) is one call: the namelist group descriptor (the group
// name, then each object's name and value item, derived-type objects with
// their component lists, and type code 1) takes the place of the item list:
//
//   for_write_seq_nml(&blk, 6, flags, group, group_args);
//
// WRITE (string, NML=G) puts the internal file before the group name and
// has no unit:
//
//   for_write_int_nml(&blk, flags, file_and_group, args);
//
// Both take the specifier pair as the list-directed entries do.  control_flags
// bit 5 writes the names as given (else in upper case), bit 6 writes the
// names only (the `?` query of namelist READ), and bit 18 clear writes the
// group between $ and $END.  The result is 0, the IOSTAT value of a handled
// error, or at the end the deferred output conversion error 63.
KESTLE_EXPORT int32_t for_write_seq_nml(io_block *blk, int32_t unit, uint64_t flags, const int8_t *group,
                                        const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_write_int_nml(io_block *blk, uint64_t flags, const int8_t *group, const uint64_t *args,
                                        ...);

// ---- namelist READ -----------------------------------------------------------
//
// READ (u, NML=G) is one call with the same group descriptor as WRITE;
// READ (string, NML=G) puts the internal file (a character scalar, a
// character array whose elements are the records, or a DECODE buffer of
// type code 5) before the group name:
//
//   for_read_seq_nml(&blk, 5, flags, group, group_args);
//   for_read_int_nml(&blk, flags, file_and_group, args);
//
// Both take the specifier pair as the other READ entries do.  control_flags
// bit 5 compares names exactly (else ASCII letters in either case match),
// bit 18 clear reads by the f77rtl rules (column 1 of every record after
// the first is not read, and a group marker counts only in column 2).  The
// result is 0, or the IOSTAT value of a handled condition (-1 for END=); an
// unhandled message names the record and column where the input stood.
KESTLE_EXPORT int32_t for_read_seq_nml(io_block *blk, int32_t unit, uint64_t flags, const int8_t *group,
                                       const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_read_int_nml(io_block *blk, uint64_t flags, const int8_t *group, const uint64_t *args,
                                       ...);

// List-directed READ, on an external unit and on an internal file (the
// first item of the list), called as the WRITE entries are:
//
//   int32_t r = for_read_seq_lis(&blk, 5, flags, items, args);   // READ (5,*) list
//   r = for_read_int_lis(&blk, flags, items, args);              // READ (string,*) list
//
// Each returns 0 while the statement stays open or when it ended well, else
// the IOSTAT value of a handled condition (-1 for END=).
KESTLE_EXPORT int32_t for_read_seq_lis(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                       const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_read_seq_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args);
KESTLE_EXPORT int32_t for_read_int_lis(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_read_int_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// The input routines the namelist reader shares.  for__ignore_space skips
// blanks and record ends to the next character of a value (0 or the
// message of the record that could not be had, also stored in the ISB);
// for__get_real_field takes the numeric token at the current position as
// the field (1 when a "*" of a repeat count followed it and was consumed;
// a bad token stores 59 in the ISB); for__swallow_imaginary_part consumes
// the rest of a complex pair after its real part (0, 59, or the message of
// the blank skipping).
KESTLE_EXPORT int32_t for__ignore_space(LUB *lub, ldir_isb *s);
KESTLE_EXPORT int64_t for__get_real_field(LUB *lub);
KESTLE_EXPORT int64_t for__swallow_imaginary_part(LUB *lub);

// The two-step conversion of a value whose text is not of the element's
// kind: a number into an integer or logical through REAL(8) (REAL(16) for
// the 8-byte kinds) truncated toward zero, T and F as -1 and 0, a string
// into a logical as an INTEGER(4); edit is the value's edit state.  0, or
// the message (64 for what cannot be converted), also stored in the ISB.
KESTLE_EXPORT int32_t for_ri_cvt_2step(ldir_isb *s, const dsc_itm_info *item, int32_t d, ISB *edit);

KESTLE_END_C
