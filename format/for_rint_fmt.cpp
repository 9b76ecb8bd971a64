// Formatted READ from an internal file, and DECODE: the statement frame on
// a fresh internal unit, PAD and the starting blank mode, the formatted ISB
// and the format, and the first item of the list, the internal file itself,
// whose first record is the record in hand.  The items go to
// for_read_int_fmt_xmit, the formatted input loop with the internal file's
// records.

#include <cstdarg>

#include "format/fmt_input.h"
#include "format/fmt_internal.h"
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
constexpr char setup_name[] = "Internal Formatted Read or DECODE";
constexpr char read_name[] = "Internal Formatted Read";
constexpr char decode_name[] = "DECODE";

// The internal unit is never opened and takes no connection checks.
constexpr for_stmt_entry read_int_fmt{
    sk_read, key::access_sequential, key::status_old, key::form_formatted, stmt_opt_no_internal_open, 0, {},
    "for_rint_fmt", 457};

// The ISB starts under BZ with the record-marker option, else under BN; a
// BLANK= on the statement decides instead.
void starting_blank_mode(LUB &u, uint64_t flags) {
    const bool blank_given = (u.lub_restore_modes & restore_blank) != 0;
    const bool zero = blank_given ? !u.lub_blank_null : cf::has(flags, cf::endfile_record);
    u.lub_a_fmt_isb->isb_modes = zero ? isb::mode_bz : isb::mode_bn;
}

}  // namespace

int32_t for_read_int_fmt(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args,
                         const void *format, ...) {
    for_stmt s{blk, kestle::unit::internal, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, format);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &read_int_fmt;
    int32_t status = 0;
    LUB *lub = fmt_int::begin_statement(s, e, setup_name, &status);
    if (lub == nullptr) return status;
    LUB &u = *lub;
    u.lub_pad_active = u.lub_pad_yes;

    fmt_stmt::clear_isb(u);
    starting_blank_mode(u, flags);
    if (const int32_t r = fmt_stmt::take_format(u, flags, format)) return fmt_in::fail(u, r);

    const int8_t *p = items;
    const uint64_t *a = args;
    bool counted = false;
    if (const int32_t r = fmt_int::take_first_item(u, &p, &a, &counted)) return fmt_in::fail(u, r);
    u.lub_a_file_name = counted ? decode_name : read_name;
    return for_read_int_fmt_xmit(blk, p, a);
}

int32_t for_read_int_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr || lub->lub_a_fmt_isb == nullptr) return 0;
    // No record left: an internal file without records, or one read past.
    if (lub->lub_maxrec < 1) return kestle::fmt_in::fail(*lub, msg::eof_during_read);
    return kestle::fmt_in::run_items(*lub, items, args);
}
