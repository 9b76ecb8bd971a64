// The formatted direct READ: the statement frame, held output written
// first, the formatted ISB and the format, and record r read and entered.
// The items go to for_read_dir_fmt_xmit, the input item loop of formatted
// READ, which reads records r + 1, r + 2 ... at each slash and reversion.

#include <cstdarg>

#include "format/fmt_direct.h"
#include "format/fmt_input.h"
#include "format/fmt_statement.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "records/direct.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_dir;

int32_t set_up(LUB &u, uint64_t flags, const void *format, int64_t rec) {
    if (const int32_t r = direct::write_held(u)) return fmt_in::fail(u, r);
    u.lub_recnum = rec;
    fmt_stmt::clear_input_isb(u);
    mark_statement(u);
    if (const int32_t r = fmt_stmt::take_format(u, flags, format)) return fmt_in::fail(u, r);
    // No SIZE= and no end of record on direct records.
    u.lub_size_active = 0;
    u.lub_eor_pending = 0;
    if (const int32_t r = read_record(u)) return fmt_in::fail(u, r);
    u.lub_pad_active = u.lub_pad_yes;
    return 0;
}

}  // namespace

int32_t for_read_dir_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                         int64_t rec, const void *format, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, rec, nullptr};
    va_list ap;
    va_start(ap, format);
    const int32_t begun = direct::begin_statement(s, ap, read_entry);
    va_end(ap);
    if (begun != 0) return begun;
    LUB &u = *s.lub;
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    if (const int32_t r = set_up(u, flags, format, rec)) return r;
    return for_read_dir_fmt_xmit(blk, items, args);
}

int32_t for_read_dir_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    return fmt_in::run_items(*lub, items, args);
}
