// Records and unformatted transfer: the record layer services the other
// subsystems call.
#pragma once

#include <cstdint>

#include "kestle/export.h"

struct LUB;

KESTLE_BEGIN_C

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

KESTLE_END_C
