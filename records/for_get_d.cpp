// Direct-access records: record r is the RECL bytes at (r - 1) x RECL.  A
// buffered unit keeps the records its last read brought along, and serves
// the next ones from the buffer without a system call.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/input_layer.h"

namespace {

using namespace kestle;
using namespace kestle::records;

constexpr uint8_t organization_relative = 2;
constexpr uint8_t deleted_bit = 0x40;   // DELETE marks a record '@'; a record never written holds 0

void serve(LUB &u, char *record) {
    u.lub_a_next_rec = u.lub_a_cur = record;
    u.lub_a_buf_limit = record + u.lub_recl;
    u.lub_errno = 0;
    u.lub_pad_count = 0;
}

// A file cut short inside its last record: the bytes it lacks read as
// zero bytes (blanks on a formatted unit), never as what an earlier record
// left in the buffer.
void complete_last_record(const LUB &u, char *data, int64_t got, int64_t room) {
    const int64_t recl = u.lub_recl;
    const int64_t tail = got % recl;
    if (tail == 0) return;
    const int64_t end = got - tail + recl < room ? got - tail + recl : room;
    memset(data + got, u.lub_formatted ? ' ' : 0, static_cast<size_t>(end - got));
}

bool deleted(const LUB &u, const char *record) {
    return u.lub_endfile_record && u.lub_organization == organization_relative &&
           (static_cast<uint8_t>(*record) & ~deleted_bit) == 0;
}

}  // namespace

int32_t for__get_d(LUB *lub) {
    LUB &u = *lub;
    const int64_t r = u.lub_recnum, recl = u.lub_recl;
    char *const buf = u.lub_a_buf;
    if (buf == nullptr || recl <= 0 || recl > u.lub_buf_size || r < 1) return msg::nonexistent_record;
    if (u.lub_write_buffered && r >= u.lub_dcache_first && r < u.lub_dcache_end) {
        char *const record = buf + (r - u.lub_dcache_first) * recl;
        if (deleted(u, record)) return msg::nonexistent_record;
        serve(u, record);
        return 0;
    }
    int64_t offset = 0;
    if (__builtin_mul_overflow(r - 1, recl, &offset)) return msg::nonexistent_record;
    if (lseek(u.lub_fd, offset, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    u.lub_buf_file_pos = offset;
    u.lub_dcache_end = 0;
    const bool raw = !u.lub_formatted;
    void *const target = u.lub_a_direct_target;
    int64_t got = 0;
    if (raw && target != nullptr && u.lub_direct_len == u.lub_buf_size) {
        if (for__read_input(u.lub_fd, static_cast<char *>(target), u.lub_buf_size, &got, &u) == 0) {
            u.lub_errno = errno;
            return msg::read_error;
        }
        if (got == 0) return msg::nonexistent_record;
        complete_last_record(u, static_cast<char *>(target), got, u.lub_direct_len);
        u.lub_last_read = got;
        u.lub_buffered_bytes = 0;
        u.lub_rec_delivered = 1;
        // The buffer holds none of it: no record is served from it later.
        u.lub_a_cur = u.lub_a_data_end = u.lub_a_next_rec = buf;
        u.lub_readahead = 0;
        return 0;
    }
    if (for__read_input(u.lub_fd, buf, u.lub_buf_size, &got, &u) == 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    u.lub_last_read = u.lub_buffered_bytes = u.lub_readahead = got;
    u.lub_a_data_end = buf + got;
    if (got == 0 || deleted(u, buf)) return msg::nonexistent_record;
    complete_last_record(u, buf, got, u.lub_buf_size);
    const int64_t records = got / recl;
    u.lub_dcache_first = r;
    u.lub_dcache_end = r + (records > 1 ? records : 1);
    serve(u, buf);
    return 0;
}
