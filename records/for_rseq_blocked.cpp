// The reader of the length-byte-blocked layout: a file that begins with
// 'K' and holds each record as a chain of blocks {control byte, data, the
// same control byte}; 129 opens a full block of 128 bytes that more blocks
// follow, 0 to 128 the record's last block with its data count, and 130
// where a block is due ends the file.  The unit reads the file as a
// stream: each buffer of it comes from for__get_s.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/rseq.h"

namespace {

using namespace kestle;
using namespace kestle::rseq;

// The next bytes of the file in the buffer when it is used up.  A buffer
// refill is no record: the statement counted its record when it began.
int32_t refill(LUB &u) {
    if (in_buffer(u) > 0) return 0;
    if (const int32_t r = for__get_s(&u, nullptr, nullptr)) return r;
    u.lub_a_line_start = u.lub_a_cur;
    u.lub_no_record = 0;
    u.lub_at_file_start = 0;
    return 0;
}

int32_t next_byte(LUB &u, uint8_t *b) {
    if (const int32_t r = refill(u)) return r;
    *b = static_cast<uint8_t>(*u.lub_a_cur++);
    return 0;
}

enum class block_end { more, record_done };

// The block just used up is closed by its trailing byte, and the next one
// opened by its leading byte.  0 or a message number; *end says whether
// the record's last block was the one closed.
int32_t next_block(LUB &u, block_end *end) {
    *end = block_end::more;
    if (u.lub_block_ctl != block_none) {
        uint8_t trailing = 0;
        if (const int32_t r = next_byte(u, &trailing)) return r;
        if (!trailing_byte_matches(u.lub_block_ctl, trailing)) return illegal_structure;
        if (u.lub_block_ctl != block_more) {
            *end = block_end::record_done;
            return 0;
        }
        u.lub_block_ctl = block_none;
    }
    uint8_t leading = 0;
    if (const int32_t r = next_byte(u, &leading)) return r;
    if (leading == block_eof) return msg::end_of_file;
    if (!leading_byte_valid(leading)) return illegal_structure;
    u.lub_block_ctl = leading;
    u.lub_room_left = block_room(leading);
    return 0;
}

int32_t read_blocks(LUB &u, int64_t *remaining, char **dest, int32_t *skip, bool last_piece) {
    for (;;) {
        if (*remaining == 0 && !*skip) {
            if (!last_piece) return 0;
            // The list ends inside this record: on to its last block.
            *remaining = 32767;
            *skip = 1;
        }
        if (u.lub_room_left == 0) {
            block_end end{};
            if (const int32_t r = next_block(u, &end)) return r;
            if (end == block_end::record_done) return *skip ? 0 : too_many_bytes;
            continue;
        }
        if (const int32_t r = refill(u)) return r;
        int64_t n = in_buffer(u);
        if (n > u.lub_room_left) n = u.lub_room_left;
        if (n > *remaining) n = *remaining;
        u.lub_room_left -= n;
        if (!*skip) {
            memcpy(*dest, u.lub_a_cur, static_cast<size_t>(n));
            *dest += n;
            *remaining -= n;
            u.lub_rec_left -= n;
        }
        u.lub_a_cur += n;
    }
}

}  // namespace

int32_t for__read_ufseq(LUB *lub, int64_t *remaining, char **destination, int32_t *skip,
                        int32_t complex_half_pending, int64_t piece_count, int32_t next_type, int32_t *disposition,
                        int32_t *message, int32_t *iostat) {
    const bool last_piece = next_type == tc_end_stmt && !complex_half_pending && piece_count <= 1;
    const int32_t r = read_blocks(*lub, remaining, destination, skip, last_piece);
    if (r != 0) {
        *disposition = 1;
        *message = *iostat = r;
    }
    return r;
}
