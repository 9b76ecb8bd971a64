// A direct-access unit moved onto a record, for DELETE and FIND.

#include "units/direct_position.h"

#include <unistd.h>

#include <cerrno>

#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/io_frame.h"
#include "units/positioning.h"

namespace kestle::direct_position {

namespace {

// Without a MAXREC nothing else bounds the record number: the product must
// not wrap onto an early record.
bool offset_fits(const LUB &u, int64_t rec) { return u.lub_recl <= 0 || rec - 1 <= INT64_MAX / u.lub_recl; }

}  // namespace

int32_t check_range(const LUB &u, int64_t rec) {
    if (rec < 1 || (u.lub_maxrec != 0 && rec > u.lub_maxrec) || !offset_fits(u, rec))
        return msg::record_number_range;
    return 0;
}

int32_t seek_record(LUB &u, int64_t rec) {
    if (const int32_t r = positioning::write_held_output(u)) return r;
    if (rec < 1 || !offset_fits(u, rec)) return msg::record_number_range;
    if (lseek(u.lub_fd, static_cast<off_t>((rec - 1) * u.lub_recl), SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::delete_error;
    }
    return 0;
}

int32_t finish(LUB &u, int64_t recnum) {
    u.lub_rec_partial = 0;
    u.lub_recnum = recnum;
    // The variable is stored as the direct-access transfers store it.
    if (const int32_t r = direct::store_associated_variable(u)) return for__stmt_error(&u, 1, r, r);
    return for__stmt_end(&u);
}

}  // namespace kestle::direct_position
