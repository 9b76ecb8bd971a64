// Records written in pieces: bytes straight to the file with subrecords
// opened and closed as their room runs out, the end of such a record with
// its length words, and the end-of-file byte of the length-byte-blocked
// layout.

#include <unistd.h>

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"
#include "records/wseq.h"

namespace kestle::records {

namespace {
// Zero or a negative value leaves subrecord_max in force; a positive one replaces it, so a record
// can be split into subrecords without writing that many bytes.
int64_t seam_limit = 0;
}

int64_t subrecord_limit() { return seam_limit > 0 ? seam_limit : subrecord_max; }

}  // namespace kestle::records

void kestle_seam_subrecord_limit(int64_t limit) { kestle::records::seam_limit = limit; }

namespace kestle::wseq {

using namespace kestle::records;

namespace {

constexpr int line_bad_rectype = 512;
// The first subrecord's room also takes the record's leading word.
constexpr int64_t lead_word = 4;

int32_t out(LUB &u, const char *p, int64_t n) {
    if (for__write_output(&u, p, n) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    return 0;
}

// Reads errno, so it must run before another call can change it.
int32_t failed(LUB &u) {
    u.lub_errno = errno;
    return msg::write_error;
}

// A subrecord's leading word: with the bytes that follow known, its final
// value (negative when more subrecords follow); else a placeholder.
void begin_subrecord(LUB &u, int64_t rest, char *word) {
    const int64_t limit = subrecord_limit();
    u.lub_lead_word_final = rest >= 0 ? 1 : 0;
    // With a limit of 100 and 250 bytes to come, the successive words are -100, -100 and 50.
    // Exactly 100 bytes stay positive, because nothing follows them. An unknown rest stores 0, and
    // close_length_words later patches the word.
    const int64_t v = rest < 0 ? 0 : rest > limit ? -limit : rest;
    store_length_word(word, static_cast<int32_t>(v), u.lub_big_endian);
}

}  // namespace

// pwrite leaves the descriptor's position alone, so sequential output carries on where it was
// after a patch. Short writes continue from the byte reached and EINTR is retried; on false, errno
// still holds the cause.
bool pwrite_all(int fd, const char *p, int64_t n, int64_t at) {
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, static_cast<size_t>(n), at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= w;
        at += w;
    }
    return true;
}

int32_t write_held_records(LUB &u) {
    if (!u.lub_output_pending) return 0;
    // Only the bytes ahead of the record start go out. The current record stays where it is, and
    // callers reset the cursor and record start themselves.
    const int64_t held = record_start(u) - u.lub_a_buf;
    int64_t done = 0;
    const bool ok = write_all(u.lub_fd, u.lub_a_buf, held, block_size(u), &done);
    u.lub_output_pending = 0;
    // A failed write still advances the position by the bytes that did get out.
    u.lub_buf_file_pos += done;   // the file position counted them when they were kept
    if (!ok) return failed(u);
    return 0;
}

int64_t lead_word_offset(const LUB &u) {
    const int64_t here = lseek(u.lub_fd, 0, SEEK_CUR);
    // On a buffered unit the descriptor can lag behind the logical position: with the descriptor
    // at 1000 and lub_file_pos at 1200, the word belongs at 1200.
    if (u.lub_buffered && u.lub_file_pos > here) return u.lub_file_pos;
    return here;
}

// Here after counts the record's bytes that follow this piece, negative when unknown. A
// lub_room_left of -1 means no room has been set for the current subrecord yet, and the state
// persists between calls, so a record may arrive in several pieces.
int32_t write_straight(LUB &u, const char *source, int64_t n, int64_t after) {
    u.lub_rec_partial = 1;
    while (n > 0) {
        if (static_cast<int32_t>(u.lub_room_left) == -1) {
            if (u.lub_subrec_count != 0) {
                char word[4];
                begin_subrecord(u, after < 0 ? -1 : n + after, word);
                // Taken before the word is written, since the write moves the position that a
                // later patch needs.
                u.lub_lead_word_pos = lead_word_offset(u);
                if (int32_t r = out(u, word, 4)) return r;
                // The word counts as written because close_length_words takes 4 off the total
                // again. The first subrecord's word is counted as part of source instead.
                u.lub_direct_written += 4;
                u.lub_room_left = subrecord_limit();
            } else {
                // The first subrecord's word is in the buffer at the record start,
                // already final when the caller knew the length.
                u.lub_room_left = subrecord_limit() + lead_word;
            }
        }
        // A full subrecord is closed only once more bytes turn up, so a record that ends exactly
        // at the limit gets no empty subrecord after it.
        if (u.lub_room_left == 0) {
            // Set before the close, which uses it to make the leading word negative. The count
            // goes up only afterwards, so the first subrecord's trailing word stays positive.
            u.lub_subrec_continued = 1;
            if (int32_t r = for__finish_direct_write(&u)) return r;
            ++u.lub_subrec_count;
            u.lub_room_left = -1;
            u.lub_direct_written = 0;
            continue;
        }
        const int64_t k = n < u.lub_room_left ? n : u.lub_room_left;
        if (int32_t r = out(u, source, k)) return r;
        source += k;
        n -= k;
        u.lub_room_left -= k;
        u.lub_direct_written += k;
    }
    return 0;
}

}  // namespace kestle::wseq

