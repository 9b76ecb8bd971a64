// The default connection of a unit that a statement finds unconnected.
//
// This stands in until the default connection itself is built: it connects
// nothing and succeeds, so a statement on an unconnected unit goes on with
// the unit as it found it.

#include "kestle/units.h"

int32_t for__open_default(LUB *, int32_t, int32_t, int32_t) { return 0; }
