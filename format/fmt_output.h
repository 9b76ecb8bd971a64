// What the formatted output statements share: the record preparation rule,
// the record end, the end of the statement, and the item loop's per-call
// state with the field writer.  The statement entry (for_wseq_fmt.cpp)
// prepares the first record; the item loop (for_wseq_fmt_xmit.cpp) writes
// the fields (for_wseq_fmt_field.cpp) and ends records and the statement
// (for_wseq_fmt_record.cpp).
#pragma once

#include <cstdint>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "format/fmt_items.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"

namespace kestle::fmt_out {

// The name internal consistency failures give for this module.
inline constexpr char module_name[] = "for_wseq_fmt";

inline char *record_start(const LUB &u) { return u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf; }
inline bool in_child(const LUB &u) { return u.lub_child_depth > 0; }

// The file's non-advancing WRITE flag (the open-file entry's pending
// flag, with its owner in the entry's holder); a unit without an entry has
// none.
inline bool nonadvancing(const LUB &u) {
    const for_file_entry *e = u.lub_a_file_entry;
    return e != nullptr && e->pending != 0;
}
inline void set_nonadvancing(LUB &u, bool on) {
    for_file_entry *e = u.lub_a_file_entry;
    if (e == nullptr) return;
    e->pending = on ? 1 : 0;
    if (on) e->holder = &u;
}

// Input read ahead given back before output: 0 or 38 (errno kept).  The
// record layer has nothing to do without read-ahead.
inline int32_t give_back_readahead(LUB &u) { return u.lub_read_ahead ? for__flush_readahead(&u, 0) : 0; }

// The record preparation rule: the current pointer and the record limit of
// a new record by the record type code and the carriage control.  0, or 44
// for segmented records (not yet delivered).
int32_t prepare_record(LUB &u);
// The record area from the current pointer to the limit filled with blanks.
void blank_fill(LUB &u);
// A new record prepared and blank-filled, its column origin and highest
// written position at its first column.  0 or 44.
int32_t begin_record(LUB &u);

// Ends the current record and, with `another`, begins the next.  0, or the
// status of the error disposition rule (the error is then delivered).  An
// internal file's record is already in place: the next one is its next
// window, and message 27 when none is left.
int32_t end_record(LUB &u, bool another);

// The end of the statement: the last record, the owned format, a deferred
// conversion error, the release.  empty_met: an item without elements was
// met in the last call.
int32_t end_statement(LUB &u, bool empty_met);

// Delivers msgnum through the error disposition rule, unit disposition 1.
int32_t fail(LUB &u, int32_t msgnum);

// One call of the item loop: its cursors and the item in hand (whose
// pending count is 1 at the call's start).
struct item_walk : fmt_items::element_walk {
    const int8_t *p;          // item cursor
    const uint64_t *a;        // argument cursor
    bool empty_met;           // an item without elements was met in this call
};

// The field width of the descriptor in the ISB for the item,
// and the value written into the record.  0, or the status of the error
// disposition rule (the error is then delivered).
int32_t write_field(LUB &u, ISB &b, const dsc_itm_info &item);

// Room for n bytes at the current pointer: a record too short grows by the
// missing bytes, asking for the largest of them, 512 and RECL / divisor.
// False when it cannot grow (message 66); a record of an internal file
// never grows.
bool room_for(LUB &u, int64_t n, int64_t divisor);

// One call of the item loop (the _xmit entries of formatted output).
int32_t run_items(LUB &u, const int8_t *items, const uint64_t *args);

}  // namespace kestle::fmt_out
