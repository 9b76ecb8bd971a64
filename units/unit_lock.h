// The unit-lock layer's private entries used by the rest of the unit code.
#pragma once

#include <cstdint>

struct LUB;

namespace kestle {

// The statement error return of a unit that has a lock block: the number is
// parked for the worker thread that holds the unit, or goes to
// for__aio_error_handling.
int32_t aio_statement_error(int32_t number, int32_t iostat, LUB *lub);

}  // namespace kestle

namespace kestle {

// Enters a static preconnected LUB in the lock layer's index (once).
void aio_index_preconnected(LUB *u);

}  // namespace kestle
