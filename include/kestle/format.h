// Formatted I/O: compiled formats, the run-time format compiler and the
// format interpreter (the byte code is kestle/types/comp_fmt.h).
//
// A formatted statement whose format is a character expression compiles it
// at its start and owns the result until it ends:
//
//   char *fmt = nullptr;
//   int32_t r = for__format_compiler(pair, &fmt, diagnose);   // 0, 62, 181 or 41
//   isb->isb_a_cur_item = fmt;
//   isb->isb_item_flags |= kestle::isb::item_owned_format;
//   ...
//   for__format_free(isb);                                     // at the statement's end
//
// The item loops then ask the interpreter for each descriptor they act on:
//
//   r = for__interp_fmt(lub);      // the descriptor is in lub->lub_a_fmt_isb
//   if (r == 40 || r == 66) return r;            // already delivered
//   if (r != 0) ... deliver r with unit disposition 1
//   switch (isb->isb_opcode) { ... }             // data edit descriptor, literal, /, :, $, Q, DT, format end
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/isb.h"

struct LUB;
struct io_block;

KESTLE_BEGIN_C

// Compiles the character format into a new compiled format in one run-time
// heap block and stores its address: 0, 62 (syntax), 181 (an unlimited group
// whose level holds no data edit descriptor) or 41.  A failure frees what it
// built and stores nothing.  With diagnose set, a syntax error first issues
// the info message 58 with the text from the error on (at most 80
// characters).
KESTLE_EXPORT int32_t for__format_compiler(const char_format *format, char **result, int32_t diagnose);

// Frees the run-time compiled format the ISB owns and clears its owned bit,
// format start and current item; without the owned bit it does nothing.
// 0 or the heap wrapper's number.
KESTLE_EXPORT int32_t for__format_free(ISB *isb);

// Walks the unit's formatted ISB from its current item to the next item the
// statement acts on and leaves it decoded in the ISB: 0, or 62 (invalid
// item) and 68 (a variable format expression out of range), which the caller
// delivers; 40 (no current item) and 66 (X or TR cannot extend the output
// record) are delivered here, with unit dispositions 3 and 1, and the
// delivery's result is returned.
KESTLE_EXPORT int32_t for__interp_fmt(LUB *lub);

KESTLE_END_C

// ---- formatted sequential WRITE ------------------------------------------------
//
// WRITE (u, fmt [, ADVANCE=...]) list, and PRINT: one call of the entry, then
// one _xmit call per further item list; type code 2 ends a call's list,
// type code 1 the statement (the last record written, the unit released):
//
//   for_write_seq_fmt(blk, 10, flags, items, args, fmt [, key_desc, key_args]);
//   for_write_seq_fmt_xmit(blk, items2, args2);
//
// fmt is a compiled format, or with control_flags bit 3 the address of a
// char_format compiled at the statement's start and freed at its end.  With
// control_flags bit 19 the first item is the ADVANCE= value.  A statement
// ADVANCE='NO' leaves its record open; the next formatted WRITE on the file
// continues it.

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t for_write_seq_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                        const uint64_t *args, const void *format, ...);
KESTLE_EXPORT int32_t for_write_seq_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// Decodes one character item and parses it as an ADVANCE= value: stores 0
// for NO and 1 for YES (case and trailing blanks do not matter) and returns
// 0; any other value returns 48, a decoding error its number.
KESTLE_EXPORT int32_t for__write_args(const int8_t **items, const uint64_t **args, int32_t *advance);

KESTLE_END_C

// The default field shapes of the edit descriptors written without a width
// (and the minimal-width bases of w = 0), indexed by the item's type code.
inline constexpr int fmt_width_table_size = 69;
inline constexpr int fmt_opcode_table_size = 128;
// A character item's width follows from its length: the larger of 7 and 3
// times the length (O, Z), of 17 and 8 times the length (B).
inline constexpr int8_t fmt_width_by_length = -1;

struct fedg_shape {
    int16_t w;
    int16_t min_base;   // w = 0: the field is min_base + d wide before its blanks are dropped
    int16_t d;
    int16_t e;
};
static_assert(sizeof(fedg_shape) == 8);

KESTLE_BEGIN_C

KESTLE_EXPORT extern const int8_t for__i_fmt_table[fmt_width_table_size];    // I, and G of integers and logicals
KESTLE_EXPORT extern const int8_t for__oz_fmt_table[fmt_width_table_size];   // O and Z
KESTLE_EXPORT extern const int16_t for__b_fmt_table[fmt_width_table_size];   // B
KESTLE_EXPORT extern const fedg_shape for__fedg_fmt_table[fmt_width_table_size];   // D, E, F, G, EN, ES, EX
// By edit opcode: null, or a table by type code whose non-zero entries
// replace the item's type code when the statement coerces item types.
KESTLE_EXPORT extern const uint8_t *const for__coerce_data_types[fmt_opcode_table_size];

