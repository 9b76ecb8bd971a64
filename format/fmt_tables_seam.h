// The default field shapes of the edit descriptors written without a width,
// and the type coercions of the coerce-types option, for the input item
// loop.  The formatted output loop owns these tables; until they are in
// kestle/format.h this file and its .cpp stand in for them, and the input
// loop reads them only through these functions.
#pragma once

#include <cstdint>

namespace kestle::fmt_in::widths {

// The width of I (and of G for integers and logicals), by type code; 0 for
// a type it does not take.
int64_t i_width(int32_t tc);
// O and Z, and B: -1 for a character item, whose width follows its length.
int64_t oz_width(int32_t tc);
int64_t b_width(int32_t tc);

struct real_shape {
    int64_t w, d, e;   // w 0: not a real type
};
real_shape real_field(int32_t tc);

// The type code an item takes under the edit opcode when item types are
// coerced (the same code when none applies).
int32_t coerced(int32_t opcode, int32_t tc);

}  // namespace kestle::fmt_in::widths
