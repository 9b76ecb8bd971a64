// What the files of the output record layer share: the record type codes,
// the write-all helper every write goes through, the framing helpers and the
// roles of the open-file entry's flag bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/types/file_entry.h"
#include "kestle/types/lub.h"

namespace kestle::records {

// Record type codes.
inline constexpr uint8_t rt_none = 0, rt_fixed = 1, rt_variable = 2, rt_segmented = 3, rt_subrecords = 4,
                         rt_stream = 5, rt_stream_lf = 6, rt_stream_cr = 7, rt_stream_crlf = 8;
// Carriage control (0 counts as NONE).
inline constexpr uint8_t cc_fortran = 1, cc_list = 2, cc_none = 3;
// Unit layout codes the writers tell apart.
inline constexpr int64_t layout_terminal = 1, layout_subrecords = 11;

inline constexpr int64_t default_blocksize = 131072;
// Every record buffer is followed by this text and its NUL.
inline constexpr char guard_text[16] = "@#3#5#7#9#0#3#5";
inline constexpr int64_t guard_bytes = 16;
// The data bytes of one subrecord, and the most a length word of a record
// without subrecords can count (it is read back as a signed word).
inline constexpr int64_t subrecord_max = 2147483639;
inline constexpr int64_t length_word_max = 2147483647;
// The data bytes of one subrecord as the writers use them: subrecord_max,
// lowered only by the tests' seam.
int64_t subrecord_limit();

inline char *record_start(const LUB &u) { return u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf; }
inline char *buffer_end(const LUB &u) { return u.lub_a_buf + u.lub_buf_size; }
inline int64_t block_size(const LUB &u) { return u.lub_blocksize > 0 ? u.lub_blocksize : default_blocksize; }

inline void write_guard(char *buffer, int64_t size) { memcpy(buffer + size, guard_text, guard_bytes); }

// A length word in the unit's byte order.
inline void store_length_word(char *at, int32_t value, bool big_endian) {
    uint32_t v = static_cast<uint32_t>(value);
    if (big_endian) v = __builtin_bswap32(v);
    memcpy(at, &v, 4);
}

// The open-file entry's flag bytes, by the roles the formatted writer gives them.
inline uint8_t &lf_owed(for_file_entry &e) { return e.line_flags[0]; }      // the last line ended in CR only
inline uint8_t &prompt_open(for_file_entry &e) { return e.line_flags[1]; }  // a prompt was left without CR
inline uint8_t &nonadvancing(for_file_entry &e) { return e.pending; }       // with its owner in e.holder
inline uint8_t &continued_line(for_file_entry &e) { return e.output_flag; }
inline bool line_owed(const for_file_entry &e) { return (e.line_flags[0] | e.line_flags[1]) != 0; }

// write(2) in pieces of at most the block size; an interrupted call is
// repeated, a short one followed by one for the rest.  The bytes actually
// written are added to *done; false when a call failed (errno kept).
bool write_all(int fd, const char *p, int64_t n, int64_t block, int64_t *done);

// The buffer reallocated `grow` bytes longer, its guard text after the new
// end and every position it holds moved to the same offset; positions that
// were null stay null.  0 or 41.
int32_t grow_buffer(LUB &u, int64_t grow);

// Makes room for `extra` bytes after the n bytes of the record at s, growing
// the buffer when the record may grow; s follows a moved buffer.  0 or 66.
int32_t room_after_record(LUB &u, char *&s, int64_t n, int64_t extra);

// The length words of a variable record without subrecords: the reserved
// leading word at s and a trailing word after the n bytes (which include
// the leading word); n grows by 4.  66 when the data outgrow a length word.
int32_t frame_length_words(LUB &u, char *s, int64_t &n);

// Hands a finished record to for__write_output and settles what every
// record writer settles after it: the saved errno and 38 on failure, the
// at-end-of-file bit, truncate after write, and the current pointer at the
// next record's start.
int32_t write_record(LUB &u, const char *source, int64_t n);

// Truncate after write: when the unit's bit is set, the file is cut at the
// current offset.  0 or 38 (errno kept).
int32_t truncate_after_write(LUB &u);

// What FORTRAN carriage control makes of a record: the control bytes
// written before its data (in place of its carriage-control character and
// up to 5 bytes before it), whether a CR follows the data, and the line
// state the record leaves on the file.
struct fortran_control {
    char before[5];
    uint8_t before_len;
    bool cr_after;
    enum line_state : uint8_t { lf_owed_after, prompt_after, continued_after } after;
};
fortran_control fortran_carriage(const LUB &u, const for_file_entry *e, char c);

// Message 8 for this module, which ends the program.
int32_t internal_check(int line);

}  // namespace kestle::records
