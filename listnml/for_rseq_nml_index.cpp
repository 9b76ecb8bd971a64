// Subscript lists and substring ranges after an object's name.  Numbers
// accumulate in 64 bits and a number that does not fit is a syntax error,
// so that no subscript wraps round to an element the input never named.

#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == ch_newline; }

// One signed number being read: an optional sign, then digits with no
// blank between them.
struct number {
    int sign = 0;           // 0 none, 1 "+", -1 "-"
    bool digits = false;
    bool blank_after = false;
    int64_t value = 0;      // the magnitude, then the signed value

    // 0, or 17 for a second sign, a sign after digits, a digit after an
    // inner blank or a number out of range.
    int32_t take(int c) {
        if (c == '+' || c == '-') {
            if (sign != 0 || digits) return msg::nml_syntax;
            sign = c == '-' ? -1 : 1;
            return 0;
        }
        if (blank_after) return msg::nml_syntax;
        digits = true;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value))
            return msg::nml_syntax;
        return 0;
    }
    void blank() {
        if (digits || sign != 0) blank_after = true;
    }
    // The number ends: 0, or 17 for a sign without digits.
    int32_t end(bool *given, int64_t *out) {
        if (sign != 0 && !digits) return msg::nml_syntax;
        *given = digits;
        if (digits) *out = sign < 0 ? -value : value;
        *this = number{};
        return 0;
    }
};

// The next character that is not a blank, a record end or a comment; a
// blank after a number's digits is noted in it.
int32_t next_char(nml_read &r, number &num, int *c) {
    for (;;) {
        if (const int32_t e = for__lex_getc(r, c)) return e;
        if (is_space(*c)) {
            num.blank();
        } else if (*c == '!') {
            comment(r);
        } else {
            return 0;
        }
    }
}

}  // namespace

int32_t process_index(nml_read &r) {
    nml_token &t = r.tok;
    const nml_object &o = r.obj;
    int32_t count = 0;
    for (;;) {
        int64_t part[3] = {0, 0, 0};
        bool given[3] = {false, false, false};
        int colons = 0;
        bool any = false;
        number num;
        int c;
        for (;;) {
            if (const int32_t e = next_char(r, num, &c)) return e;
            if (c == '+' || c == '-' || is_digit(c)) {
                if (const int32_t e = num.take(c)) return e;
                continue;
            }
            if (c != ':' && c != ',' && c != ')') return msg::nml_syntax;
            if (const int32_t e = num.end(&given[colons], &part[colons])) return e;
            any = any || given[colons];
            if (c != ':') break;
            if (colons == 2) return msg::nml_syntax;
            ++colons;
            any = true;
        }
        if (!any || count == dsc_max_rank) return msg::nml_syntax;
        const bool declared = count < o.rank;
        const nml_bound d = declared ? o.declared[count] : nml_bound{0, 0, 0};
        nml_subscript &s = t.subscripts[count++];
        if (colons == 0) {
            s.lower = s.upper = part[0];
            s.stride = d.stride;
        } else {
            s.lower = given[0] ? part[0] : d.lower;
            s.upper = given[1] ? part[1] : d.upper;
            s.stride = d.stride;
            // A section keeps the values within it.
            if (t.component_mode == 0) r.lex.f77_upper_bounds = 0;
            if (colons == 2) {
                if (!given[2] || part[2] == 0) return msg::nml_syntax;
                if (__builtin_mul_overflow(d.stride, part[2], &s.stride)) return msg::nml_syntax;
            }
        }
        if (c == ')') break;
    }
    t.subscript_count = count;
    t.cls = tk_subscripts;
    return 0;
}

int32_t process_substring(nml_read &r) {
    nml_token &t = r.tok;
    int64_t part[2] = {0, 0};
    bool given[2] = {false, false};
    int colons = 0;
    number num;
    for (;;) {
        int c;
        if (const int32_t e = next_char(r, num, &c)) return e;
        if (c == '+' || is_digit(c)) {
            if (const int32_t e = num.take(c)) return e;
            continue;
        }
        if (c != ':' && c != ')') return msg::nml_syntax;
        if (const int32_t e = num.end(&given[colons], &part[colons])) return e;
        // Character positions count from 1.
        if (given[colons] && part[colons] == 0) return msg::nml_syntax;
        if (c == ')') {
            if (colons == 0) return msg::nml_syntax;
            break;
        }
        if (colons == 1) return msg::nml_syntax;
        colons = 1;
    }
    t.substring_lower = given[0] ? part[0] : 1;
    t.substring_upper = given[1] ? part[1] : 0;
    t.cls = tk_substring;
    return 0;
}

}  // namespace kestle::nml
