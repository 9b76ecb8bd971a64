// The step back of BACKSPACE by record type: where the record before the
// unit's position starts, found from the framing of the file, and the unit
// put there.
//
// The position of a unit that holds read-ahead is the file offset of its
// next-record mark (the read buffer holds the file's bytes from the buffer
// file position on); otherwise it is the descriptor's offset.  The walks
// read the file through a view that takes the bytes from the read buffer
// where it holds them and reads the others with pread, so that nothing
// moves until the new position is known: a walk that fails (a failed read,
// a framing word that cannot be true) leaves the unit where it was.  Length
// words come from the file and are believed only as far as the file can
// hold them.
//
// The new position is the next-record mark again when the buffer holds it,
// with no system call; otherwise the descriptor is moved there and the
// buffer given up.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
using namespace kestle::positioning;
namespace msg = kestle::msg;

constexpr uint8_t rt_fixed = 1, rt_variable = 2, rt_segmented = 3, rt_subrecords = 4, rt_stream = 5,
                  rt_stream_lf = 6, rt_stream_cr = 7, rt_stream_crlf = 8;
constexpr uint8_t block_more = 129, block_eof = 130;
constexpr int64_t block_data = 128;

// ---- the file as the walks read it ---------------------------------------------

class file_view {
public:
    // held: the read buffer holds the file's bytes from the buffer file position on.
    file_view(LUB &u, bool held) : u_(u) {
        if (!held) return;
        held_ = u.lub_a_buf;
        held_from_ = u.lub_buf_file_pos;
        held_to_ = held_from_ + (u.lub_a_data_end - u.lub_a_buf);
    }

    // The bytes [from, to) as one piece that ends at `to` and begins as low
    // as one piece reaches, never below `floor`; null when a read failed.
    const char *before(int64_t to, int64_t floor, int64_t &from) {
        if (held_ != nullptr && held_from_ < to && to <= held_to_) {
            from = held_from_ > floor ? held_from_ : floor;
            return held_ + (from - held_from_);
        }
        if (!(win_from_ < to && to <= win_to_)) {
            const int64_t low = to - window_size > floor ? to - window_size : floor;
            if (!fill(low, to - low) || win_to_ < to) return nullptr;
        }
        from = win_from_ > floor ? win_from_ : floor;
        return window_ + (from - win_from_);
    }

    // The n bytes at `at` (a walk backward reads the window's worth before
    // them, a walk forward after them); false when the file does not hold
    // them or a read failed.
    bool copy(int64_t at, void *dst, int64_t n, bool backward) {
        if (at < 0) return false;
        if (held_ != nullptr && at >= held_from_ && at + n <= held_to_) {
            memcpy(dst, held_ + (at - held_from_), static_cast<size_t>(n));
            return true;
        }
        if (!(at >= win_from_ && at + n <= win_to_)) {
            const int64_t low = !backward ? at : at + n - window_size > 0 ? at + n - window_size : 0;
            if (!fill(low, window_size) || !(at >= win_from_ && at + n <= win_to_)) return false;
        }
        memcpy(dst, window_ + (at - win_from_), static_cast<size_t>(n));
        return true;
    }

    int32_t word(int64_t at, int32_t &w) {
        uint32_t v;
        if (!copy(at, &v, 4, true)) return msg::backspace_error;
        if (u_.lub_big_endian) v = __builtin_bswap32(v);
        w = static_cast<int32_t>(v);
        return 0;
    }

private:
    static constexpr int64_t window_size = 8192;

    // The window holds what the file has of [at, at + n).
    bool fill(int64_t at, int64_t n) {
        int64_t got = 0;
        while (got < n) {
            const ssize_t k = pread(u_.lub_fd, window_ + got, static_cast<size_t>(n - got), at + got);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) {
                u_.lub_errno = errno;
                win_from_ = win_to_ = 0;
                return false;
            }
            if (k == 0) break;
            got += k;
        }
        win_from_ = at;
        win_to_ = at + got;
        return true;
    }

    LUB &u_;
    const char *held_ = nullptr;
    int64_t held_from_ = 0, held_to_ = 0;
    char window_[window_size];
    int64_t win_from_ = 0, win_to_ = 0;
};

// ---- the walks: the start of the record before `at` -------------------------------

