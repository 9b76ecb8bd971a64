// The value scanner of list-directed input: blanks and record ends,
// separators and null values, the slash, repeat counts, delimited and
// undelimited character values, logical values, complex pairs and numeric
// tokens.  It decides what a value is and where its text lies; converting
// it is the caller's.
//
// Separators: a value taken leaves the ISB's value-open flag set, and the
// next separator only ends it; a separator met with the flag clear (at the
// start of the input, after another separator, after blanks that followed
// one) is a null value.  So "1,,3" holds a null, a record ending in "1"
// followed by one starting ",2" holds none, and "1," followed by ",2" one.

#include <cstring>

#include "kestle/core.h"
#include "kestle/cvt_lex.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_lis.h"

namespace kestle::ldir::in {
namespace {

bool letter_tf(char c) { return c == 'T' || c == 'F' || c == 't' || c == 'f'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

char *limit_of(const LUB &u) { return u.lub_a_buf_limit; }

void describe(ldir_isb &s, uint8_t kind, const char *text, int64_t len) {
    s.ldir_value_flags = kind;
    s.ldir_a_field = const_cast<char *>(text);
    s.ldir_field_len = len;
}

// The statement's work buffer, taken when its first character value or
// pair comes: a statement of numbers alone makes no heap call.  Null
// when it cannot be had.
char *work_of(ldir_isb &s) {
    if (s.ldir_a_work == nullptr) {
        void *p = nullptr;
        if (for__get_vm(work_size, 0, &p) != 0) return nullptr;
        s.ldir_a_work = static_cast<char *>(p);
    }
    return s.ldir_a_work;
}

int32_t no_memory(ldir_isb &s) {
    s.ldir_error = msg::insufficient_vm;
    return msg::insufficient_vm;
}

int32_t syntax(ldir_isb &s) {
    s.ldir_error = msg::list_syntax;
    return msg::list_syntax;
}

// The record after an internal file's current one, when there is one.  The
// file's end bounds it as well as the count of records left: a child
// statement of user-defined I/O goes on from where its parent, which
// moves through the records by itself, left the position.
int32_t next_element(LUB &u) {
    char *const start = u.lub_a_buf_limit;
    const char *const file_end = u.lub_a_internal_start + u.lub_internal_size;
    if (u.lub_maxrec <= 1 || start + u.lub_recl > file_end) {
        u.lub_maxrec = 0;
        return msg::eof_during_read;
    }
    // A record whose second byte is a NUL (not the file's last byte) ends the file.
    if (u.lub_recl >= 2 && start + 1 < file_end - 1 && start[1] == '\0') return msg::eof_during_read;
    --u.lub_maxrec;
    u.lub_a_cur = u.lub_a_rec_start = u.lub_a_data_start = start;
    u.lub_a_buf_limit = start + u.lub_recl;
    ++u.lub_recnum;
    return 0;
}

// A character value between delimiters, which may go on over records; two
// delimiters in a row stand for one.  The position is on the opening one.
int32_t delimited(LUB &u, ldir_isb &s) {
    char *const work = work_of(s);
    if (work == nullptr) return no_memory(s);
    const char quote = *u.lub_a_cur++;
    int64_t n = 0;
    const bool internal = is_internal(u);
    for (;;) {
        char *p = u.lub_a_cur;
        char *const end = limit_of(u);
        while (p < end) {
            const char c = *p;
            if (internal && (c == '\0' || c == '\n')) break;
            ++p;
            if (c == quote) {
                if (p < end && *p == quote) {
                    ++p;
                } else {
                    u.lub_a_cur = p;
                    describe(s, val_string, work, n);
                    return 0;
                }
            }
            if (n >= work_most) return syntax(s);
            work[n++] = c;
        }
        // The string goes on with the next record's first character.
        if (next_record(u, s) != 0) return syntax(s);
    }
}

// A character value without delimiters: it ends at a blank, a separator,
// a slash or its record's end.
int32_t undelimited(LUB &u, ldir_isb &s) {
    const char sep = separator(u);
    char *p = u.lub_a_cur;
    char *const end = limit_of(u);
    while (p < end) {
        const char c = *p;
        if (c == '\0' || c == '\t' || c == '\n' || c == ' ' || c == '/' || c == sep) break;
        ++p;
    }
    const int64_t n = p - u.lub_a_cur;
    if (n > work_most) return syntax(s);
    char *const work = work_of(s);
    if (work == nullptr) return no_memory(s);
    memcpy(work, u.lub_a_cur, static_cast<size_t>(n));
    u.lub_a_cur = p;
    s.ldir_scan_flags |= scan_undelimited;
    describe(s, val_string, work, n);
    return 0;
}

// T, F, .T, .F and the words they begin: only the letter counts.
void logical(LUB &u, ldir_isb &s) {
    if (*u.lub_a_cur == '.') ++u.lub_a_cur;
    const char *letter = u.lub_a_cur;
    const char sep = separator(u);
    char *p = u.lub_a_cur;
    char *const end = limit_of(u);
    while (p < end && !is_blank(u, *p) && *p != sep && *p != ')' && *p != '/') ++p;
    u.lub_a_cur = p;
    describe(s, val_logical, letter, 1);
}

uint8_t number_kind(uint32_t lex) {
    const uint32_t not_plain = CVT_LEX_DECIMAL_TAKEN | CVT_LEX_EXPONENT | CVT_LEX_HEXADECIMAL | CVT_LEX_INFINITY_WORD |
                               CVT_LEX_NAN_WORD;
    return (lex & not_plain) == 0 ? static_cast<uint8_t>(val_number | val_integer) : val_number;
}

// A numeric token taken: its text in place, or copied to `copy` (a pair's
// part, whose record may be gone when it is converted).
int32_t token(LUB &u, ldir_isb &s, char *copy, int64_t room, int64_t *len, bool *decimal) {
    uint32_t lex = 0;
    if (number_at(u, len, &lex) != 0) return syntax(s);
    if (copy != nullptr) {
        if (*len > room) return syntax(s);
        memcpy(copy, u.lub_a_cur, static_cast<size_t>(*len));
    }
    *decimal = (lex & CVT_LEX_DECIMAL_TAKEN) != 0;
    u.lub_a_cur += *len;
    return 0;
}

// The character that must come next inside a pair, after blanks.
int32_t expect(LUB &u, ldir_isb &s, char c) {
    if (const int32_t r = skip_blanks(u, s)) return r == msg::eof_during_read ? r : syntax(s);
    if (*u.lub_a_cur != c) return syntax(s);
    ++u.lub_a_cur;
    return 0;
}

// A complex pair "(re, im)", which may go on over records.  Its texts are
// kept in the two halves of the work buffer.
int32_t pair(LUB &u, ldir_isb &s) {
    char *const work = work_of(s);
    if (work == nullptr) return no_memory(s);
    ++u.lub_a_cur;
    int64_t len[2] = {0, 0};
    bool decimal[2] = {false, false};
    for (int part = 0; part < 2; ++part) {
        if (const int32_t r = skip_blanks(u, s)) return r;
        if (const int32_t r = token(u, s, work + part * work_half, work_half, &len[part], &decimal[part])) return r;
        if (const int32_t r = expect(u, s, part == 0 ? separator(u) : ')')) return r;
    }
    s.ldir_a_saved_text[0] = work;
    s.ldir_a_saved_text[1] = work + work_half;
    s.ldir_saved_len[0] = len[0];
    s.ldir_saved_len[1] = len[1];
    s.ldir_token_flags = static_cast<uint8_t>((decimal[0] ? tok_decimal : 0) | (decimal[1] ? tok_decimal_imag : 0));
    describe(s, val_pair, work, len[0]);
    return 0;
}

// A repeat count r* (the position on the "*"): a count of at least 1, else 59.
int32_t repeat_count(LUB &u, ldir_isb &s, const char *digits, int64_t len) {
    int64_t r = 0;
    for (int64_t i = 0; i < len; ++i) {
        if (!digit(digits[i]) || r > (INT32_MAX - 9) / 10) return syntax(s);
        r = 10 * r + (digits[i] - '0');
    }
    if (r < 1) return syntax(s);
    ++u.lub_a_cur;
    s.ldir_repeat = r - 1;   // the element at hand takes the first
    return 0;
}

int32_t value_at(LUB &u, ldir_isb &s, int32_t type, bool after_repeat);

// A numeric token, or the repeat count before a value.
int32_t number(LUB &u, ldir_isb &s, int32_t type, bool after_repeat) {
    int64_t len = 0;
    uint32_t lex = 0;
    if (number_at(u, &len, &lex) != 0) return syntax(s);
    const char *text = u.lub_a_cur;
    u.lub_a_cur += len;
    if (u.lub_a_cur < limit_of(u) && *u.lub_a_cur == '*') {
        if (after_repeat) return syntax(s);
        if (const int32_t r = repeat_count(u, s, text, len)) return r;
        const char sep = separator(u);
        // "r*" before a blank, a separator or the record's end is r null values.
        if (u.lub_a_cur >= limit_of(u) || is_blank(u, *u.lub_a_cur) || *u.lub_a_cur == sep ||
            *u.lub_a_cur == '/') {
            describe(s, val_null, nullptr, 0);
            return 0;
        }
        return value_at(u, s, type, true);
    }
    s.ldir_token_flags = (lex & CVT_LEX_DECIMAL_TAKEN) != 0 ? tok_decimal : 0;
    describe(s, number_kind(lex), text, len);
    return 0;
}

// Digits directly followed by "*": a repeat count before a character value.
bool repeat_ahead(const LUB &u) {
    const char *p = u.lub_a_cur;
    const char *const end = limit_of(u);
    while (p < end && digit(*p)) ++p;
    return p > u.lub_a_cur && p < end && *p == '*';
}

// The value that begins at the current character.
int32_t value_at(LUB &u, ldir_isb &s, int32_t type, bool after_repeat) {
    const char c = *u.lub_a_cur;
    // Outside the f77rtl mode a character element takes unquoted text as it stands.
    const bool text = type == tc_char && u.lub_std_semantics;
    if (c == '\'' || c == '"') return delimited(u, s);
    if (text) {
        if (!after_repeat && repeat_ahead(u)) return number(u, s, type, false);
        return undelimited(u, s);
    }
    if (c == '(') return pair(u, s);
    if (c == ')' || c == '*') return syntax(s);
    const bool dot_letter = c == '.' && u.lub_a_cur + 1 < limit_of(u) && letter_tf(u.lub_a_cur[1]);
    if (letter_tf(c) || dot_letter) {
        // Under bit 37 an internal file reads T and F for a non-logical as a number (59).
        const bool strict = is_internal(u) && u.lub_stamp37 && !(type >= tc_log4 && type <= tc_log8);
        if (!strict) {
            logical(u, s);
            return 0;
        }
    }
    return number(u, s, type, after_repeat);
}

}  // namespace

// The digits after one already taken in the same part of a plain number
// leave the lexer's state as it is (a zero too, once the part's zero or its
// exponent is recorded): the run is passed over without asking the lexer
// for each one.
const char *digit_run(uint32_t st, const char *p, const char *end) {
    if ((st & CVT_LEX_DIGIT) == 0 || (st & (CVT_LEX_INFINITY_WORD | CVT_LEX_NAN_WORD | CVT_LEX_HEXADECIMAL)) != 0)
        return p;
    const bool zero_too = (st & (CVT_LEX_FIRST_ZERO | CVT_LEX_EXPONENT)) != 0;
    while (p < end && ((*p >= '1' && *p <= '9') || (zero_too && *p == '0'))) ++p;
    return p;
}

int32_t next_record(LUB &u, ldir_isb &s) {
    int32_t r;
    if (is_internal(u)) {
        r = next_element(u);
    } else {
        r = for__get_s(&u, nullptr, nullptr);
        if (r == 0) {
            ++u.lub_recnum;
            u.lub_rec_partial = 0;
            u.lub_rec_scanned = 0;
            s.ldir_position_flags |= pos_new_record;
        }
    }
    return r;
}

int32_t skip_blanks(LUB &u, ldir_isb &s) {
    if (u.lub_a_cur == nullptr) return msg::eof_during_read;
    for (;;) {
        const char *p = u.lub_a_cur;
        const char *const end = limit_of(u);
        // Eight blanks at a time: the common run between values.
        while (end - p >= 8 && memcmp(p, "        ", 8) == 0) p += 8;
        bool newline = false;
        while (p < end && is_blank(u, *p)) newline |= *p++ == '\n';
        // A line feed inside an internal record ends the line: a separator after it is a null value.
        if (newline && is_internal(u)) s.ldir_position_flags &= static_cast<uint8_t>(~pos_value_open);
        u.lub_a_cur = const_cast<char *>(p);
        if (p < end) {
            u.lub_rec_scanned = 1;
            return 0;
        }
        if (const int32_t r = next_record(u, s)) return r;
    }
}

int32_t number_at(const LUB &u, int64_t *len, uint32_t *lex) {
    const char sep = separator(u);
    cvt_lex_state st = cvt_lex_start(u.lub_decimal == 2 ? ',' : '.');
    const char *const start = u.lub_a_cur;
    const char *p = start;
    const char *const end = u.lub_a_buf_limit;
    while (p < end && cvt__lex_number_char(&st, static_cast<unsigned char>(*p))) {
        ++p;
        p = digit_run(st, p, end);
    }
    *len = p - start;
    *lex = st;
    if (p == start || !cvt__lex_number_complete(&st)) return msg::list_syntax;
    if (p == end) return 0;
    const char c = *p;
    return c == '*' || is_blank(u, c) || c == ')' || c == '/' || c == sep ? 0 : msg::list_syntax;
}

int32_t find_value(LUB &u, ldir_isb &s, int32_t type) {
    const char sep = separator(u);
    s.ldir_scan_flags &= scan_slash;
    s.ldir_token_flags = 0;
    for (;;) {
        if (const int32_t r = skip_blanks(u, s)) {
            describe(s, val_null, nullptr, 0);
            s.ldir_error = r;
            return r;
        }
        const char c = *u.lub_a_cur;
        if (c == sep) {
            ++u.lub_a_cur;
            s.ldir_position_flags &= static_cast<uint8_t>(~pos_new_record);
            if ((s.ldir_position_flags & pos_value_open) != 0) {
                // The separator that ends the value before it.
                s.ldir_position_flags &= static_cast<uint8_t>(~pos_value_open);
                continue;
            }
            describe(s, val_null, nullptr, 0);
            return 0;
        }
        if (c == '/') {
            ++u.lub_a_cur;
            s.ldir_scan_flags |= scan_slash;
            describe(s, val_null, nullptr, 0);
            return 0;
        }
        const int32_t r = value_at(u, s, type, false);
        if (r != 0) {
            s.ldir_error = r;
            return r;
        }
        s.ldir_position_flags = static_cast<uint8_t>((s.ldir_position_flags & ~pos_new_record) | pos_value_open);
        return 0;
    }
}

}  // namespace kestle::ldir::in

using namespace kestle::ldir;

int32_t for__ignore_space(LUB *lub, ldir_isb *s) {
    const int32_t r = in::skip_blanks(*lub, *s);
    if (r != 0) s->ldir_error = r;
    return r;
}

int64_t for__get_real_field(LUB *lub) {
    ldir_isb &s = *lub->lub_a_ldir_isb;
    int64_t len = 0;
    uint32_t lex = 0;
    if (in::number_at(*lub, &len, &lex) != 0) {
        s.ldir_error = kestle::msg::list_syntax;
        return 0;
    }
    s.ldir_a_field = lub->lub_a_cur;
    s.ldir_field_len = len;
    s.ldir_token_flags = (lex & CVT_LEX_DECIMAL_TAKEN) != 0 ? tok_decimal : 0;
    s.ldir_value_flags = (lex & (CVT_LEX_DECIMAL_TAKEN | CVT_LEX_EXPONENT)) == 0 ? val_number | val_integer : val_number;
    lub->lub_a_cur += len;
    if (lub->lub_a_cur < lub->lub_a_buf_limit && *lub->lub_a_cur == '*') {
        ++lub->lub_a_cur;
        return 1;
    }
    return 0;
}

int64_t for__swallow_imaginary_part(LUB *lub) {
    LUB &u = *lub;
    ldir_isb &s = *u.lub_a_ldir_isb;
    auto fail = [&s](int32_t r) -> int64_t {
        s.ldir_error = r;
        return r;
    };
    if (const int32_t r = in::skip_blanks(u, s)) return fail(r);
    if (*u.lub_a_cur != in::separator(u)) return fail(kestle::msg::list_syntax);
    ++u.lub_a_cur;
    if (const int32_t r = in::skip_blanks(u, s)) return fail(r);
    int64_t len = 0;
    uint32_t lex = 0;
    if (in::number_at(u, &len, &lex) != 0) return fail(kestle::msg::list_syntax);
    u.lub_a_cur += len;
    if (const int32_t r = in::skip_blanks(u, s)) return fail(r);
    if (*u.lub_a_cur != ')') return fail(kestle::msg::list_syntax);
    ++u.lub_a_cur;
    s.ldir_value_flags &= static_cast<uint8_t>(~val_pair);
    return 0;
}
