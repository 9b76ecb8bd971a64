// OPEN of the connected file: the checks of the specifiers that cannot
// change on an established connection.
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"
#include "kestle/types/open_args.h"

namespace kestle::open_update {

// Every specifier that must agree with the connection, then POSITION=.
// 0; 103 or 104 with the unit's specifier name set; 46 or 48 for a
// POSITION= that cannot apply; 120 with errno kept when the file cannot be
// positioned to compare.
int32_t check_connection(LUB &u, const open_arg_block &b);

}  // namespace kestle::open_update
