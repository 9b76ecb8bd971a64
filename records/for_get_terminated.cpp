// Terminated records (stream LF, CR and CRLF): split out of the read-ahead
// when it holds a whole line, otherwise read after the unread part until
// the terminator arrives.
//
// Standard input is read so that the program never takes more than the
// line: byte by byte from a terminal or pipe, and from a file in pieces
// whose excess is given back to the file at once, so that another reader
// of the same descriptor finds the next line where it belongs.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/types/messages.h"
#include "records/input_layer.h"

namespace kestle::records::input {
namespace {

enum class reads : uint8_t { blocks, bytes, lines };

char *find(char *from, char *to, char t) {
    return from < to ? static_cast<char *>(memchr(from, t, static_cast<size_t>(to - from))) : nullptr;
}

int64_t ask_for(const LUB &u, reads how, int64_t room) {
    if (how == reads::bytes) return 1;
    if (how == reads::blocks) return room;
    const int64_t line = u.lub_recl < u.lub_buf_size ? u.lub_recl : u.lub_recl - 1;
    return line < 1 ? 1 : line < room ? line : room;
}

// The record ends at its terminator t.
int32_t terminated_at(LUB &u, char *t, reads how) {
    if (how == reads::lines) {
        const int64_t excess = u.lub_a_data_end - (t + 1);
        if (excess > 0 && lseek(u.lub_fd, -excess, SEEK_CUR) < 0) {
            u.lub_errno = errno;
            return msg::read_error;
        }
        u.lub_a_data_end = t + 1;
    }
    deliver(u, u.lub_a_next_rec, t, t + 1);
    return 0;
}

// The file (or what a terminal gave) ended before a terminator: a formatted
// or terminal line is a record as it stands; nothing at all is the end of
// the file.
int32_t unterminated(LUB &u) {
    char *const m = u.lub_a_next_rec;
    if (u.lub_a_data_end == m) return msg::eof_during_read;
    if (!u.lub_formatted && u.lub_layout != layout_terminal) return msg::record_too_long;
    deliver(u, m, u.lub_a_data_end, u.lub_a_data_end);
    return 0;
}

}  // namespace

int32_t get_terminated(LUB &u) {
    const char t = u.lub_rectype == rt_stream_cr ? '\r' : '\n';
    if (char *m = unread_start(u)) {
        if (char *p = find(m, u.lub_a_data_end, t)) {
            deliver(u, m, p, p + 1);
            return 0;
        }
    }
    compact(u);
    const bool kept = u.lub_a_data_end > u.lub_a_buf;
    const reads how = u.lub_fd != STDIN_FILENO || kept ? reads::blocks
                      : u.lub_seekable                 ? reads::lines
                                                       : reads::bytes;
    // A short read ends the line on a file (its end) and on a terminal; a
    // pipe or socket may deliver one line in several pieces.
    const bool short_read_ends = u.lub_seekable || u.lub_layout == layout_terminal;
    int64_t scanned = u.lub_a_data_end - u.lub_a_buf;   // an offset: growth moves the buffer
    for (;;) {
        if (u.lub_a_data_end == buffer_end(u)) {
            if (u.lub_buf_size > INT64_MAX / 4) return msg::file_buffer_memory;
            if (const int32_t r = grow_to(u, 2 * u.lub_buf_size)) return r;
        }
        const int64_t ask = ask_for(u, how, buffer_end(u) - u.lub_a_data_end);
        int64_t got = 0;
        if (const int32_t r = read_some(u, u.lub_a_data_end, ask, &got)) return r;
        if (got == 0) return unterminated(u);
        u.lub_a_data_end += got;
        u.lub_read_ahead = 1;
        if (char *p = find(u.lub_a_buf + scanned, u.lub_a_data_end, t)) return terminated_at(u, p, how);
        scanned = u.lub_a_data_end - u.lub_a_buf;
        if (got < ask && short_read_ends) return unterminated(u);
    }
}

}  // namespace kestle::records::input
