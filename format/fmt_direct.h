// What the formatted direct-access statements share: READ, WRITE and
// REWRITE with a record number.  They run the item loops of formatted
// sequential input and output, which ask here for what differs on direct
// records: a record is exactly RECL bytes at (record number - 1) x RECL, it
// never grows, each slash and each reversion moves to the next record
// number, and the end of the statement stores the next record number into
// the associated variable.
//
// The statement marks its formatted ISB (item_direct_records) after it has
// cleared it; every formatted statement clears its ISB at its start, so the
// mark never outlives its statement.
#pragma once

#include <cstdint>

#include "kestle/types/isb.h"
#include "kestle/types/keywords.h"
#include "kestle/types/lub.h"
#include "records/io_frame.h"

namespace kestle::fmt_dir {

inline bool direct_statement(const LUB &u) {
    const ISB *b = u.lub_a_fmt_isb;
    return b != nullptr && (b->isb_item_flags & isb::item_direct_records) != 0;
}
inline void mark_statement(LUB &u) { u.lub_a_fmt_isb->isb_item_flags |= isb::item_direct_records; }

// The frames of the entries.  REWRITE opens no unit and makes its own
// checks; its constants serve acquisition, stamping and the specifier list.
inline constexpr for_stmt_entry read_entry{
    sk_read, key::access_direct, key::status_old, key::form_formatted, 0, 0,
    {stmt_check_formatted, stmt_check_keyed, stmt_check_direct, stmt_check_child_rec, stmt_check_recnum},
    "for_rdir_fmt", 491};
inline constexpr for_stmt_entry write_entry{
    sk_write, key::access_direct, key::status_unknown, key::form_formatted, stmt_opt_clear_zero_len, 0,
    {stmt_check_readonly, stmt_check_formatted, stmt_check_keyed, stmt_check_direct, stmt_check_child_rec,
     stmt_check_recnum},
    "for_wdir_fmt", 537};
inline constexpr for_stmt_entry rewrite_entry{
    sk_rewrite, key::access_direct, key::status_unknown, key::form_formatted, stmt_opt_keep_cvt_flag, 0, {},
    "for_rewrite", 506};

// ---- output ---------------------------------------------------------------------

// A new output record at the record start (the buffer start when null):
// all RECL bytes blank, the marker byte of a RELATIVE record, the current
// pointer, column origin and highest written position at its first data
// byte, the limit RECL on (RECL - 2 in the dialect, whose records end in CR
// LF).
void begin_output_record(LUB &u);

// The record in hand ended at its highest written position and handed to
// the record layer, the record number advanced, and with `another` the
// next record begun.  0, or the status of the error disposition rule.
int32_t end_output_record(LUB &u, bool another);

// The records of a WRITE or REWRITE at its end: the last record (unless a
// reversion's look-ahead ended the statement with an empty record in hand)
// and the associated variable; the caller then ends the statement as every
// formatted output statement does.  0 or the delivered status.
int32_t end_output_records(LUB &u);

// ---- input ----------------------------------------------------------------------

// The record of the unit's record number read (an INDEXED unit's next
// record), counted, and entered: the current pointer after the marker byte,
// T counting from there, the limit RECL on (RECL - 2 in the dialect).  0 or
// the record layer's message, not yet delivered.
int32_t read_record(LUB &u);

}  // namespace kestle::fmt_dir
