// The unformatted sequential WRITE entry: the statement frame, the position
// of a stream unit, the record prepared in the buffer; and the end of the
// statement, which frames and writes the record.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/record_layer.h"
#include "records/wseq.h"

namespace kestle::wseq {

using namespace kestle::records;

int32_t prepare_record(LUB &u) {
    char *const s = record_start(u);
    switch (u.lub_rectype) {
    case rt_fixed: case rt_stream:
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + u.lub_recl;
        return 0;
    case rt_variable: case rt_subrecords:
        u.lub_a_cur = s + 4;
        u.lub_a_buf_limit = s + u.lub_recl - 4;
        return 0;
    case rt_segmented:
        s[2] = 1;   // control word: first segment
        s[3] = 0;
        u.lub_a_cur = s + 4;
        u.lub_a_buf_limit = s + u.lub_recl;
        return 0;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + u.lub_recl - 1;
        return 0;
    default:
        return internal_check(__LINE__);
    }
}

}  // namespace kestle::wseq

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::wseq;

// POS= of a stream unit: the held output written, then the seek.
int32_t position_stream(LUB &u) {
    if (u.lub_pos_target == u.lub_file_pos) {
        u.lub_buf_file_pos += u.lub_buffered_bytes;
        u.lub_buffered_bytes = 0;
        return 0;
    }
    if (u.lub_output_pending) {
        const int64_t held = record_start(u) - u.lub_a_buf;
        int64_t done = 0;
        const bool ok = write_all(u.lub_fd, u.lub_a_buf, held, block_size(u), &done);
        u.lub_a_rec_start = nullptr;
        u.lub_output_pending = 0;
        u.lub_a_buf_limit = u.lub_a_buf + u.lub_recl;
        u.lub_dcache_end = 0;
        u.lub_buf_file_pos = u.lub_file_pos = u.lub_buf_file_pos + done;
        if (!ok) {
            u.lub_errno = errno;
            return msg::write_error;
        }
    }
    if (lseek(u.lub_fd, u.lub_pos_target, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    u.lub_buf_file_pos = u.lub_file_pos = u.lub_pos_target;
    u.lub_buffered_bytes = u.lub_last_read = u.lub_readahead = 0;
    u.lub_read_ahead = 0;
    return 0;
}

int32_t set_up(LUB &u) {
    if (u.lub_access_stream)
        if (int32_t r = position_stream(u)) return r;
    if (!in_child(u)) {
        if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
        if (int32_t r = prepare_record(u)) return r;
        u.lub_rec_partial = 0;
        // The leading word's offset is taken when the record first goes
        // straight to the file: no system call for a record that fits.
        u.lub_lead_word_pos = -1;
        u.lub_direct_written = 0;
        u.lub_lead_word_final = 0;
    }
    u.lub_a_direct_target = nullptr;
    u.lub_rec_delivered = 0;
    u.lub_rec_pending = 1;
    if (u.lub_layout == layout_blocked) {
        if (u.lub_at_file_start && !in_child(u)) *u.lub_a_cur++ = file_header;
        u.lub_blocked_writing = 1;
    }
    u.lub_room_left = -1;
    u.lub_subrec_count = 0;
    u.lub_subrec_continued = 0;
    return 0;
}

}  // namespace

int32_t for_write_seq(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_begin(&s, &frame::write_seq)) return r;
    if (const int32_t r = set_up(*s.lub)) return for__stmt_error(s.lub, 1, r, r);
    return for_write_seq_xmit(blk, items, args);
}
