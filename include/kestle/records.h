// Records and unformatted transfer: the item decoders every item loop uses,
// and the record layer services the other subsystems call.
//
// A data-transfer statement is one call of its entry and zero or more calls
// of the same statement's _xmit entry, all on one io_block:
//
//   for_write_seq(blk, unit, flags, items, args [, key_desc, key_args]);
//   for_write_seq_xmit(blk, items2, args2);   // once per further item list
//
// Each call's item string ends with type code 2 (the statement stays open)
// or type code 1 (the statement ends: record finished, unit released).  An
// item loop decodes with for__desc_ret_item and stops at either code:
//
//   const int8_t *p = items; const uint64_t *a = args;
//   dsc_itm_info item; dsc_dims dims;
//   for (;;) {
//       if (int32_t r = for__desc_ret_item(&p, &a, &item, &dims)) return error(r);
//       if (item.type == tc_end_call) return 0;
//       if (item.type == tc_end_stmt) return end_of_statement();
//       transfer(item, dims);   // explicit-bounds arrays: whole or walked
//   }
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/items.h"

struct LUB;
struct io_block;

KESTLE_BEGIN_C

// ---- item decoders -------------------------------------------------------------

// Element size (or a special size) and inline argument words per type code.
KESTLE_EXPORT extern const dsc_itm_entry for__dsc_itm_table[dsc_itm_table_size];

// Decodes the item under the item cursor into item and dims and moves both
// cursors past it; at type codes 1, 2 and 68 neither cursor moves.  0 or 48
// (a type code above 68, a passing class outside 1 to 12, an array of rank
// above 31 or of a byte length beyond 64 bits).  A type code without an I/O
// meaning, and passing classes 2 and 9, end the program with message 8.
KESTLE_EXPORT int32_t for__desc_ret_item(const int8_t **item, const uint64_t **args, dsc_itm_info *info,
                                         dsc_dims *dims);
// The same for the 4-byte items of a specifier list; stores the keyword
// code.  At type codes 1, 2 and 68 the keyword code is the type code and the
// item cursor moves by 2.
KESTLE_EXPORT int32_t for__key_desc_ret_item(const uint8_t **item, const uint64_t **args, dsc_itm_info *info,
                                             dsc_dims *dims, int32_t *keyword);
// Looks ahead without moving the cursors: 0 when an item holding data
// follows (or the statement ends while the current item has 2 or more
// elements left), 2 when this call's list ends first, 1 when the statement
// ends first or an item is malformed (type code 68 among them).
KESTLE_EXPORT int32_t for__desc_test_item(const int8_t **item, const uint64_t **args, int64_t remaining);
// Consumes items while they are arrays without elements; the last one
// decoded stays in item and dims.  0 when it holds data or is no array (or
// the statement ends while 2 or more elements are left), 1 at the end of
// this call's list, at the end of the statement and at a malformed item.
KESTLE_EXPORT int32_t for__desc_zero_length_item(const int8_t **item, const uint64_t **args, dsc_itm_info *info,
                                                 dsc_dims *dims, int64_t remaining);
// The address of the element the index vector designates; then steps the
// indices to the next element in column-major order.
KESTLE_EXPORT void *for__next_array_element(const dsc_dims *dims, int64_t *index);
// 1 when an explicit-bounds array of elements of elem_bytes (both parts of a
// complex value) lies in one contiguous block and moves whole, else 0.
KESTLE_EXPORT int32_t for__desc_whole_array(const dsc_dims *dims, int64_t elem_bytes);

// ---- user-defined derived-type I/O of list-directed and namelist items --------

// Hands a type-63 item to its child procedure with the iotype "LISTDIRECTED"
// (direction 1 WRITE, 0 READ; internal 1 when the parent transfers to an
// internal file, whose child sees unit -6).  0, or the status of a statement
// that has ended: the error was delivered and the unit released.
KESTLE_EXPORT int32_t for__udio_lis(LUB *lub, const dsc_itm_info *item, int32_t direction, int32_t internal);
// The same for a namelist item, with the iotype "NAMELIST".
KESTLE_EXPORT int32_t for__udio_nml(LUB *lub, const dsc_itm_info *item, int32_t direction);

// ---- user-defined derived-type I/O of formatted items -------------------------

// An item under DT in a formatted statement (direction 1 WRITE, 0 READ;
// internal 1 for internal files): its child procedure called.  0 or the
// status of the error disposition rule, which has delivered the error.
KESTLE_EXPORT int32_t for__udio_fmt(LUB *lub, const dsc_itm_info *item, int32_t direction, int32_t internal);

