// The stand-in of udio_fmt_seam.h: no child procedure is called yet; the
// statement ends with message 48 through the error disposition rule.

#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio_fmt_seam.h"

int32_t for__udio_fmt(LUB *lub, const dsc_itm_info *, int32_t, int32_t) {
    return for__stmt_error(lub, 1, kestle::msg::invalid_argument, kestle::msg::invalid_argument);
}
