// Private to namelist READ (for_rseq_nml*.cpp): the state of one
// statement, the token the lexer fills, the state machine's table and the
// steps the driver runs.
//
// The input is a stream of tokens: group markers, names, "=", values,
// separators, subscript lists, substring ranges, component selectors and
// the queries "?" and "=?".  The lexer reads characters from the unit's
// current record through a push-back ring, so that a look-ahead can be
// taken back, and converts values straight into the form of the object
// they are for.  All of its state lives in the statement (two namelist
// READs in two threads never share it).
//
// Characters are ints: bytes 0 to 255 are data, ch_end the end of the
// input, so that a byte 0xFF in a value stays a byte.
#pragma once

#include <cstdint>

#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"
#include "listnml/nml_object.h"

namespace kestle::nml {

inline constexpr int ch_end = -1;          // the end of the input
inline constexpr int ch_newline = '\n';    // the end of a record

inline constexpr int32_t ring_size = 2000;        // characters that can be pushed back
inline constexpr int64_t text_size = 2000;        // the token buffer as first taken
inline constexpr int64_t number_text_offset = 16; // a number's characters, after its converted value
inline constexpr int64_t number_text_most = 1984;
inline constexpr int32_t stack_entries = 100;     // the context stack, in entries of one pointer

// Token classes: the columns of nml_state_table.
enum tok_class : uint8_t {
    tk_invalid = 0, tk_end = 1, tk_group = 2, tk_name = 3, tk_equals = 4, tk_query = 5, tk_eor = 6,
    tk_integer = 7, tk_numeric = 8, tk_char = 9, tk_logical = 10, tk_complex = 11, tk_subscripts = 12,
    tk_substring = 13, tk_separator = 14, tk_query_values = 15, tk_selector = 16,
    tk_classes = 17,
    tk_none = 0xFF,     // no token yet
};

// States: the rows of nml_state_table.
enum read_state : uint8_t {
    st_error = 0, st_find_group = 1, st_query = 2, st_query_values = 3, st_group_marker = 4,
    st_name_expected = 5, st_object = 6, st_substring = 7, st_subscripts = 8, st_equals = 9, st_value = 10,
    st_end = 11, st_selector = 12,
    st_states = 13,
};

// The next state by the current state and the class of the token read; 0
// is a syntax error.
inline constexpr uint8_t nml_state_table[st_states][tk_classes] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // 0 error
    {0, 11, 4, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0},             // 1 looking for the group
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // 2 query ?
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // 3 query =?
    {0, 11, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},             // 4 after a group marker
    {0, 11, 11, 6, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0},            // 5 in the group, name expected
    {0, 11, 0, 0, 9, 0, 6, 0, 0, 0, 0, 0, 8, 7, 0, 0, 12},            // 6 after an object name
    {0, 11, 0, 0, 9, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},             // 7 after a substring
    {0, 11, 0, 0, 9, 0, 8, 0, 0, 0, 0, 0, 0, 7, 0, 0, 12},            // 8 after subscripts
    {0, 11, 11, 0, 0, 0, 9, 10, 10, 10, 10, 10, 0, 0, 10, 0, 0},      // 9 after =
    {0, 11, 11, 6, 0, 2, 10, 10, 10, 10, 10, 10, 0, 0, 10, 3, 0},     // 10 after a value
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // 11 end
    {0, 11, 0, 6, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // 12 after a component selector
};

struct nml_subscript {
    int64_t lower;
    int64_t upper;
    int64_t stride;       // the declared byte stride times the stride written
};

// The token: reset before each one.  A converted value stands at the start
// of the text buffer (a complex value's parts one after the other);
// characters of a name, a string or a logical value from the start too.
struct nml_token {
    char *text;                   // write position in the text buffer
    int64_t length;               // text bytes, or the size of a converted value
    int64_t repeat;               // r of an r* prefix; 0 when none
    int32_t subscript_count;
    nml_subscript subscripts[dsc_max_rank];
    int64_t substring_lower;      // 1 when omitted
    int64_t substring_upper;      // 0 when omitted: the element length
    uint8_t cls;                  // tok_class
    uint8_t target_type;          // type code of the object the next value is for
    uint8_t null_flag;            // an r* null value
    int32_t component_mode;       // subscripts of a derived-type level: "(" always starts a list
};

// The push-back ring and the reference flags of the lexer.
struct nml_lexer {
    int16_t ring[ring_size];      // the last characters delivered
    int32_t current;              // index of the character delivered last
    int32_t count;                // characters that may be pushed back
    int32_t ungot;                // pushed-back characters waiting
    int64_t f77_upper_bounds;     // no section colon or selector in this reference: walks run to the array's end
    int64_t selector_period;      // "." used as a component selector in this reference
    int64_t selector_percent;     // "%" used
};

// The descriptor's cursors.
struct nml_cursor {
    const int8_t *items;
    const uint64_t *args;
};

struct nml_read {
    LUB *u;
    uint64_t flags;               // the statement's control_flags
    bool std_mode;                // bit 18
    bool internal;
    bool child;
    bool eor_delivered;           // the current record's end was delivered
    bool at_end;                  // the input has ended
    char *saved_rec_start;        // the unit's record start before the statement
    nml_lexer lex;
    nml_token tok;
    char *buf;                    // the token's text buffer
    int64_t buf_size;
    nml_cursor group_at;          // the group name item (the queries write the group from there)
    nml_cursor objects;           // the first object's name item
    const char *group_name;
    int64_t group_len;
    nml_object obj;               // the object of the current reference
    int64_t values_taken;         // values (and nulls) given to the current reference
    uint8_t state;
    uint8_t prev_state;
    uint8_t prev_class;
};

// ---- the character source and the ring (for_rseq_nml_source.cpp) ----

// The next character through the ring: 0, or the message of a record that
// could not be read.  The common case, a fresh byte of an external unit's
// record, is taken inline.
int32_t lex_getc_slow(nml_read &r, int *c);
inline int32_t for__lex_getc(nml_read &r, int *c) {
    nml_lexer &x = r.lex;
    LUB &u = *r.u;
    if (x.ungot == 0 && !r.internal && u.lub_a_cur < u.lub_a_buf_limit) {
        const int ch = static_cast<unsigned char>(*u.lub_a_cur++);
        x.current = x.current + 1 == ring_size ? 0 : x.current + 1;
        x.ring[x.current] = static_cast<int16_t>(ch);
        if (x.count < ring_size) ++x.count;
        *c = ch;
        return 0;
    }
    return lex_getc_slow(r, c);
}
// n characters pushed back; 0, or 17 when the ring does not hold them.
inline int32_t unget(nml_read &r, int32_t n) {
    nml_lexer &x = r.lex;
    if (n > x.count) return msg::nml_syntax;   // a look-ahead longer than the ring
    x.current -= n;
    if (x.current < 0) x.current += ring_size;
    x.ungot += n;
    x.count -= n;
    return 0;
}
// A look-ahead taken back whole.  A run of one blank, tab or record end
// is kept as one character, so that a word followed by a long run of
// blanks still fits the ring: the tokens read again are the same.
struct lookahead {
    explicit lookahead(nml_read &reader);
    // The next character, kept: 0 or the message of a record not read.
    int32_t get(int *c);
    // Everything read delivered again: 0, or 17 when the characters kept
    // do not fit the ring.
    int32_t give_back();

