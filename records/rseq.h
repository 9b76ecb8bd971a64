// What the files of unformatted sequential READ share: the bookkeeping of
// every record read, the checks of the control words and bytes that frame
// a record, and the paths that move a piece of an item out of the record.
//
// The record's data lie from the current pointer to the record limit.  A
// record that continues past them (segments, subrecords, a stream, a long
// record, length-byte blocks) is followed by the path of its framing.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/types/lub.h"
#include "records/record_layer.h"
#include "records/wseq.h"

struct io_block;

namespace kestle::rseq {

inline bool in_child(const LUB &u) { return u.lub_child_depth > 0; }

// Message numbers of this statement.
inline constexpr int32_t segmented_format = 35;     // a segmented record that does not begin with its first segment
inline constexpr int32_t conversion_failed = 95;    // info only: the statement goes on
inline constexpr int32_t illegal_structure = 605;   // a length-byte-blocked file that is not one
inline constexpr int32_t too_many_bytes = 620;      // a length-byte-blocked record shorter than the list

// ---- segments -----------------------------------------------------------------

// The 16-bit little-endian control word of a segment at p.
inline uint16_t segment_control(const char *p) {
    const auto *b = reinterpret_cast<const uint8_t *>(p);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}
// A record begins with its first segment: control word 1 (more follow) or
// 3 (the only one).
inline bool first_segment(uint16_t control) { return (control & ~uint16_t{2}) == 1; }
// The segment is the record's last: 2, 3, or 26 (the old end-of-file mark).
inline bool last_segment(uint16_t control) { return control == 2 || control == 3 || control == 26; }

// ---- length-byte blocks ----------------------------------------------------------

inline constexpr int64_t layout_blocked = 7;
inline constexpr uint8_t block_more = 129;      // 128 data bytes, more blocks follow
inline constexpr uint8_t block_eof = 130;       // where a leading byte is due: the end of the file
inline constexpr uint8_t block_none = 131;      // the reader stands before a record's first block
inline constexpr int64_t block_data = 128;
inline constexpr char file_header = 'K';

// A leading control byte: 0 to 128 (the last block, its data count) or 129.
inline bool leading_byte_valid(uint8_t b) { return b <= block_more; }
// The data bytes of the block a leading byte opens.
inline int64_t block_room(uint8_t leading) { return leading == block_more ? block_data : leading; }
// A block closes with the same byte it opened with.
inline bool trailing_byte_matches(uint8_t leading, uint8_t trailing) { return leading == trailing; }

// ---- records -----------------------------------------------------------------------

// A segmented record checked for its first segment and entered past its
// control word.  0 or 35.
int32_t enter_first_segment(LUB &u);

// After every record read for the statement: the record counted, its start
// kept, and a segmented record entered.  0 or 35.
inline int32_t record_read(LUB &u) {
    ++u.lub_recnum;
    u.lub_a_line_start = u.lub_a_cur;
    u.lub_no_record = 0;
    return u.lub_rectype == records::rt_segmented ? enter_first_segment(u) : 0;
}

// The record a READ deferred, read now: straight into target (length
// bytes) when the input layer can, else into the buffer; then counted.
// 0 or a message number.
int32_t read_pending_record(LUB &u, void *target, int64_t length);

// The item loop of one call: 0 at type code 2 (*open set: the statement
// goes on), else the statement's status.
int32_t read_items(io_block *blk, const int8_t *items, const uint64_t *args, bool *open);

// The file offset of position p of the buffer.
inline int64_t file_offset(const LUB &u, const char *p) { return u.lub_buf_file_pos + (p - u.lub_a_buf); }

// The bytes of the current record (or segment, subrecord, block of a
// stream) still in the buffer.
inline int64_t in_buffer(const LUB &u) {
    return u.lub_a_cur != nullptr && u.lub_a_buf_limit > u.lub_a_cur ? u.lub_a_buf_limit - u.lub_a_cur : 0;
}

// n bytes of the record from the current pointer, reversed in elements of
// swap_elem bytes when it is above 0.
inline void copy_out(LUB &u, char *dest, int64_t n, int64_t swap_elem) {
    if (swap_elem > 0) wseq::reverse_copy(dest, u.lub_a_cur, n, swap_elem);
    else memcpy(dest, u.lub_a_cur, static_cast<size_t>(n));
    u.lub_a_cur += n;
}

// A piece that the buffer does not hold whole: what it holds, then the
// record's next segments, subrecords or stream blocks.  0 or a message number.
int32_t take_across(LUB &u, char *dest, int64_t n);

// A piece of n bytes taken from the buffer and, when it runs out, from the
// record's next segment, subrecord or stream block.  swap_elem > 0
// reverses elements of that size while copying when the piece lies wholly
// in the buffer; *swapped says whether it did.  0 or a message number.
inline int32_t take_buffered(LUB &u, char *dest, int64_t n, int64_t swap_elem, bool *swapped) {
    *swapped = false;
    if (in_buffer(u) < n) return take_across(u, dest, n);
    copy_out(u, dest, n, swap_elem);
    u.lub_rec_left -= n;
    *swapped = swap_elem > 0;
    return 0;
}

// A piece of a long record (read piecewise): the part in the buffer, then
// straight from the file.  0 or a message number.
int32_t take_long(LUB &u, char *dest, int64_t n);

// The rest of the current record passed over by its framing, so that the
// next read starts at the next record.  skip_done: the length-byte-blocked
// reader already reached the record's end.  0 or a message number.
int32_t skip_record_rest(LUB &u, bool skip_done);

// Whether the record goes on after the current pointer in a way the next
// read would not pass over by itself: segments, blocks, a long record, or
// further subrecords.
inline bool record_goes_on(const LUB &u) {
    return u.lub_rectype == records::rt_segmented || u.lub_layout == layout_blocked || u.lub_long_record ||
           (u.lub_layout == records::layout_subrecords && u.lub_subrec_continued);
}

}  // namespace kestle::rseq
