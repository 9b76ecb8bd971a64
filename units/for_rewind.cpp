// The REWIND and UNLOCK statements.  REWIND finishes what the unit still
// has pending (held output, read-ahead, the end-of-file byte a
// length-byte-blocked unit owes), moves the file to its start and resets
// the record state, so that the next statement reads or writes the first
// record.  UNLOCK only takes the unit and gives it back: a unit holds no
// record locks between statements.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
using namespace kestle::positioning;
namespace msg = kestle::msg;

int32_t fail(LUB &u, int32_t number) { return for__stmt_error(&u, 1, number, number); }

void clear_positions(LUB &u) {
    u.lub_file_pos = u.lub_buf_file_pos = 0;
    u.lub_buffered_bytes = u.lub_pos_word3 = u.lub_last_read = 0;
}

// The record state of a unit at its file's start, nothing in its buffer.
void reset_records(LUB &u) {
    u.lub_a_buf_limit = u.lub_a_buf;
    u.lub_a_cur = u.lub_a_next_rec = u.lub_a_data_end = nullptr;
    u.lub_readahead = 0;
    u.lub_recnum = 1;
    u.lub_read_ahead = 0;
    u.lub_no_record = 0;
    u.lub_access_append = 0;
    // At the start of the file the unit no longer stands after its end.
    u.lub_past_eof = 0;
    // The header byte of a length-byte-blocked file is read or written again.
    if (u.lub_layout == layout_blocked) u.lub_at_file_start = 1;
    if ((u.lub_formatted || !u.lub_access_stream) && !(u.lub_nuf_rules && u.lub_access_direct))
        u.lub_truncate_after_write = 1;
}

int32_t rewind_file(LUB &u) {
    if (u.lub_access_keyed) return msg::rewind_error;
    if (const int32_t r = end_owed_line(u)) return r;
    if (for__flush_readahead(&u, 0) != 0) return msg::rewind_error;
    if (u.lub_blocked_writing) {
        if (const int32_t r = for__finish_ufseq_write(&u)) return r;
        u.lub_blocked_writing = 0;
        if (const int32_t r = write_held_output(u)) return r;
    }
    if (lseek(u.lub_fd, 0, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::rewind_error;
    }
    reset_records(u);
    return 0;
}

int32_t rewind(LUB &u) {
    if (u.lub_child_depth > 0) return fail(u, msg::rewind_in_child);
    if (const int32_t r = write_held_output(u)) return fail(u, r);
    clear_positions(u);
    if (u.lub_connected) {
        if (const int32_t r = rewind_file(u)) return fail(u, r);
    }
    if (u.lub_a_file_entry != nullptr) u.lub_a_file_entry->read_flag = 0;
    u.lub_file_pos = u.lub_buf_file_pos = 0;
    return for__stmt_end(&u);
}

}  // namespace

int32_t for_rewind(io_block *blk, int32_t unit, uint64_t flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int32_t r = run(blk, unit, flags, ap, sk_rewind, rewind);
    va_end(ap);
    return r;
}

int32_t for_unlock(io_block *blk, int32_t unit, uint64_t flags) {
    LUB *lub = nullptr;
    const int32_t r = for__acquire_lun(unit, &lub, blk, sk_unlock);
    if (r != 0 || lub == nullptr) {
        const int32_t n = r != 0 ? r : msg::invalid_unit;
        if (!cf::has(flags, cf::err_handled)) for__issue_diagnostic(n, 2, unit, "unknown");
        return n;
    }
    return for__stmt_end(lub);
}
