// What every formatted statement does first, READ and WRITE alike: its
// formatted ISB cleared and its format taken or compiled.  Each statement
// then adds the modes of its direction.
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"

namespace kestle::fmt_stmt {

// The unit's formatted ISB cleared for a new statement: pointing at its
// unit, with the unit's ROUND mode.
void clear_isb(LUB &u);

// The compiled format, or the character format compiled now and owned by
// the ISB until the statement ends (compiled code passes one with
// control_flags bit 3).  0, or the compiler's number (62, 181, 41), which
// the caller delivers.
int32_t take_format(LUB &u, uint64_t flags, const void *format);

}  // namespace kestle::fmt_stmt
