// The values of a derived-type reference given to their places.  The path
// on the context stack is walked from its outermost level: each selected
// element of each level in that level's column-major order, and within it
// the next level; the target's elements take the values, a derived target
// component by component in the order of its list (nested types within
// it likewise):
//
//    TA = 1, 2, 3, 4, 5, 6     TA(1)%I, %J, %K, then TA(2)'s
//    TA%I = 1, 2, 3            the I of each element
//    T = 3*0                   a repeat count goes on to the next component
//
// The values end at a token that is no value (a name, the group's end,
// the end of the input, a query); the places not reached keep their
// values.  A value left over when every place is taken is too many.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

// The values as they come: each place takes one, a repeat count gives its
// value (or null) to that many places.
struct feed {
    int64_t left = 0;             // places the current value still goes to
    bool null = false;
    bool ended = false;           // a token that is no value came: the driver acts on it
    uint8_t prev_class = tk_equals;
    uint8_t type = 0;             // the type code the value was converted for
};

struct walk {
    nml_read &r;
    feed f;
    nml_object **stack;
    int64_t first, last;          // the path's levels on the stack
    bool f77;
};

bool is_value_class(uint8_t c) { return c >= tk_integer && c <= tk_complex; }

// The next value for a place of type code tc: 0 with f.null telling a null
// value, or f.ended set; or a message.
int32_t next_value(walk &w, int tc) {
    nml_read &r = w.r;
    feed &f = w.f;
    if (f.left > 0) {
        --f.left;
        return 0;
    }
    for (;;) {
        r.tok.target_type = static_cast<uint8_t>(tc);
        if (const int32_t e = for__get_next_state(r, 0)) return e;
        if (r.state != st_equals && r.state != st_value) {
            if (r.state == st_error) return msg::nml_syntax;
            f.ended = true;
            return 0;
        }
        const uint8_t c = r.tok.cls;
        if (c == tk_eor) continue;
        if (c == tk_separator) {
            const bool null = f.prev_class == tk_separator || f.prev_class == tk_equals;
            f.prev_class = tk_separator;
            if (!null) continue;
            // Two separators, or one right after "=": a null value.
            f.null = true;
            f.left = 0;
            return 0;
        }
        if (!is_value_class(c)) return msg::nml_syntax;
        f.prev_class = c;
        f.null = r.tok.null_flag != 0;
        f.type = static_cast<uint8_t>(tc);
        f.left = (r.tok.repeat == 0 ? 1 : r.tok.repeat) - 1;
        return 0;
    }
}

// Blanks and record ends, then one separator if there is one.
int32_t take_separator(nml_read &r) {
    const int sep = r.u->lub_decimal == 2 ? ';' : ',';
    for (;;) {
        int c;
        if (const int32_t e = for__lex_getc(r, &c)) return e;
        if (c == ' ' || c == '\t' || c == ch_newline) continue;
        return c == sep ? 0 : unget(r, 1);
    }
}

// A derived type with user-defined I/O: its child procedure reads the
// value from the record, from where the lexer's look-ahead began.  The
// context stack stays off the unit meanwhile, so that a namelist READ of
// the child's own takes a stack of its own.  Afterwards the child's value
// counts as a value just read.
int32_t take_udio(walk &w, const nml_level &l, char *element) {
    nml_read &r = w.r;
    feed &f = w.f;
    if (f.left > 0) {
        // A null repeated leaves the object as it is; a value cannot go to it.
        if (!f.null) return msg::nml_too_many;
        --f.left;
        return 0;
    }
    // After a value of an earlier component its separator is taken here,
    // so that the child does not read it as a null value.
    if (f.prev_class != tk_equals && f.prev_class != tk_separator) {
        if (const int32_t e = take_separator(r)) return e;
    }
    LUB &u = *r.u;
    dsc_itm_info item = l.item;
    item.addr = element;
    return_pushback(r);
    void *const stack = u.lub_a_nml_stack;
    const int64_t cap = u.lub_nml_stack_cap, top = u.lub_nml_stack_top;
    u.lub_a_nml_stack = nullptr;
    u.lub_nml_stack_cap = 0;
    u.lub_nml_stack_top = -1;
    if (const int32_t e = for__udio_nml(&u, &item, 0)) {
        // The error has ended the statement and released the unit.
        r.ended = true;
        if (r.owns_stack) for__free_vm(stack);
        r.owns_stack = false;
        return e;
    }
    u.lub_a_nml_stack = stack;
    u.lub_nml_stack_cap = cap;
    u.lub_nml_stack_top = top;
    resume_after_child(r);
    f.prev_class = tk_integer;
    f.null = false;
    r.state = st_value;
    return 0;
}

// One element of a leaf takes the next value.
int32_t take(walk &w, const nml_level &l, char *element) {
    const nml_object &o = l.obj;
    if (o.type == tc_udio) return take_udio(w, l, element);
    if (const int32_t e = next_value(w, o.type)) return e;
    if (w.f.ended || w.f.null) return 0;
    const nml_token &t = w.r.tok;
    if ((t.cls == tk_char) != (o.type == tc_char)) return msg::input_conversion;
    // A repeated value going on to a component of another type is read for it again.
    if (w.f.type != o.type) {
        if (const int32_t e = reconvert_value(w.r, o.type)) return e;
        w.f.type = static_cast<uint8_t>(o.type);
    }
    return do_nml_copy(o, element, t);
}

