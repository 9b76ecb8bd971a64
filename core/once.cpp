// Once blocks: one-time initialisation guarded by two plain words.  They
// detect a second entry (recursion, or another thread meeting the routine
// half done) rather than serialise it: that is contention, and the program
// ends with status 152.

#include "kestle/core.h"
#include "kestle/types/messages.h"

void for__once_private(for_once_block *block, void (*routine)(void)) {
    if (block->busy != 0) {
        const int32_t status = kestle::msg::once_contention;
        for_exit(&status);
    }
    block->busy = 1;
    if (block->done == 0) {
        routine();
        block->done = 1;
    }
    block->busy = 0;
}
