// What the formatted input statements share: the non-advancing state of a
// READ, the records the item loop asks for, the field reader and the end of
// the statement.  The statement entry (for_rseq_fmt.cpp) reads the first
// record; the item loop (for_rseq_fmt_xmit.cpp) reads the fields
// (for_rseq_fmt_field.cpp) and ends the statement (for_rseq_fmt_end.cpp).
#pragma once

#include <cstdint>

#include "kestle/types/file_entry.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"

namespace kestle::fmt_in {

inline bool in_child(const LUB &u) { return u.lub_child_depth > 0; }

// A READ is non-advancing while its file's non-advancing READ flag is set;
// a unit without an open-file entry, while a child transfer runs on it.
inline bool nonadvancing(const LUB &u) {
    const for_file_entry *e = u.lub_a_file_entry;
    return e != nullptr ? e->read_flag != 0 : in_child(u);
}

// The file offset of a position in the record buffer.
inline int64_t file_offset(const LUB &u, const char *p) { return u.lub_buf_file_pos + (p - u.lub_a_buf); }

// The bytes read ahead after the current pointer, once a field consumed
// some: counted only while a next record is marked.
inline void recount_readahead(LUB &u) {
    u.lub_readahead = u.lub_a_next_rec != nullptr ? u.lub_a_data_end - u.lub_a_cur : 0;
}

// The next record of the statement, read by the input record layer (an
// internal file's next window, 24 past the last): its first column is
// where T counts from.  0 or the layer's message.
int32_t next_record(LUB &u);

// Delivers msgnum through the error disposition rule, unit disposition 1.
int32_t fail(LUB &u, int32_t msgnum);

// The SIZE= count stored into the SIZE= variable at its width.
void store_size(LUB &u);

// The end of the statement: the owned format freed, the file position
// where the next statement starts, SIZE=, an end of record met during a
// field, the release.  0 or the status of the error disposition rule.
int32_t end_statement(LUB &u);

// The field of the data edit descriptor in the ISB read into the element
// (or complex part) at elem of the item: 0, or the status of the error
// disposition rule (the error is then delivered).  Sets *ends when the
// record ran out during the field of a non-advancing READ: the statement
// ends after it.
int32_t read_field(LUB &u, ISB &b, const dsc_itm_info &item, void *elem, bool *ends);

// One call of the item loop (the _xmit entries of formatted input).
int32_t run_items(LUB &u, const int8_t *items, const uint64_t *args);

// Q: the characters left in the record stored into the integer element of
// type tc at elem.
int32_t characters_left(LUB &u, int32_t tc, void *elem);

}  // namespace kestle::fmt_in
