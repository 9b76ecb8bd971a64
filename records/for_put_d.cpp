// The end of a direct-access record: padded to RECL and written at
// (record number - 1) x RECL, or held in the buffer of a buffered unit
// while the next record still fits after it.  Held direct records are
// consecutive (the statement writes them out before any other record
// number), so they go out in one piece from the first one's offset.

#include <unistd.h>

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"

namespace {

using namespace kestle;
using namespace kestle::records;

// A short record: blanks or zero bytes up to RECL, and the line end of a
// formatted file's records (LF under LIST, CR LF in the compatibility
// dialect).
void pad_record(const LUB &u, char *s, int64_t n) {
    const int64_t recl = u.lub_recl;
    memset(s + n, u.lub_formatted ? ' ' : 0, static_cast<size_t>(recl - n));
    if (u.lub_carriage == cc_list && !u.lub_nuf_rules) s[recl - 1] = '\n';
    if (u.lub_nuf_rules && u.lub_formatted && recl >= 2) {
        s[recl - 2] = '\r';
        s[recl - 1] = '\n';
    }
}

}  // namespace

int32_t for__put_d(LUB *lub) {
    LUB &u = *lub;
    char *const buf = u.lub_a_buf;
    if (buf == nullptr || u.lub_recl <= 0) return 0;
    char *const s = record_start(u);
    const int64_t recl = u.lub_recl;
    if (s + recl > buffer_end(u)) return msg::output_overflows_record;
    const int64_t n = u.lub_a_cur - s;
    if (n < recl) pad_record(u, s, n > 0 ? n : 0);
    const int fd = static_cast<int>(u.lub_fd);
    if (!u.lub_output_pending) {
        const off_t at = lseek(fd, static_cast<off_t>((u.lub_recnum - 1) * recl), SEEK_SET);
        if (at < 0) {
            u.lub_errno = errno;
            return msg::write_error;
        }
        u.lub_buf_file_pos = at;
    }
    char *const next = s + recl;
    u.lub_a_rec_start = u.lub_a_cur = next;
    if (u.lub_write_buffered && next + recl <= buffer_end(u)) {
        u.lub_a_buf_limit = next + recl;
        u.lub_output_pending = 1;
        return 0;
    }
    int64_t done = 0;
    const bool ok = write_all(fd, buf, next - buf, block_size(u), &done);
    u.lub_a_rec_start = u.lub_a_cur = buf;
    u.lub_output_pending = 0;
    u.lub_a_buf_limit = buf + recl;
    u.lub_dcache_end = 0;
    u.lub_buf_file_pos = u.lub_file_pos = u.lub_buf_file_pos + done;
    if (ok) return 0;
    u.lub_errno = errno;
    return msg::write_error;
}
