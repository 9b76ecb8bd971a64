// The output half of the record layer: the one road by which record bytes
// reach a file, with the buffering of whole records.
//
// A buffered unit keeps finished records in its buffer, from the buffer
// start to the record start, while two more records fit; they go out in one
// piece with the record that no longer fits, or at a flush call.  Whatever
// is written after held records is written after them.

#include <unistd.h>

#include <cerrno>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"

namespace kestle::records {

bool write_all(int fd, const char *p, int64_t n, int64_t block, int64_t *done) {
    while (n > 0) {
        const size_t piece = static_cast<size_t>(n < block ? n : block);
        const ssize_t w = write(fd, p, piece);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= w;
        *done += w;
    }
    return true;
}

int32_t truncate_after_write(LUB &u) {
    if (!u.lub_truncate_after_write) return 0;
    u.lub_truncate_after_write = 0;
    const int fd = static_cast<int>(u.lub_fd);
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0) return 0;   // nothing positionable to cut
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    if (end > here && ftruncate(fd, here) != 0 && errno != EINVAL) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    return 0;
}

int32_t write_record(LUB &u, const char *source, int64_t n) {
    if (for__write_output(&u, source, n) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    u.lub_past_eof = 0;
    u.lub_a_cur = record_start(u);
    u.lub_a_rec_end = nullptr;
    return truncate_after_write(u);
}

int32_t internal_check(int line) {
    for__issue_diagnostic(msg::internal_check, 2, "for_put", line);
    return msg::internal_check;   // not reached: message 8 ends the program
}

}  // namespace kestle::records

namespace {

using namespace kestle::records;

// The positions after `written` bytes went to the file, `fresh` of them not
// yet counted in the file position (held records were counted when kept).
void advance(LUB &u, int64_t written, int64_t fresh) {
    u.lub_buf_file_pos += written;
    u.lub_file_pos = u.lub_buffered ? u.lub_buf_file_pos : u.lub_file_pos + fresh;
}

// The buffer emptied: nothing held, the next record at the buffer start.
void buffer_emptied(LUB &u) {
    u.lub_output_pending = 0;
    u.lub_a_rec_start = nullptr;
    u.lub_a_buf_limit = u.lub_a_buf + u.lub_recl;
}

bool write_bytes(LUB &u, const char *p, int64_t n, int64_t &done) {
    return write_all(static_cast<int>(u.lub_fd), p, n, block_size(u), &done);
}

// The held records, from the buffer start to the record start.
int32_t write_held(LUB &u) {
    const int64_t held = record_start(u) - u.lub_a_buf;
    int64_t done = 0;
    const bool ok = write_bytes(u, u.lub_a_buf, held, done);
    advance(u, done, 0);
    buffer_emptied(u);
    u.lub_a_cur = u.lub_a_buf;
    return ok ? 0 : -1;
}

// The open record of a non-advancing WRITE that this unit owns: written as
// it stands, and the record begun again at the buffer start.
int32_t write_open_record(LUB &u) {
    const char *end = u.lub_a_rec_end != nullptr ? u.lub_a_rec_end : u.lub_a_cur;
    const int64_t n = end - u.lub_a_buf;
    if (n <= 0) return 1;
    int64_t done = 0;
    const bool ok = write_bytes(u, u.lub_a_buf, n, done);
    advance(u, done, done);
    buffer_emptied(u);
    u.lub_a_cur = u.lub_a_rec_end = u.lub_a_buf;
    memset(u.lub_a_buf, ' ', static_cast<size_t>(u.lub_recl < u.lub_buf_size ? u.lub_recl : u.lub_buf_size));
    return ok ? 0 : -1;
}

int32_t flush(LUB &u) {
    if (u.lub_a_buf == nullptr) return 1;
    if (u.lub_output_pending) return write_held(u);
    for_file_entry *e = u.lub_a_file_entry;
    if (e != nullptr && nonadvancing(*e) && e->holder == &u && u.lub_child_depth == 0) return write_open_record(u);
    return 1;
}

int32_t write_some(LUB &u, const char *source, int64_t n) {
    char *const buf = u.lub_a_buf;
    char *const start = record_start(u);
    const bool held = u.lub_output_pending && start != buf;
    if (held && source != start && write_held(u) != 0) return -1;
    if (u.lub_write_buffered && !u.lub_rec_partial && buf != nullptr && (source == buf || source == start)) {
        char *const next = const_cast<char *>(source) + n;
        if (buffer_end(u) - next > 2 * u.lub_recl) {
            u.lub_a_rec_start = u.lub_a_cur = next;
            u.lub_output_pending = 1;
            // The next record gets RECL bytes of room; kept short records
            // never move its limit past the buffer.
            u.lub_a_buf_limit = next + u.lub_recl;
            u.lub_file_pos += n;
            return 1;
        }
    }
    int64_t fresh = n;
    if (u.lub_output_pending && source == start) {
        n += source - buf;   // the held records and this one in one piece
        source = buf;
    }
    if (u.lub_formatted && u.lub_access_stream) u.lub_truncate_after_write = 1;
    int64_t done = 0;
    const bool ok = write_bytes(u, source, n, done);
    if (!ok && fresh > done) fresh = done;
    advance(u, done, fresh);
    buffer_emptied(u);
    return ok ? 0 : -1;
}

}  // namespace

int32_t for__write_output(LUB *lub, const char *buffer, int64_t length) {
    LUB &u = *lub;
    u.lub_buffered_bytes = 0;
    u.lub_last_read = 0;
    const int32_t r = length > 0 ? write_some(u, buffer, length) : flush(u);
    u.lub_dcache_end = 0;
    return r;
}
