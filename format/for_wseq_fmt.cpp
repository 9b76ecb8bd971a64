// The formatted sequential WRITE entry (and PRINT): the statement frame,
// then the statement's set-up: the formatted ISB, the format, the position
// of a stream unit, the first record, ADVANCE=.  The items go to
// for_write_seq_fmt_xmit.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "format/fmt_output.h"
#include "format/fmt_statement.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_out;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ADVANCE=: NO or YES in any case, trailing blanks ignored: 0 with *advance
// set, or 48.
int32_t parse_advance(const dsc_itm_info &item, int32_t *advance) {
    const char *t = static_cast<const char *>(item.addr);
    int64_t n = item.byte_len;
    if (t == nullptr || n <= 0) return msg::invalid_argument;
    while (n > 1 && t[n - 1] == ' ') --n;
    if (n == 2 && upper(t[0]) == 'N' && upper(t[1]) == 'O') {
        *advance = 0;
        return 0;
    }
    if (n == 3 && upper(t[0]) == 'Y' && upper(t[1]) == 'E' && upper(t[2]) == 'S') {
        *advance = 1;
        return 0;
    }
    return msg::invalid_argument;
}

// Output the unit still holds goes to the file before it moves: its held
// records, and the open record of a non-advancing WRITE it owns (which the
// move would otherwise abandon unwritten).
int32_t write_out_held(LUB &u) {
    const for_file_entry *e = u.lub_a_file_entry;
    const bool open_record = e != nullptr && e->pending && e->holder == &u && !in_child(u);
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) return -1;
    if (open_record && for__write_output(&u, nullptr, 0) == -1) return -1;
    return 0;
}

// POS= of a stream unit.
int32_t position_stream(LUB &u) {
    if (u.lub_pos_target == u.lub_file_pos) {
        u.lub_buf_file_pos += u.lub_buffered_bytes;
        u.lub_buffered_bytes = 0;
        return 0;
    }
    if (write_out_held(u) != 0 || lseek(u.lub_fd, u.lub_pos_target, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return fail(u, msg::write_error);
    }
    set_nonadvancing(u, false);
    u.lub_read_ahead = 0;
    u.lub_buf_file_pos = u.lub_file_pos = u.lub_pos_target;
    u.lub_buffered_bytes = 0;
    u.lub_last_read = 0;
    u.lub_readahead = 0;
    return 0;
}

// The record this statement writes into: a new one, the open record of a
// non-advancing WRITE, or, in a child, the parent's record.
int32_t first_record(LUB &u) {
    if (in_child(u)) {
        u.lub_a_rec_end = u.lub_a_data_end = u.lub_a_cur;
        return 0;
    }
    // Output after a non-advancing READ gives up the rest of that input
    // record (a terminal keeps its line).  A seek back that fails would let
    // the output overwrite input not yet read.  Given up before the record
    // is prepared, so that nothing moves the record under the statement.
    for_file_entry *e = u.lub_a_file_entry;
    if (e != nullptr && e->read_flag && !isatty(u.lub_fd)) {
        e->read_flag = 0;
        if (for__flush_readahead(&u, 0) != 0) return fail(u, msg::write_error);
    }
    if (nonadvancing(u)) {
        u.lub_a_line_start = u.lub_a_cur;   // this statement's left tab limit
        return 0;
    }
    if (give_back_readahead(u) != 0) return fail(u, msg::write_error);
    if (const int32_t r = begin_record(u)) return fail(u, r);
    u.lub_a_data_end = u.lub_a_cur;
    return 0;
}

}  // namespace

int32_t for__write_args(const int8_t **items, const uint64_t **args, int32_t *advance) {
    dsc_itm_info item{};
    dsc_dims dims;
    if (const int32_t r = for__desc_ret_item(items, args, &item, &dims)) return r;
    return parse_advance(item, advance);
}

int32_t for_write_seq_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                          const void *format, ...) {
    for_stmt s = fmt_stmt::statement(blk, unit, flags);
    va_list ap;
    va_start(ap, format);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry &e = frame::write_seq_fmt;
    if (const int32_t r = for__stmt_acquire(&s, &e)) return r;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, &e);
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    u.lub_reversion_rec = 0;
    u.lub_final_suppressed = 0;
    if (const int32_t r = for__stmt_specifiers(&s, &e)) return r;
    if (const int32_t r = for__stmt_default_open(&s, &e)) return r;
    if (const int32_t r = for__stmt_checks(&s, &e)) return r;

    fmt_stmt::clear_output_isb(u, flags);
    if (const int32_t r = fmt_stmt::take_format(u, flags, format)) return fail(u, r);
    if (u.lub_access_stream) {
        if (const int32_t r = position_stream(u)) return r;
    }
    if (const int32_t r = first_record(u)) return r;

    const int8_t *p = items;
    const uint64_t *a = args;
    if (cf::has(flags, cf::advance_given)) {
        int32_t advance = 1;
        if (const int32_t r = for__write_args(&p, &a, &advance)) return fail(u, r);
        if (!in_child(u)) set_nonadvancing(u, advance == 0);
    } else if (!in_child(u)) {
        set_nonadvancing(u, false);
    }
    return for_write_seq_fmt_xmit(blk, p, a);
}
