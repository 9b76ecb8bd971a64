// Where a new connection starts: what fstat says of its file, the emptying
// of STATUS='REPLACE', POSITION= and ACCESS='APPEND', and the step back
// over an endfile record (a record whose data is the byte 0x1A) at the end
// of the file, so that the next WRITE overwrites it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "units/for_open_attrs.h"
#include "units/for_open_proc.h"

namespace kestle::open_proc {

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;
using namespace kestle::open_attrs;

constexpr int64_t position_append = 1, position_asis = 2, position_rewind = 3;
constexpr unsigned char endfile_byte = 0x1A;
constexpr int64_t variable_endfile_bytes = 9, segmented_endfile_bytes = 4;
constexpr long fifo_pause_ns = 50;
constexpr int line_bad_rectype = 2977;

int32_t fail(LUB &u, int32_t number) {
    u.lub_errno = errno;
    return number;
}

// Reads n bytes at offset at: 1 when all were read, 0 when fewer, -1 on failure.
int read_at(int fd, off_t at, unsigned char *p, int64_t n) {
    if (lseek(fd, at, SEEK_SET) != at) return -1;
    int64_t done = 0;
    while (done < n) {
        const ssize_t k = read(fd, p + done, static_cast<size_t>(n - done));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) return 0;
        done += k;
    }
    return 1;
}

uint32_t length_word(const unsigned char *p, bool big_endian) {
    uint32_t v = 0;
    memcpy(&v, p, 4);
    return big_endian ? __builtin_bswap32(v) : v;
}

bool is_endfile_record(const LUB &u, const unsigned char *p, int64_t n) {
    switch (u.lub_rectype) {
    case rt_fixed: {
        if (p[0] != endfile_byte) return false;
        const unsigned char fill = u.lub_formatted ? ' ' : 0;
        for (int64_t i = 1; i < n; ++i)
            if (p[i] != fill) return false;
        return true;
    }
    case rt_segmented:
        return p[0] == 1 && p[1] == 0 && p[2] == endfile_byte;
    default:
        return p[4] == endfile_byte && length_word(p + 5, u.lub_big_endian) == 1;
    }
}

// The last n bytes of the file, read through the unit's descriptor or, on a
// write-only unit, through a second read-only one.  1 read, 0 not
// available (the unit stays at the end), or a message number (negated).
int last_bytes(LUB &u, const char *name, bool user_routine, int64_t end, unsigned char *p, int64_t n) {
    if (!u.lub_action_write || user_routine) {
        const int got = read_at(u.lub_fd, end - n, p, n);
        if (got < 0) return -fail(u, msg::open_failure);
        return got;
    }
    const int second = open(name, O_RDONLY);
    // A file the unit may write but not read cannot be looked at.
    if (second < 0) return 0;
    const int got = read_at(second, end - n, p, n);
    if (got < 0) u.lub_errno = errno;
    close(second);
    return got < 0 ? -msg::open_failure : got;
}

// The unit stands at the end offset; it moves back before an endfile record.
int32_t skip_endfile_record(LUB &u, const char *name, bool user_routine, off_t end) {
    int64_t n = 0;
    switch (u.lub_rectype) {
    case rt_fixed: n = u.lub_recl; break;
    case rt_variable: case rt_subrecords: n = variable_endfile_bytes; break;
    case rt_segmented: n = segmented_endfile_bytes; break;
    case rt_stream:
        // The length-byte-blocked layout ends in its end-of-file byte: the
        // next record goes in its place.
        if (u.lub_carriage == cc_none && u.lub_unformatted_compat && u.lub_nuf_blocked && end > 0 &&
            lseek(u.lub_fd, -1, SEEK_CUR) < 0)
            lseek(u.lub_fd, end, SEEK_SET);
        return 0;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        return 0;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_open_proc", line_bad_rectype);
        return msg::internal_check;
    }
    // A file shorter than the record cannot end in one.
    if (n <= 0 || end < n) return 0;

    unsigned char small[variable_endfile_bytes];
    void *work = small;
    if (n > variable_endfile_bytes && for__get_vm(n, 0, &work) != 0) return msg::insufficient_vm;
    const int got = last_bytes(u, name, user_routine, end, static_cast<unsigned char *>(work), n);
    const bool found = got > 0 && is_endfile_record(u, static_cast<unsigned char *>(work), n);
    if (work != small) for__free_vm(work);
    if (got < 0) return -got;
    if (lseek(u.lub_fd, found ? end - n : end, SEEK_SET) < 0) return fail(u, msg::needs_seek);
    return 0;
}

