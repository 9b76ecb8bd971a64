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

// ---- record layer --------------------------------------------------------------

// Writes bytes to the unit's descriptor in write calls of at most its block
// size, retrying interrupted calls, and keeps the unit's file position.  With
// no buffer and length 0 it writes the output held in the record buffer.
// -1 when a write fails (errno left for the caller), 0 when written, 1 when
// there was nothing to write.
KESTLE_EXPORT int32_t for__write_output(LUB *lub, const char *buffer, int64_t length);

// Writes the current record of a formatted sequential unit, from the start of
// the record to the current position, and prepares the buffer for the next.
// 0 or a message number.
KESTLE_EXPORT int32_t for__put_sf(LUB *lub);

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
