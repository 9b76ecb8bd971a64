// The FIND statement: a direct-access unit positioned on a record, without
// reading it.  A unit that DEFINE FILE prepared is opened here.

#include <cstdarg>

#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/direct_position.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
namespace msg = kestle::msg;
namespace dp = kestle::direct_position;

int32_t fail(LUB &u, int32_t number) { return for__stmt_error(&u, 1, number, number); }

int32_t find(for_stmt &s) {
    LUB &u = *s.lub;
    u.lub_end_handled = cf::has(s.flags, cf::end_handled);
    if (!u.lub_access_direct) return fail(u, msg::define_file_required);
    if (!u.lub_connected) {
        stamp_unit_options(u, s.flags);
        const int32_t r = for__open_default(&u, key::access_direct, key::status_unknown, key::form_unformatted);
        if (r != 0) return for__stmt_error(&u, 2, r, r);
    }
    if (const int32_t r = dp::check_range(u, s.recnum)) return fail(u, r);
    // A failed seek is reported as DELETE's error, as the statement always has.
    if (const int32_t r = dp::seek_record(u, s.recnum)) return fail(u, r);
    return dp::finish(u, s.recnum);
}

}  // namespace

int32_t for_find(io_block *blk, int32_t unit, uint64_t flags, int64_t rec, ...) {
    va_list ap;
    va_start(ap, rec);
    const int32_t r = positioning::run(blk, unit, flags, rec, ap, sk_find, find);
    va_end(ap);
    return r;
}
