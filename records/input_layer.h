// What the files of the input record layer share: the read-ahead the
// buffer holds, the helpers that fill and compact it, and the check of a
// length word read from a file.
//
// The buffer's input state, kept by every reader of sequential records:
//   - with the read-ahead bit set, [buffer start, read-ahead end) holds the
//     file's bytes from the buffer file position on, and the descriptor's
//     offset is the file offset of the read-ahead end;
//   - the next-record mark (when set) is where the next record starts, and
//     everything from it to the read-ahead end is unconsumed;
//   - with the bit clear the buffer holds no input, and the buffer file
//     position is the descriptor's offset.
// The file offset of any position p of the buffer is therefore
// buffer file position + (p - buffer start).
#pragma once

#include <cstdint>

#include "kestle/types/lub.h"
#include "records/record_layer.h"

namespace kestle::records::input {

// The partial-read bit: set while a long record is read piecewise.
inline void set_partial_read(LUB &u, bool on) { u.lub_in_record = on ? 1 : 0; }

// The first unconsumed byte of the read-ahead: the next-record mark, the
// read-ahead end when no mark is set, null when the buffer holds no input.
inline char *unread_start(const LUB &u) {
    if (!u.lub_read_ahead || u.lub_a_data_end == nullptr) return nullptr;
    return u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_data_end;
}

// The unconsumed bytes from the next-record mark on.
inline int64_t at_hand(const LUB &u) {
    const char *from = unread_start(u);
    return from != nullptr && from < u.lub_a_data_end ? u.lub_a_data_end - from : 0;
}

// The unread part moved to the buffer start, which becomes the mark; the
// buffer file position follows.  Held output is never overwritten: the
// callers write it first.
void compact(LUB &u);

// The whole buffer given up: nothing of it is unconsumed any more, and the
// descriptor's offset is the new buffer file position.
void drop(LUB &u);

// One read(2) loop into dest of at most n bytes, as for__read_input makes
// it: 0 with *got set (0 at the end of the file), or 39 with the unit's
// saved errno.
int32_t read_some(LUB &u, char *dest, int64_t n, int64_t *got);

// Reads after the read-ahead end until `need` bytes lie from the mark on:
// the caller has compacted the buffer and made it large enough.  0, 24
// when the file had nothing left at all, 39 when it ended inside the record
// or a read failed.  With `grow_to` above the buffer size the buffer grows
// as the bytes arrive, never beyond it (98 when it cannot).
int32_t fill(LUB &u, int64_t need, int64_t grow_to);

// The buffer grown to `size` bytes (never shrunk): 0 or 98.
int32_t grow_to(LUB &u, int64_t size);

// The record [start, limit) delivered, the next one starting at next.
void deliver(LUB &u, char *start, char *limit, char *next);

// A length word as a count of data bytes: 0, or 39 when it cannot be
// (the least 32-bit value, more than `most`, or, on a seekable file, more
// than the file holds after the `after` bytes at hand).
int32_t check_length(LUB &u, int64_t length, int64_t most, int64_t after);

// The 4-byte length word at p in the unit's byte order.
inline int32_t length_word(const LUB &u, const char *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    if (u.lub_big_endian) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

// Reads straight into dest, bypassing the buffer (which holds no input),
// until n bytes came or the file ended: 0 with *done set, or 39.
int32_t read_straight(LUB &u, char *dest, int64_t n, int64_t *done);

// Passes over n bytes of the file after the buffer (which holds no input):
// by seeking, or by reading a pipe through.  0 or 39.
int32_t skip_file_bytes(LUB &u, int64_t n);

// Nothing left to read: 24, or 781 for a later image reading unit '*'.
int32_t end_of_file(const LUB &u);

// The end-of-file mark of a record: the record number rises and 24.
int32_t end_of_file_mark(LUB &u);

// Readers of the record types.
int32_t get_terminated(LUB &u);
int32_t get_stream(LUB &u);
int32_t get_variable(LUB &u, const int8_t *items, const uint64_t *args);
int32_t get_segmented(LUB &u);
int32_t get_fixed(LUB &u);

inline constexpr char ctrl_z = 26;

}  // namespace kestle::records::input
