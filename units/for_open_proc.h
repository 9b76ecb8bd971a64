// The file side of opening a connection: the open(2) request that STATUS=,
// ACTION=, MODE= and READONLY ask for, the descriptor and the failures of
// getting it, the SHARE= lock, what fstat tells, and the first position.
// Every step returns 0 or a message number, with the errno of a failed
// system call saved in the unit where the message is about that call.
#pragma once

#include <fcntl.h>

#include <cstdint>

#include "kestle/types/lub.h"
#include "kestle/types/open_args.h"

namespace kestle::open_proc {

// What open(2) or the user open routine is asked for.
struct open_request {
    int32_t flags = O_RDWR;
    int32_t mode = 0;   // 0666 when the file may be created
};

// READONLY, ACTION= and MODE=: the access mode and the read-only and
// write-only bits.
int32_t set_access_mode(LUB &u, const open_arg_block &b, open_request &rq);
// STATUS=: the creation flags and mode, the old-file and scratch bits.
int32_t set_status(LUB &u, const open_arg_block &b, open_request &rq);
// DISPOSE=: the CLOSE disposition bits.
int32_t set_dispose(LUB &u, const open_arg_block &b);
// SHARE=, SHARED and NOSHARED: the lock request and the share-mode bits.
int32_t set_share(LUB &u, const open_arg_block &b);

// Where the descriptor comes from.
struct descriptor_source {
    bool open_needed;       // false: the name resolution stored it in the unit
    int scratch_errno;      // the errno of a scratch file that could not be made
    bool handed;            // the descriptor slot gives it
    int32_t handed_fd;
    int64_t user_open;      // the user open routine's address, or 0
};

// The descriptor, stored in the unit, with the read-only and write-only
// retries of a file that refuses read-write access.
int32_t obtain_descriptor(LUB &u, const char *name, int32_t name_len, open_request &rq,
                          const descriptor_source &src);

// The SHARE= lock: an open-file-description lock, owned by the unit's
// descriptor alone, so that closing another descriptor of the same file
// never drops it and two units of one process exclude each other.
int32_t take_share_lock(LUB &u);
void drop_share_lock(LUB &u);

// fstat of the new descriptor: the seekable bit and the preferred I/O
// block size (0 when unknown); a FIFO gets a short pause first.
int32_t inspect_file(LUB &u, int64_t &preferred_block);

// STATUS='REPLACE' emptying, POSITION= and ACCESS='APPEND', including the
// step back over an endfile record at the end of the file.  positioning is
// false for a standard stream, which stays where it is (ACCESS='APPEND'
// still moves it to its end).
int32_t position_connection(LUB &u, const open_arg_block &b, const char *name, bool positioning);

}  // namespace kestle::open_proc
