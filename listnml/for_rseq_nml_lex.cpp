// The namelist lexer: the next token of the input, classified by what the
// READ's state lets a character mean (a "(" opens subscripts after an
// array's name, a substring after a scalar's, a complex value after "="),
// and by the object the next value is for (a character object takes
// values without delimiters).

#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool in_name(int c) { return is_letter(c) || is_digit(c) || c == '$' || c == '_'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == ch_newline; }
int separator_of(const LUB &u) { return u.lub_decimal == 2 ? ';' : ','; }

// A name from its first character on: letters, digits, "$" and "_"; a run
// of blanks and record ends after it is passed over.
int32_t scan_name(nml_read &r, int first) {
    int64_t n = 0;
    r.buf[n++] = static_cast<char>(first);
    int c;
    for (;;) {
        if (const int32_t e = for__lex_getc(r, &c)) return e;
        if (!in_name(c)) break;
        // A name longer than the token buffer is no name of the group.
        if (n >= r.buf_size) return msg::nml_syntax;
        r.buf[n++] = static_cast<char>(c);
    }
    while (is_space(c)) {
        if (const int32_t e = for__lex_getc(r, &c)) return e;
    }
    if (const int32_t e = unget(r, 1)) return e;
    r.tok.length = n;
    r.tok.cls = tk_name;
    return 0;
}

int32_t selector(nml_read &r, bool period) {
    nml_lexer &x = r.lex;
    // One reference uses one kind of selector.
    if (period ? x.selector_percent : x.selector_period) return msg::nml_syntax;
    x.f77_upper_bounds = 0;
    (period ? x.selector_period : x.selector_percent) = 1;
    r.tok.cls = tk_selector;
    return 0;
}

// An undelimited character value tried first for a character object:
// 1 taken, 0 not one, or the message as a negative number.
int32_t try_undelimited(nml_read &r, bool not_a_name) {
    if (const int32_t e = unget(r, 1)) return -e;
    const int32_t k = process_nondelim_char(r, not_a_name);
    if (k != 0) return k;
    int c;
    if (const int32_t e = for__lex_getc(r, &c)) return -e;
    return 0;
}

// A value beginning with a digit, a sign, a decimal character or a "."
// (pushed back): 0 with the token complete or a repeat count taken
// (*done false), or a message.
int32_t number_value(nml_read &r, int first, bool *done) {
    *done = true;
    if (first == '.') {
        int dot, next;
        if (const int32_t e = for__lex_getc(r, &dot)) return e;
        if (const int32_t e = for__lex_getc(r, &next)) return e;
        if (const int32_t e = unget(r, 2)) return e;
        const int up = next & ~0x20;
        if (next != ch_end && (up == 'T' || up == 'F')) return process_logical(r);
        if (const int32_t e = process_numeric(r, r.buf, done)) return e;
        if (*done && r.tok.null_flag == 0) r.tok.cls = tk_logical;
        return 0;
    }
    return process_numeric(r, r.buf, done);
}

// T, F, I or N (pushed back) where a value may stand: a value unless a "="
// follows the word.  1 taken as a value, 0 a name, or a message as a
// negative number.
int32_t word_value(nml_read &r, int c, bool char_target) {
    const int32_t id = scan_ahead_is_identifier(r);
    if (id < 0) return id;
    if (id != 1) return 0;
    if (char_target) {
        const int32_t k = process_nondelim_char(r, true);
        if (k != 0) return k;
    }
    const int up = c & ~0x20;
    if (up == 'T' || up == 'F') {
        const int32_t e = process_logical(r);
        return e != 0 ? -e : 1;
    }
    bool done = true;
    if (const int32_t e = process_numeric(r, r.buf, &done)) return -e;
    return done ? 1 : 2;
}

}  // namespace

