// The formatted sequential READ entry: the statement frame, then the
// statement's set-up: the formatted ISB and the format, ADVANCE=, SIZE= and
// EOR=, the position of a stream unit, and the first record (or the record
// a non-advancing READ left open).  The items go to for_read_seq_fmt_xmit.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "format/fmt_input.h"
#include "format/fmt_statement.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_in;

constexpr int8_t advance_no = 0, advance_yes = 1;

// ---- ADVANCE= and SIZE= -----------------------------------------------------------

bool integer_type(int32_t tc) { return tc >= 5 && tc <= 17; }

// SIZE= counts from 0 into its variable.  0 or 763.
int32_t start_size(LUB &u, const read_args_block &ra) {
    if (!integer_type(ra.size_type)) return msg::size_not_integer;
    u.lub_a_size_var = ra.size_var;
    u.lub_size_var_type = ra.size_type;
    u.lub_size_count = 0;
    u.lub_size_active = 1;
    store_size(u);
    return 0;
}

// ---- the position of a stream unit ------------------------------------------------

void empty_buffer(LUB &u) {
    u.lub_read_ahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_readahead = u.lub_buffered_bytes = u.lub_last_read = 0;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = u.lub_a_buf;
}

// The READ starts at the POS target (where the last statement ended unless
// POS= was given): in the buffer when it holds that byte, else by seeking.
// A unit that cannot seek refuses a target outside its buffer (111).
int32_t position_stream(LUB &u) {
    for_file_entry *e = u.lub_a_file_entry;
    const bool resumes = !in_child(u) && ((e != nullptr && e->read_flag) || u.lub_eor_pending);
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return fail(u, msg::write_error);
    }
    const int64_t target = u.lub_pos_target;
    const bool holds = u.lub_read_ahead && u.lub_a_data_end != nullptr;
    const int64_t held = holds ? u.lub_a_data_end - u.lub_a_buf : 0;
    if (target >= u.lub_buf_file_pos && target <= u.lub_buf_file_pos + held) {
        u.lub_a_cur = u.lub_a_buf + (target - u.lub_buf_file_pos);
        u.lub_readahead = holds ? u.lub_a_data_end - u.lub_a_cur : 0;
        if (!resumes) u.lub_a_next_rec = u.lub_a_cur;
        return 0;
    }
    if (!u.lub_seekable) return fail(u, msg::position_range);
    if (lseek(u.lub_fd, target, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return fail(u, msg::read_error);
    }
    u.lub_file_pos = u.lub_buf_file_pos = target;
    empty_buffer(u);
    if (e != nullptr) e->read_flag = 0;
    return 0;
}

// ---- the first record -------------------------------------------------------------

enum class first { in_hand, none, failed };

// A READ goes on in the record a non-advancing READ left open, or a child
// in its parent's record; any other reads its first record.  A failure is
// delivered (its status in *status), except that a non-advancing READ
// without items that finds no record has nothing to fail.
first first_record(LUB &u, bool quiet_end, int32_t *status) {
    for_file_entry *e = u.lub_a_file_entry;
    if (in_child(u)) return first::in_hand;
    if (e != nullptr && e->read_flag) {
        u.lub_a_line_start = u.lub_a_cur;
        return first::in_hand;
    }
    const int32_t r = next_record(u);
    if (r == 0) return first::in_hand;
    if (quiet_end) return first::none;
    *status = fail(u, r);
    return first::failed;
}

// The file's non-advancing READ flag for this statement, and SIZE= counting
// in a child READ.
void settle_nonadvancing(LUB &u, bool given, int64_t advance, const read_args_block &ra) {
    for_file_entry *e = u.lub_a_file_entry;
    if (e == nullptr) return;
    if (!given) {
        e->read_flag = in_child(u) ? 1 : 0;
        return;
    }
    if (!in_child(u)) {
        e->read_flag = advance == advance_no ? 1 : 0;
        return;
    }
    e->read_flag = 1;
    u.lub_size_count = 0;
    if (ra.size_var != nullptr) {
        start_size(u, ra);
    } else if (u.lub_parent_size) {
        u.lub_size_active = 1;
        u.lub_a_size_var = nullptr;
    }
}

}  // namespace

