// How a new connection gets its descriptor: the open(2) flags of READONLY,
// ACTION=, MODE=, STATUS= and DISPOSE=, the SHARE= lock, the descriptor
// itself and the message of a failed open.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_open_attrs.h"
#include "units/for_open_proc.h"

namespace kestle::open_proc {

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;
using kestle::open_attrs::pick;

constexpr int64_t action_read = 1, action_readwrite = 2, action_write = 3;
constexpr int64_t dispose_keep = 1, dispose_delete = 2, dispose_print = 3, dispose_submit = 4,
                  dispose_print_delete = 5, dispose_submit_delete = 6;
constexpr int64_t share_denynone = 2, share_denyrw = 4;
// The umask still takes bits away when the file is created: under 022 a new file ends up 0644.
constexpr int32_t create_mode = 0666;

// Shared locks take byte 1, exclusive ones bytes 1 to 4.
constexpr off_t lock_start = 1, shared_lock_len = 1, exclusive_lock_len = 4;

// One ACTION= or MODE= value; MODE= has its own dialect number.
int32_t apply_action(LUB &u, int64_t code, int32_t dialect_number, open_request &rq) {
    // Runs for ACTION= and then MODE=, so the second call meets the bits left by the first, or by
    // READONLY. Read-write sets no bit: ACTION= code 2 with MODE= code 1 ends read-only, while 1
    // followed by 2 is a mismatch.
    switch (code) {
    case 0:
        return 0;
    case action_read:
        // A unit already made write-only cannot be read-only as well.
        if (u.lub_action_write) return msg::open_close_mismatch;
        rq.flags = O_RDONLY;
        u.lub_action_read = 1;
        return 0;
    case action_readwrite:
        if (u.lub_action_read) return msg::open_close_mismatch;
        rq.flags = O_RDWR;
        return 0;
    case action_write:
        if (u.lub_action_read) return msg::open_close_mismatch;
        rq.flags = O_WRONLY;
        u.lub_action_write = 1;
        return 0;
    default:
        return pick(u, msg::invalid_argument, dialect_number);
    }
}

// Just notes the request, since the specifiers are checked before there is a descriptor;
// take_share_lock places the lock once the file is open.
void request_lock(LUB &u, uint8_t share_bit) {
    u.lub_lock_request = 1;
    u.lub_share_mode = share_bit;
}

// An errno without a case of its own, including 0 from a user open routine that failed without
// setting one, becomes the general open failure.
int32_t open_failure_message(const LUB &u, int err) {
    switch (err) {
    case ENOENT: return pick(u, msg::file_not_found, msg::dialect_not_found);
    case ENXIO: return msg::no_such_device;
    case EACCES: case EROFS: return pick(u, msg::access_denied, msg::dialect_access_denied);
    case EEXIST: return pick(u, msg::file_exists, msg::dialect_file_exists);
    case ENOTDIR: case ENAMETOOLONG: return msg::file_name_error;
    case EMFILE: return msg::too_many_files;
    default: return msg::open_failure;
    }
}

// EPERM counts as a refusal worth a retry, though open_failure_message has no separate message for
// it.
bool refused_access(int err) { return err == EACCES || err == EROFS || err == EPERM; }

// The access mode is a field, not a set of independent flags, so the old value is masked out
// first. O_RDWR | O_CREAT narrowed to O_WRONLY becomes O_WRONLY | O_CREAT; a plain OR would mix
// both access modes.
int with_access(int32_t flags, int access) { return (flags & ~O_ACCMODE) | access; }

// A file that refuses read-write access is connected read-only, and under
// the dialect write-only when reading is refused too.  -1 with *err set
// when every attempt failed.
int retry_narrower(LUB &u, const char *name, const open_request &rq, int &err) {
    // The creation flags stay in the request, so a retry under STATUS='NEW' still refuses an
    // existing file through O_EXCL.
    int fd = open(name, with_access(rq.flags, O_RDONLY), rq.mode);
    if (fd >= 0) {
        u.lub_readonly = 1;
        u.lub_action_read = 1;
        return fd;
    }
    // Replaces the errno of the read-write attempt: the message reports the last attempt made.
    err = errno;
    if (!u.lub_nuf_rules) return -1;
    fd = open(name, with_access(rq.flags, O_WRONLY), rq.mode);
    if (fd >= 0) {
        u.lub_readonly = 0;
        u.lub_action_read = 0;
        u.lub_action_write = 1;
        return fd;
    }
    err = errno;
    return -1;
}

// Locking and unlocking both build their range here from lub_share_mode, so that field must not
// change while the lock is held. Shared locks cover byte 1 and exclusive ones bytes 1 to 4; the
// overlap at byte 1 makes the two kinds exclude each other, while shared locks coexist.
struct flock share_lock_of(const LUB &u, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = lock_start;
    fl.l_len = (u.lub_share_mode & kestle::share_denynone) != 0 ? shared_lock_len : exclusive_lock_len;
    fl.l_pid = 0;   // open-file-description locks carry no process
    return fl;
}

}  // namespace

