// User-defined derived-type I/O of unformatted statements.
//
// This stands in until the child procedure calls are built: it calls no
// procedure and ends the statement with message 48 through the error
// disposition rule, so the records written before the item stay written.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

int32_t for__udio_uf(LUB *lub, const dsc_itm_info *, int32_t) {
    return for__stmt_error(lub, 1, kestle::msg::invalid_argument, kestle::msg::invalid_argument);
}
