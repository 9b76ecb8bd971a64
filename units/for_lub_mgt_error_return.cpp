// The statement error return of the unit statements.

#include "kestle/core.h"
#include "kestle/units.h"
#include "units/unit_lock.h"

namespace kestle {

// Errors on a unit without lub_a_aio_ctl go to for__io_return with their disposition, the others
// to aio_statement_error without it; the shorter overload passes the number as iostat too.
int32_t statement_error_return(int32_t disposition, int32_t number, LUB *lub) {
    return statement_error_return(disposition, number, number, lub);
}

int32_t statement_error_return(int32_t disposition, int32_t number, int32_t iostat, LUB *lub) {
    if (lub->lub_a_aio_ctl == nullptr) return for__io_return(disposition, number, iostat, lub);
    return aio_statement_error(number, iostat, lub);
}

}  // namespace kestle