int32_t for__read_args(const int8_t **items, const uint64_t **args, uint64_t flags, read_args_block *block) {
    block->advance = advance_yes;
    block->size_var = nullptr;
    block->size_type = 0;
    dsc_itm_info item{};
    dsc_dims dims;
    if (cf::has(flags, cf::advance_given)) {
        int32_t advance = advance_yes;
        if (const int32_t r = for__write_args(items, args, &advance)) return r;
        block->advance = advance;
    }
    if (cf::has(flags, cf::size_given)) {
        if (const int32_t r = for__desc_ret_item(items, args, &item, &dims)) return r;
        block->size_var = item.addr;
        block->size_type = static_cast<int8_t>(item.type);
    }
    return 0;
}

int32_t for_read_seq_fmt(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                         const void *format, ...) {
    for_stmt s = fmt_stmt::statement(blk, unit, flags);
    va_list ap;
    va_start(ap, format);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry &e = frame::read_seq_fmt;
    if (const int32_t r = for__stmt_acquire(&s, &e)) return r;
    LUB &u = *s.lub;
    // A non-advancing WRITE on the file just before: taken for the check below.
    bool after_nonadvancing_write = false;
    if (!in_child(u) && u.lub_a_file_entry != nullptr) {
        after_nonadvancing_write = u.lub_a_file_entry->pending != 0;
        u.lub_a_file_entry->pending = 0;
    }
    for__stmt_stamp(&s, &e);
    u.lub_eor_handled = cf::has(flags, cf::eor_handled) ? 1 : 0;
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    if (const int32_t r = for__stmt_specifiers(&s, &e)) return r;
    if (const int32_t r = for__stmt_default_open(&s, &e)) return r;
    if (const int32_t r = for__stmt_checks(&s, &e)) return r;

    fmt_stmt::clear_input_isb(u);
    if (const int32_t r = fmt_stmt::take_format(u, flags, format)) return fail(u, r);
    if (in_child(u) && u.lub_size_active) u.lub_parent_size = 1;
    u.lub_size_active = 0;

    const int8_t *p = items;
    const uint64_t *a = args;
    read_args_block ra{};
    if (const int32_t r = for__read_args(&p, &a, flags, &ra)) return fail(u, r);
    const bool given = cf::has(flags, cf::advance_given);
    const bool all_handled = u.lub_err_handled && u.lub_end_handled && u.lub_eor_handled;
    if (ra.advance == advance_yes && u.lub_eor_handled && !all_handled) return fail(u, msg::eor_with_advance_yes);
    const bool standard_input = u.lub_unit == kestle::unit::std_input || u.lub_unit == kestle::unit::read ||
                                u.lub_unit == kestle::unit::accept;
    if (given && !in_child(u) && ra.advance == advance_no && after_nonadvancing_write && !standard_input)
        return fail(u, msg::read_after_nonadvancing_write);
    if (cf::has(flags, cf::size_given)) {
        if (const int32_t r = start_size(u, ra)) return fail(u, r);
    }
    if (u.lub_access_stream) {
        if (const int32_t r = position_stream(u)) return r;
    }
    u.lub_eor_pending = 0;

    const bool no_items = p == nullptr || p[0] == tc_end_stmt;
    int32_t status = 0;
    switch (first_record(u, no_items && given && ra.advance == advance_no, &status)) {
    case first::failed: return status;
    case first::none:
        // Released whatever the unit: unit 0 too.
        for__format_free(u.lub_a_fmt_isb);
        return for__stmt_end(&u);
    case first::in_hand: break;
    }
    u.lub_pad_active = u.lub_pad_yes;
    settle_nonadvancing(u, given, ra.advance, ra);
    return for_read_seq_fmt_xmit(blk, p, a);
}
