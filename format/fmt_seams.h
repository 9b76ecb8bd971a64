// The two services of the statement layer that the format interpreter needs
// and that the data-transfer statement frame and the output record layer
// will provide.  Until they stand, these seams stand in for them; each says
// what it will call.
#pragma once

#include <cstdint>

struct LUB;

namespace kestle::fmt {

// Delivers an error the interpreter reports itself by the statements' error
// disposition rule, with a unit disposition (1 release, 3 close); returns
// the rule's result.
int32_t deliver_error(LUB &lub, int32_t disposition, int32_t number);

// Makes the current output record at least need bytes longer, preferably
// minimum bytes: 0, or a message number when it cannot grow (every position
// held in the buffer may move).
int32_t extend_record(LUB &lub, int64_t need, int64_t minimum);

}  // namespace kestle::fmt