    nml_read &r;
    int32_t count0, current0;     // the ring before the look-ahead
    int32_t read = 0;             // characters read
    int32_t kept_n = 0;           // characters kept
    bool overflow = false;
    int16_t kept[ring_size];
};

// A comment: the rest of the record passed over, nothing before it can be
// pushed back any more.
void comment(nml_read &r);
// Input that cannot belong to the group passed over: the rest of an
// external unit's record, up to the next "&" in an internal file.
void skip_nml_buffer(nml_read &r);
// In the f77rtl rules a group marker counts only in column 2.
bool in_column_2(const nml_read &r);
// The token buffer made large enough for n bytes from its start: 0 or 41.
int32_t grow_text(nml_read &r, int64_t n);

// ---- the driver (for_rseq_nml.cpp) ----

// The next token read (the token reset first, in the component mode given)
// and the state moved by nml_state_table, the state before it kept as the
// previous state: 0, or the message of a lexer failure (17, or 41), with
// the state then 0.  The caller's error delivery frees the buffers.
int32_t for__get_next_state(nml_read &r, int32_t component_mode);

// ---- the lexer (for_rseq_nml_lex.cpp) ----

// The next token of the statement in the token: 0 or a message (17 for
// every syntax error; a read error or a conversion error passes through).
int32_t for__nml_lex(nml_read &r, int32_t state);

// 0 when the text ahead is a name followed by "=", 1 when it is not, or
// the message of a read error (as a negative number); everything it read
// is pushed back.
int32_t scan_ahead_is_identifier(nml_read &r);

// ---- values (for_rseq_nml_values.cpp) ----

// A number (or a repeat count) from the next character on, converted for
// the token's target into `at`: 0 or a message.  *done is false when a
// repeat count was taken and the value follows it.
int32_t process_numeric(nml_read &r, char *at, bool *done);
// A logical value: 0 or a message.
int32_t process_logical(nml_read &r);
// An undelimited character value: 1 when one was scanned, 0 when the text
// is something else (nothing consumed), or a negative message.
int32_t process_nondelim_char(nml_read &r, bool not_a_name);
// A complex value after "(": 0 or a message.
int32_t process_complex(nml_read &r);
// A quoted string after its quote: 0 or a message.
int32_t process_quoted(nml_read &r, int quote);

// ---- subscripts and substrings (for_rseq_nml_index.cpp) ----

int32_t process_index(nml_read &r);
int32_t process_substring(nml_read &r);

// ---- the object and the values (for_rseq_nml_assign.cpp) ----

// The element walk: 0 while inside the section, 1 when it has passed the
// last element (also for a scalar).
int32_t bump_up_an_indecie(nml_object &o, bool f77_upper_bounds);
// The address of the current element.
char *element_address(const nml_object &o);
// One converted value into the element at o.address: 0 or 48.
int32_t do_nml_copy(const nml_object &o, char *element, const nml_token &t);
// The top-level assigner of the token just read: 0 or a message.
int32_t assign_value(nml_read &r);

// ---- lookups and checks (for_rseq_nml_object.cpp) ----

// The object named by the token: 0, or 19 when the group has none, or 17
// for a derived-type object (component paths are not read yet).
int32_t lookup_object(nml_read &r);
int32_t check_substring(nml_read &r);
int32_t check_subscripts(nml_read &r);
// Names compare with ASCII letters folded unless control_flags bit 5.
bool same_name(const char *a, int64_t alen, const char *b, int64_t blen, bool exact);

// The context stack of derived-type levels, freed: 0 or the free's message.
int32_t for__free_nml_buffer(LUB *lub);

}  // namespace kestle::nml
