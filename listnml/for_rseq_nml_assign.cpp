// The values of a `name =` reference given to its object: the top-level
// assigner, the walk over the selected elements in column-major order and
// the copy of one converted value into one element.
//
// While a reference uses neither a section colon nor a component selector,
// its walk runs from the element named to the end of the whole array, as
// the older rules have it: A(3) = 1, 2, 3 fills A(3) to A(5).

#include <cstring>

#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

bool is_null_value(const nml_token &t) { return t.null_flag != 0; }

void copy_complex(char *element, const nml_token &t, const char *value, size_t part) {
    memcpy(element, value, part);
    // Anything but a pair gives the real part and a zero imaginary part.
    if (t.cls == tk_complex) memcpy(element + part, value + part, part);
    else memset(element + part, 0, part);
}

void copy_chars(const nml_object &o, char *element, const nml_token &t, const char *text) {
    const int64_t len = t.length > 0 ? t.length : 0;
    char *to = element;
    int64_t room = o.elem_len > 0 ? o.elem_len : 0;
    if (o.substring_given != 0) {
        to = element + (o.substring_lower - 1);
        room = o.substring_upper - o.substring_lower + 1;
    }
    const int64_t n = len < room ? len : room;
    memcpy(to, text, static_cast<size_t>(n));
    memset(to + n, ' ', static_cast<size_t>(room - n));
}

// The walk set to the start of the section; an array without elements has
// no element to take a value.
void start_walk(nml_object &o) {
    o.overflow = 0;
    for (int32_t d = 0; d < o.rank; ++d) {
        o.index[d] = o.section[d].start;
        if (o.declared[d].lower > o.declared[d].upper) o.overflow = 1;
    }
    o.pending_walk = 0;
}

// A null value at the current element: the element keeps its value.
int32_t skip_element(nml_object &o, bool f77) {
    if (o.overflow != 0) return msg::nml_too_many;
    o.overflow = bump_up_an_indecie(o, f77);
    return 0;
}

}  // namespace

int32_t bump_up_an_indecie(nml_object &o, bool f77_upper_bounds) {
    for (int32_t d = 0; d < o.rank; ++d) {
        nml_range &s = o.section[d];
        if (s.step == 0) return 0;
        const int64_t declared = o.declared[d].stride;
        const int64_t k = declared != 0 ? s.step / declared : 1;
        int64_t next = 0;
        const bool wraps = __builtin_add_overflow(o.index[d], k, &next);
        if (k > 0) {
            if (f77_upper_bounds) {
                s.start = o.declared[d].lower;
                s.end = o.declared[d].upper;
            }
            if (!wraps && next <= s.end) {
                o.index[d] = next;
                return 0;
            }
        } else if (!wraps && next >= s.end) {
            o.index[d] = next;
            return 0;
        }
        o.index[d] = s.start;
    }
    return 1;
}

char *element_address(const nml_object &o) {
    // Offsets wrap as compiled code's address arithmetic does.
    uint64_t offset = static_cast<uint64_t>(o.component_offset);
    for (int32_t d = 0; d < o.rank; ++d)
        offset += (static_cast<uint64_t>(o.index[d]) - static_cast<uint64_t>(o.declared[d].lower)) *
                  static_cast<uint64_t>(o.declared[d].stride);
    return o.address + offset;
}

int32_t do_nml_copy(const nml_object &o, char *element, const nml_token &t) {
    const char *const value = t.text;
    switch (o.type) {
    case 5: case 6: case 14:
        memcpy(element, value, 1);
        return 0;
    case 7: case 8: case 15:
        memcpy(element, value, 2);
        return 0;
    case 9: case 10: case 13: case 16: case 25: case 26:
        memcpy(element, value, 4);
        return 0;
    case 11: case 12: case 17: case 45: case 46: case 48:
        memcpy(element, value, 8);
        return 0;
    case 50:
        memcpy(element, value, 16);
        return 0;
    case 28: case 29: case 31:
        copy_complex(element, t, value, 4);
        return 0;
    case 40: case 42: case 43: case 44:
        copy_complex(element, t, value, 8);
        return 0;
    case 52:
        copy_complex(element, t, value, 16);
        return 0;
    case tc_char:
        copy_chars(o, element, t, value);
        return 0;
    default:
        return msg::invalid_argument;
    }
}

int32_t assign_value(nml_read &r) {
    nml_object &o = r.obj;
    const nml_token &t = r.tok;
    const bool f77 = r.lex.f77_upper_bounds != 0;
    if (t.cls == tk_eor) return 0;
    if (o.pending_walk != 0) start_walk(o);
    if (t.cls == tk_separator) {
        const bool after_separator = r.prev_class == tk_separator;
        if (!after_separator && r.prev_state != st_equals) return 0;
        // A null value: two separators, or one right after "=".
        if (o.rank == 0) {
            if (after_separator || r.values_taken > 0) return msg::nml_too_many;
            r.values_taken = 1;
            return 0;
        }
        return skip_element(o, f77);
    }
    if ((t.cls == tk_char) != (o.type == tc_char)) return msg::input_conversion;
    if (o.rank == 0) {
        // A scalar takes one value, and no repeat count.
        if (t.repeat != 0 || r.values_taken > 0) return msg::nml_too_many;
        r.values_taken = 1;
        return is_null_value(t) ? 0 : do_nml_copy(o, element_address(o), t);
    }
    const int64_t times = t.repeat == 0 ? 1 : t.repeat;
    for (int64_t i = 0; i < times; ++i) {
        if (o.overflow != 0) return msg::nml_too_many;
        if (!is_null_value(t)) {
            if (const int32_t e = do_nml_copy(o, element_address(o), t)) return e;
        }
        o.overflow = bump_up_an_indecie(o, f77);
    }
    return 0;
}

}  // namespace kestle::nml
