// Private to namelist WRITE (for_wseq_nml*.cpp): the state of one
// statement, the records it fills and the walk over the group descriptor.
//
// External units: the group marker and name, each object (and each
// component of a derived-type object) and the end marker start records of
// their own; a record begins with one blank and ends at the unit's line
// width.  Internal files: the objects follow each other in the file's
// elements, and a value that does not fit the rest of an element moves to
// the next one together with what was written since the last separator, so
// that no value is split across records.
#pragma once

#include <cstdint>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/lub.h"

namespace kestle::nml {

// control_flags bits that only namelist output reads.
inline constexpr uint64_t exact_case = cf::bit(5);     // names as written, not in upper case
inline constexpr uint64_t names_only = cf::bit(6);     // the `?` query: names, no values

// The prefix buffer: a capacity count, the block eight bytes per count.
inline constexpr int64_t prefix_count_step = 5000;
inline constexpr int64_t prefix_bytes_per_count = 8;

// The descriptor's cursors.
struct cursor {
    const int8_t *items;
    const uint64_t *args;
};

// The text of a name item.
struct name_text {
    const char *text;
    int64_t len;
};

struct nml_out {
    LUB *u;                   // null once a failed child call has released an internal unit
    ldir_isb *s;              // the unit's state block: the deferred error
    ISB edit;                 // the converter's edit state
    const wfs_entry *fields;
    uint64_t flags;           // the statement's control_flags
    bool std_mode;            // bit 18: the standard-semantics layout
    bool exact;               // bit 5
    bool names;               // bit 6
    bool internal;            // the records are an internal file's elements
    bool child;               // a child statement of user-defined I/O
    bool fortran;             // FORTRAN carriage control
    bool sep_owed;            // an object or component was written: a separator comes before the next
    bool last_undelimited;    // the last value of the object was undelimited characters
    bool ended = false;       // a child call ended the statement: status is its result
    int32_t status = 0;
    char *end = nullptr;      // the end of the current line
    int64_t origin = -1;      // an external line's first column after its leading blank, from the
                              //   buffer start; -1: not a line of this statement's
    // What the statement owns, freed at its end and on every error path.
    char *prefix = nullptr;   // the prefix buffer (also the unit's)
    int64_t prefix_len = 0;
    char *parent_prefix = nullptr;   // a parent statement's prefix buffer, put back at the end
    int64_t parent_cap = 0;
    char *work = nullptr;     // the work copy of an internal file
    char *var = nullptr;      //   and the variable that receives it
    int64_t var_len = 0;
};

// ---- records (for_wseq_nml_record.cpp) ----

// Finishes the current record when asked (external: for__put_sf, the
// record count; internal: the next element, 27 when none is left), then
// prepares an empty one: blank, and on an external unit the position after
// one leading blank.  0 or a message.
int32_t for__reset_buf(nml_out &o, bool write);

// Room for n characters on the current line: 0 when they fit, after
// starting a new record if needed (on an internal file moving the text
// written since the last separator along); 66 when no record can hold
// them, 27 when an internal file has no record left.  On a delimited
// value's continuation the new record starts in column 1.
int32_t room_for_slow(nml_out &o, int64_t n, bool column1);
inline int32_t room_for(nml_out &o, int64_t n, bool column1 = false) {
    return o.end - o.u->lub_a_cur >= n ? 0 : room_for_slow(o, n, column1);
}

// An internal file's move to its next element for n more characters.
int32_t _for_buffer_reset_is_possible(nml_out &o, int64_t n);

// The end of the line after a change of record or buffer.
void set_line_end(nml_out &o);
// An external line that holds nothing but its leading blank.
bool line_empty(const nml_out &o);

inline void put(nml_out &o, const char *p, int64_t n);
inline void put_char(nml_out &o, char c) { *o.u->lub_a_cur++ = c; }

// An internal file's text since the last separator stays together.
inline void mark_carry(nml_out &o) { o.u->lub_nml_carry = o.u->lub_a_cur - o.u->lub_a_buf; }

// The separator between values and objects: the comma, the semicolon under
// DECIMAL='COMMA', a blank in the compatibility rules of control_flags bit 27.
inline char separator(const LUB &u) { return u.lub_nuf_rules ? ' ' : u.lub_decimal == 2 ? ';' : ','; }

// A name in upper case (ASCII letters only) unless control_flags bit 5;
// the room is the caller's.
void put_name(nml_out &o, name_text name);
char *copy_name(const nml_out &o, name_text name, char *to);

// The decimal text of a subscript, a leading '-' for negatives; NUL-terminated.
int32_t for__itoa(int64_t value, char *text);

// The prefix buffer: taken for the statement (a parent statement's is kept
// aside), grown for a longer prefix, and freed with the parent's put back.
int32_t take_prefix_buffer(nml_out &o);
int32_t reserve_prefix(nml_out &o, int64_t more);
void for__free_prefix_buffer(nml_out &o);

// Everything the statement owns, given back: the work copy copied over the
// variable and freed, the prefix buffer freed.  Before every exit.
void release_buffers(nml_out &o);

// ---- objects (for_wseq_nml_element.cpp) ----

// One object or component, from the value item under the cursor (its name
// item already read); a derived-type object component by component.
// offset moves a component's storage to the element being written.  A
// zero-size array, and a zero-length component, write nothing.  0 or a
// message; a failed child call sets o.ended (o.u is null when it took an
// internal unit with it).
int32_t for__proc_nlist_element(nml_out &o, cursor &c, name_text name, int64_t offset, bool in_list);

// ---- values (for_wseq_nml_values.cpp) ----

// The values of one decoded item after its "=".
int32_t write_values(nml_out &o, const dsc_itm_info &item, const dsc_dims &dims);

// ---- inline definitions ----

inline void put(nml_out &o, const char *p, int64_t n) {
    __builtin_memcpy(o.u->lub_a_cur, p, static_cast<size_t>(n));
    o.u->lub_a_cur += n;
}

}  // namespace kestle::nml
