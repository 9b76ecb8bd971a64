// The values of namelist input, scanned and converted straight into the
// form of the object they are for: numbers (and the repeat counts r*),
// logical values, complex pairs, quoted strings and character values
// written without delimiters.  A converted value stands at the start of the
// token's buffer, a number's characters 16 bytes after it.

#include <cstring>

#include "kestle/cvt_lex.h"
#include "kestle/fmt_val.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "listnml/ldir_write.h"
#include "listnml/rseq_lis.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
int separator_of(const LUB &u) { return u.lub_decimal == 2 ? ';' : ','; }
bool whole_type(int tc) { return tc >= tc_int1 && tc <= tc_log8; }
bool logical_type(int tc) { return tc >= tc_log4 && tc <= tc_log8; }

int32_t get(nml_read &r, int *c) { return for__lex_getc(r, c); }

// The size of the value of a type code: one part of a complex value.
int64_t value_size(int tc) {
    if (tc < 0 || tc >= dsc_itm_table_size) return 0;
    const int64_t size = for__dsc_itm_table[tc].size;
    if (size <= 0) return 0;
    return tc_is_complex(tc) ? size / 2 : size;
}

// The edit state of one value under the field of a type code.
void set_edit(ISB &e, LUB &u, int tc, int64_t w, bool with_d) {
    ldir::in::set_edit(e, u, ldir::field_of(ldir::fields_of(u), tc), w, with_d);
}

// The value item the converter stores into: the token buffer at `at`, in
// the form of the target.
dsc_itm_info value_item(char *at, int tc) {
    dsc_itm_info v{};
    v.addr = at;
    v.type = tc;
    v.elem_size = v.byte_len = value_size(tc);
    return v;
}

// Any conversion failure of the lexer is a syntax error of the input.
int32_t syntax_unless_memory(int32_t e) { return e == msg::insufficient_vm ? e : msg::nml_syntax; }

// A number for an integer or logical object: real text through a real and
// truncation (the unit's list-directed state carries the text meanwhile),
// whole numbers straight under the integer field.
int32_t whole_number(nml_read &r, char *at, const char *text, int64_t n, uint32_t lex) {
    LUB &u = *r.u;
    const int tc = r.tok.target_type;
    if (u.lub_stamp37 && logical_type(tc)) return msg::nml_syntax;
    const dsc_itm_info v = value_item(at, tc);
    const uint32_t real_form =
        CVT_LEX_DECIMAL_TAKEN | CVT_LEX_EXPONENT | CVT_LEX_INFINITY_WORD | CVT_LEX_NAN_WORD | CVT_LEX_HEXADECIMAL;
    ISB e;
    int32_t s;
    if ((lex & real_form) != 0) {
        set_edit(e, u, tc, n, false);
        ldir_isb &st = *u.lub_a_ldir_isb;
        st.ldir_value_flags = ldir::val_number;
        st.ldir_scan_flags = 0;
        st.ldir_a_field = const_cast<char *>(text);
        st.ldir_field_len = n;
        s = for_ri_cvt_2step(&st, &v, (lex & CVT_LEX_DECIMAL_TAKEN) != 0 ? 1 : 0, &e);
        st.ldir_value_flags = 0;
        st.ldir_a_field = nullptr;
        st.ldir_field_len = 0;
        st.ldir_error = 0;
    } else {
        set_edit(e, u, tc_int4, n, false);
        s = for__cvt_value(&e, text, &v);
    }
    if (s != 0) return syntax_unless_memory(s);
    r.tok.cls = tk_integer;
    r.tok.length = 8;
    return 0;
}

// A number for any other object: a real of the object's part form.  A
// character object keeps no converted number (its values are text).
int32_t real_number(nml_read &r, char *at, const char *text, int64_t n, uint32_t lex) {
    LUB &u = *r.u;
    const int tc = r.tok.target_type;
    r.tok.cls = tk_numeric;
    if (tc == tc_char) return 0;
    const dsc_itm_info v = value_item(at, tc);
    const bool with_d = (lex & CVT_LEX_DECIMAL_TAKEN) != 0 && (lex & (CVT_LEX_HEXADECIMAL | CVT_LEX_INFINITY_WORD |
                                                                      CVT_LEX_NAN_WORD)) == 0;
    ISB e;
    set_edit(e, u, tc, n, with_d);
    if (const int32_t s = for__cvt_value(&e, text, &v)) return syntax_unless_memory(s);
    r.tok.length = v.elem_size;
    return 0;
}

