// The objects of a namelist group: each written as its name, "=" and its
// values; a derived-type object component by component, each component
// named by the object's name (with the subscripts of the element, when the
// object has more than one), a percent sign and the component's name.
//
// A separator goes between two objects or components that were written:
// it ends the record of the one before (external units), so that every
// object and every component starts a record of its own.  One that writes
// nothing (a zero-size array, a zero-length component) leaves no separator
// behind.

#include <cstring>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/for_wseq_nml.h"

namespace kestle::nml {
namespace {

int32_t decode(cursor &c, dsc_itm_info &item, dsc_dims &dims) {
    return for__desc_ret_item(&c.items, &c.args, &item, &dims);
}

bool is_array(const dsc_dims &d) { return d.pass_class >= pc_run && d.pass_class <= pc_bounds_elem_len; }
bool has_bounds(const dsc_dims &d) { return d.pass_class == pc_bounds || d.pass_class == pc_bounds_elem_len; }

// A value item of an object: data, not a marker of the descriptor.
bool is_value(int32_t type) {
    return type != tc_end_stmt && type != tc_end_call && type != tc_no_data && type != tc_dt_open &&
           type != tc_dt_close;
}

int32_t pay_separator(nml_out &o) {
    if (!o.sep_owed) return 0;
    o.sep_owed = false;
    if (const int32_t r = room_for(o, 1)) return r;
    put_char(o, separator(*o.u));
    mark_carry(o);
    return o.internal ? 0 : for__reset_buf(o, true);
}

// The prefix and the name.  A pair longer than the rest of the line is
// written in pieces: each piece of the prefix ends with its '%' and starts
// a new record when it does not fit; the name, with room for the "=" after
// it, likewise.
int32_t put_path(nml_out &o, const char *prefix, int64_t plen, name_text name) {
    LUB &u = *o.u;
    if (o.end - u.lub_a_cur > plen + name.len) {
        if (plen > 0) put(o, prefix, plen);
        if (name.len > 0) put_name(o, name);
        return 0;
    }
    for (int64_t at = 0; at < plen;) {
        const void *pct = memchr(prefix + at, '%', static_cast<size_t>(plen - at));
        const int64_t piece = pct != nullptr ? static_cast<const char *>(pct) - (prefix + at) + 1 : plen - at;
        if (const int32_t r = room_for(o, piece)) return r;
        put(o, prefix + at, piece);
        at += piece;
        mark_carry(o);   // an internal file keeps a piece where it is
    }
    if (name.len == 0) return 0;
    if (const int32_t r = room_for(o, name.len + 1)) return r;
    put_name(o, name);
    return 0;
}

// The name is followed by blanks up to the next multiple of 8 of its
// length on an external unit (as far as the line goes, keeping the column
// of the "=" that the name's room included), then "=".
int32_t put_equals(nml_out &o, int64_t name_len) {
    LUB &u = *o.u;
    if (!o.internal) {
        int64_t pad = 8 - name_len % 8;
        const int64_t room = o.end - u.lub_a_cur - 1;
        if (pad > room) pad = room > 0 ? room : 0;
        memset(u.lub_a_cur, ' ', static_cast<size_t>(pad));
        u.lub_a_cur += pad;
    }
    if (const int32_t r = room_for(o, 1)) return r;
    put_char(o, '=');
    return 0;
}

// A component list not written: its items up to the type-61 item that
// closes it, nested lists included.
int32_t skip_list(cursor &c) {
    for (int depth = 1; depth > 0;) {
        dsc_itm_info item;
        dsc_dims dims;
        if (const int32_t r = decode(c, item, dims)) return r;
        if (item.type == tc_dt_open) ++depth;
        else if (item.type == tc_dt_close) --depth;
        else if (!is_value(item.type)) return msg::invalid_argument;   // the descriptor ends inside the list
    }
    return 0;
}

// A derived type with user-defined I/O: the object's name (the prefix
// without its final '%') and "= ", then the child procedure writes it.
int32_t write_udio(nml_out &o, dsc_itm_info v, int64_t offset) {
    if (const int32_t r = pay_separator(o)) return r;
    const int64_t plen = o.prefix_len > 0 && o.prefix[o.prefix_len - 1] == '%' ? o.prefix_len - 1 : o.prefix_len;
    if (const int32_t r = put_path(o, o.prefix, plen, {nullptr, 0})) return r;
    o.sep_owed = true;
    // The query lists names; it calls no procedure of the program.
    if (o.names) return 0;
    if (const int32_t r = room_for(o, 2)) return r;
    put(o, "= ", 2);
    v.addr = static_cast<char *>(v.addr) + offset;
    const bool internal_unit = o.internal;
    if (const int32_t r = for__udio_nml(o.u, &v, 1)) {
        // The statement has ended: an internal unit is gone with it.
        o.ended = true;
        o.status = r;
        if (internal_unit) o.u = nullptr;
    }
    return 0;
}

// The subscripts of the element an index vector names, "(i,j,...)", as
// 64-bit numbers; its length.
int64_t subscripts(const dsc_dims &d, const int64_t *index, int64_t ordinal, char *text) {
    int64_t n = 0;
    text[n++] = '(';
    if (has_bounds(d)) {
        for (int32_t k = 0; k < d.rank && k < dsc_max_rank; ++k) {
            if (k > 0) text[n++] = ',';
            n += for__itoa(index[k], text + n);
        }
    } else {
        n += for__itoa(ordinal, text + n);
    }
    text[n++] = ')';
    return n;
}

// The widest subscript text: 31 numbers of a sign and 19 digits, their
// commas and the parentheses.
constexpr int subscripts_max = dsc_max_rank * 21 + 2;

int32_t append_prefix(nml_out &o, const char *text, int64_t n) {
    if (const int32_t r = reserve_prefix(o, n + 2)) return r;
    memcpy(o.prefix + o.prefix_len, text, static_cast<size_t>(n));
    o.prefix_len += n;
    o.prefix[o.prefix_len] = '\0';
    return 0;
}

// One element's components, the list under the cursor; the cursor ends
// after its type-61 item.
int32_t write_components(nml_out &o, cursor &c, int64_t offset) {
    for (;;) {
        dsc_itm_info name;
        dsc_dims dims;
        if (const int32_t r = decode(c, name, dims)) return r;
        if (name.type == tc_dt_close) return 0;
        if (name.type != tc_char) return msg::invalid_argument;
        const name_text text{static_cast<const char *>(name.addr), name.byte_len};
        const int32_t r = for__proc_nlist_element(o, c, text, offset, true);
        if (r != 0 || o.ended) return r;
    }
}

// A derived-type object in standard-semantics mode: the type-56 item over
// its storage (decoded), then its component list under the cursor.
int32_t write_derived(nml_out &o, cursor &c, name_text name, dsc_itm_info v, dsc_dims d, int64_t offset) {
    dsc_itm_info list;
    dsc_dims list_dims;
    if (const int32_t r = decode(c, list, list_dims)) return r;
    const int64_t count = v.elem_size > 0 ? (is_array(d) ? v.byte_len / v.elem_size : 1) : 0;
    if (v.byte_len <= 0 || count <= 0) return skip_list(c);
    // The components are given within the object as passed; an element's
    // components lie as far from theirs as the element from the object.
    char *const passed = static_cast<char *>(v.addr);
    char *const base = passed + offset;
    d.base = static_cast<char *>(d.base) + offset;
    int64_t index[dsc_max_rank];
    if (has_bounds(d)) dsc_start_walk(d, index);

    const int64_t parent_len = o.prefix_len;
    if (const int32_t r = reserve_prefix(o, name.len + 2)) return r;
    o.prefix_len = copy_name(o, name, o.prefix + o.prefix_len) - o.prefix;
    const int64_t name_end = o.prefix_len;
    const cursor list_start = c;
    int32_t r = 0;
    for (int64_t e = 0; e < count && r == 0 && !o.ended; ++e) {
        o.prefix_len = name_end;
        if (count > 1) {
            char text[subscripts_max];
            r = append_prefix(o, text, subscripts(d, index, e + 1, text));
        }
        if (r == 0) r = append_prefix(o, "%", 1);
        char *const element =
            has_bounds(d) ? static_cast<char *>(for__next_array_element(&d, index)) : base + e * v.elem_size;
        c = list_start;
        if (r == 0) r = write_components(o, c, element - passed);
    }
    if (o.prefix != nullptr) {
        o.prefix_len = parent_len;
        o.prefix[parent_len] = '\0';
    }
    return r;
}

}  // namespace

int32_t for__proc_nlist_element(nml_out &o, cursor &c, name_text name, int64_t offset, bool in_list) {
    dsc_itm_info v{};
    dsc_dims d{};
    // In standard-semantics mode the value item decides what the name becomes.
    if (o.std_mode) {
        if (const int32_t r = decode(c, v, d)) return r;
        if (!is_value(v.type)) return msg::invalid_argument;
        if (v.type == tc_char && c.items[0] == tc_dt_open) return write_derived(o, c, name, v, d, offset);
        if (v.type == tc_udio) return in_list ? write_udio(o, v, offset) : msg::invalid_argument;
        if ((is_array(d) || in_list) && v.byte_len <= 0) return 0;
    }
    if (const int32_t r = pay_separator(o)) return r;
    if (const int32_t r = put_path(o, o.prefix, o.prefix_len, name)) return r;
    if (!o.std_mode) {
        if (const int32_t r = decode(c, v, d)) return r;
        if (!is_value(v.type) || v.type == tc_udio) return msg::invalid_argument;
    }
    o.sep_owed = true;
    if (o.names) return 0;
    v.addr = static_cast<char *>(v.addr) + offset;
    if (has_bounds(d)) d.base = static_cast<char *>(d.base) + offset;
    if (const int32_t r = put_equals(o, name.len)) return r;
    return write_values(o, v, d);
}

}  // namespace kestle::nml
