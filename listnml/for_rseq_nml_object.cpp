// The object of a `name =` reference: found in the group descriptor by its
// name, and its subscripts and substring checked against its declaration.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

// A reference is resolved in two stages that share r.obj. lookup_object walks the descriptor's
// name and value pairs and fills r.obj with the whole object; check_subscripts and check_substring
// then narrow it from the bounds held in r.tok, so they need a completed lookup first.
// for__free_nml_buffer stands apart and releases the unit's context stack.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool has_bounds(const dsc_dims &d) { return d.pass_class == pc_bounds || d.pass_class == pc_bounds_elem_len; }

// The object as the value item describes it; every element selected.
void fill_object(nml_object &o, const dsc_itm_info &v, const dsc_dims &dims) {
    o = nml_object{};
    o.address = static_cast<char *>(v.addr);
    o.type = v.type;
    o.byte_len = v.byte_len;
    const int64_t elem = v.type == tc_char ? v.elem_size : dsc_elem_bytes(v);
    // A length that is not positive or does not fit 32 bits becomes 0 instead of being cut by the
    // cast.
    o.elem_len = static_cast<int32_t>(elem > 0 && elem <= INT32_MAX ? elem : 0);
    o.rank = has_bounds(dims) ? dims.rank : 0;
    for (int32_t d = 0; d < o.rank; ++d) {
        const dsc_dim &k = dims.dim[d];
        o.declared[d] = {k.lower, k.upper, k.stride};
        o.section[d] = {k.lower, k.upper, k.stride};
        // One dimension spanning more than one subscript is enough: bounds (1:1, 1:5) set the
        // flag, (1:1, 1:1) leave it 0.
        if (k.lower != k.upper && k.stride != 0) o.section_flag = 1;
    }
    o.pending_walk = 1;
}

// A component list in the descriptor (standard-semantics mode) passed
// over: the type-60 item and the items it counts.
int32_t skip_component_list(nml_cursor &c) {
    dsc_itm_info open;
    dsc_dims dims;
    if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &open, &dims)) return e;
    // The count includes the opening item just decoded, so a count of 5 leaves four items to pass
    // over.
    for (int64_t left = open.elem_size - 1; left > 0; --left) {
        if (c.items[0] == tc_end_stmt) return 0;
        dsc_itm_info item;
        if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &item, &dims)) return e;
    }
    return 0;
}

}  // namespace

// Lengths must agree, so a prefix never matches; without exact, "ab" equals "AB".
bool same_name(const char *a, int64_t alen, const char *b, int64_t blen, bool exact) {
    if (alen != blen) return false;
    for (int64_t i = 0; i < alen; ++i) {
        if (exact ? a[i] != b[i] : upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

int32_t lookup_object(nml_read &r) {
    r.lex.f77_upper_bounds = 1;
    r.lex.selector_period = r.lex.selector_percent = 0;
    r.values_taken = 0;
    r.obj.substring_given = 0;
    const bool exact = cf::has(r.flags, cf::bit(5));
    // The walk moves a copy, so the next lookup starts again at the group's first object.
    nml_cursor c = r.objects;
    for (;;) {
        dsc_itm_info name;
        dsc_dims dims;
        if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &name, &dims)) return e;
        // Running out of names means the group has no such object, while any other non-character
        // item here means the descriptor is malformed.
        if (name.type == tc_end_stmt) return msg::nml_bad_reference;
        if (name.type != tc_char) return msg::invalid_argument;
        const bool match = same_name(r.buf, r.tok.length, static_cast<const char *>(name.addr), name.byte_len, exact);
        dsc_itm_info value;
        if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &value, &dims)) return e;
        // This only peeks at the item after the value; a component list left unskipped would have
        // its opening item taken for the next name.
        const bool listed = r.std_mode && c.items[0] == tc_dt_open;
        if (match) {
            fill_object(r.obj, value, dims);
            // The lexer reads this type to decide whether undelimited character values are
            // allowed, so it is set before any value is scanned.
            r.tok.target_type = static_cast<uint8_t>(value.type);
            // Component paths of derived-type objects are not read yet.
            if (listed) return msg::nml_syntax;
            return 0;
        }
        if (listed) {
            if (const int32_t e = skip_component_list(c)) return e;
        }
    }
}

int32_t check_substring(nml_read &r) {
    nml_object &o = r.obj;
    const nml_token &t = r.tok;
    if (o.type != tc_char) return msg::nml_bad_reference;
    const int64_t lower = t.substring_lower;
    // An upper bound of 0 stands for the element's end: with length 10, lower 3 and upper 0 select
    // 3 to 10.
    const int64_t upper = t.substring_upper == 0 ? o.elem_len : t.substring_upper;
    if (lower < 0 || lower > upper || upper > o.elem_len) return msg::nml_bad_reference;
    o.substring_lower = lower;
    o.substring_upper = upper;
    o.substring_given = 1;
    return 0;
}

int32_t check_subscripts(nml_read &r) {
    nml_object &o = r.obj;
    const nml_token &t = r.tok;
    if (t.subscript_count != o.rank) return msg::nml_bad_reference;
    // The lookup may have set this for the whole array; a reference to a single element has to end
    // with 0.
    o.section_flag = 0;
    for (int32_t d = 0; d < o.rank; ++d) {
        const nml_bound &k = o.declared[d];
        const nml_subscript &s = t.subscripts[d];
        // Dividing by the declared stride leaves the step in subscripts, whose sign gives the
        // direction: -16 over 8 is -2, so 5:1 passes and 1:5 is refused.
        const int64_t step = k.stride != 0 ? s.stride / k.stride : 1;
        if (s.lower < k.lower || s.lower > k.upper || s.upper < k.lower) return msg::nml_bad_reference;
        if ((s.upper < s.lower && step > 0) || (s.upper > s.lower && step < 0)) return msg::nml_bad_reference;
        // A section running past the array ends with it.
        const int64_t end = step > 0 && s.upper > k.upper ? k.upper : s.upper;
        o.section[d] = {s.lower, end, s.stride};
        if (s.lower != end && s.stride != 0) o.section_flag = 1;
    }
    o.subscripted = 1;
    o.pending_walk = 1;
    return 0;
}

// Calling this again is harmless, since the pointer is cleared even when the release reports an
// error. A top of -1 means empty, because push_level increments it before storing.
int32_t for__free_nml_buffer(LUB *lub) {
    if (lub->lub_a_nml_stack == nullptr) return 0;
    const int32_t r = for__free_vm(lub->lub_a_nml_stack);
    lub->lub_a_nml_stack = nullptr;
    lub->lub_nml_stack_cap = 0;
    lub->lub_nml_stack_top = -1;
    return r;
}

}  // namespace kestle::nml
