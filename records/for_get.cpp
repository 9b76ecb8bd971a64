// The input half of the record layer: the read(2) loop, the next
// sequential record of every record type (the readers of the framings are
// in for_get_*.cpp), and the buffer helpers the readers share.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/input_layer.h"

int32_t for__read_input(int32_t fd, char *dest, int64_t n, int64_t *total, LUB *lub) {
    const int64_t block = lub != nullptr ? kestle::records::block_size(*lub) : kestle::records::default_blocksize;
    // A pipe or terminal gives what it has: waiting for more would hold a
    // line the program already has to answer.
    const bool one_read = lub != nullptr && !lub->lub_seekable;
    int64_t done = 0;
    while (done < n) {
        const int64_t ask = n - done < block ? n - done : block;
        const ssize_t got = read(fd, dest + done, static_cast<size_t>(ask));
        if (got < 0) {
            if (errno == EINTR) continue;
            *total = done;
            return 0;
        }
        if (got == 0) break;
        done += got;
        if (one_read) break;
    }
    *total = done;
    return 1;
}

namespace kestle::records::input {

void compact(LUB &u) {
    char *const buf = u.lub_a_buf;
    char *const from = unread_start(u);
    int64_t kept = 0;
    if (from != nullptr && from < u.lub_a_data_end) {
        kept = u.lub_a_data_end - from;
        if (from != buf) {
            memmove(buf, from, static_cast<size_t>(kept));
            u.lub_buf_file_pos += from - buf;
        }
    }
    u.lub_a_next_rec = buf;
    u.lub_a_data_end = buf + kept;
    u.lub_a_cur = u.lub_a_buf_limit = buf;
    u.lub_readahead = kept;
    u.lub_read_ahead = kept > 0 ? 1 : 0;
}

void drop(LUB &u) {
    char *const buf = u.lub_a_buf;
    if (u.lub_read_ahead && u.lub_a_data_end != nullptr) u.lub_buf_file_pos += u.lub_a_data_end - buf;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = buf;
    u.lub_a_next_rec = nullptr;
    u.lub_readahead = 0;
    u.lub_read_ahead = 0;
}

int32_t read_some(LUB &u, char *dest, int64_t n, int64_t *got) {
    if (for__read_input(u.lub_fd, dest, n, got, &u) == 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    u.lub_last_read = *got;
    return 0;
}

int32_t grow_to(LUB &u, int64_t size) {
    if (size <= u.lub_buf_size) return 0;
    if (grow_buffer(u, size - u.lub_buf_size) != 0) return msg::file_buffer_memory;
    u.lub_recl = u.lub_buf_size;
    return 0;
}

int32_t fill(LUB &u, int64_t need, int64_t grow_limit) {
    const bool had_some = at_hand(u) > 0;
    while (u.lub_a_data_end - u.lub_a_next_rec < need) {
        if (u.lub_a_data_end == buffer_end(u)) {
            // Grown as the bytes arrive: a length word alone never sizes the buffer.
            const int64_t doubled = u.lub_buf_size > INT64_MAX / 2 ? INT64_MAX : 2 * u.lub_buf_size;
            const int64_t size = doubled < grow_limit ? doubled : grow_limit;
            if (size <= u.lub_buf_size) return msg::record_too_long;
            if (const int32_t r = grow_to(u, size)) return r;
        }
        int64_t got = 0;
        if (const int32_t r = read_some(u, u.lub_a_data_end, buffer_end(u) - u.lub_a_data_end, &got)) return r;
        if (got == 0) return !had_some && u.lub_a_data_end == u.lub_a_next_rec ? msg::eof_during_read : msg::read_error;
        u.lub_a_data_end += got;
        u.lub_read_ahead = 1;
    }
    u.lub_readahead = u.lub_a_data_end - u.lub_a_next_rec;
    return 0;
}

void deliver(LUB &u, char *start, char *limit, char *next) {
    u.lub_a_cur = start;
    u.lub_a_buf_limit = limit;
    u.lub_a_next_rec = next;
    u.lub_readahead = u.lub_a_data_end - start;
    u.lub_read_ahead = 1;
}

int32_t check_length(LUB &u, int64_t length, int64_t most, int64_t after) {
    if (length < 0 || length > most) return msg::read_error;
    if (!u.lub_seekable) return 0;
    struct stat st {};
    const off_t here = lseek(u.lub_fd, 0, SEEK_CUR);
    if (here < 0 || fstat(u.lub_fd, &st) != 0) {
        u.lub_errno = errno;
        return msg::read_error;
    }
    const int64_t left = static_cast<int64_t>(st.st_size) - here + after;
    return length > left ? msg::read_error : 0;
}

int32_t read_straight(LUB &u, char *dest, int64_t n, int64_t *done) {
    *done = 0;
    while (*done < n) {
        int64_t got = 0;
        if (const int32_t r = read_some(u, dest + *done, n - *done, &got)) return r;
        if (got == 0) break;
        *done += got;
    }
    u.lub_buf_file_pos += *done;
    return 0;
}

int32_t skip_file_bytes(LUB &u, int64_t n) {
    if (u.lub_seekable) {
        if (lseek(u.lub_fd, n, SEEK_CUR) < 0) {
            u.lub_errno = errno;
            return msg::read_error;
        }
        u.lub_buf_file_pos += n;
        return 0;
    }
    // A pipe is read through.
    while (n > 0) {
        int64_t got = 0;
        if (const int32_t r = read_some(u, u.lub_a_buf, n < u.lub_buf_size ? n : u.lub_buf_size, &got)) return r;
        if (got == 0) return msg::read_error;
        u.lub_buf_file_pos += got;
        n -= got;
    }
    return 0;
}

int32_t end_of_file(const LUB &u) {
    return u.lub_unit == unit::read && for__this_image_number_or_zero() > 1 ? msg::image_reads_star
                                                                           : msg::eof_during_read;
}

int32_t end_of_file_mark(LUB &u) {
    ++u.lub_recnum;
    u.lub_no_record = 0;
    return msg::eof_during_read;
}

}  // namespace kestle::records::input

namespace {

using namespace kestle;
using namespace kestle::records;

// What every record read ends with: the padding of the last record
// forgotten, the CR of a CR LF line dropped, and the end-of-file mark of
// the old text files (a record of the single byte ctrl-Z) recognised.
int32_t after_record(LUB &u, bool continuation) {
    u.lub_pad_count = 0;
    char *const cur = u.lub_a_cur;
    char *&limit = u.lub_a_buf_limit;
    const bool terminated_by_lf = u.lub_rectype == rt_stream_lf || u.lub_rectype == rt_stream_crlf;
    if (terminated_by_lf && u.lub_a_next_rec != limit) {
        if (limit > cur && limit[-1] == '\r') --limit;
        if (u.lub_list_input && u.lub_nuf_rules)
            while (limit > cur && limit[-1] == '\r') --limit;
    }
    if (u.lub_rectype == rt_fixed && u.lub_formatted && u.lub_access_direct && u.lub_nuf_rules && limit - cur >= 2)
        limit -= 2;
    // A subrecord that goes on with a record is the record's data, whatever it holds.
    if (limit - cur == 1 && *cur == input::ctrl_z && (u.lub_formatted || u.lub_rectype == rt_subrecords) &&
        !continuation)
        return input::end_of_file_mark(u);
    return 0;
}

// A formatted file whose last line ended in CR alone owes its line feed
// before it is read.  0 or 38.
int32_t settle_line(LUB &u) {
    for_file_entry *e = u.lub_a_file_entry;
    if (e == nullptr) return 0;
    if (u.lub_formatted && lf_owed(*e)) {
        if (for__write_output(&u, "\n", 1) == -1) {
            u.lub_errno = errno;
            return msg::write_error;
        }
        lf_owed(*e) = 0;
    }
    prompt_open(*e) = 0;
    continued_line(*e) = 0;
    return 0;
}

int32_t by_record_type(LUB &u, const int8_t *items, const uint64_t *args) {
    switch (u.lub_rectype) {
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        return input::get_terminated(u);
    case rt_stream:
        return input::get_stream(u);
    case rt_variable: case rt_subrecords:
        return input::get_variable(u, items, args);
    case rt_segmented:
        return input::get_segmented(u);
    case rt_fixed:
        return input::get_fixed(u);
    default:
        return msg::eof_during_read;
    }
}

}  // namespace

int32_t for__get_s(LUB *lub, const int8_t *items, const uint64_t *args) {
    LUB &u = *lub;
    if (u.lub_unit == unit::read && for__this_image_number_or_zero() > 1) return msg::image_reads_star;
    input::set_partial_read(u, false);
    if (u.lub_a_buf == nullptr) return msg::read_error;
    // A length-byte-blocked file that was written owes its end-of-file byte.
    if (u.lub_blocked_writing)
        if (const int32_t r = for__finish_ufseq_write(&u)) return r;
    // Records a buffered unit still holds go out before input overwrites them.
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    if (const int32_t r = settle_line(u)) return r;
    const bool continuation = u.lub_unformatted && u.lub_subrec_continued;
    const int32_t r = by_record_type(u, items, args);
    return r != 0 ? r : after_record(u, continuation);
}