// r* taken: its count converted; a null value when nothing follows it.
int32_t repeat_count(nml_read &r, const char *text, int64_t n, bool *done) {
    nml_token &t = r.tok;
    if (t.repeat != 0 || n == 0 || text[0] == '-') return msg::nml_syntax;
    int64_t count = 0;
    for (int64_t i = text[0] == '+' ? 1 : 0; i < n; ++i) {
        if (!is_digit(text[i])) return msg::nml_syntax;
        if (__builtin_mul_overflow(count, 10, &count) || __builtin_add_overflow(count, text[i] - '0', &count))
            return msg::nml_syntax;
    }
    // A count of 0 is no count at all.
    if (count == 0) return msg::nml_syntax;
    t.repeat = count;
    int c;
    if (const int32_t e = get(r, &c)) return e;
    const int sep = separator_of(*r.u);
    if (c == ' ' || c == '\t' || c == ch_newline || c == '!' || c == sep || c == ch_end) {
        if (c == '!' || c == ch_end) {
            if (const int32_t e = unget(r, 1)) return e;
        }
        t.null_flag = 1;
        t.cls = t.target_type == tc_char ? tk_char : tk_complex;
        t.length = 0;
        *done = true;
        return 0;
    }
    if (const int32_t e = unget(r, 1)) return e;
    *done = false;
    return 0;
}

int32_t convert_number(nml_read &r, char *at, const char *text, int64_t n, uint32_t lex) {
    return whole_type(r.tok.target_type) ? whole_number(r, at, text, n, lex) : real_number(r, at, text, n, lex);
}

// The common case of a number taken in place in an external unit's record:
// its first character the one just pushed back, the whole number and the
// character after it in the record, and no repeat count.  True when it was
// taken (*status its conversion's outcome); false with nothing changed.
bool number_in_place(nml_read &r, char *at, int32_t *status) {
    LUB &u = *r.u;
    nml_lexer &x = r.lex;
    if (x.ungot != 1 || r.internal || r.eor_delivered || u.lub_a_cur == nullptr || u.lub_a_cur <= u.lub_a_buf)
        return false;
    const int next = x.current + 1 == ring_size ? 0 : x.current + 1;
    if (x.ring[next] != static_cast<unsigned char>(u.lub_a_cur[-1])) return false;
    --u.lub_a_cur;
    int64_t len = 0;
    uint32_t lex = 0;
    const char *const text = u.lub_a_cur;
    if (ldir::in::number_at(u, &len, &lex) == 0) {
        const char *const after = text + len;
        const int c = after < u.lub_a_buf_limit ? static_cast<unsigned char>(*after) : ch_newline;
        if (c != '*' && c != '\r' && (c != '/' || r.std_mode)) {
            u.lub_a_cur += len;
            // Nothing before a value that is complete is pushed back again.
            x.ungot = 0;
            x.count = 0;
            *status = convert_number(r, at, text, len, lex);
            return true;
        }
    }
    ++u.lub_a_cur;
    return false;
}

}  // namespace

int32_t process_numeric(nml_read &r, char *at, bool *done) {
    LUB &u = *r.u;
    *done = true;
    if (int32_t s = 0; number_in_place(r, at, &s)) return s;
    char *const text = at + number_text_offset;
    int64_t most = r.buf + r.buf_size - text;
    if (most > number_text_most) most = number_text_most;
    cvt_lex_state lex = cvt_lex_start(u.lub_decimal == 2 ? ',' : '.');
    int64_t n = 0;
    int c;
    for (;;) {
        if (const int32_t e = get(r, &c)) return e;
        if (c < 0 || cvt__lex_number_char(&lex, c) == 0) break;
        if (n >= most) return msg::nml_syntax;
        text[n++] = static_cast<char>(c);
    }
    if (n == 0 || cvt__lex_number_complete(&lex) == 0) return msg::nml_syntax;
    const int sep = separator_of(u);
    const bool ends = c == ' ' || c == '!' || c == '$' || c == '&' || c == ')' || c == '\t' || c == ch_newline ||
                      c == sep || c == '*' || c == ch_end || (c == '/' && r.std_mode);
    if (!ends) return msg::nml_syntax;
    if (c == '*') return repeat_count(r, text, n, done);
    if (const int32_t e = unget(r, 1)) return e;
    return convert_number(r, at, text, n, lex);
}

