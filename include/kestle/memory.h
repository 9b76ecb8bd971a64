// Memory and array services: the entries compiled code and the rest of the
// run time call.
#pragma once

#include <cstdint>

#include "kestle/export.h"

KESTLE_BEGIN_C

// The FASTMEM policy of ALLOCATE: 1 no retry (the default), 2 retry with a
// warning, 3 retry.  Another value is ignored; the previous policy is
// returned either way.
KESTLE_EXPORT int32_t for_set_fastmem_policy(int32_t policy);
// The high-bandwidth-memory availability code, fixed at the first call.
KESTLE_EXPORT int32_t for_get_hbw_availability(void);

KESTLE_END_C
