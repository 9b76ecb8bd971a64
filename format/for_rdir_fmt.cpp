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
#include "kestle/units.h"
#include "records/direct.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_dir;

// An unconnected unit is opened for formatted direct input, taking of the
// statement's compile-time options only the record marker, standard
// semantics and the dialect.
int32_t default_open(for_stmt &s) {
    LUB &u = *s.lub;
    if (u.lub_connected) return 0;
    u.lub_endfile_record = cf::has(s.flags, cf::endfile_record) ? 1 : 0;
    u.lub_std_semantics = cf::has(s.flags, cf::standard_semantics) ? 1 : 0;
    u.lub_nuf_rules = u.lub_nuf_msgs = u.lub_nuf_rules3 = cf::has(s.flags, cf::compat_dialect) ? 1 : 0;
    const int32_t r = for__open_default(&u, key::access_direct, key::status_old, key::form_formatted);
    return r == 0 ? 0 : for__stmt_error(&u, 2, r, r);
}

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
    frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_acquire(&s, &read_entry)) return r;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, &read_entry);
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    if (const int32_t r = for__stmt_specifiers(&s, &read_entry)) return r;
    if (const int32_t r = default_open(s)) return r;
    if (const int32_t r = for__stmt_checks(&s, &read_entry)) return r;
    if (const int32_t r = set_up(u, flags, format, rec)) return r;
    return for_read_dir_fmt_xmit(blk, items, args);
}

int32_t for_read_dir_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    return fmt_in::run_items(*lub, items, args);
}