// Records ended by a terminator: the one before the previous record's own
// terminator ends the record before it.  Earlier pieces of the file are
// read until one is found; none before `floor` (the file's start, or the
// start of a buffer the reader began at a record) means the record starts
// there.
int32_t terminated(LUB &u, file_view &v, int64_t at, int64_t floor, int64_t &start) {
    const char t = u.lub_rectype == rt_stream_cr ? '\r' : '\n';
    start = 0;
    if (at <= 0) return 0;
    // At the buffer's start the record before lies before the buffer.
    if (floor >= at) floor = 0;
    int64_t end = at;
    char last = 0;
    if (!v.copy(at - 1, &last, 1, true)) return msg::backspace_error;
    if (last == t) --end;
    while (end > floor) {
        int64_t from = 0;
        const char *p = v.before(end, floor, from);
        if (p == nullptr) return msg::backspace_error;
        if (const void *q = memrchr(p, t, static_cast<size_t>(end - from))) {
            start = from + (static_cast<const char *>(q) - p) + 1;
            return 0;
        }
        end = from;
    }
    start = floor;
    return 0;
}

// Variable records: the trailing length word before `at` gives the record's
// length; on the default layout a negative one says that subrecords of the
// same record precede.  Each leading word must count what its trailing
// word counts.
int32_t variable(LUB &u, file_view &v, int64_t at, int64_t &start) {
    const bool subrecords = u.lub_rectype == rt_subrecords;
    int64_t pos = at;
    for (;;) {
        int32_t trailing = 0, leading = 0;
        if (pos < 8) return msg::backspace_error;
        if (const int32_t r = v.word(pos - 4, trailing)) return r;
        if (trailing == INT32_MIN || (trailing < 0 && !subrecords)) return msg::backspace_error;
        const int64_t length = trailing < 0 ? -static_cast<int64_t>(trailing) : trailing;
        const int64_t first = pos - 8 - length;
        if (first < 0) return msg::backspace_error;
        if (const int32_t r = v.word(first, leading)) return r;
        const int64_t counted = leading < 0 ? -static_cast<int64_t>(leading) : leading;
        if (leading == INT32_MIN || counted != length || (leading < 0 && !subrecords))
            return msg::backspace_error;
        pos = first;
        if (trailing >= 0) break;
    }
    start = pos;
    return 0;
}

// Segments, walked from the file's start: the previous record is the last
// one that ends at or before `at`.  A segment counts its control word and
// its data and is padded to an even size; only the end-of-file record (a
// length of 1 and the byte 26) counts less than its control word.
int32_t segmented(file_view &v, int64_t at, int64_t &start) {
    int64_t pos = 0, record = 0, previous = 0;
    while (pos < at) {
        uint8_t h[4];
        if (pos + 4 > at) break;
        if (!v.copy(pos, h, 4, false)) return msg::segmented_format;
        const int64_t length = static_cast<int16_t>(h[0] | h[1] << 8);
        const int control = h[2] | h[3] << 8;
        if (length < 2 && !(length == 1 && control == 26)) return msg::segmented_format;
        const int64_t end = pos + 2 + length + (length & 1);
        if (end > at) break;
        pos = end;
        if (control == 2 || control == 3 || control == 26) {
            previous = record;
            record = pos;
        }
    }
    start = previous;
    return 0;
}

// The length-byte-blocked layout: blocks {count, data, count}, 129 standing
// for 128 bytes with more blocks of the record following; the record before
// `at` is the block ending there and every block of 129 before it.  The
// header byte at offset 0 starts nothing; an end-of-file byte right before
// the position is passed, unless the unit stands after it: then the unit
// goes onto it.
int32_t blocked(LUB &u, file_view &v, int64_t at, int64_t &start) {
    start = at;
    if (at <= 1) return 0;
    uint8_t c = 0;
    if (!v.copy(at - 1, &c, 1, true)) return msg::backspace_error;
    int64_t pos = at;
    if (c == block_eof) {
        if (u.lub_past_eof) {
            start = at - 1;
            return 0;
        }
        if (--pos <= 1) {
            start = 1;
            return 0;
        }
        if (!v.copy(pos - 1, &c, 1, true)) return msg::backspace_error;
    }
    for (;;) {
        if (c > block_more) return msg::backspace_error;
        const int64_t size = (c == block_more ? block_data : c) + 2;
        const int64_t open = pos - size;
        uint8_t lead = 0;
        if (open < 1 || !v.copy(open, &lead, 1, true) || lead != c) return msg::backspace_error;
        pos = open;
        if (pos <= 1) break;
        if (!v.copy(pos - 1, &c, 1, true)) return msg::backspace_error;
        if (c != block_more) break;
    }
    start = pos;
    return 0;
}

