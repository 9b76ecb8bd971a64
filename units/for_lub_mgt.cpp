// The unit table.

#include "kestle/core.h"

int32_t for__l_exit_hand_decl = 0;
