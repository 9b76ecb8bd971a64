// The FLUSH statement: the output a unit holds goes to its file, and what
// it read ahead is given back, so that another descriptor on the file sees
// what the program wrote and the file offset is where the program stands.
// The file is not synchronised to the device.

#include <cstdarg>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/positioning.h"

namespace {

using namespace kestle;

// The statement's compile-time options taken into the unit, except those a
// connection keeps from its opening: the end-of-file-record option, the
// standard-semantics mode, the dialect's rules, and the byte order and
// floating format of its data.
void stamp_options(LUB &u, uint64_t flags) {
    const uint8_t endfile_record = u.lub_endfile_record, std_semantics = u.lub_std_semantics,
                  nuf_rules = u.lub_nuf_rules;
    stamp_unit_options(u, flags, false);
    u.lub_endfile_record = endfile_record;
    u.lub_std_semantics = std_semantics;
    u.lub_nuf_rules = nuf_rules;
}

int32_t flush(for_stmt &s) {
    LUB &u = *s.lub;
    u.lub_end_handled = cf::has(s.flags, cf::end_handled);
    u.lub_quiet_cvt_error = cf::has(s.flags, cf::ignore_output_conv);
    stamp_options(u, s.flags);
    if (u.lub_connected) {
        if (const int32_t r = positioning::write_held_output(u)) return for__stmt_error(&u, 1, r, r);
        if (u.lub_seekable) {
            if (const int32_t r = for__flush_readahead(&u, 0)) return for__stmt_error(&u, 1, r, r);
        }
    }
    // A release that fails does not undo the flush.
    for__stmt_end(&u);
    return 0;
}

}  // namespace

int32_t for_flush(io_block *blk, int32_t unit, uint64_t flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int32_t r = positioning::run(blk, unit, flags, 0, ap, sk_flush, flush);
    va_end(ap);
    return r;
}
