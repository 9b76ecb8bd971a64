// The statement entry of list-directed WRITE on external units (WRITE (u,*)
// and PRINT *): the unit taken and checked, the specifiers applied, the
// unit opened by default, and the first record prepared with its leading
// blank pending; then the first item list.
//
// Unit -5 is a child statement of a parent transfer to an internal file:
// it is taken as unit -6 and continues the parent's record.

#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/wseq_lis.h"
#include "records/io_frame.h"
#include "records/record_layer.h"

namespace {

using namespace kestle;

int32_t error_exit(LUB &u, int32_t n) { return for__stmt_error(&u, 1, n, n); }

// The record this statement writes into: the unit's own unfinished record
// (a non-advancing WRITE left it), or a fresh record of blanks.
int32_t prepare_record(LUB &u, ldir_isb &s) {
    for_file_entry *e = u.lub_a_file_entry;
    const bool continued = e != nullptr && e->pending && e->holder == &u && u.lub_a_cur != nullptr;
    if (continued) {
        e->pending = 0;
        if (u.lub_a_rec_end != nullptr && u.lub_a_rec_end > u.lub_a_cur) u.lub_a_cur = u.lub_a_rec_end;
        u.lub_a_rec_end = nullptr;
    } else {
        // Input read ahead on the file is given back first (standard-semantics
        // mode, not on a terminal); the descriptor then stands where this
        // unit's output belongs.
        if (u.lub_std_semantics && e != nullptr && e->read_flag && !isatty(static_cast<int>(u.lub_fd))) {
            e->read_flag = 0;
            for__flush_readahead(&u, 0);
        }
        if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
        if (const int32_t r = ldir::start_record(u)) return r;
        char *const base = records::record_start(u);
        const int64_t room = records::buffer_end(u) - base;
        memset(base, ' ', static_cast<size_t>(u.lub_recl < room ? u.lub_recl : room));
    }
    s.ldir_out_flags |= ldir::out_leading_blank;
    return 0;
}

}  // namespace

int32_t for_write_seq_lis(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                          ...) {
    for_stmt s{blk, unit == kestle::unit::internal ? kestle::unit::child_internal : unit, flags, nullptr, nullptr, 0,
               nullptr};
    va_list ap;
    va_start(ap, args);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &kestle::frame::write_seq_lis;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    LUB &u = *s.lub;
    const bool child = u.lub_child_depth > 0;
    for__stmt_stamp(&s, e);
    u.lub_empty_item = 0;
    if (!child) u.lub_last_type = 0;
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;
    if (const int32_t r = for__stmt_default_open(&s, e)) return r;
    // A unit that does not wrap lines wraps only at its buffer's end.
    if (u.lub_no_wrap) u.lub_recl = u.lub_line_width = u.lub_buf_size;
    if (const int32_t r = for__stmt_checks(&s, e)) return r;
    if (const int32_t r = kestle::ldir::take_state_block(u)) return error_exit(u, r);

    ldir_isb &st = *u.lub_a_ldir_isb;
    kestle::ldir::clear_state(st, u);
    if (kestle::cf::has(flags, kestle::ldir::option_44)) st.ldir_out_flags = kestle::ldir::out_option44;
    // A child statement keeps its parent's record and position and owes no leading blank.
    if (!child) {
        if (u.lub_access_stream) {
            if (const int32_t r = kestle::ldir::position_stream(u)) return error_exit(u, r);
        }
        if (const int32_t r = prepare_record(u, st)) return error_exit(u, r);
    }
    return for_write_seq_lis_xmit(blk, items, args);
}