int32_t set_access_mode(LUB &u, const open_arg_block &b, open_request &rq) {
    // Assigned whole here and in apply_action, so this step must come before set_status, which ORs
    // the creation flags in; run later, it would wipe out O_CREAT and O_EXCL.
    rq.flags = O_RDWR;
    if (b.slot[oa::readonly] != 0) {
        rq.flags = O_RDONLY;
        u.lub_action_read = 1;
        u.lub_readonly = 1;
    }
    if (const int32_t r = apply_action(u, b.slot[oa::action], msg::dialect_action, rq)) return r;
    return apply_action(u, b.slot[oa::mode], msg::dialect_mode, rq);
}

int32_t set_status(LUB &u, const open_arg_block &b, open_request &rq) {
    // Relies on set_access having run already. Outside the dialect, ACCESS='APPEND' is refused for
    // a new or scratch file, and also when STATUS= is missing, as that is handled like NEW.
    const bool append_refused = u.lub_access_append && !u.lub_nuf_rules;
    switch (b.slot[oa::status]) {
    case 0:
    case key::status_new:
        if (append_refused) return msg::open_close_mismatch;
        // Exclusive creation always: a file made by someone else meanwhile
        // is never overwritten.
        rq.flags |= O_CREAT | O_EXCL;
        rq.mode = create_mode;
        return 0;
    case key::status_old:
        // Without O_CREAT a missing file fails with ENOENT, which becomes the file-not-found
        // message.
        u.lub_old_file = 1;
        return 0;
    case key::status_scratch:
        if (append_refused) return msg::open_close_mismatch;
        rq.flags |= O_CREAT;
        rq.mode = create_mode;
        u.lub_scratch = 1;
        return 0;
    case key::status_unknown:
        if (u.lub_action_read && !u.lub_nuf_rules) {
            u.lub_old_file = 1;   // a read-only unit never creates its file
            return 0;
        }
        rq.flags |= O_CREAT;
        rq.mode = create_mode;
        return 0;
    case key::status_replace:
        // No O_TRUNC here: position_connection empties the file later, after the share lock is
        // obtained, so a file locked by another unit keeps its contents when this OPEN fails.
        rq.flags |= O_CREAT;
        rq.mode = create_mode;
        return 0;
    default:
        return pick(u, msg::invalid_argument, msg::dialect_status);
    }
}

int32_t set_dispose(LUB &u, const open_arg_block &b) {
    const int64_t d = b.slot[oa::dispose];
    // Both bits come from set_access_mode and set_status, which therefore have to run first.
    const bool scratch = u.lub_scratch != 0, readonly = u.lub_action_read != 0;
    switch (d) {
    case 0:
        return 0;
    case dispose_keep:
        return scratch ? msg::open_close_mismatch : 0;
    case dispose_delete:
        if (readonly) return msg::open_close_mismatch;
        u.lub_dispose_delete = 1;
        return 0;
    case dispose_print:
    case dispose_submit:
        if (scratch) return msg::open_close_mismatch;
        if (d == dispose_print) u.lub_dispose_print = 1;
        else u.lub_dispose_submit = 1;
        return 0;
    case dispose_print_delete:
    case dispose_submit_delete:
        if (scratch || readonly) return msg::open_close_mismatch;
        u.lub_dispose_delete = 1;
        if (d == dispose_print_delete) u.lub_dispose_print = 1;
        else u.lub_dispose_submit = 1;
        return 0;
    default:
        return msg::invalid_argument;
    }
}

