// The unformatted sequential READ entry: the statement frame, the position
// of a stream unit, and the statement's first record, read now or left
// for the first item, which may then receive it straight from the file.
// The items go to the item loop of for_rseq_xmit.cpp.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/input_layer.h"
#include "records/io_frame.h"
#include "records/rseq.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::rseq;

// Fixed-length records of an unbuffered unit wait for the first item, so
// that a statement's only item can receive its record whole.
bool defers_record(const LUB &u) {
    if (u.lub_buffered || u.lub_rectype != rt_fixed || u.lub_layout == layout_blocked) return false;
    return !(u.lub_endfile_record && u.lub_access_direct && u.lub_organization == 2);
}

// The READ starts at the POS target (where the last statement ended unless
// POS= was given): in the buffer when it holds that byte or ends there,
// else by seeking.  A unit that cannot seek cannot go elsewhere (111).
int32_t position_stream(LUB &u) {
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    const int64_t target = u.lub_pos_target;
    const bool holds = u.lub_read_ahead && u.lub_a_data_end != nullptr;
    const int64_t held = holds ? u.lub_a_data_end - u.lub_a_buf : 0;
    if (target >= u.lub_buf_file_pos && target <= u.lub_buf_file_pos + held) {
        u.lub_a_cur = u.lub_a_next_rec = u.lub_a_buf + (target - u.lub_buf_file_pos);
        if (holds) {
            u.lub_a_buf_limit = u.lub_a_data_end;
            u.lub_readahead = u.lub_a_data_end - u.lub_a_cur;
        } else {
            u.lub_a_buf_limit = u.lub_a_cur;
        }
        return 0;
    }
    if (!u.lub_seekable) return msg::position_range;
    if (lseek(u.lub_fd, target, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    input::drop(u);
    u.lub_file_pos = u.lub_buf_file_pos = target;
    u.lub_buffered_bytes = u.lub_last_read = 0;
    return 0;
}

// An empty list that finds the end of a stream file (or of a file a
// non-advancing READ left) has nothing to fail.
bool quiet_end(const LUB &u, const uint64_t *args) {
    if (args != nullptr) return false;
    if (u.lub_access_stream) return true;
    const for_file_entry *e = u.lub_a_file_entry;
    return e != nullptr && e->read_flag != 0 && !in_child(u);
}

// The first record, and the header byte of a length-byte-blocked file
// before it.  0 or a message number.
int32_t first_record(LUB &u, const int8_t *items, const uint64_t *args) {
    const int32_t r = for__get_s(&u, items, args);
    if (r == msg::eof_during_read && quiet_end(u, args)) return 0;
    if (r != 0) return r;
    if (u.lub_rec_pending) return 0;   // the input layer left it for the item
    if (u.lub_layout == layout_blocked && u.lub_at_file_start) {
        u.lub_at_file_start = 0;
        if (in_buffer(u) < 1 || *u.lub_a_cur != file_header) return illegal_structure;
        ++u.lub_a_cur;
    }
    return record_read(u);
}

int32_t set_up(LUB &u, const int8_t *items, const uint64_t *args) {
    u.lub_a_direct_target = nullptr;
    u.lub_rec_delivered = 0;
    u.lub_rec_pending = !in_child(u) && defers_record(u) ? 1 : 0;
    if (in_child(u)) return 0;   // the parent's record, and its blocks, go on
    if (!u.lub_rec_pending) {
        if (u.lub_access_stream)
            if (const int32_t r = position_stream(u)) return r;
        if (const int32_t r = first_record(u, items, args)) return r;
    }
    u.lub_block_ctl = block_none;
    u.lub_room_left = 0;
    return 0;
}

}  // namespace

int32_t for_read_seq(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_begin(&s, &frame::read_seq)) return r;
    LUB &u = *s.lub;
    if (const int32_t r = set_up(u, items, args)) return for__stmt_error(&u, 1, r, r);
    bool open = false;
    const int32_t status = read_items(blk, items, args, &open);
    // A first list of no items still reads the record.
    if (open)
        if (const int32_t r = read_pending_record(u, nullptr, 0)) return for__stmt_error(&u, 1, r, r);
    return status;
}
