// The formatted statements' call of user-defined derived-type I/O: an item
// under DT handed to its child procedure.  The formatted WRITE brings the
// least form of this call (declared in kestle/records.h); until it is
// here, this declaration and udio_fmt_seam.cpp stand in for it.
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/items.h"

struct LUB;

KESTLE_BEGIN_C
// direction 1 WRITE, 0 READ; internal 1 for internal files.  0 or the
// status of the error disposition rule, which has delivered the error.
KESTLE_EXPORT int32_t for__udio_fmt(LUB *lub, const dsc_itm_info *item, int32_t direction, int32_t internal);
KESTLE_END_C