int32_t process_logical(nml_read &r) {
    LUB &u = *r.u;
    nml_token &t = r.tok;
    const int tc = t.target_type;
    if (u.lub_stamp37 && !logical_type(tc)) return msg::nml_syntax;
    const int sep = separator_of(u);
    // Only the letter counts: the rest of the word is passed over.
    char head[2] = {' ', ' '};
    int64_t n = 0;
    int c;
    for (;;) {
        if (const int32_t e = get(r, &c)) return e;
        if (c == sep || c == ' ' || c == '\t' || c == ch_newline || c == '!' || c == '$' || c == '&' ||
            c == ch_end || (c == '/' && r.std_mode))
            break;
        if (n < 2) head[n] = static_cast<char>(c);
        ++n;
    }
    if (const int32_t e = unget(r, 1)) return e;
    t.cls = tk_logical;
    const char letter = head[0] == '.' ? head[1] : head[0];
    if (tc == tc_char) {
        r.buf[0] = letter;
        t.length = 1;
        return 0;
    }
    const dsc_itm_info v = value_item(r.buf, tc);
    ISB e;
    set_edit(e, u, tc, 1, false);
    e.isb_item_flags = isb::item_logical_given;
    if (const int32_t s = for__cvt_value(&e, &letter, &v)) return syntax_unless_memory(s);
    t.length = v.elem_size;
    return 0;
}

int32_t process_nondelim_char(nml_read &r, bool not_a_name) {
    int32_t n = 0;
    int c;
    // Digits followed by "*" are a repeat count.
    do {
        if (const int32_t e = get(r, &c)) return -e;
        ++n;
    } while (is_digit(c));
    if (const int32_t e = unget(r, n)) return -e;
    if (c == '*' && n > 1) return 0;
    if (!not_a_name) {
        const int32_t id = scan_ahead_is_identifier(r);
        if (id < 0) return id;
        if (id != 1) return 0;
    }
    const int sep = separator_of(*r.u);
    int64_t len = 0;
    n = 0;
    for (;;) {
        if (const int32_t e = get(r, &c)) return -e;
        ++n;
        if (c == ' ' || c == '\t' || c == ch_newline || c == ch_end || c == '!' || c == '$' || c == '&' ||
            c == '/' || c == '?' || c == sep)
            break;
        if (c == '=') {
            // A name after all.
            if (const int32_t e = unget(r, n)) return -e;
            return 0;
        }
        if (len >= r.buf_size) {
            if (const int32_t e = grow_text(r, len + 1)) return -e;
        }
        r.buf[len++] = static_cast<char>(c);
    }
    if (const int32_t e = unget(r, 1)) return -e;
    r.tok.length = len;
    r.tok.cls = tk_char;
    return 1;
}

int32_t process_quoted(nml_read &r, int quote) {
    int64_t len = 0;
    int c;
    for (;;) {
        if (const int32_t e = get(r, &c)) return e;
        if (c == ch_end) {
            r.tok.cls = tk_end;
            return 0;
        }
        // A string goes on over records and takes nothing from their ends.
        if (c == ch_newline) continue;
        if (c == quote) {
            bool crossed = false;
            int next;
            for (;;) {
                if (const int32_t e = get(r, &next)) return e;
                if (next != ch_newline) break;
                crossed = true;
            }
            if (next != quote) {
                if (const int32_t e = unget(r, 1)) return e;
                break;
            }
            // A doubled delimiter stands for one; the standard wants both in one record.
            if (crossed && r.std_mode) return msg::nml_syntax;
        }
        if (len >= r.buf_size) {
            if (const int32_t e = grow_text(r, len + 1)) return e;
        }
        r.buf[len++] = static_cast<char>(c);
    }
    r.tok.length = len;
    r.tok.cls = tk_char;
    return 0;
}

int32_t process_complex(nml_read &r) {
    const int sep = separator_of(*r.u);
    const int tc = r.tok.target_type;
    const int64_t part = tc >= 25 && tc <= 31 ? 4 : tc >= 40 && tc <= 48 ? 8 : 16;
    int c;
    // Blanks, record ends and comments around the parts; exactly one separator between them.
    const auto skip = [&](int *seps) -> int32_t {
        for (;;) {
            if (const int32_t e = get(r, &c)) return e;
            if (c == ' ' || c == '\t' || c == ch_newline) continue;
            if (c == '!') {
                comment(r);
                continue;
            }
            if (seps != nullptr && c == sep) {
                if (++*seps > 1) return msg::nml_syntax;
                continue;
            }
            return unget(r, 1);
        }
    };
    bool done = true;
    if (const int32_t e = skip(nullptr)) return e;
    if (const int32_t e = process_numeric(r, r.buf, &done)) return e;
    if (!done || r.tok.null_flag != 0) return msg::nml_syntax;
    int seps = 0;
    if (const int32_t e = skip(&seps)) return e;
    if (seps != 1) return msg::nml_syntax;
    if (const int32_t e = process_numeric(r, r.buf + part, &done)) return e;
    if (!done || r.tok.null_flag != 0) return msg::nml_syntax;
    if (const int32_t e = skip(nullptr)) return e;
    if (const int32_t e = get(r, &c)) return e;
    if (c != ')') return msg::nml_syntax;
    r.tok.cls = tk_complex;
    r.tok.length = 2 * part;
    return 0;
}

}  // namespace kestle::nml
