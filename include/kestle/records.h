// Records and unformatted transfer: the record layer services the other
// subsystems call.
#pragma once

#include <cstdint>

#include "kestle/export.h"

struct LUB;

KESTLE_BEGIN_C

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