// ---- the output record layer ---------------------------------------------------
//
// A statement builds its record in the unit's record buffer, from the record
// start (the buffer start when null) to the current pointer (for formatted
// records the highest written position when set), and ends it with the
// writer of its kind:
//
//   for__put_sf(lub);   // formatted sequential: terminator, carriage control
//   for__put_su(lub);   // unformatted sequential: the framing of its record type
//   for__put_d(lub);    // direct access: padded to RECL, at (record - 1) x RECL
//
// Each returns 0 or a message number (38 with errno in lub_errno, 66) and
// leaves the current pointer at the start of the next record; the statement
// delivers the number.  A record of a buffered unit may wait in the buffer
// (the held records, lub_output_pending) until the buffer fills or a flush
// call writes it.

// The one road of record bytes to the file: write calls of at most the
// block size, interrupted and short calls continued.  With length 0 it is a
// flush call: it writes the held records, or the open record of a
// non-advancing WRITE this unit owns.  0 when the bytes were written, 1 when
// they were kept in the buffer or a flush call found nothing to write, -1
// when a write failed (errno left for the caller).
KESTLE_EXPORT int32_t for__write_output(LUB *lub, const char *buffer, int64_t length);

// Ends the current formatted sequential record.  0, 38 or 66.
KESTLE_EXPORT int32_t for__put_sf(LUB *lub);

// Ends the current unformatted sequential record.  0, 38 or 66.
KESTLE_EXPORT int32_t for__put_su(LUB *lub);

// Ends the current direct-access record at the unit's record number.
// 0, 38, or 66 when the buffer cannot hold one record.
KESTLE_EXPORT int32_t for__put_d(LUB *lub);

// Makes the current record longer by at least need bytes (by minimum when it
// can), growing the buffer when it must; the guard text stays after the
// buffer and every position moves with it.  0, 41 (the record may not grow)
// or 66 (it would pass the unit's maximum); callers report 66 for either.
KESTLE_EXPORT int32_t for__adjust_buffer(LUB *lub, int64_t need, int64_t minimum);

// Gives back the input read ahead and not consumed, moving the file offset
// back over it (and by the signed extra displacement), and resets the read
// state.  0 or 38.
KESTLE_EXPORT int32_t for__flush_readahead(LUB *lub, int64_t extra);

// Analyses the read positions of the unit's buffer: 0 when they are
// consistent, 1 when not.  The answers: the buffer exists; the unconsumed
// count runs from the current pointer; the read-ahead ends at the record
// limit; the next-record mark lies before the current pointer; the
// read-ahead end lies before it; the count lines up with an end (the
// read-ahead end, the limit or the buffer end, stored in lined_up_end);
// the read-ahead end closes real input; the mark lies strictly inside the
// buffer.  Any answer may be given a null address.
KESTLE_EXPORT int32_t for__characterize_LUB_buffer(LUB *lub, int64_t ignored, int32_t *has_buffer,
                                                   int32_t *from_current, int32_t *ends_at_limit,
                                                   int32_t *mark_before_current, int32_t *end_before_current,
                                                   int32_t *count_lines_up, int32_t *real_end,
                                                   int32_t *mark_inside, char **lined_up_end);

// ---- the input record layer -----------------------------------------------------
//
// A READ statement asks for each record it needs and finds its data in the
// unit's record buffer from the current pointer to the record limit:
//
//   int32_t r = for__get_s(lub, nullptr, nullptr);   // the next sequential record
//   if (r != 0) ... deliver r (24 is the end-of-file condition)
//   ... the record: lub->lub_a_cur .. lub->lub_a_buf_limit
//
// Input read ahead stays in the buffer after the next-record mark; a
// statement that writes or moves the unit first gives it back with
// for__flush_readahead.  The routines only return message numbers (errno
// kept in lub_errno); the statement delivers them.

// read(2) into dest until n bytes came (on a unit that cannot seek, after
// the first read that brought any) or the file ended; each call asks for at
// most the block size (131072 without a unit) and interrupted calls are
// repeated.  1 with *total set, 0 when a read failed (errno left set).
KESTLE_EXPORT int32_t for__read_input(int32_t fd, char *dest, int64_t n, int64_t *total, LUB *lub);

// Reads the unit's next sequential record: 0, 22, 24, 38, 39, 98 or 781.
// Only the unformatted READ passes its first item list (its record may wait
// for a single item that takes it whole, and an empty list skips the record
// without reading its data); everyone else passes nulls.
KESTLE_EXPORT int32_t for__get_s(LUB *lub, const int8_t *items, const uint64_t *args);

