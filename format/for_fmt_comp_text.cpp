// The run-time format compiler's descriptors that carry text: nH, literals
// between apostrophes or quotation marks, and DT with its character text and
// v-list.

#include "format/fmt_comp.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_comp {
namespace {


size_t skip_blanks(const state &s, size_t q) {
    while (q < s.len && is_blank(s.text[q])) ++q;
    return q;
}

// The position of an error found at q, which may be the end of the text:
// then the last character is shown.
size_t error_position(const state &s, size_t q) { return q < s.len ? q : s.len - 1; }

// The v-list of DT from its left parenthesis at q: after the parenthesis and
// blanks, a right parenthesis, or signed integers separated by commas.  On
// success q is past the right parenthesis and [begin, end) is the text kept.
int32_t scan_vlist(const state &s, size_t &q, size_t &begin, size_t &end) {
    q = skip_blanks(s, q + 1);
    begin = q;
    if (q < s.len && s.text[q] == ')') {
        end = q++;
        return 0;
    }
    for (;;) {
        if (q < s.len && (s.text[q] == '+' || s.text[q] == '-')) ++q;
        if (q >= s.len || !is_digit(s.text[q])) return syntax_error(s, error_position(s, q));
        while (q < s.len && is_digit(s.text[q])) ++q;
        q = skip_blanks(s, q);
        if (q < s.len && s.text[q] == ',') {
            q = skip_blanks(s, q + 1);
            continue;
        }
        if (q < s.len && s.text[q] == ')') {
            end = q++;
            return 0;
        }
        return syntax_error(s, error_position(s, q));
    }
}

}  // namespace

int32_t scan_hollerith(state &s) {
    if (s.sgn != sign::none || s.op != 0) return syntax_error(s, s.pos);
    s.no_data_yet[s.depth] = false;
    const uint64_t n = s.present ? s.number : 1;
    s.number = 0;
    s.present = false;
    const size_t first = s.pos + 1;
    // Fewer characters than announced: the closing parenthesis is missing.
    if (n > s.len - first) return syntax_error(s, s.len - 1);
    s.pos = first + static_cast<size_t>(n);
    return emit_hollerith(s, s.text + first, static_cast<size_t>(n));
}

// A doubled quote keeps one quote at the end of the literal, and the second
// one opens the next literal: it''s gives "it'" and "s".
int32_t scan_quoted(state &s, char quote) {
    s.no_data_yet[s.depth] = false;
    if ((s.present && s.op == 0) || s.sgn != sign::none) return syntax_error(s, s.pos);
    if (s.present) {
        int32_t r = store_number(s);
        if (r == 0) r = emit_comp_fmt(s);
        if (r != 0) return r;
    } else if (s.op != 0) {
        // A descriptor that had no width before the quote stays pending
        // without operands and fails at the next separator.
        s.count = 0;
    }
    const size_t first = s.pos + 1;
    size_t q = first;
    while (q < s.len && s.text[q] != quote) ++q;
    if (q >= s.len) return syntax_error(s, s.len - 1);
    const bool doubled = q + 1 < s.len && s.text[q + 1] == quote;
    const size_t n = q - first + (doubled ? 1 : 0);
    s.pos = q + 1;
    return n > 0 ? emit_hollerith(s, s.text + first, n) : 0;
}

int32_t scan_dt(state &s, uint64_t r) {
    size_t q = skip_blanks(s, s.pos + 2);
    if (q >= s.len) return syntax_error(s, s.len - 1);
    size_t type_begin = q, type_end = q;
    if (s.text[q] == '\'' || s.text[q] == '"') {
        const char quote = s.text[q];
        type_begin = ++q;
        while (q < s.len && s.text[q] != quote && s.text[q] != '\0') ++q;
        if (q >= s.len || s.text[q] == '\0') return syntax_error(s, error_position(s, q));
        type_end = q++;
        q = skip_blanks(s, q);
    }
    size_t vlist_begin = q, vlist_end = q;
    if (q < s.len && s.text[q] == '(') {
        const int32_t rc = scan_vlist(s, q, vlist_begin, vlist_end);
        if (rc != 0) return rc;
        q = skip_blanks(s, q);
    }
    if (q >= s.len) return syntax_error(s, s.len - 1);
    if (s.text[q] != ')' && s.text[q] != ',') return syntax_error(s, q);
    s.pos = q;   // the separator is left for the scan
    return emit_dt(s, r, s.text + type_begin, type_end - type_begin, s.text + vlist_begin, vlist_end - vlist_begin);
}

}  // namespace kestle::fmt_comp
