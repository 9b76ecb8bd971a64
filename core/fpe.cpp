// The floating-point exception word and the trap counters: process-wide
// words, 0 at load.

#include "kestle/core.h"

int32_t for__l_fpe_mask = 0;
int32_t for__l_undcnt = 0;
int32_t for__l_ovfcnt = 0;
int32_t for__l_div0cnt = 0;
int32_t for__l_invcnt = 0;
int32_t for__l_inecnt = 0;
