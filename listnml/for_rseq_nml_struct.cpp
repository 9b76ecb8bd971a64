// The reference of a derived-type object in namelist input, from the token
// after its name to its "=":
//
//    TA(2)%J = 7        S%T%I = 4        S%C(2:3) = 'xy'        T.J = 5
//
// Each level (the object, then each component named) may take subscripts,
// a leaf of character type a substring; a selector ("%", or "." directly
// after a name or subscripts, never both in one reference) names a
// component of the level's list.  Every level is pushed on the unit's
// context stack, from which the assigner reaches each enclosing level.
// Subscripts are checked against the declared bounds in 64 bits and never
// clamped, unlike those of a whole object.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

int32_t decode(nml_cursor &c, dsc_itm_info &item, dsc_dims &dims) {
    return for__desc_ret_item(&c.items, &c.args, &item, &dims);
}

// The next token of a reference; record ends between its parts are passed
// over.  A derived level scans "(" as subscripts whatever its rank.
int32_t next_path_token(nml_read &r, nml_level &l) {
    r.level = &l.obj;
    do {
        if (const int32_t e = for__get_next_state(r, l.listed ? 1 : 0)) return e;
    } while (r.tok.cls == tk_eor);
    return 0;
}

// A substring: only of a character leaf, and of an array's element only.
int32_t level_substring(nml_level &l, const nml_token &t) {
    if (l.listed || (l.obj.rank > 0 && l.obj.subscripted == 0)) return msg::nml_bad_reference;
    return take_substring(l.obj, t);
}

// The component of the parent's list named by the token: 0, or 19 when
// the list has none of that name.
int32_t find_component(nml_read &r, const nml_level &parent, nml_level &child) {
    const bool exact = cf::has(r.flags, cf::bit(5));
    nml_cursor c = parent.list;
    dsc_itm_info item;
    dsc_dims dims;
    if (const int32_t e = decode(c, item, dims)) return e;   // the type-60 item
    for (;;) {
        dsc_itm_info name;
        if (const int32_t e = decode(c, name, dims)) return e;
        if (name.type == tc_dt_close) return msg::nml_bad_reference;
        if (name.type != tc_char) return msg::invalid_argument;
        const bool match = same_name(r.buf, r.tok.length, static_cast<const char *>(name.addr), name.byte_len, exact);
        dsc_itm_info value;
        if (const int32_t e = decode(c, value, dims)) return e;
        if (value.type == tc_end_stmt || value.type == tc_dt_close) return msg::invalid_argument;
        if (match) {
            fill_level(child, value, dims, c, true);
            child.obj.parent = const_cast<nml_object *>(&parent.obj);
            child.obj.component_offset = static_cast<char *>(value.addr) - static_cast<char *>(parent.item.addr);
            return 0;
        }
        if (c.items[0] == tc_dt_open) {
            if (const int32_t e = skip_component_list(c)) return e;
        }
    }
}

}  // namespace

int32_t push_level(nml_read &r, nml_object *o) {
    LUB &u = *r.u;
    constexpr int64_t entry = sizeof(nml_object *);
    if (u.lub_a_nml_stack == nullptr) {
        // A child statement on a unit without a stack takes its own.
        void *block = nullptr;
        if (for__get_vm(stack_entries * entry, 0, &block) != 0) return msg::insufficient_vm;
        u.lub_a_nml_stack = block;
        u.lub_nml_stack_cap = stack_entries;
        u.lub_nml_stack_top = -1;
        r.stack_base = -1;
        r.owns_stack = true;
    }
    if (u.lub_nml_stack_top + 1 >= u.lub_nml_stack_cap) {
        void *block = u.lub_a_nml_stack;
        const int64_t cap = u.lub_nml_stack_cap;
        if (for__realloc_vm(static_cast<uint64_t>((cap + stack_entries) * entry), &block, cap * entry) != 0)
            return msg::insufficient_vm;
        u.lub_a_nml_stack = block;
        u.lub_nml_stack_cap = cap + stack_entries;
    }
    static_cast<nml_object **>(u.lub_a_nml_stack)[++u.lub_nml_stack_top] = o;
    return 0;
}

int32_t for__proc_nlist_struct(nml_read &r, nml_level &level) {
    for (;;) {
        if (const int32_t e = next_path_token(r, level)) return e;
        switch (r.state) {
        case st_subscripts:
            // Unlike a whole object's, a level's subscripts are never clamped.
            if (const int32_t e = take_section(level.obj, r.tok, false)) return e;
            continue;
        case st_substring:
            if (const int32_t e = level_substring(level, r.tok)) return e;
            continue;
        case st_selector: {
            // Only a derived type has components.
            if (!level.listed) return msg::nml_syntax;
            if (const int32_t e = next_path_token(r, level)) return e;
            if (r.state == st_end) return msg::eof_during_read;
            if (r.state != st_object) return msg::nml_syntax;
            nml_level child;
            if (const int32_t e = find_component(r, level, child)) return e;
            if (const int32_t e = push_level(r, &level.obj)) return e;
            return for__proc_nlist_struct(r, child);
        }
        case st_equals:
            if (const int32_t e = push_level(r, &level.obj)) return e;
            return for__assign_nlist_struct(r, level);
        case st_end: return msg::eof_during_read;
        default: return msg::nml_syntax;
        }
    }
}

}  // namespace kestle::nml
