// The decoded request of a CLOSE: what for__close_proc is asked to do.  An
// all-zero record is the default disposition (scratch files deleted, others
// kept), as the exit handler and the default close use it.
#pragma once

#include <cstddef>
#include <cstdint>

struct close_args {
    int64_t disposition;    // 0 none given, 1 SAVE/KEEP, 2 DELETE, 3 PRINT, 4 SUBMIT,
                            // 5 PRINT/DELETE, 6 SUBMIT/DELETE
    char *iomsg;            // IOMSG= variable, null when none
    int64_t iomsg_len;
};

static_assert(offsetof(close_args, iomsg) == 8);
static_assert(sizeof(close_args) == 24);
