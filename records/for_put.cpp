// The output half of the record layer: the one road by which record bytes
// reach a file.
//
// What stands here is what the unit code needs so far: plain writes in
// pieces of the block size and a formatted record ended by a line feed.
// Buffering of whole records, the record framings and carriage control come
// with the record layer itself.

#include <unistd.h>

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace {

constexpr int64_t default_blocksize = 131072;

// write(2) in pieces of at most the block size; an interrupted call is
// repeated, a short one followed by one for the rest.
bool write_all(int fd, const char *p, int64_t n, int64_t block) {
    while (n > 0) {
        const size_t piece = static_cast<size_t>(n < block ? n : block);
        const ssize_t w = write(fd, p, piece);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

int32_t write_bytes(LUB &u, const char *p, int64_t n) {
    const int64_t block = u.lub_blocksize > 0 ? u.lub_blocksize : default_blocksize;
    if (!write_all(static_cast<int>(u.lub_fd), p, n, block)) return -1;
    u.lub_file_pos += n;
    return 0;
}

}  // namespace

int32_t for__write_output(LUB *lub, const char *buffer, int64_t length) {
    LUB &u = *lub;
    u.lub_buffered_bytes = 0;
    u.lub_last_read = 0;
    if (length > 0) return write_bytes(u, buffer, length);
    // A flush call writes the records held in the buffer, before the record start.
    if (!u.lub_output_pending || u.lub_a_buf == nullptr) return 1;
    const char *end = u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf;
    const int32_t r = write_bytes(u, u.lub_a_buf, end - u.lub_a_buf);
    if (r != 0) return r;
    u.lub_buf_file_pos += end - u.lub_a_buf;
    u.lub_output_pending = 0;
    u.lub_a_rec_start = nullptr;
    u.lub_a_cur = u.lub_a_buf;
    u.lub_a_buf_limit = u.lub_a_buf + u.lub_recl;
    return 0;
}

int32_t for__put_sf(LUB *lub) {
    LUB &u = *lub;
    char *start = u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf;
    static const char line_feed = '\n';
    const int64_t n = start != nullptr && u.lub_a_cur > start ? u.lub_a_cur - start : 0;
    if ((n > 0 && for__write_output(lub, start, n) == -1) || for__write_output(lub, &line_feed, 1) == -1) {
        u.lub_errno = errno;
        return kestle::msg::write_error;
    }
    u.lub_a_cur = start;
    u.lub_a_rec_end = nullptr;
    return 0;
}
