// What the positioning statements share (BACKSPACE, REWIND, and ENDFILE,
// EOF, DELETE, FIND and FLUSH after them): the prologue that takes the
// unit and its specifier list, and the step back of BACKSPACE by record
// type.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "records/io_frame.h"

namespace kestle::positioning {

// The prologue of a positioning statement: the unit acquired with the
// statement's kind (a failure ends the program without ERR=/IOSTAT=, is
// returned with them, and fills an IOMSG= given first); the per-statement
// flags, the IOMSG= record and the POS target reset; the specifier list
// IOMSG=, POS=, BLANK=, DECIMAL=, DELIM=, PAD=, ROUND=, SIGN= taken in that
// order (anything else is message 8 naming the statement's module); the
// error-handled flag from control_flags bit 0, and for ENDFILE the
// end-of-file-handled flag from bit 1.  0 with s.lub held, or the
// statement's status: the error has been delivered.
int32_t prologue(for_stmt &s, int32_t kind);

// A positioning statement's whole call: the specifier list taken from the
// variable arguments when the flags say so, the prologue, then the
// statement's own work on the held unit, whose status is returned.
int32_t run(io_block *blk, int32_t unit, uint64_t flags, va_list ap, int32_t kind, int32_t (*work)(LUB &));

// The step back of BACKSPACE over the record before the unit's position,
// by record type.  The unit is held, connected, sequential and seekable,
// and its output is written.  0, or a message number with the unit
// exactly where it was (errno of a failed call in lub_errno).
int32_t step_back(LUB &u);

// The unit put at the file offset: the next-record mark moved there when
// the read buffer holds it, else the descriptor moved and the buffer given
// up.  0, or 23 with errno in lub_errno.
int32_t settle_at(LUB &u, int64_t offset);

// The output the unit holds written to the file: a write that fails is
// reported, not lost.  0, or 38 with errno in lub_errno.
int32_t write_held_output(LUB &u);

// A line this unit's FORTRAN carriage control left without its line feed
// gets it now, where the line ends: a unit moved back must not write it
// over the record it comes back to.  0, or 38 with errno in lub_errno.
int32_t end_owed_line(LUB &u);

// The unit layout codes BACKSPACE tells apart.
inline constexpr int64_t layout_binary_sequential = 5, layout_blocked = 7, layout_subrecords = 11;

}  // namespace kestle::positioning
