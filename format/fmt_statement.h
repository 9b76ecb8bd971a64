// What every formatted statement does first, READ and WRITE alike: its
// formatted ISB cleared and its format taken or compiled.  Each statement
// then adds the modes of its direction.
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"
#include "records/io_frame.h"

namespace kestle::fmt_stmt {

// The call of a formatted statement entry, before its specifier list is
// taken: an internal file's unit in a child statement is the parent's.
inline for_stmt statement(io_block *blk, int32_t unit, uint64_t flags) {
    const int32_t held = unit == kestle::unit::internal ? kestle::unit::child_internal : unit;
    return for_stmt{blk, held, flags, nullptr, nullptr, 0, nullptr};
}

// The unit's formatted ISB cleared for a new statement: pointing at its
// unit, with the unit's ROUND mode.
void clear_isb(LUB &u);

// The ISB of an output statement: cleared, with the unit's SIGN mode and
// the converters' option of control_flags bit 40.
void clear_output_isb(LUB &u, uint64_t flags);

// The ISB of an input statement: cleared, reading blanks as BLANK= says;
// an input statement takes no sign or converter option.
void clear_input_isb(LUB &u);

// The compiled format, or the character format compiled now and owned by
// the ISB until the statement ends (compiled code passes one with
// control_flags bit 3).  0, or the compiler's number (62, 181, 41), which
// the caller delivers.
int32_t take_format(LUB &u, uint64_t flags, const void *format);

}  // namespace kestle::fmt_stmt
