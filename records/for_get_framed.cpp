// Records of the framed record types: variable records with their length
// words (and the subrecords of the default layout), segments, fixed-length
// records, and the blocks of stream files.
//
// A length word comes from the file and is believed only as far as the
// file can hold it: it never sizes an allocation by itself.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/types/items.h"
#include "kestle/types/messages.h"
#include "records/input_layer.h"

namespace kestle::records::input {
namespace {

// At least n unconsumed bytes from the mark on, read when missing.
int32_t at_least(LUB &u, int64_t n) {
    if (at_hand(u) >= n) return 0;
    compact(u);
    return fill(u, n, n);
}

// Passes over n bytes from p: those at hand, then the file's.  The mark
// ends after them.
int32_t pass_over(LUB &u, char *p, int64_t n) {
    if (u.lub_a_data_end - p >= n) {
        u.lub_a_next_rec = p + n;
        return 0;
    }
    n -= u.lub_a_data_end - p;
    drop(u);
    return skip_file_bytes(u, n);
}

struct length_info {
    int64_t length;
    bool continued;
};

// The length word at the mark, checked.  A whole record at hand needs no
// look at the file.
int32_t read_length(LUB &u, bool subrecords, length_info &out) {
    if (const int32_t r = at_least(u, 4)) return r;
    const int32_t word = length_word(u, unread_start(u));
    if (word == INT32_MIN) return msg::read_error;
    out.continued = word < 0;
    out.length = word < 0 ? -static_cast<int64_t>(word) : word;
    const int64_t most = subrecords ? subrecord_max : length_word_max;
    if (out.length > most) return msg::read_error;
    // A record the buffer holds as it is sizes nothing: a file that ends
    // inside it is found by the read.
    if (at_hand(u) - 8 >= out.length || out.length + 8 <= u.lub_buf_size) return 0;
    return check_length(u, out.length, most, at_hand(u) - 4);
}

// An empty list skips the record without reading its data: the record,
// and on the default layout each further subrecord of it.
int32_t skip_record(LUB &u, length_info len, bool subrecords) {
    for (;;) {
        if (const int32_t r = pass_over(u, unread_start(u), 8 + len.length)) return r;
        if (!len.continued) break;
        if (const int32_t r = read_length(u, subrecords, len)) return r == msg::eof_during_read ? msg::read_error : r;
    }
    char *const next = unread_start(u) != nullptr ? unread_start(u) : u.lub_a_buf;
    u.lub_a_next_rec = u.lub_a_cur = u.lub_a_buf_limit = next;
    u.lub_subrec_continued = 0;
    u.lub_rec_left = 0;
    u.lub_long_record = 0;   // nothing of the record is left to read piecewise
    return 0;
}

// A first item that takes the whole record by itself (one array, or one
// run of elements no smaller than the buffer) waits for the record: the
// item loop reads it into the item.
bool takes_record_whole(const LUB &u, const int8_t *items, const uint64_t *args) {
    if (items == nullptr || args == nullptr || items[0] <= tc_end_call || items[2] != tc_end_stmt) return false;
    if (items[1] == pc_bounds) return true;
    return items[1] == pc_run && static_cast<int64_t>(args[0]) >= u.lub_buf_size;
}

}  // namespace

int32_t get_stream(LUB &u) {
    if (u.lub_read_ahead && u.lub_a_cur != nullptr && u.lub_a_cur < u.lub_a_buf_limit) return 0;
    if (u.lub_read_ahead) u.lub_buf_file_pos += u.lub_buffered_bytes;
    char *const buf = u.lub_a_buf;
    u.lub_read_ahead = 0;
    u.lub_buffered_bytes = 0;
    u.lub_readahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = buf;
    if (u.lub_a_direct_target != nullptr) {
        char *const target = static_cast<char *>(u.lub_a_direct_target);
        u.lub_a_direct_target = nullptr;
        int64_t got = 0;
        if (const int32_t r = read_straight(u, target, u.lub_direct_len, &got)) return r;
        u.lub_last_read = got;
        return got == 0 ? msg::eof_during_read : 0;
    }
    int64_t got = 0;
    if (const int32_t r = read_some(u, buf, u.lub_buf_size, &got)) return r;
    if (got == 0) return msg::eof_during_read;
    u.lub_read_ahead = 1;
    u.lub_buffered_bytes = u.lub_readahead = got;
    u.lub_a_buf_limit = u.lub_a_data_end = buf + got;
    return 0;
}

int32_t get_variable(LUB &u, const int8_t *items, const uint64_t *args) {
    const bool subrecords = u.lub_rectype == rt_subrecords && u.lub_layout == layout_subrecords;
    length_info len{};
    if (const int32_t r = read_length(u, subrecords, len)) return r;
    u.lub_subrec_continued = len.continued ? 1 : 0;
    u.lub_rec_left = len.length;
    if (u.lub_layout == layout_subrecords)
        u.lub_long_record = u.lub_buffered ? u.lub_threshold_given : len.length > block_size(u);
    char *m = unread_start(u);
    if (items != nullptr) {
        if (items[0] == tc_end_stmt && args == nullptr) return skip_record(u, len, subrecords);
        if (takes_record_whole(u, items, args)) {
            u.lub_rec_pending = 1;
            u.lub_a_next_rec = u.lub_a_cur = u.lub_a_buf_limit = m;
            return 0;
        }
    }
    if (u.lub_long_record) {
        // Read piecewise: the record holds what is at hand of it.
        char *const data = m + 4;
        const int64_t here = u.lub_a_data_end - data;
        deliver(u, data, data + (here < len.length ? here : len.length), nullptr);
        return 0;
    }
    const int64_t total = 8 + len.length;
    if (at_hand(u) < total) {
        compact(u);
        const int64_t most = len.length + 20;
        // A length the file was seen to hold sizes the buffer at once.
        if (u.lub_seekable && total > u.lub_buf_size) {
            if (const int32_t r = grow_to(u, most)) return r;
        }
        if (const int32_t r = fill(u, total, most)) return r == msg::eof_during_read ? msg::read_error : r;
        m = u.lub_a_next_rec;
    }
    deliver(u, m + 4, m + 4 + len.length, m + total);
    return 0;
}

int32_t get_segmented(LUB &u) {
    if (const int32_t r = at_least(u, 2)) return r;
    const auto *p = reinterpret_cast<const uint8_t *>(unread_start(u));
    const int64_t length = p[0] | p[1] << 8;
    if (length == 1) {
        // A segment of the single byte ctrl-Z marks the end of the file.
        if (const int32_t r = at_least(u, 3)) return r == msg::eof_during_read ? msg::read_error : r;
        char *const m = unread_start(u);
        if (m[2] != ctrl_z) return msg::read_error;
        u.lub_a_next_rec = u.lub_a_cur = u.lub_a_buf_limit = m + 3;
        return end_of_file_mark(u);
    }
    // Every segment holds at least its control word.
    if (length < 2) return msg::read_error;
    const int64_t total = 2 + length + (length & 1);
    if (total > u.lub_buf_size) return msg::record_too_long;
    if (const int32_t r = at_least(u, total)) return r == msg::eof_during_read ? msg::read_error : r;
    char *const m = unread_start(u);
    deliver(u, m + 2, m + 2 + length, m + total);
    u.lub_rec_left = length;
    return 0;
}

int32_t get_fixed(LUB &u) {
    const int64_t recl = u.lub_recl;
    if (recl <= 0) return msg::record_too_long;
    const int64_t here = at_hand(u);
    if (!u.lub_formatted && here < recl && u.lub_a_direct_target != nullptr && u.lub_direct_len == recl &&
        recl == u.lub_buf_size) {
        // The record goes straight into its item, the part at hand first.
        char *const target = static_cast<char *>(u.lub_a_direct_target);
        if (here > 0) memcpy(target, unread_start(u), static_cast<size_t>(here));
        drop(u);
        int64_t got = 0;
        if (const int32_t r = read_straight(u, target + here, recl - here, &got)) return r;
        if (here + got < recl) return here + got == 0 ? msg::eof_during_read : msg::read_error;
        u.lub_rec_delivered = 1;
        return 0;
    }
    if (recl > u.lub_buf_size) return msg::record_too_long;
    if (here < recl) {
        compact(u);
        if (const int32_t r = fill(u, recl, recl)) return r;
    }
    char *const m = unread_start(u);
    deliver(u, m, m + recl, m + recl);
    return 0;
}

}  // namespace kestle::records::input
