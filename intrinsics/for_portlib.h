// What the portability routines on units share: holding a unit for one
// call, the default connection of units 0, 5 and 6, and the last-error
// record that the character routines fill.
#pragma once

#include <cstdint>

#include "kestle/types/io_block.h"
#include "kestle/types/lub.h"

namespace kestle::portlib {

// The source name of this module's internal consistency messages.
inline constexpr char module_name[] = "for_portlib";

// The control_flags word stamped into a unit these routines connect: no
// compile-time option at all.
inline constexpr uint64_t stamped_flags = 0;

// A unit held for the length of one routine, through the routine's own
// statement block.
struct held_unit {
    io_block blk{};
    LUB *lub = nullptr;
    int32_t unit = 0;
};

// Takes the unit with the routine's statement kind: 0, or the acquisition's
// message number (the unit is then not held).
int32_t take(held_unit &h, int32_t unit, int32_t kind);

// Gives the unit back: 0, or the release's message number.
int32_t give_back(held_unit &h);

// A held unit that is not connected: units 0, 5 and 6 are connected by
// default, sequential and formatted, with the status code given.  0 when
// the unit is connected now; -1 when it is not, the unit then given back
// (a half-built unit discarded first) and errno as the attempt left it.
int32_t connect_by_default(held_unit &h, int32_t status);

// The last-error record: {number, errno, 0, 0, 0}.
void last_error(int32_t number, int32_t sys_errno);

}  // namespace kestle::portlib
