// What DELETE and FIND share: a direct-access unit moved onto a record by
// its number, and the associated variable that learns where it stands.
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"

namespace kestle::direct_position {

// The record number is one of the file's: at least 1, at most a non-zero
// MAXREC, and its offset (rec - 1) x RECL a 64-bit number.  0 or 25.
int32_t check_range(const LUB &u, int64_t rec);

// The unit's held output written, then the descriptor at the record's
// offset.  0, 38 (the output), 55 (the seek) or 25 (an offset beyond 64
// bits), errno kept.
int32_t seek_record(LUB &u, int64_t rec);

// The statement's end: the unit on the record number, which the associated
// variable (when there is one) receives at the width of its type code, and
// released.  0, or the status of 48 (a type code that is no integer's) or
// of a failed release.
int32_t finish(LUB &u, int64_t recnum);

}  // namespace kestle::direct_position
