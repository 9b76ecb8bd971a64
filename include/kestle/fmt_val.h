// Edit-descriptor item conversion: the bridge between the item loops of the
// I/O statements and the converters.  The item loop of a formatted,
// list-directed or namelist statement leaves the data edit descriptor in the
// statement's ISB (isb_opcode, isb_w, isb_d, isb_e, isb_scale, the modes) and
// hands each decoded item over:
//
//   dsc_itm_info item;                       // from the item decoder
//   ISB *isb = lub->lub_a_fmt_isb;           // descriptor left by the interpreter
//   int32_t r = for__format_value(&item, isb, lub->lub_a_cur);  // isb_w characters
//   if (r != 0) ... deliver message r through the status return
//
//   r = for__cvt_value(isb, lub->lub_a_cur, &item);   // reads isb_w characters
//
// The result is 0 or a message number: 48 the opcode is no data edit
// descriptor here, 61 the descriptor cannot take the item's type, 63 output
// conversion error (a field of '*' or refused arguments), 64 input
// conversion error, 66 a real that overflows a default-width field.  Neither
// routine reports anything itself.  A 1-byte or 2-byte item keeps its value
// when its input field is bad and is set to 0 when the value does not fit.
//
// Neither routine changes the ISB.  The text-to-number intrinsics may pass an
// ISB whose isb_a_lub is null (the unit's modes are then all off).
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"

KESTLE_BEGIN_C

// Writes the item into field[0 .. isb_w - 1]: 0, 48, 61, 63 or 66.
KESTLE_EXPORT int32_t for__format_value(const dsc_itm_info *item, const ISB *isb, char *field);

// Reads text[0 .. isb_w - 1] into the item: 0, 48, 61 or 64.
KESTLE_EXPORT int32_t for__cvt_value(const ISB *isb, const char *text, const dsc_itm_info *item);

KESTLE_END_C
