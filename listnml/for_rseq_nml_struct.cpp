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

int32_t take_subscripts(nml_object &o, const nml_token &t) {
    if (t.subscript_count != o.rank) return msg::nml_bad_reference;
    o.section_flag = 0;
    for (int32_t d = 0; d < o.rank; ++d) {
        const nml_bound &k = o.declared[d];
        const nml_subscript &s = t.subscripts[d];
        const int64_t step = k.stride != 0 ? s.stride / k.stride : 1;
        if (s.lower < k.lower || s.lower > k.upper || s.upper < k.lower || s.upper > k.upper)
            return msg::nml_bad_reference;
        if ((s.upper < s.lower && step > 0) || (s.upper > s.lower && step < 0)) return msg::nml_bad_reference;
        o.section[d] = {s.lower, s.upper, s.stride};
        if (s.lower != s.upper && s.stride != 0) o.section_flag = 1;
    }
    o.subscripted = 1;
    return 0;
}

// A substring: only of a character leaf, and of an array's element only.
int32_t take_substring(nml_level &l, const nml_token &t) {
    nml_object &o = l.obj;
    if (l.listed || o.type != tc_char || (o.rank > 0 && o.subscripted == 0)) return msg::nml_bad_reference;
    const int64_t lower = t.substring_lower;
    const int64_t upper = t.substring_upper == 0 ? o.elem_len : t.substring_upper;
    if (lower < 0 || lower > upper || upper > o.elem_len) return msg::nml_bad_reference;
    o.substring_lower = lower;
    o.substring_upper = upper;
    o.substring_given = 1;
    return 0;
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
            if (const int32_t e = take_subscripts(level.obj, r.tok)) return e;
            continue;
        case st_substring:
            if (const int32_t e = take_substring(level, r.tok)) return e;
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