using namespace kestle;
using namespace kestle::records;
using namespace kestle::wseq;

int32_t write_UFSEQD_record_to_file(LUB *lub, const char *source, int64_t n, int32_t) {
    // The length is passed as unknown, so subrecords opened here get placeholder words that are
    // patched when they close.
    return write_straight(*lub, source, n, -1);
}

namespace {

// The trailing word, then the leading word patched at its offset unless
// it was written final.
int32_t close_length_words(LUB &u, int64_t total) {
    const int64_t length = total - 4;
    char word[4];
    if (!in_child(u)) {
        // The trailing sign tells whether a subrecord precedes, the leading sign whether one
        // follows. For 250 bytes with a limit of 100, the leading and trailing pairs are -100 and
        // 100, -100 and -100, 50 and -50.
        store_length_word(word, static_cast<int32_t>(u.lub_subrec_count != 0 ? -length : length), u.lub_big_endian);
        if (int32_t r = out(u, word, 4)) return r;
    }
    if (u.lub_lead_word_final) {
        // Cleared on this path as well as after a patch, or the next subrecord would inherit the
        // mark.
        u.lub_subrec_continued = 0;
        return 0;
    }
    // The held records go first, so that the word lands in the file.
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) return failed(u);
    store_length_word(word, static_cast<int32_t>(u.lub_subrec_continued ? -length : length), u.lub_big_endian);
    u.lub_subrec_continued = 0;
    if (!pwrite_all(u.lub_fd, word, 4, u.lub_lead_word_pos)) return failed(u);
    return 0;
}

}  // namespace