int32_t scan_ahead_is_identifier(nml_read &r) {
    lookahead ahead(r);
    int c;
    const auto get = [&]() -> int32_t { return ahead.get(&c); };
    const auto finish = [&](int32_t result) -> int32_t {
        if (const int32_t e = ahead.give_back()) return -e;
        return result;
    };
    if (const int32_t e = get()) return -e;
    if (c == '/' || c == ch_newline || c == ch_end) return finish(1);
    const bool blanks = !r.u->lub_stamp46;
    int depth = 0;
    bool after_blank = false;
    for (;;) {
        if (c == ' ' && blanks) {
            if (depth == 0) after_blank = true;
        } else if (after_blank && depth == 0 && c != '(') {
            if (c != '=') return finish(1);
            break;
        } else if (is_letter(c) || is_digit(c) || c == '%' || c == '(' || c == ')' || c == '+' || c == ',' ||
                   c == '-' || c == '.' || c == ':' || c == '_') {
            after_blank = false;
            if (c == ',' && depth == 0) return finish(1);
            if (c == '(') ++depth;
            if (c == ')') --depth;
        } else if (c == ';' && depth > 0) {
            return finish(1);
        } else {
            break;
        }
        if (const int32_t e = get()) return -e;
    }
    if (depth != 0 || c == '/' || c == ch_newline || c == ch_end) return finish(1);
    while (c == ' ' || c == '\t' || c == ch_newline) {
        if (const int32_t e = get()) return -e;
    }
    return finish(c == '=' ? 0 : 1);
}

int32_t for__nml_lex(nml_read &r, int32_t state) {
    nml_token &t = r.tok;
    const int sep = separator_of(*r.u);
    const bool value_state = state == st_equals || state == st_value;
    const bool looking = state == st_find_group || state == st_group_marker;
    const bool char_target = value_state && t.target_type == tc_char;
    for (;;) {
        int c;
        if (const int32_t e = for__lex_getc(r, &c)) return e;
        switch (c) {
        case ' ':
        case '\t':
            continue;
        case '!':
            comment(r);
            continue;
        case ch_end:
            t.cls = tk_end;
            return 0;
        case ch_newline:
            t.cls = tk_eor;
            return 0;
        case '&':
        case '$':
            // The f77rtl rules know a group marker only in column 2.
            if (state == st_find_group && !r.std_mode && !in_column_2(r)) {
                comment(r);
                continue;
            }
            t.cls = tk_group;
            r.buf[0] = static_cast<char>(c);
            t.length = 1;
            return 0;
        case '?':
            t.cls = tk_query;
            return 0;
        case '=': {
            int next;
            if (const int32_t e = for__lex_getc(r, &next)) return e;
            if (next == '?') {
                t.cls = tk_query_values;
                return 0;
            }
            if (const int32_t e = unget(r, 1)) return e;
            t.cls = tk_equals;
            return 0;
        }
        default:
            break;
        }
        if (c == sep) {
            t.cls = tk_separator;
            return 0;
        }
        if (looking) {
            // Anything that is no name cannot belong to the group looked for.
            if (is_letter(c)) return scan_name(r, c);
            skip_nml_buffer(r);
            continue;
        }
        switch (c) {
        case '/':
            t.cls = tk_group;
            r.buf[0] = '/';
            t.length = 1;
            return 0;
        case '%':
            return selector(r, false);
        case '(':
            if (state == st_object || state == st_subscripts) {
                if (t.component_mode != 0 || (state == st_object && r.obj.rank > 0)) return process_index(r);
                return process_substring(r);
            }
            if (value_state) return process_complex(r);
            t.cls = tk_invalid;
            return 0;
        case '\'':
        case '"':
            return process_quoted(r, c);
        default:
            break;
        }
        if (c == '.' && (state == st_object || state == st_subscripts)) return selector(r, true);
        if (is_digit(c) || c == '+' || c == '-' || c == '.' || c == ',') {
            if (char_target) {
                const int32_t k = try_undelimited(r, false);
                if (k < 0) return -k;
                if (k == 1) return 0;
            }
            if (const int32_t e = unget(r, 1)) return e;
            bool done = true;
            if (const int32_t e = number_value(r, c, &done)) return e;
            if (done) return 0;
            continue;   // r*: the value follows the count
        }
        if (is_letter(c)) {
            const int up = c & ~0x20;
            if (state != st_name_expected && (up == 'T' || up == 'F' || up == 'I' || up == 'N')) {
                if (const int32_t e = unget(r, 1)) return e;
                const int32_t k = word_value(r, c, char_target);
                if (k < 0) return -k;
                if (k == 1) return 0;
                if (k == 2) continue;
                if (const int32_t e = for__lex_getc(r, &c)) return e;
                return scan_name(r, c);
            }
            if (char_target) {
                const int32_t k = try_undelimited(r, false);
                if (k < 0) return -k;
                if (k == 1) return 0;
            }
            return scan_name(r, c);
        }
        if (char_target) {
            const int32_t k = try_undelimited(r, false);
            if (k < 0) return -k;
            if (k == 1) return 0;
        }
        return msg::nml_syntax;
    }
}

}  // namespace kestle::nml
