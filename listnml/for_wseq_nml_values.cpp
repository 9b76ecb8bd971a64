// The values of a namelist object: the list-directed fields of their type
// codes, separated by commas (semicolons under DECIMAL='COMMA'), a run of
// bit-identical elements of an array written once after its repeat factor
// r*.  After a repeat factor, and for the parts of a complex value, a field
// loses its blanks; character values are delimited by the unit's DELIM (in
// the f77rtl mode always by apostrophes), and undelimited ones follow each
// other without separators.

#include <cstring>

#include "kestle/fmt_val.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/for_wseq_nml.h"
#include "listnml/ldir_write.h"

namespace kestle::nml {
namespace {

using ldir::value_kind;

// The elements of an item in order, the next one always at hand, so that a
// run is found by comparing the current element with the next.
struct elem_walk {
    const dsc_dims *dims = nullptr;   // explicit bounds, else null
    int64_t index[dsc_max_rank];
    int64_t left = 0;                 // elements still to come
    char *next = nullptr;
    int64_t step = 0;

    void advance() {
        next = dims != nullptr ? static_cast<char *>(for__next_array_element(dims, index)) : next + step;
    }
    char *take() {
        char *const p = next;
        if (--left > 0) advance();
        return p;
    }
};

void start(elem_walk &w, const dsc_itm_info &item, const dsc_dims &d, int64_t count, int64_t step) {
    w.left = count;
    w.step = step;
    if (count <= 0) return;
    if (d.pass_class == pc_bounds || d.pass_class == pc_bounds_elem_len) {
        w.dims = &d;
        dsc_start_walk(d, w.index);
        w.advance();
    } else {
        w.next = static_cast<char *>(item.addr);
    }
}

// The bytes by which elements are compared, by type code: a whole complex
// value, a character element's length; 0 for codes without a rule.
int64_t compare_bytes(int32_t type, int64_t char_len) {
    switch (type) {
    case 5: case 6: case 14:
        return 1;
    case 7: case 8: case 15:
        return 2;
    case 9: case 10: case 13: case 16: case 25: case 26:
        return 4;
    case 11: case 12: case 17: case 28: case 29: case 31: case 45: case 46: case 48:
        return 8;
    case 40: case 42: case 43: case 44: case 50:
        return 16;
    case 52:
        return 32;
    case tc_char:
        return char_len;
    default:
        return 0;
    }
}

bool same(const char *a, const char *b, int64_t n) {
    switch (n) {
    case 4: {
        uint32_t x, y;
        memcpy(&x, a, 4);
        memcpy(&y, b, 4);
        return x == y;
    }
    case 8: {
        uint64_t x, y;
        memcpy(&x, a, 8);
        memcpy(&y, b, 8);
        return x == y;
    }
    default:
        return memcmp(a, b, static_cast<size_t>(n)) == 0;
    }
}

// The run of elements bit-identical to the current one, at least 1; the
// walk moves past them and value ends on the last of them.
int64_t nml_condense(elem_walk &w, char *&value, int64_t bytes) {
    int64_t run = 1;
    while (w.left > 0 && same(value, w.next, bytes)) {
        value = w.take();
        ++run;
    }
    return run;
}

// The repeat factor " r*".
struct repeat {
    char text[24];
    int64_t len = 0;
};

int64_t at_least(int64_t a, int64_t b) { return a > b ? a : b; }

// Integers, logicals and reals.  A plain field goes straight into the
// record; after a repeat factor, or as a compact field (control_flags bit
// 39: integers and reals as a blank and the text), it is formatted aside.
int32_t write_number(nml_out &o, const dsc_itm_info &v, const wfs_entry &f, value_kind k, const repeat &rep) {
    LUB &u = *o.u;
    const int64_t w = f.w;
    const bool compact = rep.len == 0 && u.lub_g_zero_f && k != value_kind::logical;
    if (rep.len == 0 && !compact) {
        if (const int32_t r = room_for(o, w)) return r;
        ldir::load_edit(o.edit, f, k, false);
        const int32_t r = ldir::defer_conversion_error(for__format_value(&v, &o.edit, u.lub_a_cur), u, *o.s);
        u.lub_a_cur += w;
        return r;
    }
    char field[ldir::compact_buffer];
    const char *text = field;
    int64_t len = 0;
    int32_t r;
    if (compact) {
        r = ldir::format_compact(v, o.edit, f, k, u, *o.s, field, &len);
    } else {
        memset(field, ' ', sizeof field);
        ldir::load_edit(o.edit, f, k, k == value_kind::real);
        r = ldir::defer_conversion_error(for__format_value(&v, &o.edit, field), u, *o.s);
        int64_t lead = 0;
        while (lead < w && field[lead] == ' ') ++lead;
        text = field + lead;
        len = ldir::text_length(text, w - lead);
    }
    if (r != 0) return r;
    if (o.internal) {
        if (const int32_t e = room_for(o, rep.len + len)) return e;
    } else if (rep.len > 0) {
        if (const int32_t e = room_for(o, at_least(w + 13, rep.len))) return e;
    }
    if (rep.len > 0) put(o, rep.text, rep.len);
    if (!o.internal) {
        if (const int32_t e = room_for(o, at_least(w, len))) return e;
    }
    put(o, text, len);
    return 0;
}

// "(", the real part, the separator, the imaginary part, ")": on an
// external unit the pair may go on over a record after its separator.
int32_t write_complex(nml_out &o, const dsc_itm_info &v, const wfs_entry &f, const repeat &rep) {
    LUB &u = *o.u;
    dsc_itm_info part = v;
    part.byte_len = v.elem_size;
    char re[ldir::part_buffer], im[ldir::part_buffer];
    int64_t len1 = 0, len2 = 0;
    if (const int32_t r = ldir::format_part(part, o.edit, f, u, *o.s, re, &len1)) return r;
    part.addr = static_cast<char *>(v.addr) + v.elem_size;
    if (const int32_t r = ldir::format_part(part, o.edit, f, u, *o.s, im, &len2)) return r;
    const int64_t blank = rep.len == 0 ? 1 : 0;
    const int64_t head = blank + 2 + len1, tail = len2 + 1;
    if (o.internal) {
        if (const int32_t r = room_for(o, rep.len + head + tail)) return r;
    } else if (rep.len > 0) {
        if (const int32_t r = room_for(o, at_least(f.w + 13, rep.len))) return r;
    }
    if (rep.len > 0) put(o, rep.text, rep.len);
    if (!o.internal) {
        if (const int32_t r = room_for(o, at_least(f.w + 3, head))) return r;
    }
    if (blank != 0) put_char(o, ' ');
    put_char(o, '(');
    put(o, re, len1);
    put_char(o, ldir::pair_separator(u));
    if (!o.internal) {
        if (const int32_t r = room_for(o, at_least(f.w, tail))) return r;
    }
    put(o, im, len2);
    put_char(o, ')');
    return 0;
}

int64_t delimited_length(const char *t, int64_t n, char d) {
    int64_t len = n + 2;
    for (int64_t i = 0; i < n; ++i) len += t[i] == d ? 1 : 0;
    return len;
}

void put_delimited(nml_out &o, const char *t, int64_t n, char d) {
    char *p = o.u->lub_a_cur;
    *p++ = d;
    for (int64_t i = 0; i < n; ++i) {
        *p++ = t[i];
        if (t[i] == d) *p++ = d;
    }
    *p++ = d;
    o.u->lub_a_cur = p;
}

// On an external unit a character value goes on over as many records as
// it needs; a delimited one continues in column 1 and keeps a doubled
// delimiter together.
int32_t write_external_chars(nml_out &o, const char *t, int64_t n, char d) {
    LUB &u = *o.u;
    if (d == 0) {
        while (n > 0) {
            if (o.end - u.lub_a_cur <= 0) {
                if (const int32_t r = room_for(o, 1)) return r;
            }
            const int64_t room = o.end - u.lub_a_cur;
            const int64_t piece = room < n ? room : n;
            put(o, t, piece);
            t += piece;
            n -= piece;
        }
        return 0;
    }
    if (const int32_t r = room_for(o, 1)) return r;
    put_char(o, d);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t m = t[i] == d ? 2 : 1;
        if (o.end - u.lub_a_cur < m) {
            if (const int32_t r = room_for(o, m, true)) return r;
        }
        put_char(o, t[i]);
        if (m == 2) put_char(o, d);
    }
    if (const int32_t r = room_for(o, 1, true)) return r;
    put_char(o, d);
    return 0;
}

int32_t write_chars(nml_out &o, const dsc_itm_info &v, const repeat &rep) {
    LUB &u = *o.u;
    const char *const t = static_cast<const char *>(v.addr);
    const int64_t n = v.elem_size;
    const char d = o.std_mode ? static_cast<char>(u.lub_delim) : '\'';
    const bool blank = rep.len == 0 && !o.last_undelimited;
    o.last_undelimited = d == 0;
    if (o.internal) {
        const int64_t total = rep.len + (blank ? 1 : 0) + (d != 0 ? delimited_length(t, n, d) : n);
        if (const int32_t r = room_for(o, total)) return r;
        if (rep.len > 0) put(o, rep.text, rep.len);
        if (blank) put_char(o, ' ');
        if (d != 0) put_delimited(o, t, n, d);
        else put(o, t, n);
        return 0;
    }
    if (rep.len > 0) {
        // The factor stays with the opening delimiter.
        if (const int32_t r = room_for(o, rep.len + 1)) return r;
        put(o, rep.text, rep.len);
    }
    if (blank) {
        if (const int32_t r = room_for(o, 1)) return r;
        put_char(o, ' ');
    }
    return write_external_chars(o, t, n, d);
}

}  // namespace

