// Formatted WRITE to an internal file, and ENCODE: the statement frame on a
// fresh internal unit, the formatted ISB and the format, and the first item
// of the list, the internal file itself, whose first record is blanked.
// The items go to for_write_int_fmt_xmit, the formatted output loop with
// the internal file's records.

#include <cstdarg>
#include <cstring>

#include "format/fmt_internal.h"
#include "format/fmt_output.h"
#include "format/fmt_statement.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;

// The unit's file name in messages: during the set-up, then by the form of
// the statement.
constexpr char setup_name[] = "Internal Formatted Write or ENCODE";
constexpr char write_name[] = "Internal Formatted Write";
constexpr char encode_name[] = "ENCODE";

// The internal unit is never opened and takes no connection checks.
constexpr for_stmt_entry write_int_fmt{
    sk_write, key::access_sequential, key::status_unknown, key::form_formatted,
    stmt_opt_clear_zero_len | stmt_opt_no_internal_open, 0, {}, "for_wint_fmt", 498};

}  // namespace

int32_t for_write_int_fmt(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args,
                          const void *format, ...) {
    for_stmt s{blk, kestle::unit::internal, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, format);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &write_int_fmt;
    int32_t status = 0;
    LUB *lub = fmt_int::begin_statement(s, e, setup_name, &status);
    if (lub == nullptr) return status;
    LUB &u = *lub;
    u.lub_reversion_rec = 0;
    u.lub_final_suppressed = 0;

    fmt_stmt::clear_output_isb(u, flags);
    if (const int32_t r = fmt_stmt::take_format(u, flags, format)) return fmt_out::fail(u, r);

    const int8_t *p = items;
    const uint64_t *a = args;
    bool counted = false;
    if (const int32_t r = fmt_int::take_first_item(u, &p, &a, &counted)) return fmt_out::fail(u, r);
    u.lub_a_file_name = counted ? encode_name : write_name;
    if (u.lub_maxrec > 0) fmt_out::blank_fill(u);
    return for_write_int_fmt_xmit(blk, p, a);
}

int32_t for_write_int_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr || lub->lub_a_fmt_isb == nullptr) return 0;
    // An internal file without records takes no item at all.
    if (lub->lub_maxrec < 1) return fmt_out::end_statement(*lub, false);
    return fmt_out::run_items(*lub, items, args);
}
