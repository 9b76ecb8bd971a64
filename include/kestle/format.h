// Formatted I/O: compiled formats, the run-time format compiler and the
// format interpreter (the byte code is kestle/types/comp_fmt.h).
//
// A formatted statement whose format is a character expression compiles it
// at its start and owns the result until it ends:
//
//   char *fmt = nullptr;
//   int32_t r = for__format_compiler(pair, &fmt, diagnose);   // 0, 62, 181 or 41
//   isb->isb_a_cur_item = fmt;
//   isb->isb_item_flags |= kestle::isb::item_owned_format;
//   ...
//   for__format_free(isb);                                     // at the statement's end
//
// The item loops then ask the interpreter for each descriptor they act on:
//
//   r = for__interp_fmt(lub);      // the descriptor is in lub->lub_a_fmt_isb
//   if (r == 40 || r == 66) return r;            // already delivered
//   if (r != 0) ... deliver r with unit disposition 1
//   switch (isb->isb_opcode) { ... }             // data edit descriptor, literal, /, :, $, Q, DT, format end
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/isb.h"

struct LUB;

KESTLE_BEGIN_C

// Compiles the character format into a new compiled format in one run-time
// heap block and stores its address: 0, 62 (syntax), 181 (an unlimited group
// whose level holds no data edit descriptor) or 41.  A failure frees what it
// built and stores nothing.  With diagnose set, a syntax error first issues
// the info message 58 with the text from the error on (at most 80
// characters).
KESTLE_EXPORT int32_t for__format_compiler(const char_format *format, char **result, int32_t diagnose);

// Frees the run-time compiled format the ISB owns and clears its owned bit,
// format start and current item; without the owned bit it does nothing.
// 0 or the heap wrapper's number.
KESTLE_EXPORT int32_t for__format_free(ISB *isb);

// Walks the unit's formatted ISB from its current item to the next item the
// statement acts on and leaves it decoded in the ISB: 0, or 62 (invalid
// item) and 68 (a variable format expression out of range), which the caller
// delivers; 40 (no current item) and 66 (X or TR cannot extend the output
// record) are delivered here, with unit dispositions 3 and 1, and the
// delivery's result is returned.
KESTLE_EXPORT int32_t for__interp_fmt(LUB *lub);

KESTLE_END_C