int32_t set_share(LUB &u, const open_arg_block &b) {
    u.lub_lock_request = 0;
    u.lub_share_mode = 0;
    const bool shared = b.slot[oa::shared] != 0, noshared = b.slot[oa::noshared] != 0;
    // What a reopen's SHARED, NOSHARED and SHARE= are checked against.
    u.lub_shared = shared || b.slot[oa::share] == share_denynone;
    const bool readonly = u.lub_action_read != 0, writeonly = u.lub_action_write != 0;
    switch (b.slot[oa::share]) {
    case 0:
        if (shared) {
            // A read lock needs a descriptor open for reading, so a write-only unit requests none.
            // In the same way, NOSHARED on a read-only unit requests no write lock.
            if (!writeonly) request_lock(u, kestle::share_denynone);
        } else if (noshared && !readonly) {
            request_lock(u, kestle::share_denyrw);
        }
        return 0;
    case share_denynone:
        if (noshared) return msg::share_conflict;
        if (!writeonly) request_lock(u, kestle::share_denynone);
        return 0;
    case share_denyrw:
        if (shared) return msg::share_conflict;
        // A read-only unit cannot hold a write lock, so DENYRW falls back to a shared lock on byte
        // 1; with NOSHARED as well, the mode is recorded but no lock is requested.
        if (noshared && readonly) u.lub_share_mode = kestle::share_denynone;
        else request_lock(u, readonly ? kestle::share_denynone : kestle::share_denyrw);
        return 0;
    default:
        return msg::invalid_argument;
    }
}

int32_t obtain_descriptor(LUB &u, const char *name, int32_t name_len, open_request &rq,
                          const descriptor_source &src) {
    int fd = -1, err = 0;
    // A descriptor stored by the name resolution comes first, then a handed one, then the user
    // open routine, and a plain open(2) last.
    if (!src.open_needed) {
        fd = u.lub_fd;
        err = src.scratch_errno;
    } else if (src.handed) {
        fd = src.handed_fd;
        // Matters just when the handed descriptor is negative; EBADF is not a refusal, so no retry
        // follows.
        err = EBADF;
    } else if (src.user_open != 0) {
        const auto routine = reinterpret_cast<for_user_open_routine>(static_cast<uintptr_t>(src.user_open));
        int32_t unit = static_cast<int32_t>(u.lub_unit);
        // Cleared so that a routine failing without setting errno does not report a stale value.
        errno = 0;
        // The routine gets the addresses of the flags and mode, so a retry uses them as the
        // routine left them.
        fd = routine(name, &rq.flags, &rq.mode, &unit, name_len);
        err = errno;
    } else {
        fd = open(name, rq.flags, rq.mode);
        err = errno;
    }
    // A scratch file is made by mkstemp or not at all: its name is a
    // template, never to be opened again.
    const bool may_retry = src.open_needed && refused_access(err) && !u.lub_endfile_record && !u.lub_action_read &&
                           !u.lub_action_write;
    // The test of fd is needed because err may hold a leftover errno after a successful open.
    if (fd < 0 && may_retry) fd = retry_narrower(u, name, rq, err);
    // Stored on failure too: the -1 tells abandon that there is nothing to unlock or close.
    u.lub_fd = fd;
    if (fd >= 0) return 0;
    u.lub_errno = err;
    return open_failure_message(u, err);
}

int32_t take_share_lock(LUB &u) {
    if (!u.lub_lock_request) return 0;
    short type = 0;
    if ((u.lub_share_mode & kestle::share_denynone) != 0) type = F_RDLCK;
    else if ((u.lub_share_mode & kestle::share_denyrw) != 0) type = F_WRLCK;
    else return msg::invalid_argument;
    struct flock fl = share_lock_of(u, type);
    // F_OFD_SETLK does not wait: a conflicting lock fails at once and the OPEN reports the file as
    // locked.
    if (fcntl(u.lub_fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        u.lub_errno = err;
        if (err == EACCES || err == EAGAIN) return msg::file_locked;
        // EBADF also arises when the descriptor's access does not suit the lock type, as when
        // retry_narrower left a read-only descriptor after set_share had requested an exclusive
        // lock.
        return err == EBADF ? msg::share_conflict : msg::open_failure;
    }
    u.lub_share_locked = 1;
    return 0;
}

void drop_share_lock(LUB &u) {
    // Set just after a successful lock, this bit makes the call harmless on a unit without one.
    // The call must come while lub_fd is still open, as abandon does before closing a scratch
    // file.
    if (!u.lub_share_locked) return;
    struct flock fl = share_lock_of(u, F_UNLCK);
    (void)fcntl(u.lub_fd, F_OFD_SETLK, &fl);
    u.lub_share_locked = 0;
}

}  // namespace kestle::open_proc