int32_t write_values(nml_out &o, const dsc_itm_info &item, const dsc_dims &dims) {
    LUB &u = *o.u;
    const value_kind k = ldir::kind_of(item.type);
    if (k == value_kind::none || k == value_kind::refused || k == value_kind::udio) return msg::invalid_argument;
    o.last_undelimited = false;
    if (item.elem_size <= 0) return 0;
    const int pc = dims.pass_class;
    const bool complex = k == value_kind::complex;
    const int64_t elem = complex ? 2 * item.elem_size : item.elem_size;
    int64_t count = pc >= pc_run && pc <= pc_bounds_elem_len ? item.byte_len / item.elem_size : (complex ? 2 : 1);
    if (complex) count /= 2;   // the count is in parts

    const bool undelimited = k == value_kind::character && o.std_mode && u.lub_delim == 0;
    const bool condense = (pc == pc_bounds || pc == pc_bounds_elem_len) && !undelimited;
    int64_t bytes = compare_bytes(item.type, item.elem_size);
    if (condense && bytes <= 0) return msg::invalid_argument;
    if (bytes > elem) bytes = elem;
    const wfs_entry &f = ldir::field_of(o.fields, item.type);

    elem_walk w;
    start(w, item, dims, count, elem);
    while (w.left > 0) {
        char *value = w.take();
        repeat rep;
        if (condense) {
            const int64_t run = nml_condense(w, value, bytes);
            if (run >= 2) {
                rep.text[0] = ' ';
                rep.len = 1 + for__itoa(run, rep.text + 1);
                rep.text[rep.len++] = '*';
            }
        }
        dsc_itm_info v = item;
        v.addr = value;
        v.byte_len = elem;
        int32_t r;
        switch (k) {
        case value_kind::complex: r = write_complex(o, v, f, rep); break;
        case value_kind::character: r = write_chars(o, v, rep); break;
        default: r = write_number(o, v, f, k, rep); break;
        }
        if (r != 0) return r;
        if (w.left == 0) break;
        if (!undelimited) {
            if (const int32_t e = room_for(o, 1)) return e;
            put_char(o, separator(u));
        }
        mark_carry(o);
    }
    return 0;
}

}  // namespace kestle::nml
