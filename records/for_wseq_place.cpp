// Where the bytes of an unformatted sequential record go: the buffer while
// they fit, then by layout length-byte blocks, segments, straight writes
// with subrecords, or a grown buffer.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"
#include "records/wseq.h"

namespace kestle::wseq {

using namespace kestle::records;

namespace {

// Whole words reversed: the compiler turns each into one byte-swap.
template <class W>
void reverse_words(char *dst, const char *src, int64_t n) {
    for (int64_t i = 0; i + static_cast<int64_t>(sizeof(W)) <= n; i += sizeof(W)) {
        W v;
        memcpy(&v, src + i, sizeof v);
        if constexpr (sizeof(W) == 2) v = __builtin_bswap16(v);
        else if constexpr (sizeof(W) == 4) v = __builtin_bswap32(v);
        else v = __builtin_bswap64(v);
        memcpy(dst + i, &v, sizeof v);
    }
}

}  // namespace

void reverse_copy(char *dst, const char *src, int64_t n, int64_t e) {
    switch (e) {
    case 2: return reverse_words<uint16_t>(dst, src, n);
    case 4: return reverse_words<uint32_t>(dst, src, n);
    case 8: return reverse_words<uint64_t>(dst, src, n);
    default:
        for (int64_t i = 0; i + e <= n; i += e)
            for (int64_t k = 0, j = e - 1; k <= j; ++k, --j) {
                const char a = src[i + k], b = src[i + j];
                dst[i + k] = b;
                dst[i + j] = a;
            }
    }
}

namespace {

constexpr int64_t reversal_scratch_max = 104857600;

void copy_in(LUB &u, const char *src, int64_t n, int64_t swap_elem) {
    if (swap_elem > 0) reverse_copy(u.lub_a_cur, src, n, swap_elem);
    else memcpy(u.lub_a_cur, src, static_cast<size_t>(n));
    u.lub_a_cur += n;
}

int32_t out(LUB &u, const char *p, int64_t n) {
    if (for__write_output(&u, p, n) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    return 0;
}

int64_t round16(int64_t n) { return (n + 15) & ~int64_t{15}; }

// ---- length-byte blocks ---------------------------------------------------------

// The buffer written as bare bytes and prepared again when fewer than two
// bytes are left; a unit that cannot seek keeps the record whole instead,
// since the open block's control byte is patched at the end.
int32_t block_room(LUB &u) {
    if (u.lub_a_buf_limit - u.lub_a_cur >= 2) return 0;
    if (!u.lub_seekable) {
        const int64_t grow = round16(u.lub_recl > 512 ? u.lub_recl : 512);
        return for__adjust_buffer(&u, grow, grow) == 0 ? 0 : msg::output_overflows_record;
    }
    if (int32_t r = for__put_su(&u)) return r;
    u.lub_at_file_start = 0;
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    return prepare_record(u);
}

int32_t place_blocked(LUB &u, const char *src, int64_t n, int64_t swap_elem) {
    while (n > 0) {
        if (int32_t r = block_room(u)) return r;
        if (u.lub_room_left < 0) {
            *u.lub_a_cur++ = static_cast<char>(block_more);
            u.lub_room_left = block_data;
        }
        int64_t k = u.lub_room_left < n ? u.lub_room_left : n;
        if (u.lub_a_buf_limit - u.lub_a_cur < k) k = u.lub_a_buf_limit - u.lub_a_cur;
        if (swap_elem > 0) k -= k % swap_elem;
        if (k == 0) {   // not one whole element before the limit: a new buffer
            if (u.lub_seekable) {
                if (int32_t r = for__put_su(&u)) return r;
                u.lub_at_file_start = 0;
                if (int32_t r = prepare_record(u)) return r;
            } else if (for__adjust_buffer(&u, 512, 512) != 0) {
                return msg::output_overflows_record;
            }
            continue;
        }
        copy_in(u, src, k, swap_elem);
        src += k;
        n -= k;
        u.lub_room_left -= k;
        if (u.lub_room_left == 0 && n > 0) {
            if (int32_t r = block_room(u)) return r;
            *u.lub_a_cur++ = static_cast<char>(block_more);
            u.lub_room_left = -1;
        }
    }
    return 0;
}

// ---- segments -----------------------------------------------------------------

int32_t place_segments(LUB &u, const char *src, int64_t n, int64_t swap_elem) {
    while (u.lub_a_cur + n > u.lub_a_buf_limit) {
        int64_t k = u.lub_a_buf_limit - u.lub_a_cur;
        if (swap_elem > 0) k -= k % swap_elem;
        copy_in(u, src, k, swap_elem);
        src += k;
        n -= k;
        if (int32_t r = for__put_su(&u)) return r;
        if (int32_t r = prepare_record(u)) return r;
        char *s = record_start(u);
        s[2] = s[3] = 0;   // a middle segment
    }
    copy_in(u, src, n, swap_elem);
    return 0;
}

// ---- straight to the file -----------------------------------------------------

// Reversed elements go out through a bounded scratch, halved while the
// heap refuses it.
int32_t straight_reversed(LUB &u, const char *src, int64_t n, int64_t e, int64_t after, bool sub) {
    int64_t size = n < reversal_scratch_max ? n : reversal_scratch_max;
    size -= size % e;
    void *scratch = nullptr;
    int32_t got = 0;
    while ((got = for__get_vm(size, 0, &scratch)) != 0) {
        const int64_t half = (size / 2) - (size / 2) % e;
        if (half < e) return got;
        size = half;
    }
    int32_t r = 0;
    while (n > 0 && r == 0) {
        const int64_t k = n < size ? n : size;
        reverse_copy(static_cast<char *>(scratch), src, k, e);
        n -= k;
        src += k;
        r = sub ? write_straight(u, static_cast<char *>(scratch), k, after < 0 ? -1 : n + after)
                : out(u, static_cast<char *>(scratch), k);
    }
    for__free_vm(scratch);
    return r;
}

int32_t straight(LUB &u, const char *src, int64_t n, int64_t swap_elem, int64_t after, bool sub) {
    if (swap_elem > 0) return straight_reversed(u, src, n, swap_elem, after, sub);
    return sub ? write_straight(u, src, n, after) : out(u, src, n);
}

// The record's bytes in the buffer go out and the buffer starts over.  The
// first subrecord's leading word is final when the record's length is known.
int32_t spill_buffer(LUB &u, int64_t after, bool sub) {
    if (int32_t r = write_held_records(u)) return r;
    char *const s = record_start(u);
    const int64_t b = u.lub_a_cur - s;
    u.lub_a_cur = u.lub_a_buf;
    u.lub_a_rec_start = nullptr;
    if (!sub) {
        u.lub_rec_partial = 1;
        u.lub_direct_written += b;
        return b > 0 ? out(u, s, b) : 0;
    }
    if (u.lub_subrec_count == 0 && static_cast<int32_t>(u.lub_room_left) == -1) u.lub_lead_word_pos = lead_word_offset(u);
    if (u.lub_subrec_count == 0 && static_cast<int32_t>(u.lub_room_left) == -1 && after >= 0) {
        const int64_t data = b - 4 + after, limit = subrecord_limit();
        store_length_word(s, static_cast<int32_t>(data > limit ? -limit : data), u.lub_big_endian);
    }
    const int32_t r = write_straight(u, s, b, after);
    if (u.lub_subrec_count == 0 && after >= 0) u.lub_lead_word_final = 1;
    return r;
}

// The default layout's variable records with subrecords, and stream
// records.  A unit that cannot seek writes straight only what it can frame
// with final words: a record whose length is known.
int32_t place_subrecords(LUB &u, const char *src, int64_t n, int64_t swap_elem, int64_t after) {
    const bool sub = u.lub_rectype == rt_subrecords;
    const bool straight_ok = u.lub_seekable || after >= 0 || !sub;
    const int64_t block = block_size(u);
    for (;;) {
        const bool fits = u.lub_a_cur + n <= u.lub_a_buf_limit;
        const int64_t area = u.lub_a_buf_limit - u.lub_a_buf;
        if (fits && (n < block || !straight_ok)) {
            copy_in(u, src, n, swap_elem);
            return 0;
        }
        if (straight_ok && (fits || area >= block)) break;
        const int64_t piece = round16(n);
        int64_t need = piece, minimum = round16(n > 512 ? n : 512);
        if (u.lub_recl / 8 > minimum) minimum = round16(u.lub_recl / 8);
        if (straight_ok) {
            const int64_t cap = block - area;
            if (need > cap) need = cap;
            if (minimum > cap) minimum = cap;
        }
        if (need <= 0 || for__adjust_buffer(&u, need, minimum) != 0) return msg::output_overflows_record;
    }
    // Step by step: into the room while the rest is small, else the buffer
    // out and the rest straight after it.
    while (n > 0) {
        const int64_t room = u.lub_a_buf_limit - u.lub_a_cur;
        if (room > 0 && n < block && (swap_elem == 0 || n <= room)) {
            int64_t k = room < n ? room : n;
            if (swap_elem > 0) k -= k % swap_elem;
            copy_in(u, src, k, swap_elem);
            src += k;
            n -= k;
            continue;
        }
        if (int32_t r = spill_buffer(u, after < 0 ? -1 : n + after, sub)) return r;
        if (n >= block || swap_elem > 0) return straight(u, src, n, swap_elem, after, sub);
    }
    return 0;
}

// Any other layout: a buffer grown when it may grow, else the record
// partly straight to the file (final words when this is its last piece).
int32_t place_grown(LUB &u, const char *src, int64_t n, int64_t swap_elem, int64_t after) {
    if (!u.lub_rec_partial) {
        int64_t minimum = round16(n > 512 ? n : 512);
        if (u.lub_recl / 8 > minimum) minimum = round16(u.lub_recl / 8);
        if (for__adjust_buffer(&u, round16(n), minimum) == 0 && u.lub_a_cur + n <= u.lub_a_buf_limit) {
            copy_in(u, src, n, swap_elem);
            return 0;
        }
        if (!u.lub_recl_default || u.lub_rectype == rt_fixed) return msg::output_overflows_record;
        if (!u.lub_seekable && after != 0) return msg::output_overflows_record;
        char *const s = record_start(u);
        const int64_t b = u.lub_a_cur - s;
        if (after == 0 && (u.lub_rectype == rt_variable || u.lub_rectype == rt_subrecords)) {
            store_length_word(s, static_cast<int32_t>(b - 4 + n), u.lub_big_endian);
            u.lub_lead_word_final = 1;
        } else if (after == 0 && u.lub_rectype == rt_segmented) {
            const int64_t length = b - 2 + n;
            s[0] = static_cast<char>(length & 0xFF);
            s[1] = static_cast<char>((length >> 8) & 0xFF);
            u.lub_lead_word_final = 1;
        } else {
            u.lub_lead_word_pos = lead_word_offset(u);
        }
    }
    if (int32_t r = spill_buffer(u, after, false)) return r;
    u.lub_direct_written += n;
    return straight(u, src, n, swap_elem, after, false);
}

}  // namespace

int32_t place(LUB &u, const char *src, int64_t n, int64_t swap_elem, int64_t after) {
    if (u.lub_layout == layout_blocked) return place_blocked(u, src, n, swap_elem);
    const bool sub = u.lub_layout == layout_subrecords &&
                     (u.lub_rectype == rt_subrecords || u.lub_rectype == rt_stream);
    if (sub) return place_subrecords(u, src, n, swap_elem, after);
    if (u.lub_a_cur + n <= u.lub_a_buf_limit) {
        copy_in(u, src, n, swap_elem);
        return 0;
    }
    if (u.lub_rectype == rt_stream && n >= block_size(u)) {
        if (int32_t r = spill_buffer(u, after, false)) return r;
        u.lub_rec_partial = 0;
        return straight(u, src, n, swap_elem, after, false);
    }
    if (u.lub_rectype == rt_segmented) return place_segments(u, src, n, swap_elem);
    return place_grown(u, src, n, swap_elem, after);
}

int32_t close_block(LUB &u) {
    if (u.lub_room_left < 0) {
        if (int32_t r = block_room(u)) return r;
        *u.lub_a_cur++ = static_cast<char>(block_more);
        u.lub_room_left = block_data;
    }
    if (int32_t r = block_room(u)) return r;
    const int64_t count = block_data - u.lub_room_left;
    const char c = static_cast<char>(count);
    *u.lub_a_cur++ = c;
    // The opening byte lies count + 1 bytes before the closing one: in the
    // buffer, or already in the file.
    // Held records are still in the buffer before the record start.
    char *const s = record_start(u);
    char *const open = u.lub_a_cur - 2 - count;
    if (open >= (u.lub_output_pending ? u.lub_a_buf : s)) {
        *open = c;
    } else {
        const int64_t back = s - open;   // bytes of the file after the opening byte, itself included
        const int64_t here = lseek(u.lub_fd, 0, SEEK_CUR);
        if (here < 0 || !pwrite_all(u.lub_fd, &c, 1, here - back)) {
            u.lub_errno = errno;
            return msg::write_error;
        }
    }
    u.lub_room_left = -1;
    return 0;
}

}  // namespace kestle::wseq
