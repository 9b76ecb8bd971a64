// Internal files: the records of a formatted READ or WRITE whose file is a
// character variable, array or section (or the buffer of DECODE and
// ENCODE).  The unit's record buffer is the variable itself; a record is a
// window into it that moves by the record stride.
#pragma once

#include <cstdint>

#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "records/io_frame.h"

namespace kestle::fmt_int {

// The type code by which DECODE and ENCODE pass their buffer.
inline constexpr int8_t tc_count_buffer = tc_int1;

// The running statement works on an internal file (a child statement on
// unit -6 writes into its parent's internal unit).
inline bool internal_file(const LUB &u) { return u.lub_unit == kestle::unit::internal; }

// The first item made the unit's internal file: its start and size, RECL,
// record stride, records left, and the first record's window.  *counted is
// set for a DECODE or ENCODE buffer.  0, or 48 for an item that names no
// storage, or an array whose elements do not follow one another.
int32_t take_file(LUB &u, const dsc_itm_info &file, const dsc_dims &dims, bool *counted);

// The frame of an internal statement up to its own set-up: the fresh
// internal unit acquired and stamped (IOSTAT= handling the end of a record
// too, PAD as standard semantics says), named setup_name, its specifier
// list taken and the statement's compile-time options stamped.  Null with
// *status set when the statement has ended.
LUB *begin_statement(for_stmt &s, const for_stmt_entry *e, const char *setup_name, int32_t *status);

// The first item decoded and made the internal file (take_file): 0 or the
// number to deliver.  The cursors then stand at the data items.
int32_t take_first_item(LUB &u, const int8_t **items, const uint64_t **args, bool *counted);

// The next record's window, at a slash or a reversion: false when none is
// left.
bool next_record(LUB &u);

// A value at p lies inside the internal file.
inline bool inside(const LUB &u, const void *p) {
    const auto a = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(u.lub_a_internal_start);
    return u.lub_a_internal_start != nullptr && a >= start && a - start < static_cast<uint64_t>(u.lub_internal_size);
}

}  // namespace kestle::fmt_int
