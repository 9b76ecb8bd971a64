// The statement entry of list-directed READ on external units (READ (u,*)
// and READ *): the unit taken and checked, the specifiers applied, the
// unit opened by default, the first record read (or the record a
// non-advancing READ left open); then the first item list.  The work
// buffer of character values is taken when the first one comes.
//
// Unit -5 is a child statement of a parent transfer to an internal file:
// it is taken as unit -6 and reads on from the parent's position.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_lis.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
using namespace kestle::ldir;

}  // namespace

int32_t kestle::ldir::in::position_for_read(LUB &u) {
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    const int64_t target = u.lub_pos_target;
    const int64_t held = u.lub_read_ahead && u.lub_a_data_end != nullptr ? u.lub_a_data_end - u.lub_a_buf : 0;
    if (u.lub_a_buf != nullptr && target >= u.lub_buf_file_pos && target <= u.lub_buf_file_pos + held) {
        u.lub_a_cur = u.lub_a_next_rec = u.lub_a_buf + (target - u.lub_buf_file_pos);
        u.lub_readahead = held > 0 ? u.lub_a_data_end - u.lub_a_cur : 0;
        return 0;
    }
    if (lseek(u.lub_fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    u.lub_file_pos = u.lub_buf_file_pos = target;
    u.lub_read_ahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_readahead = 0;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = u.lub_a_buf;
    if (u.lub_a_file_entry != nullptr) u.lub_a_file_entry->read_flag = 0;
    return 0;
}

namespace {

// The first record of the statement.  0 or a message.
int32_t first_record(LUB &u, ldir_isb &s) {
    if (u.lub_child_depth > 0) return 0;
    if (for_file_entry *e = u.lub_a_file_entry; e != nullptr && e->read_flag) {
        // A non-advancing READ left the record open: the statement goes on in it.
        u.lub_a_data_start = u.lub_a_cur;
        e->read_flag = 0;
        return 0;
    }
    return in::next_record(u, s);
}

// The end of the statement: the rest of the current record is passed over,
// so the next statement begins with the next record.
int32_t finish(LUB &u) {
    if (u.lub_child_depth == 0 && u.lub_a_buf != nullptr) {
        const char *next = u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_buf_limit;
        if (next != nullptr) u.lub_file_pos = u.lub_buf_file_pos + (next - u.lub_a_buf);
    }
    if (const int32_t r = in::free_work(*u.lub_a_ldir_isb)) return for__stmt_error(&u, 0, r, r);
    return for__stmt_end(&u);
}

}  // namespace

int32_t for_read_seq_lis(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                         ...) {
    for_stmt s{blk, unit == kestle::unit::internal ? kestle::unit::child_internal : unit, flags, nullptr, nullptr, 0,
               nullptr};
    va_list ap;
    va_start(ap, args);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &frame::read_seq_lis;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, e);
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;
    if (const int32_t r = for__stmt_default_open(&s, e)) return r;
    if (const int32_t r = for__stmt_checks(&s, e)) return r;
    if (const int32_t r = take_state_block(u)) return for__stmt_error(&u, 1, r, r);

    ldir_isb &st = *u.lub_a_ldir_isb;
    if (u.lub_child_depth == 0) clear_state(st, u);
    // The record layer drops a record's trailing carriage returns for list-directed input.
    u.lub_list_input = 1;
    if (u.lub_access_stream && u.lub_child_depth == 0) {
        if (const int32_t r = in::position_for_read(u)) return for__stmt_error(&u, 1, r, r);
    }
    if (const int32_t r = first_record(u, st)) return for__stmt_error(&u, 1, r, r);
    return for_read_seq_lis_xmit(blk, items, args);
}

int32_t for_read_seq_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    return in::transfer(blk, items, args, finish);
}
