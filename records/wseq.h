// What the files of unformatted sequential WRITE share.
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/lub.h"

namespace kestle::wseq {

// Layout code of the length-byte-blocked layout and its control bytes.
inline constexpr int64_t layout_blocked = 7;
inline constexpr uint8_t block_more = 129, block_eof = 130;
inline constexpr int64_t block_data = 128;
inline constexpr char file_header = 'K';

inline bool in_child(const LUB &u) { return u.lub_child_depth > 0; }

// The record preparation of a new record (and of the next buffer of a
// record written in pieces): current pointer and limit by record type.
// 0 or message 8.
int32_t prepare_record(LUB &u);

// The file offset a leading word written now lands at.
int64_t lead_word_offset(const LUB &u);

// The straight writes of a record: `after` counts the record's data bytes
// that follow these n (-1 when not known yet); with it known, every leading
// word is written with its final value and never patched.
int32_t write_straight(LUB &u, const char *source, int64_t n, int64_t after);

// Held records (the buffer start to the record start) written now, the
// record staying where it is in the buffer.  0 or 38.
int32_t write_held_records(LUB &u);

// pwrite in full: interrupted and short calls continued.  False on failure
// (errno kept).
bool pwrite_all(int fd, const char *p, int64_t n, int64_t at);

}  // namespace kestle::wseq

KESTLE_BEGIN_C
// Test seam: the subrecord limit in force, 0 restoring the real one.  Not
// declared in any public header: compiled programs never call it.
KESTLE_EXPORT void kestle_seam_subrecord_limit(int64_t limit);
KESTLE_END_C

namespace kestle::wseq {

// Places n bytes of the current record: into the buffer, in length-byte
// blocks, as segments, or straight to the file.  swap_elem > 0 reverses
// every element of that size on the way.  after: the record's data bytes
// that follow (-1 when not known).  0 or a message number.
int32_t place(LUB &u, const char *src, int64_t n, int64_t swap_elem, int64_t after);

// Closes the open length-byte block of the record.  0 or a message number.
int32_t close_block(LUB &u);

// Reverses every element of size e from src into dst (n bytes); dst may
// be src itself.
void reverse_copy(char *dst, const char *src, int64_t n, int64_t e);

// The items whose elements a big-endian unit of convert kind 0 stores
// reversed: integers, logicals, reals and complexes of 2 bytes or more.
inline bool reversed_item(const LUB &u, int tc, int64_t elem_size) {
    const bool numeric = (tc >= 5 && tc <= 17) || (tc >= 25 && tc <= 31) || (tc >= 40 && tc <= 48) ||
                         (tc >= 50 && tc <= 52);
    return u.lub_big_endian && u.lub_convert == 0 && elem_size >= 2 && numeric;
}

}  // namespace kestle::wseq
