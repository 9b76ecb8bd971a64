// Blocking and restoring the delivery of every signal for the calling thread.

#include <signal.h>

#include "kestle/core.h"

namespace {

sigset_t all_signals() {
    sigset_t set;
    sigfillset(&set);
    return set;
}

}  // namespace

int for__disable_asynch_deliv_private(sigset_t *old_mask) {
    const sigset_t for__asynch_mask = all_signals();
    return sigprocmask(SIG_BLOCK, &for__asynch_mask, old_mask);
}

int for__enable_asynch_deliv_private(sigset_t mask) { return sigprocmask(SIG_SETMASK, &mask, nullptr); }
