// The record attributes of a new connection: how its records look in the
// file and in the buffer, and how they are buffered.  The opening procedure
// runs these rules in its own order: those up to the buffering choice before
// the file is opened, the carriage control left undecided after the open,
// the buffers at the end.  Each returns 0 or the message number of the
// first failed check, and writes only the unit (and, where the block keeps a
// final value, the block).
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"
#include "kestle/types/open_args.h"
#include "records/record_layer.h"

namespace kestle::open_attrs {

// Record type codes, carriage control and layout codes are the record
// layer's; OPEN stores VARIABLE as rt_subrecords and never rt_variable.
using namespace kestle::records;
inline constexpr uint8_t cc_undecided = 0;
inline constexpr uint8_t org_sequential = 1, org_relative = 2, org_indexed = 3;
inline constexpr int64_t layout_binary_sequential = 5, layout_blocked = 7;

// The message of a check: its dialect number when the unit asks for those.
inline int32_t pick(const LUB &u, int32_t plain, int32_t dialect) { return u.lub_nuf_msgs ? dialect : plain; }

// Length-byte-blocked, binary or plain unformatted: any form but FORMATTED.
inline bool not_formatted(const LUB &u) { return !u.lub_formatted; }

// ACCESS=: the access bits; STREAM takes the unit out of the dialect's rules.
int32_t set_access(LUB &u, const open_arg_block &b);

// FORM=, RECORDTYPE=, CARRIAGECONTROL=, ORGANIZATION= and the default
// record type.  The carriage control may stay undecided (0).
int32_t set_form_and_records(LUB &u, const open_arg_block &b);

// BLANK=, RECL= (a default from the environment is written into the
// block), the record overhead, ASSOCIATEVARIABLE= and MAXREC=.
int32_t set_blank_and_recl(LUB &u, open_arg_block &b);

// DELIM=, PAD=, the check of POSITION=, ROUND=, DECIMAL=, SIGN= and
// ENCODING=; then the unit layout code.
int32_t set_formatted_modes(LUB &u, const open_arg_block &b);
void set_layout(LUB &u);

// BUFFERED='...' outside its table: 48, checked before any file exists.
int32_t check_buffered_value(const open_arg_block &b);
// BUFFERED=, the buffering threshold and standard-output buffering, once
// the layout code is final.
int32_t set_buffering(LUB &u, const open_arg_block &b);

// The carriage control still undecided after the open, and the bytes that
// terminators, carriage-control room and record markers add to the record.
void set_carriage_after_open(LUB &u);

// The rest of a connection once its file is positioned: the no-wrap bit and
// the list line width, BUFFERCOUNT and BLOCKSIZE (written back into the
// block), the buffer size, the formatted ISB, the record terminator of a
// formatted unit, the growing buffer and the record buffer with its guard.
// preferred_block is the file's preferred I/O block size (0: unknown).
int32_t set_buffers(LUB &u, open_arg_block &b, int64_t preferred_block);

}  // namespace kestle::open_attrs