KESTLE_END_C

// ---- formatted sequential READ -------------------------------------------------
//
// READ (u, fmt [, ADVANCE=, SIZE=, EOR=, ...]) list: one call of the entry,
// then one _xmit call per further item list; type code 2 ends a call's
// list, type code 1 the statement (the unit released):
//
//   for_read_seq_fmt(blk, 10, flags, items, args, fmt [, key_desc, key_args]);
//   for_read_seq_fmt_xmit(blk, items2, args2);
//
// fmt is a compiled format, or with control_flags bit 3 the address of a
// char_format compiled at the statement's start and freed at its end.  With
// control_flags bit 19 the first item is the ADVANCE= value, with bit 20 the
// next one the SIZE= variable; bit 21 says EOR= is present.  A READ
// ADVANCE='NO' leaves its record open where its last field ended; the next
// formatted READ on the file goes on there.

// What for__read_args makes of the leading items.
struct read_args_block {
    int64_t advance;    // 1 YES (also when ADVANCE= is not given), 0 NO
    void *size_var;     // the SIZE= variable, or null
    int8_t size_type;   // its type code, 0 without one
};
static_assert(offsetof(read_args_block, size_var) == 8 && offsetof(read_args_block, size_type) == 16);

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t for_read_seq_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                       const uint64_t *args, const void *format, ...);
KESTLE_EXPORT int32_t for_read_seq_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// Takes the ADVANCE= item (control_flags bit 19) and the SIZE= item (bit
// 20) from the cursors into the block: 0, 48 for an ADVANCE= value other
// than NO and YES (case and trailing blanks do not matter), or the item
// decoder's number.
KESTLE_EXPORT int32_t for__read_args(const int8_t **items, const uint64_t **args, uint64_t flags,
                                     read_args_block *block);

KESTLE_END_C

// ---- formatted internal WRITE and READ, ENCODE and DECODE ---------------------
//
// WRITE (c, fmt) list and READ (c, fmt) list on an internal file c (a
// character variable, array or section), and ENCODE (n, fmt, b) list and
// DECODE (n, fmt, b) list on the first n bytes of b.  There is no unit
// argument: the first item of the item string is the internal file (type
// code 5 with its byte length n for ENCODE and DECODE), the data items
// follow.  Each statement runs on a fresh internal unit -5 freed at its end;
// a child procedure of a DT item sees unit -6.
//
//   for_write_int_fmt(blk, flags, items, args, fmt [, key_desc, key_args]);
//   for_write_int_fmt_xmit(blk, items2, args2);
//
// The records are the elements of an array (one record for a scalar or a
// buffer) and never grow: a field past a record's end is message 66, a
// record past the last 27 on output and 24 on input.

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t for_write_int_fmt(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args,
                                        const void *format, ...);
KESTLE_EXPORT int32_t for_write_int_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);
KESTLE_EXPORT int32_t for_read_int_fmt(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args,
                                       const void *format, ...);
KESTLE_EXPORT int32_t for_read_int_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

KESTLE_END_C

// ---- formatted direct READ and WRITE, formatted REWRITE ------------------------
//
// READ (u, fmt, REC=r) list and WRITE (u, fmt, REC=r) list on a unit
// connected for direct access with FORM='FORMATTED', and REWRITE (u, fmt)
// list, which replaces the record before the unit's record number (record
// 1 before any transfer).  One call of the entry, then one _xmit call per
// further item list:
//
//   for_write_dir_fmt(blk, 10, flags, items, args, rec, fmt [, key_desc, key_args]);
//   for_write_dir_fmt_xmit(blk, items2, args2);
//
// A record is RECL bytes at (r - 1) x RECL, blank-padded on output; a slash
// or a reversion of the format goes on with record r + 1.  A field past the
// record's end is message 66 on output; on input it is padded under PAD,
// else 67 in standard semantics.  At the end the unit's record number, and
// its associated variable, name the record after the last one transferred.

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t for_read_dir_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                       const uint64_t *args, int64_t rec, const void *format, ...);
KESTLE_EXPORT int32_t for_read_dir_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);
KESTLE_EXPORT int32_t for_write_dir_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                        const uint64_t *args, int64_t rec, const void *format, ...);
KESTLE_EXPORT int32_t for_write_dir_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);
KESTLE_EXPORT int32_t for_rewrite_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items,
                                      const uint64_t *args, const void *format, ...);
KESTLE_EXPORT int32_t for_rewrite_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

KESTLE_END_C
