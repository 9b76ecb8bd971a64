// The DELETE statement: a record of a RELATIVE direct-access file is
// overwritten with blanks (zero bytes on an unformatted file; under the
// record-marker option its first byte is "@", the mark of a deleted
// record), and the unit goes to the record after it.

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/direct_position.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
namespace msg = kestle::msg;
namespace dp = kestle::direct_position;

constexpr uint8_t org_relative = 2;
constexpr char deleted_mark = '@';

int32_t fail(LUB &u, int32_t number) { return for__stmt_error(&u, 1, number, number); }

// The checks of the form with a record number (0 or the message), or of
// the keyed form without one.
int32_t refusal(const LUB &u, const for_stmt &s) {
    if (cf::has(s.flags, cf::delete_no_recnum))
        return u.lub_access_sequential || u.lub_access_direct ? msg::delete_error : 0;
    if (u.lub_organization != org_relative) return msg::delete_error;
    if (!u.lub_access_direct) return msg::define_file_required;
    return dp::check_range(u, s.recnum);
}

int32_t blank_record(LUB &u, int64_t rec) {
    if (const int32_t r = dp::seek_record(u, rec)) return r;
    u.lub_rec_partial = 0;
    u.lub_recnum = rec;
    char *const b = u.lub_a_buf;
    const int64_t n = u.lub_recl;
    if (b == nullptr || n > u.lub_buf_size) return msg::delete_error;
    memset(b, u.lub_formatted ? ' ' : 0, static_cast<size_t>(n));
    if (u.lub_endfile_record && n > 0) b[0] = deleted_mark;
    if (for__write_output(&u, b, n) == -1) {
        u.lub_errno = errno;
        return msg::delete_error;
    }
    return 0;
}

int32_t delete_record(for_stmt &s) {
    LUB &u = *s.lub;
    if (u.lub_action_read) return fail(u, msg::write_readonly);
    if (const int32_t r = refusal(u, s)) return fail(u, r);
    if (const int32_t r = blank_record(u, s.recnum)) return fail(u, r);
    return dp::finish(u, s.recnum + 1);
}

}  // namespace

int32_t for_delete(io_block *blk, int32_t unit, uint64_t flags, int64_t rec, ...) {
    va_list ap;
    va_start(ap, rec);
    const int32_t r = positioning::run(blk, unit, flags, rec, ap, sk_delete, delete_record);
    va_end(ap);
    return r;
}
