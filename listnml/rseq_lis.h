// Private to list-directed READ on external units (for_rseq_lis*.cpp) and
// on internal files (for_rint_lis*.cpp): the value scanner, the conversion
// of a value into an element, and the item loop both statements run.
//
// The scanner works in place in the unit's record buffer.  An external
// unit's records come from the record layer; an internal file is one block
// of memory whose records are crossed by moving the record limit.  The
// value at hand lives in the list-directed ISB (its kind in the value
// flags, its text in the field text or, for a pair, the saved texts), so
// that a repeat count serves it again without scanning, across the _xmit
// calls of one statement too.
#pragma once

#include <cstdint>

#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/lub.h"
#include "listnml/ldir_write.h"

namespace kestle::ldir::in {

// An internal file, or a child statement reading on in its parent's internal file.
inline bool is_internal(const LUB &u) { return u.lub_unit == unit::internal || u.lub_unit == unit::child_internal; }

// The separator: the semicolon under DECIMAL='COMMA' (the comma is then
// the decimal character), else the comma.
inline char separator(const LUB &u) { return u.lub_decimal == 2 ? ';' : ','; }

// A blank between values: carriage returns too on an external unit, where
// they stand at record ends; an internal file holds them as data.
inline bool is_blank(const LUB &u, char c) {
    return c == ' ' || c == '\t' || c == '\n' || (c == '\r' && !is_internal(u));
}

// A stream unit's READ starts at its POS= target (where the last statement
// ended unless POS= was given): in the buffer when it holds that byte,
// else by seeking, output still in the buffer written first.  0, 38 or 39.
int32_t position_for_read(LUB &u);

// The next record: read from the file, or the next element of an internal
// file.  0, 24 at the end, or the record layer's message.
int32_t next_record(LUB &u, ldir_isb &s);

// Blanks and record ends skipped up to the next character: 0, the current
// position on it, or the message of the record that could not be had.
int32_t skip_blanks(LUB &u, ldir_isb &s);

// The value for an element of type code `type` found and described in the
// ISB: 0, or the message that ends the statement (also stored as the error).
int32_t find_value(LUB &u, ldir_isb &s, int32_t type);

// The numeric token at the current position: 0 with its length and the
// lexer's state, or 59 (incomplete, or followed by a character that
// cannot follow a number).  The position stays at the token's start.
int32_t number_at(const LUB &u, int64_t *len, uint32_t *lex);

// The end of a run of digits that would not change the lexer's state st.
const char *digit_run(uint32_t st, const char *p, const char *end);

// The value at hand stored into one element (both parts of a complex
// element: imag is its imaginary part): 0 or a message.
int32_t convert(LUB &u, ldir_isb &s, const dsc_itm_info &v, const dsc_itm_info *imag);

// The edit state of one value: its text's width, the entry's field, the
// unit's ROUND mode; an internal file ignores blanks inside real text
// unless control_flags bit 7 says otherwise.
void set_edit(ISB &e, LUB &u, const wfs_entry &f, int64_t w, bool decimal);

// The two-step conversion of text not of the element's kind; `strict`
// applies control_flags bit 37 (external statements).
int32_t cvt_2step(ldir_isb &s, const dsc_itm_info &item, int32_t d, ISB &edit, bool strict);

// The item loop of one call, shared by both statements; at type code 1
// `finish` ends the statement.
int32_t transfer(io_block *blk, const int8_t *items, const uint64_t *args, int32_t (*finish)(LUB &u));

// An error that ends the statement: the work buffer given back, then the
// error disposition rule.
int32_t fail(LUB &u, int32_t n, int32_t iostat = 0);

// The work buffer given back: 0 or the message of the release.
int32_t free_work(ldir_isb &s);

}  // namespace kestle::ldir::in
