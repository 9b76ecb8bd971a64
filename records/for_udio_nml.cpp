// The user-defined I/O dispatch of namelist items.
//
// This stands in until user-defined derived-type I/O is built: no child
// procedure is called, and the item ends its statement with message 48
// through the error disposition rule.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

int32_t for__udio_nml(LUB *lub, const dsc_itm_info *, int32_t) {
    return for__stmt_error(lub, 1, kestle::msg::invalid_argument, kestle::msg::invalid_argument);
}
