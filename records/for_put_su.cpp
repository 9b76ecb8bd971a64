// The end of an unformatted sequential record: its framing by record type
// code, then the write.
//
// The record lies in the buffer from the record start: a reserved leading
// length word first for variable records, the 2-byte length and 2-byte
// control word for segmented ones.  A record longer than its framing can
// count is split where the format allows it (subrecords of the default
// layout, segments) and refused where it does not.

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"

namespace kestle::records {

int32_t frame_length_words(LUB &u, char *s, int64_t &n) {
    const int64_t data = n - 4;
    if (data > length_word_max) return msg::output_overflows_record;
    store_length_word(s, static_cast<int32_t>(data), u.lub_big_endian);
    store_length_word(s + n, static_cast<int32_t>(data), u.lub_big_endian);
    n += 4;
    return 0;
}

}  // namespace kestle::records

namespace {

using namespace kestle;
using namespace kestle::records;

constexpr int line_bad_rectype = 1437;

// The data of one segment of a split record: even, so that only the last
// segment takes a pad byte, and with the control word (its length counts
// both) within 16 bits.
constexpr int64_t segment_max_data = 65532;

// The bytes framing adds after the n bytes of the record.
int64_t framing_after(const LUB &u, int64_t n) {
    if (u.lub_child_depth > 0) return 0;
    switch (u.lub_rectype) {
    case rt_fixed: return n < u.lub_recl ? u.lub_recl - n : 0;
    case rt_variable: case rt_subrecords: return 4;
    case rt_segmented: return n & 1;
    case rt_stream_lf: case rt_stream_cr: return 1;
    case rt_stream_crlf: return 2;
    default: return 0;
    }
}

int32_t put_piece(LUB &u, const char *p, int64_t n) {
    if (for__write_output(&u, p, n) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    return 0;
}

// Words of a subrecord, leading or trailing: negative when subrecords
// follow (leading) or precede (trailing).
void subrecord_word(const LUB &u, char *at, int64_t length, bool negative) {
    store_length_word(at, static_cast<int32_t>(negative ? -length : length), u.lub_big_endian);
}

// A record of more data than one subrecord carries, all of it in the
// buffer after the reserved word at s: written subrecord by subrecord, the
// length words between the pieces from a scratch of 8 bytes.
int32_t write_subrecords(LUB &u, const char *s, int64_t data) {
    const bool preceded = u.lub_subrec_count != 0, continued = u.lub_subrec_continued;
    char words[8];
    int64_t wn = 0;
    const char *p = s + 4;
    for (int64_t left = data, k = 0; left > 0; ++k) {
        const int64_t piece = left < subrecord_limit() ? left : subrecord_limit();
        left -= piece;
        subrecord_word(u, words + wn, piece, left > 0 || (k == 0 && continued));
        wn += 4;
        if (int32_t r = put_piece(u, words, wn)) return r;
        if (int32_t r = put_piece(u, p, piece)) return r;
        p += piece;
        subrecord_word(u, words, piece, k > 0 || preceded);
        wn = 4;
    }
    return put_piece(u, words, wn);
}

// A record of the default layout: one subrecord when it fits, the bytes
// already written straight to the file counted in.
int32_t frame_subrecords(LUB &u, char *s, int64_t &n, bool &written) {
    const int64_t length = n - 4 + u.lub_direct_written;
    if (length > subrecord_limit()) {
        if (u.lub_direct_written != 0) return msg::output_overflows_record;
        written = true;
        const int32_t r = write_subrecords(u, s, n - 4);
        u.lub_subrec_continued = 0;
        return r;
    }
    subrecord_word(u, s, length, u.lub_subrec_continued);
    subrecord_word(u, s + n, length, u.lub_subrec_count != 0);
    u.lub_subrec_continued = 0;
    n += 4;
    return 0;
}

// A segment whose length does not fit its 16-bit field goes out as several:
// the first keeps the first-segment bit of the control word, the last its
// last-segment bit, those between carry 0.
int32_t write_segments(LUB &u, const char *s, int64_t data) {
    const uint16_t control = static_cast<uint16_t>(static_cast<uint8_t>(s[2]) | static_cast<uint8_t>(s[3]) << 8);
    const char *p = s + 4;
    for (bool first = true; data > 0; first = false) {
        const int64_t piece = data < segment_max_data ? data : segment_max_data;
        data -= piece;
        const uint16_t length = static_cast<uint16_t>(piece + 2);
        const uint16_t c = static_cast<uint16_t>((first ? control & 1 : 0) | (data == 0 ? control & 2 : 0));
        const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                                static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        if (int32_t r = put_piece(u, header, 4)) return r;
        if (int32_t r = put_piece(u, p, piece)) return r;
        p += piece;
        if (data == 0 && (piece & 1) != 0 && put_piece(u, "", 1) != 0) return msg::write_error;
    }
    return 0;
}

int32_t frame_segment(LUB &u, char *s, int64_t &n, bool &written) {
    const int64_t length = n - 2;
    if (length > 0xFFFF) {
        written = true;
        return write_segments(u, s, n - 4);
    }
    s[0] = static_cast<char>(length & 0xFF);
    s[1] = static_cast<char>(length >> 8);
    if ((n & 1) != 0) s[n++] = 0;
    return 0;
}

// The framing of the record at s; `written` tells that a split record went
// out already.
int32_t frame(LUB &u, char *s, int64_t &n, bool &written) {
    switch (u.lub_rectype) {
    case rt_none: case rt_stream:
        return 0;
    case rt_fixed:
        if (n < u.lub_recl) memset(s + n, 0, static_cast<size_t>(u.lub_recl - n));
        n = u.lub_recl;
        return 0;
    case rt_subrecords:
        if (u.lub_layout == layout_subrecords) return frame_subrecords(u, s, n, written);
        return frame_length_words(u, s, n);
    case rt_variable:
        return frame_length_words(u, s, n);
    case rt_segmented:
        return frame_segment(u, s, n, written);
    case rt_stream_lf:
        s[n++] = '\n';
        return 0;
    case rt_stream_cr:
        s[n++] = '\r';
        return 0;
    case rt_stream_crlf:
        s[n++] = '\r';
        s[n++] = '\n';
        return 0;
    default:
        return internal_check(line_bad_rectype);
    }
}

}  // namespace

int32_t for__put_su(LUB *lub) {
    LUB &u = *lub;
    if (u.lub_a_buf == nullptr) return 0;
    char *s = record_start(u);
    int64_t n = u.lub_a_cur - s;
    if (n < 0) n = 0;
    if (int32_t r = room_after_record(u, s, n, framing_after(u, n))) return r;
    bool written = false;
    if (u.lub_child_depth == 0) {
        if (int32_t r = frame(u, s, n, written)) return r;
    }
    if (!written) return write_record(u, s, n);
    u.lub_past_eof = 0;
    u.lub_a_cur = record_start(u);
    return truncate_after_write(u);
}