bool zero_size(const nml_object &o) {
    if (o.rank == 0) return false;
    if (o.byte_len == 0 || o.elem_len == 0) return true;
    for (int32_t d = 0; d < o.rank; ++d)
        if (o.declared[d].lower > o.declared[d].upper) return true;
    return false;
}

void start(nml_object &o) {
    for (int32_t d = 0; d < o.rank; ++d) o.index[d] = o.section[d].start;
    o.overflow = 0;
}

// The selected elements of a leaf within the element at `enclosing`.
int32_t take_leaf(walk &w, nml_level &l, char *enclosing) {
    nml_object &o = l.obj;
    o.address = enclosing;
    start(o);
    do {
        if (const int32_t e = take(w, l, element_address(o))) return e;
        if (w.f.ended) return 0;
    } while (bump_up_an_indecie(o, w.f77) == 0);
    // What a repeat count has left goes on to the next place, unless the
    // leaf was a section of its own.
    if (w.f.left > 0 && !w.f77 && o.section_flag != 0) return msg::nml_too_many;
    return 0;
}

int32_t take_components(walk &w, const nml_level &type, char *element);

// One component of a derived element, its own elements in turn.
int32_t take_component(walk &w, nml_level &c, char *enclosing) {
    if (!c.listed) {
        if (zero_size(c.obj)) return 0;   // no place for a value
        return take_leaf(w, c, enclosing);
    }
    nml_object &o = c.obj;
    if (zero_size(o)) return 0;
    o.address = enclosing;
    start(o);
    do {
        if (const int32_t e = take_components(w, c, element_address(o))) return e;
        if (w.f.ended) return 0;
    } while (bump_up_an_indecie(o, w.f77) == 0);
    return 0;
}

// The components of one element of a derived type, in the order of its list.
int32_t take_components(walk &w, const nml_level &type, char *element) {
    nml_cursor c = type.list;
    dsc_itm_info item;
    dsc_dims dims;
    if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &item, &dims)) return e;   // the type-60 item
    for (;;) {
        dsc_itm_info name;
        if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &name, &dims)) return e;
        if (name.type == tc_dt_close) return 0;
        if (name.type != tc_char) return msg::invalid_argument;
        dsc_itm_info value;
        if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &value, &dims)) return e;
        if (value.type == tc_end_stmt || value.type == tc_dt_close) return msg::invalid_argument;
        nml_level comp;
        fill_level(comp, value, dims, c, true);
        comp.obj.component_offset = static_cast<char *>(value.addr) - static_cast<char *>(type.item.addr);
        if (const int32_t e = take_component(w, comp, element)) return e;
        if (w.f.ended) return 0;
        if (comp.listed) {
            if (const int32_t e = skip_component_list(c)) return e;
        }
    }
}

// Level k of the path within the element at `enclosing` (the object's own
// storage for the outermost level).
int32_t take_level(walk &w, int64_t k, nml_level &target, char *enclosing) {
    nml_object &o = *w.stack[k];
    if (k > w.first) o.address = enclosing;
    if (k == w.last && !target.listed) return take_leaf(w, target, o.address);
    start(o);
    do {
        char *const element = element_address(o);
        const int32_t e = k < w.last ? take_level(w, k + 1, target, element) : take_components(w, target, element);
        if (e != 0) return e;
        if (w.f.ended) return 0;
    } while (bump_up_an_indecie(o, w.f77) == 0);
    return 0;
}

// The levels checked before any value is taken: no zero-size array, and
// no two sections in a row unless both are of derived types.
int32_t check_levels(const walk &w) {
    for (int64_t k = w.first; k <= w.last; ++k) {
        const nml_object &o = *w.stack[k];
        if (zero_size(o)) return msg::nml_too_many;
        if (k == w.first || w.f77) continue;
        const nml_object &p = *w.stack[k - 1];
        if (o.section_flag != 0 && p.section_flag != 0 && !(o.derived != 0 && p.derived != 0))
            return msg::nml_bad_reference;
    }
    return 0;
}

// Every place taken: any further value is one too many.
int32_t no_more_values(walk &w, int tc) {
    if (w.f.left > 0) return msg::nml_too_many;
    if (const int32_t e = next_value(w, tc)) return e;
    return w.f.ended ? 0 : msg::nml_too_many;
}

}  // namespace

int32_t for__assign_nlist_struct(nml_read &r, nml_level &target) {
    LUB &u = *r.u;
    walk w{r, feed{}, static_cast<nml_object **>(u.lub_a_nml_stack), r.stack_base + 1, u.lub_nml_stack_top,
           r.lex.f77_upper_bounds != 0};
    if (const int32_t e = check_levels(w)) return e;
    // The leaf's leading position is the object's own address.
    if (const int32_t e = take_level(w, w.first, target, w.stack[w.first]->address)) return e;
    if (w.f.ended) return 0;
    // A value after a derived type's or a child's place is looked for as an integer's.
    const bool leaf = !target.listed && target.obj.type != tc_udio;
    return no_more_values(w, leaf ? target.obj.type : tc_int4);
}

}  // namespace kestle::nml
