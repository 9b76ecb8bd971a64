// Start-up and shut-down state.

#include "kestle/core.h"

for_excpt_info *for__l_excpt_info = nullptr;
