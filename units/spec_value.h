// The value of one specifier item, shared by the statements that decode
// keyword lists (OPEN, CLOSE).
#pragma once

#include <cstdint>

#include "kestle/types/items.h"

namespace kestle::units {

// An integer of the item's own size: a 4-byte variable is never read as 8.
// 0, or 48 for an item without storage or of an odd size.
int32_t integer_value(const dsc_itm_info &item, int64_t &v);

// A character value through the keyword's value table (the statement kind
// picks the message of a text not found), any other value as an integer.
int32_t specifier_value(int32_t kw, const dsc_itm_info &item, int64_t &v, int32_t kind);

}  // namespace kestle::units
