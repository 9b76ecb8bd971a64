// The seams of fmt_seams.h.

#include "format/fmt_seams.h"

#include "kestle/types/messages.h"
#include "kestle/units.h"

namespace kestle::fmt {

// The unit statements' error return: the status return for a unit without a
// lock block, the lock layer's error handling otherwise.  The statement
// frame's rule (for__stmt_error(&lub, disposition, number, number)) adds the
// path of a unit held by an asynchronous worker and replaces this.
int32_t deliver_error(LUB &lub, int32_t disposition, int32_t number) {
    return statement_error_return(disposition, number, &lub);
}

// No output record grows until the record layer's for__adjust_buffer(&lub,
// need, minimum) stands and replaces this: the caller then ends the
// statement with 66.
int32_t extend_record(LUB &, int64_t, int64_t) { return msg::insufficient_vm; }

}  // namespace kestle::fmt
