// What list-directed WRITE on external units (for_wseq_lis*.cpp) and on
// internal files (for_wint_lis*.cpp) share: the kinds of values by type
// code, the converter's edit state, the walk over the values of one item,
// the complex parts and the compact numeric fields.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/lub.h"

namespace kestle::ldir {

// control_flags bit 44: every real and complex value takes the standard G rule.
inline constexpr uint64_t option_44 = cf::bit(44);

// The buffer each part of a complex value is formatted into, and the
// widest part the tables give.
inline constexpr int part_buffer = 64;

// How list-directed output treats a type code.
enum class value_kind : uint8_t {
    none,        // no field in the table: message 48
    refused,     // a field, but not a value this output writes: message 38
    integer, logical, real, complex, character, udio,
};

namespace detail {
// The accepted groups, and the codes that have a field but are no value
// this output writes; the rest have no field.
struct kind_table {
    value_kind k[wfs_entries]{};
    constexpr kind_table() {
        for (int tc : {27, 30, 41, 47, 49, 51, 57}) k[tc] = value_kind::refused;
        for (int tc = 5; tc <= 12; ++tc) k[tc] = value_kind::integer;
        for (int tc = 13; tc <= 17; ++tc) k[tc] = value_kind::logical;
        for (int tc : {25, 26, 45, 46, 48, 50}) k[tc] = value_kind::real;
        for (int tc : {28, 29, 31, 40, 42, 43, 44, 52}) k[tc] = value_kind::complex;
        k[tc_char] = value_kind::character;
        k[tc_udio] = value_kind::udio;
    }
};
inline constexpr kind_table kinds{};
}  // namespace detail

inline value_kind kind_of(int32_t type) {
    return type >= 0 && type < wfs_entries ? detail::kinds.k[type] : value_kind::none;
}

// A formatted unit carries one state block behind both of its statement
// states, as the opening code gives it; a unit connected without one gets
// it here.  0, 41, or 48 in a child statement whose parent has only the
// formatted view.
int32_t take_state_block(LUB &u);

// A stream unit's statement starts at its POS= target (the current
// position unless POS= was given): output still in the buffer is written
// before the descriptor moves.  0 or 38 (errno kept in the unit).
int32_t position_stream(LUB &u);

// The statement's state cleared: every field the state block defines (the
// room after them is input's, which sets what it uses).
void clear_state(ldir_isb &s, LUB &u);

// The first item of an internal statement made the unit's buffer: the
// variable's elements are its records (one for a scalar), records left
// counts them, the current one included.  0, or 48 for an item that is no
// variable.
int32_t take_internal_file(LUB &u, const dsc_itm_info &file, const dsc_dims &dims);

// The field table of the unit: the compatibility dialect's, or the standard one.
inline const wfs_entry *fields_of(const LUB &u) { return u.lub_nuf_format ? for__wfs_nuf_table : for__wfs_table; }

inline const wfs_entry &field_of(const wfs_entry *fields, int32_t type) {
    static constexpr wfs_entry none{};
    return type >= 0 && type < wfs_entries ? fields[type] : none;
}

// The edit state of a statement's values: the unit's ROUND and SIGN modes
// and the list-directed G rules (the unit's compact zero rule of bit 39,
// the standard rule in standard-semantics mode or under option 44).
void prepare_edit(ISB &edit, LUB &u, bool option44);
// The field of one value: Iw.1 for integers (zero prints as 0), Lw,
// Gw.dEe with scale factor 1 for reals; left-justified on request.
void load_edit(ISB &edit, const wfs_entry &f, value_kind k, bool no_leading_blanks);

// 63 is kept to the statement's end (unless the unit ignores it) and the
// value counts as written; any other number is returned.
int32_t defer_conversion_error(int32_t r, LUB &u, ldir_isb &s);

// Normalises a formatted field to exactly one leading blank; returns its
// new length.  A field without any blank grows by one byte, for which the
// caller leaves room.
int32_t ensure_one_leading_blank_before_data(char *field, int32_t len);

// The length of a left-justified text: up to its first blank, at most w.
int64_t text_length(const char *text, int64_t w);

// The values of one decoded item, in order: elements, or for the complex
// type codes their parts (the imaginary part always at the real part's
// address plus the part size).
struct value_walk {
    dsc_itm_info item;
    dsc_dims dims;
    int64_t index[dsc_max_rank];
    int64_t count = 0;        // values still to come
    int64_t done = 0;
    char *element = nullptr;  // the current element of an explicit-bounds array
    int64_t size = 0;         // one value: an element, a part, a character length
    bool bounds = false;
    bool complex = false;
};

// Sets the walk up for the item just decoded: the number of its values,
// 0 when it is skipped (an array without elements; in standard-semantics
// mode a contiguous one also sets the unit's empty-item mark).
void start_walk(value_walk &w, LUB &u);
// The next value as an item of its own; marks the element transferred.
dsc_itm_info next_value(value_walk &w, LUB &u);

// One part of a complex value, formatted without leading blanks into a
// blank buffer; its text length stored.  0 or the converter's message
// (63 already deferred).
int32_t format_part(const dsc_itm_info &part, ISB &edit, const wfs_entry &f, LUB &u, ldir_isb &s,
                    char (&text)[part_buffer], int64_t *len);

// A compact field, formatted aside since its text may be one byte longer
// than the field: an integer or logical with exactly one leading blank, a
// real as a blank and its left-justified text; its length stored.  0 or the
// converter's message (63 already deferred).
inline constexpr int compact_buffer = part_buffer + 1;
int32_t format_compact(const dsc_itm_info &v, ISB &edit, const wfs_entry &f, value_kind k, LUB &u, ldir_isb &s,
                       char (&field)[compact_buffer], int64_t *len);

// The separator between the parts of a complex value.
inline char pair_separator(const LUB &u) { return u.lub_decimal == 2 ? ';' : ','; }

}  // namespace kestle::ldir