// Fixed records: back over the part of the current record already passed,
// or over a whole record.
int32_t fixed(int64_t recl, int64_t at, int64_t &start) {
    if (recl <= 0) return msg::backspace_error;
    const int64_t passed = at % recl;
    start = at - (passed != 0 ? passed : recl);
    return start < 0 ? msg::backspace_error : 0;
}

// ---- the position ---------------------------------------------------------------

// The read buffer holds the file's bytes from the buffer file position on,
// and the unit's position is its next-record mark.
bool holds_input(const LUB &u) {
    return u.lub_rectype != rt_stream && u.lub_read_ahead && u.lub_a_buf != nullptr && u.lub_a_data_end != nullptr;
}

int32_t descriptor_offset(LUB &u, int64_t &at) {
    const off_t here = lseek(u.lub_fd, 0, SEEK_CUR);
    if (here < 0) {
        u.lub_errno = errno;
        return msg::backspace_error;
    }
    at = here;
    return 0;
}

int32_t stream_start(LUB &u, file_view &v, int64_t at, int64_t &start) {
    if (u.lub_layout == layout_blocked) return blocked(u, v, at, start);
    if (u.lub_layout == layout_binary_sequential) {
        start = at > 0 ? at - 1 : 0;
        return 0;
    }
    if (u.lub_recl_default) return msg::backspace_error;
    return fixed(u.lub_recl, at, start);
}

}  // namespace

namespace kestle::positioning {

int32_t settle_at(LUB &u, int64_t offset) {
    if (holds_input(u) && offset >= u.lub_buf_file_pos &&
        offset <= u.lub_buf_file_pos + (u.lub_a_data_end - u.lub_a_buf)) {
        char *const p = u.lub_a_buf + (offset - u.lub_buf_file_pos);
        u.lub_a_next_rec = u.lub_a_cur = u.lub_a_buf_limit = p;
        u.lub_readahead = u.lub_a_data_end - p;
        u.lub_file_pos = offset;
        return 0;
    }
    if (lseek(u.lub_fd, offset, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::backspace_error;
    }
    u.lub_buf_file_pos = u.lub_file_pos = offset;
    u.lub_read_ahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_readahead = u.lub_buffered_bytes = u.lub_last_read = 0;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = u.lub_a_buf;
    return 0;
}

int32_t step_back(LUB &u) {
    int64_t at = 0, start = 0;
    const bool held = holds_input(u);
    if (held) {
        const char *mark = u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_data_end;
        at = u.lub_buf_file_pos + (mark - u.lub_a_buf);
    } else {
        // A stream reader's read-ahead is given back first: the position is
        // then the descriptor's.
        if (u.lub_rectype == rt_stream && for__flush_readahead(&u, 0) != 0)
            return u.lub_layout == layout_blocked ? msg::write_error : msg::backspace_error;
        if (const int32_t r = descriptor_offset(u, at)) return r;
    }
    // Nothing lies before the file's start (an empty file opened at its end).
    if (at == 0) return 0;
    file_view v(u, held);
    int32_t r = 0;
    switch (u.lub_rectype) {
    case rt_fixed:
        r = fixed(u.lub_recl, at, start);
        break;
    case rt_variable: case rt_subrecords:
        r = variable(u, v, at, start);
        break;
    case rt_segmented:
        r = segmented(v, at, start);
        break;
    case rt_stream:
        r = stream_start(u, v, at, start);
        break;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf: {
        // A buffer the reader filled begins at a record it read, except on
        // a stream unit, where POS= may have started it anywhere.
        const int64_t floor = held && !u.lub_access_stream ? u.lub_buf_file_pos : 0;
        r = terminated(u, v, at, floor, start);
        break;
    }
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_backspace", 1052);
        return msg::internal_check;
    }
    if (r != 0) return r;
    return settle_at(u, start);
}

}  // namespace kestle::positioning