// STATUS='REPLACE': the file is cut at the current position.
int32_t empty_replaced_file(LUB &u, const char *name) {
    int32_t r = 0;
    if (access(name, W_OK) != 0 && errno == EACCES) {
        r = msg::write_error;
    } else {
        const off_t cur = lseek(u.lub_fd, 0, SEEK_CUR);
        const off_t end = lseek(u.lub_fd, 0, SEEK_END);
        if (cur >= 0) lseek(u.lub_fd, cur, SEEK_SET);
        if (cur >= 0 && end > cur && ftruncate(u.lub_fd, cur) != 0 && errno != EINVAL) r = fail(u, msg::write_error);
    }
    u.lub_truncate_after_write = 0;
    return r;
}

int32_t position_at_end(LUB &u, const open_arg_block &b, const char *name) {
    if (b.slot[oa::status] == key::status_replace) {
        u.lub_recnum = kestle::recnum_at_end;
        u.lub_no_record = 0;
        return 0;
    }
    if (!u.lub_seekable) return 0;
    const off_t end = lseek(u.lub_fd, 0, SEEK_END);
    if (end < 0) {
        const int err = errno;
        // Where the unit stands at 0 anyway, a failing seek changes nothing.
        if (lseek(u.lub_fd, 0, SEEK_CUR) == 0) return 0;
        u.lub_errno = err;
        return msg::needs_seek;
    }
    u.lub_access_append = 0;
    u.lub_no_record = 0;
    u.lub_recnum = kestle::recnum_at_end;
    if (u.lub_layout == layout_binary_sequential) return 0;
    return skip_endfile_record(u, name, b.slot[oa::user_open] != 0, end);
}

int32_t append_access(LUB &u) {
    if (u.lub_seekable) {
        const off_t end = lseek(u.lub_fd, 0, SEEK_END);
        if (end < 0) return fail(u, msg::needs_seek);
        // Before the end-of-file byte of a length-byte-blocked file; an
        // empty file has none.
        errno = 0;
        if (u.lub_layout == layout_blocked && end > 0 && lseek(u.lub_fd, -1, SEEK_CUR) < 0 && errno != 0)
            return fail(u, msg::needs_seek);
    }
    u.lub_no_record = 0;
    u.lub_recnum = kestle::recnum_at_end;
    return 0;
}

}  // namespace

int32_t inspect_file(LUB &u, int64_t &preferred_block) {
    preferred_block = 0;
    struct stat st {};
    if (fstat(u.lub_fd, &st) != 0) {
        if (errno != EOPNOTSUPP) return fail(u, msg::cannot_stat);
        // Nothing known of the file: it is not positioned or cut.
        u.lub_seekable = 0;
        return 0;
    }
    if (S_ISFIFO(st.st_mode)) {
        timespec pause{0, fifo_pause_ns}, left{};
        while (nanosleep(&pause, &left) != 0) {
            if (errno != EINTR) return fail(u, msg::open_failure);
            pause = left;
        }
    }
    u.lub_seekable = st.st_nlink > 0 && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode) && !isatty(u.lub_fd);
    preferred_block = st.st_blksize;
    return 0;
}

int32_t position_connection(LUB &u, const open_arg_block &b, const char *name, bool positioning) {
    if (positioning) {
        if (b.slot[oa::status] == key::status_replace) {
            if (const int32_t r = empty_replaced_file(u, name)) return r;
        }
        switch (b.slot[oa::position]) {
        case 0:
        case position_asis:
            u.lub_no_record = 1;
            break;
        case position_rewind:
            u.lub_access_append = 0;
            u.lub_no_record = 0;
            u.lub_recnum = 1;
            break;
        case position_append:
            if (const int32_t r = position_at_end(u, b, name)) return r;
            break;
        default:
            break;   // refused before the file was opened
        }
    }
    return u.lub_access_append ? append_access(u) : 0;
}

}  // namespace kestle::open_proc