// Closes a record, or one subrecord of it when write_straight calls from the middle of a record.
// While in_child holds, the trailing word, padding and line ends are left out.
int32_t for__finish_direct_write(LUB *lub) {
    LUB &u = *lub;
    char *const s = record_start(u);
    const int64_t b = u.lub_a_cur - s;
    const int64_t total = static_cast<int32_t>(b + u.lub_direct_written);
    const uint8_t rt = u.lub_rectype;
    const bool sub = u.lub_layout == layout_subrecords && (rt == rt_subrecords || rt == rt_stream);
    // Fixed and segmented records keep their bytes in the buffer until the switch, where padding
    // or the length is added before they are written.
    if (rt != rt_fixed && rt != rt_segmented) {
        if (b == 0) {
            u.lub_past_eof = 0;
        } else if (!sub) {
            if (int32_t r = out(u, s, b)) return r;
            u.lub_past_eof = 0;
            u.lub_a_cur = s;
        } else {
            if (int32_t r = write_held_records(u)) return r;
            // The buffer is marked empty before the write because write_straight may call back
            // into this function at a subrecord's end, which would otherwise find the same bytes
            // again. The pointer s still reaches them.
            u.lub_a_cur = u.lub_a_buf;
            u.lub_a_rec_start = nullptr;
            if (rt == rt_stream) {
                if (int32_t r = out(u, s, b)) return r;
            } else if (int32_t r = write_straight(u, s, b, -1)) {
                return r;
            }
        }
    }
    switch (rt) {
    case rt_fixed: {
        if (!in_child(u) && u.lub_direct_written + b < u.lub_recl) {
            // With RECL 100, 60 bytes already written and 25 in the buffer, 15 zero bytes are
            // added and 40 go out in one write. If they don't fit, the buffer grows and the record
            // start is read again instead of using s.
            const int64_t pad = u.lub_recl - u.lub_direct_written - b;
            if (s + b + pad <= buffer_end(u)) memset(s + b, 0, static_cast<size_t>(pad));
            else if (for__adjust_buffer(&u, pad, pad) == 0) memset(record_start(u) + b, 0, static_cast<size_t>(pad));
            else return msg::output_overflows_record;
            if (int32_t r = out(u, record_start(u), b + pad)) return r;
        } else if (int32_t r = out(u, s, b)) {
            return r;
        }
        u.lub_a_cur = record_start(u);
        break;
    }
    case rt_variable: case rt_subrecords:
        if (int32_t r = close_length_words(u, total)) return r;
        break;
    case rt_segmented: {
        // The length leaves out its own two bytes but includes the two control bytes: 10 data
        // bytes give b = 14 and a length of 12, stored low byte first whatever lub_big_endian
        // says.
        const int64_t length = b - 2;
        s[0] = static_cast<char>(length & 0xFF);
        s[1] = static_cast<char>((length >> 8) & 0xFF);
        if (int32_t r = out(u, s, b)) return r;
        // An odd segment is followed by one pad byte that the length does not count: b = 15 stores
        // 13 and takes 16 bytes in the file.
        if (!in_child(u) && (b & 1) != 0)
            if (int32_t r = out(u, "", 1)) return r;
        u.lub_a_cur = s;
        break;
    }
    case rt_stream: break;
    case rt_stream_lf:
        if (!in_child(u)) if (int32_t r = out(u, "\n", 1)) return r;
        break;
    case rt_stream_crlf:
        if (!in_child(u)) if (int32_t r = out(u, "\r\n", 2)) return r;
        break;
    case rt_stream_cr:
        if (!in_child(u)) if (int32_t r = out(u, "\r", 1)) return r;
        break;
    default:
        return internal_check(line_bad_rectype);
    }
    return truncate_after_write(u);
}

int32_t for__finish_ufseq_write(LUB *lub) {
    LUB &u = *lub;
    // Does nothing unless blocked output has begun. The flag is cleared only after the end byte is
    // written, so a repeated call adds no second one.
    if (u.lub_layout != layout_blocked || !u.lub_blocked_writing) return 0;
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    if (int32_t r = prepare_record(u)) return r;
    if (u.lub_at_file_start) *u.lub_a_cur++ = file_header;
    // The header may have used the last room. It is then written as a record of its own, and the
    // end byte goes into a newly prepared buffer without a second header.
    if (u.lub_a_cur >= u.lub_a_buf_limit) {
        if (int32_t r = for__put_su(&u)) return r;
        ++u.lub_recnum;
        u.lub_no_record = 0;
        if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
        if (int32_t r = prepare_record(u)) return r;
    }
    *u.lub_a_cur++ = static_cast<char>(block_eof);
    if (int32_t r = for__put_su(&u)) return r;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    u.lub_at_file_start = 0;
    u.lub_blocked_writing = 0;
    return 0;
}
