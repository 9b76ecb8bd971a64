// The formatted direct WRITE and the formatted REWRITE: the statement frame,
// the formatted ISB and the format (compiled before anything in the buffer
// moves, so that a format that does not compile leaves it as it was), the
// held records of a buffered unit settled, and the record image prepared.
// Both hand their items to for_write_dir_fmt_xmit, the output item loop of
// formatted WRITE on direct records.

#include <cstdarg>
#include <cstring>

#include "format/fmt_direct.h"
#include "format/fmt_output.h"
#include "format/fmt_statement.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/direct.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_dir;

constexpr int line_bad_rectype = 593;
constexpr uint8_t rt_segmented = 3, rt_stream_crlf = 8;

// The ISB of an output statement on direct records, and its format.  0 or
// the delivered status.
int32_t set_up_isb(LUB &u, uint64_t flags, const void *format) {
    fmt_stmt::clear_output_isb(u, flags);
    mark_statement(u);
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    u.lub_reversion_rec = 0;
    u.lub_final_suppressed = 0;
    const int32_t r = fmt_stmt::take_format(u, flags, format);
    return r == 0 ? 0 : fmt_out::fail(u, r);
}

int32_t set_up_write(LUB &u, int64_t rec) {
    direct::forget_read_cache(u);
    if (const int32_t r = direct::settle_held(u, rec)) return fmt_out::fail(u, r);
    u.lub_recnum = rec;
    begin_output_record(u);
    return 0;
}

// REWRITE's own checks, in their order.
int32_t rewrite_check(const LUB &u) {
    if (!u.lub_connected) return direct::no_current_record;
    if (u.lub_action_read) return msg::write_readonly;
    if (!u.lub_formatted) return msg::formatted_on_unformatted;
    if (u.lub_access_sequential || u.lub_access_append || u.lub_access_stream) return msg::mixed_file_access;
    if (u.lub_recnum < 1) return msg::record_number_range;
    return 0;
}

// The record of a keyed unit, with room for the framing of its record type
// as a sequential record leaves it.  0 or the message, not yet delivered.
int32_t begin_keyed_record(LUB &u) {
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    if (u.lub_rectype == rt_segmented) return msg::inconsistent_rectype;
    if (u.lub_rectype > rt_stream_crlf) {
        for__issue_diagnostic(msg::internal_check, 2, "for_rewrite", line_bad_rectype);
        return msg::internal_check;   // not reached: message 8 ends the program
    }
    if (const int32_t r = fmt_out::prepare_record(u)) return r;
    u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_cur;
    char *const buf = u.lub_a_buf;
    if (buf != nullptr && u.lub_recl > 0) memset(buf, ' ', static_cast<size_t>(u.lub_recl));
    return 0;
}

// The record that the last READ or WRITE transferred (record 1 before
// any).
int32_t set_up_rewrite(LUB &u) {
    direct::forget_read_cache(u);
    // The held records end just before the unit's record number: the last
    // of them is the one to replace.
    if (u.lub_access_direct && u.lub_output_pending && !direct::move_onto_last_held(u))
        if (const int32_t r = direct::write_held(u)) return fmt_out::fail(u, r);
    if (u.lub_recnum > 1) --u.lub_recnum;
    if (u.lub_access_direct) {
        begin_output_record(u);
        return 0;
    }
    if (u.lub_a_rec_start == nullptr) u.lub_a_rec_start = u.lub_a_buf;
    const int32_t r = begin_keyed_record(u);
    return r == 0 ? 0 : fmt_out::fail(u, r);
}

int32_t iostat_of(int32_t n) { return n == msg::formatted_on_unformatted ? msg::mixed_access_iostat : n; }

}  // namespace

int32_t for_write_dir_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                          int64_t rec, const void *format, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, rec, nullptr};
    va_list ap;
    va_start(ap, format);
    const int32_t begun = direct::begin_statement(s, ap, write_entry);
    va_end(ap);
    if (begun != 0) return begun;
    LUB &u = *s.lub;
    if (const int32_t r = set_up_isb(u, flags, format)) return r;
    if (const int32_t r = set_up_write(u, rec)) return r;
    return for_write_dir_fmt_xmit(blk, items, args);
}

int32_t for_write_dir_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    return fmt_out::run_items(*lub, items, args);
}

int32_t for_rewrite_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                        const void *format, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, format);
    frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_acquire(&s, &rewrite_entry)) return r;
    for__stmt_stamp(&s, &rewrite_entry);
    if (const int32_t r = for__stmt_specifiers(&s, &rewrite_entry)) return r;
    LUB &u = *s.lub;
    if (const int32_t r = rewrite_check(u)) return for__stmt_error(&u, 1, r, iostat_of(r));
    if (const int32_t r = set_up_isb(u, flags, format)) return r;
    if (const int32_t r = set_up_rewrite(u)) return r;
    return for_write_dir_fmt_xmit(blk, items, args);
}

int32_t for_rewrite_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    return for_write_dir_fmt_xmit(blk, items, args);
}