// Makes the direct-access record of the unit's record number available at
// the next-record mark: 0, 36 (beyond the end of the file, or deleted) or 39.
KESTLE_EXPORT int32_t for__get_d(LUB *lub);

// Long records of the default unformatted layout: n bytes of the current
// record read straight into dest, across subrecords (null dest: the rest of
// the record skipped).  0, 24, 39, 67 or 781.
KESTLE_EXPORT int32_t for__get_su_fields(LUB *lub, char *dest, int64_t n);
// The buffer refilled with the next part of the current (sub)record: 0, 24,
// 39 or 781.
KESTLE_EXPORT int32_t for__get_more_fields(LUB *lub);

KESTLE_END_C

namespace kestle {

// The start of an array walk: every index at its lower bound.
inline void dsc_start_walk(const dsc_dims &dims, int64_t *index) {
    for (int32_t k = 0; k < dims.rank && k < dsc_max_rank; ++k) index[k] = dims.dim[k].lower;
}

// The elements of a decoded item: its byte length over one whole element.
inline int64_t dsc_elem_count(const dsc_itm_info &item) {
    const int64_t e = dsc_elem_bytes(item);
    return e > 0 ? item.byte_len / e : 0;
}

}  // namespace kestle

KESTLE_BEGIN_C

// ---- unformatted sequential WRITE ---------------------------------------------

// WRITE (u) list on a sequential or stream unit, unformatted or binary, and
// its further item lists.  0 or the status of the error disposition rule.
KESTLE_EXPORT int32_t for_write_seq(io_block *blk, int32_t unit, uint64_t control_flags, const int8_t *items,
                                    const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_write_seq_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// Bytes of the current record straight to the file, subrecords closed and
// opened as their room runs out.  0 or 38.
KESTLE_EXPORT int32_t write_UFSEQD_record_to_file(LUB *lub, const char *source, int64_t n, int32_t next_type);
// Ends a record partly written straight to the file: the buffer's bytes,
// the framing and the leading word patched in place.  0, 38 or 8.
KESTLE_EXPORT int32_t for__finish_direct_write(LUB *lub);
// The end-of-file byte the length-byte-blocked layout owes after its
// records; nothing on any other unit.  0 or 38.
KESTLE_EXPORT int32_t for__finish_ufseq_write(LUB *lub);

// User-defined derived-type I/O of unformatted items (direction 1 WRITE).
// 0 or the status of the error disposition rule.
KESTLE_EXPORT int32_t for__udio_uf(LUB *lub, const dsc_itm_info *item, int32_t direction);

// ---- byte order and foreign floating formats of items --------------------------

// 0 when the item moves as plain bytes on the unit, else non-zero: each
// element goes through the two routines below.
KESTLE_EXPORT int32_t for__cvt_foreign_check(const dsc_itm_info *item, const LUB *lub);
// The file form of the element at item->addr (n bytes) into destination.
// 0 or 95 (the routine's result is written all the same).
KESTLE_EXPORT int32_t for__cvt_foreign_write(const dsc_itm_info *item, int64_t n, const LUB *lub,
                                             void *destination);
// The memory form of the n bytes just read at item->addr, in place.  0 or 95.
KESTLE_EXPORT int32_t for__cvt_foreign_read(const dsc_itm_info *item, const LUB *lub, int64_t n);

KESTLE_END_C

KESTLE_BEGIN_C

// ---- unformatted sequential READ ----------------------------------------------

// READ (u) list on a sequential or stream unit, unformatted or binary, and
// its further item lists.  A READ consumes whole records: the rest of the
// record after the list is skipped, and a list longer than the record is
// message 67 (620 on the length-byte-blocked layout).  0 or the status of
// the error disposition rule.
KESTLE_EXPORT int32_t for_read_seq(io_block *blk, int32_t unit, uint64_t control_flags, const int8_t *items,
                                   const uint64_t *args, ...);
KESTLE_EXPORT int32_t for_read_seq_xmit(io_block *blk, const int8_t *items, const uint64_t *args);

// The reader of the length-byte-blocked layout: moves *remaining bytes of
// the current record to *destination, following its blocks (both advance).
// The last piece of a statement (next_type 1, no complex half pending, at
// most one piece left) goes on to the record's last block and checks its
// trailing byte (skip mode, *skip set).  0, or 605, 613, 620 or an error
// of for__get_s, which is also stored in *message and *iostat with unit
// disposition 1.
KESTLE_EXPORT int32_t for__read_ufseq(LUB *lub, int64_t *remaining, char **destination, int32_t *skip,
                                      int32_t complex_half_pending, int64_t piece_count, int32_t next_type,
                                      int32_t *disposition, int32_t *message, int32_t *iostat);

KESTLE_END_C
