// What the direct-access statements share, unformatted and formatted: the
// record image in the buffer, the held records that a buffered unit keeps
// there, and the associated variable.
//
// A WRITE of the record just written while it is still held builds that
// record again in place.  Should the statement fail before it hands the
// record to for__put_d, the record an earlier statement wrote would be left
// half rebuilt, and written so later; so its bytes are kept until then:
//
//   if (held && rec == u.lub_recnum - 1) kestle::direct::move_onto_last_held(u);
//   ... build the record; on any failure before for__put_d:
//   kestle::direct::restore_last_held(u);   // then deliver the error
//   ... for__put_d(&u); kestle::direct::drop_last_held(u);
//
// The kept copy lies in the buffer room after the held records, which
// for__put_d keeps free for one more record whenever it holds one; the
// rebuilt record may not pass its record limit.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kestle/types/lub.h"
#include "records/io_frame.h"

namespace kestle::direct {

inline constexpr uint8_t organization_relative = 2;
inline constexpr char record_marker = ' ';
inline constexpr int32_t no_current_record = 53;   // "no current record, unit %d, file %s"

// Steps 1 to 7 of a READ or WRITE entry with REC=: the specifier list is
// the variable arguments after the record number.  The last use of ap.
int32_t begin_statement(for_stmt &s, va_list ap, const for_stmt_entry &e);

// Every record of the unit begins with a marker byte: RELATIVE
// organization under the record-marker option, on direct access.
inline bool marker_records(const LUB &u) {
    return u.lub_endfile_record && u.lub_access_direct && u.lub_organization == organization_relative;
}

// The record image at the record start (the buffer start when null): the
// marker blank stored, the current pointer after it, the limit RECL on.
void begin_record(LUB &u);

// The held records written to the file now (a flush call): 0 or 38 with
// errno kept.  The buffer is empty after it, failure or not.
int32_t write_held(LUB &u);

// The record start moved back onto the last held record, whose bytes and
// the unit's record number are kept for restore_last_held.  False when the
// buffer has no room for the copy: the caller writes the held records
// instead and builds the record as any other.
bool move_onto_last_held(LUB &u);
// The kept bytes put back and the record start and record number as they
// were; nothing when no record was moved onto.
void restore_last_held(LUB &u);
// The rebuilt record went to for__put_d: the copy is given up.
inline void drop_last_held(LUB &u) { u.lub_pending_dpos[0] = 0; }

// The held records settled before a WRITE of record `rec`: the last one
// again is rebuilt in place (moved onto), the one after them joins them,
// any other record number writes them first.  0 or 38 with errno kept.
int32_t settle_held(LUB &u, int64_t rec);

// The record cached for reading are forgotten: the statement is about to
// build a record over them.
inline void forget_read_cache(LUB &u) { u.lub_dcache_end = 0; }

// The record number stored into the associated variable at the width of
// its type code.  0, or 48 for a type code outside 5 to 17.
int32_t store_associated_variable(LUB &u);

}  // namespace kestle::direct
