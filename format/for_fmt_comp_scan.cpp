// The run-time format compiler's scan: one character (or one descriptor) at
// a time, against the pending item, the number being read and its sign.
// Literals and DT are for_fmt_comp_text.cpp.

#include "format/fmt_comp.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_comp {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The character after the current one, upper-cased; 0 at the end.
char next_upper(const state &s) { return s.pos + 1 < s.len ? upper(s.text[s.pos + 1]) : '\0'; }

// Leaves the sign alone. Because present is separate from number, a written 0 can be told from no
// number at all, which the repeat counts depend on.
void drop_number(state &s) {
    s.number = 0;
    s.present = false;
}

// The pending item with the number read after it: errors of the operand
// count test are returned without message 58.
int32_t flush_pending(state &s) {
    // A number with no item to belong to is discarded here, so callers that must refuse it, such
    // as comma, test for it first.
    if (s.op == 0) {
        drop_number(s);
        return 0;
    }
    const int32_t r = store_number(s);
    return r != 0 ? r : emit_comp_fmt(s);
}

uint8_t data_opcode(char letter) {
    switch (letter) {
    case 'A': return op_a;
    case 'B': return op_b;
    case 'D': return op_d;
    case 'E': return op_e;
    case 'F': return op_f;
    case 'G': return op_g;
    case 'I': return op_i;
    case 'L': return op_l;
    case 'O': return op_o;
    // Reached for Z alone, since scan_character passes no other letter beyond those listed above.
    default: return op_z;
    }
}

// E after Ew.d, Gw.d, ENw.d, ESw.d or EXw.d: the digits after the point
// become d and the digits that follow e.
int32_t exponent(state &s) {
    uint8_t op = 0;
    switch (s.op) {
    case op_e: op = op_ewde; break;
    case op_g: op = op_gwde; break;
    case op_en: op = op_enwde; break;
    case op_es: op = op_eswde; break;
    case op_ex: op = op_ex; break;
    default: return syntax_error(s, s.pos);
    }
    // A count of 2 means point has already moved the width out of number, so the number now held
    // is d. In E10.3E2 the 3 is stored as d with count 3, and the 2 read later becomes e with
    // count 4. E10E2 stops here with count 1.
    if (s.count != 2 || !s.present) return syntax_error(s, s.pos);
    s.op = op;
    const int32_t r = store_number(s);
    if (r != 0) return r;
    ++s.pos;
    return 0;
}

// A, B, D, E, F, G, I, L, O, Z, and the descriptors that begin with their
// letters (BN, BZ, DC, DP, DT, EN, ES, EX).
int32_t data_letter(state &s, char letter) {
    // With an item pending, E can only open an exponent; any other letter that gets here needs a
    // separator first and fails on the next line.
    if (letter == 'E' && s.op != 0) return exponent(s);
    if (s.sgn != sign::none || s.op != 0) return syntax_error(s, s.pos);
    const char next = next_upper(s);
    if (letter == 'B' && (next == 'N' || next == 'Z')) {
        if (s.present) return syntax_error(s, s.pos);
        s.pos += 2;
        return emit_item(s, next == 'N' ? op_bn : op_bz, 0, 0);
    }
    if (letter == 'D' && (next == 'C' || next == 'P')) {
        if (s.present) return syntax_error(s, s.pos);
        // DC and DP stay pending instead of being emitted like BN and BZ, so a separator must
        // follow before the next descriptor.
        s.op = next == 'C' ? op_dc : op_dp;
        s.count = 0;
        s.pos += 2;
        return 0;
    }
    // A written repeat of 0 is refused, while an absent one counts as 1.
    if (s.present && s.number == 0) return syntax_error(s, s.pos);
    const uint64_t r = s.present ? s.number : 1;
    // The repeat must be gone before the width is read, or its digits would run on into it: 3F8
    // would give a width of 38.
    drop_number(s);
    s.no_data_yet[s.depth] = false;
    // scan_dt emits its item itself and leaves nothing pending.
    if (letter == 'D' && next == 'T') return scan_dt(s, r);
    uint8_t op = data_opcode(letter);
    size_t advance = 1;
    if (letter == 'E' && (next == 'N' || next == 'S' || next == 'X')) {
        op = next == 'N' ? op_en : next == 'S' ? op_es : op_ex;
        advance = 2;
    }
    s.op = op;
    s.count = 1;
    s.r = r;
    s.w = 0;
    // This is the default m, which final_opcode relies on when only a width is given. I5 keeps d
    // at 1; I5.3 overwrites it with 3.
    s.d = (op == op_i || op == op_o || op == op_z || op == op_b) ? 1 : 0;
    s.e = 0;
    s.pos += advance;
    return 0;
}

// Moves the number read so far into w and lets the following digits collect as the next operand. A
// second point, as in F8.2.1, finds count already at 2 and fails.
int32_t point(state &s) {
    s.no_data_yet[s.depth] = false;
    if (s.op == 0 || !s.present || s.sgn != sign::none || s.count > 1) return syntax_error(s, s.pos);
    size_t q = s.pos + 1;
    while (q < s.len && is_blank(s.text[q])) ++q;
    // Looks ahead without consuming, so that F8. with no digits is reported at the offending
    // character.
    if (q >= s.len || !is_digit(s.text[q])) return syntax_error(s, q < s.len ? q : s.len - 1);
    s.w = s.number;
    s.count = 2;
    drop_number(s);
    ++s.pos;
    return 0;
}

int32_t comma(state &s) {
    // Nothing may follow the unlimited group in the outer parentheses.
    if (s.depth == 1 && s.unlimited_seen) return syntax_error(s, s.pos);
    // A number or sign with no descriptor, as in "3,", is an error, but a comma after nothing at
    // all passes.
    if (s.op == 0 && (s.present || s.sgn != sign::none)) return syntax_error(s, s.pos);
    ++s.pos;
    return flush_pending(s);
}

int32_t left_parenthesis(state &s) {
    // Testing the depth before it is incremented keeps it from exceeding max_depth, and so bounds
    // the per-level arrays.
    if (s.op != 0 || s.sgn == sign::minus || s.depth >= max_depth) return syntax_error(s, s.pos);
    // Unlike a data descriptor, a group takes a written 0 as 1. The count set by asterisk also
    // arrives through number.
    const uint64_t r = s.present && s.number != 0 ? s.number : 1;
    drop_number(s);
    ++s.pos;
    ++s.depth;
    s.no_data_yet[s.depth] = true;
    s.unlimited_inside[s.depth] = false;
    return emit_item(s, op_group_start, 1, r);
}

int32_t asterisk(state &s) {
    // The parenthesis must be the very next character, without blanks between, and a format may
    // hold one unlimited group.
    if (s.unlimited_seen || s.pos + 1 >= s.len || s.text[s.pos + 1] != '(') return syntax_error(s, s.pos);
    // The depth has not been raised yet, so the mark belongs to the enclosing level, and
    // right_parenthesis tests it when that level closes.
    s.unlimited_inside[s.depth] = true;
    s.unlimited_seen = true;
    s.number = comp_fmt::unlimited_repeat;
    s.present = true;
    ++s.pos;
    return 0;
}

int32_t right_parenthesis(state &s) {
    if (s.sgn != sign::none) return syntax_error(s, s.pos);
    if (s.op != 0) {
        int32_t r = store_number(s);
        if (r != 0) return r;
        // Unlike at the other separators, an operand-count failure here is
        // diagnosed.
        r = emit_comp_fmt(s);
        if (r == msg::format_syntax) return syntax_error(s, s.pos);
        if (r != 0) return r;
    }
    drop_number(s);
    const int level = s.depth;
    if (!s.no_data_yet[level]) {
        // Data inside a group counts as data for the level around it. At level 1 this writes entry
        // 0.
        s.no_data_yet[level - 1] = false;
    } else if (s.unlimited_inside[level]) {
        return msg::unlimited_empty;
    }
    if (level == 1) {
        // Ends the loop in compile, so text after the outer parenthesis is not scanned.
        s.finished = true;
        return emit_item(s, op_format_end, 0, 0);
    }
    ++s.pos;
    --s.depth;
    return emit_item(s, op_group_end, 0, 0);
}

int32_t slash(state &s) {
    s.no_data_yet[s.depth] = false;
    if (s.sgn != sign::none) return syntax_error(s, s.pos);
    // A number before the slash is its own count only when nothing is pending: 3/ emits 3, a bare
    // / emits 0, and in I5/ the 5 is the width of I.
    uint64_t records = 0;
    if (s.op != 0) {
        const int32_t r = flush_pending(s);
        if (r != 0) return r;
    } else {
        records = s.present ? s.number : 0;
        drop_number(s);
    }
    ++s.pos;
    return emit_item(s, op_slash, 0, records);
}

// Colon, dollar sign and backslash.
int32_t record_control(state &s, uint8_t op) {
    // These items leave no_data_yet as it is, so an unlimited group holding just a colon still
    // ends in unlimited_empty.
    if (s.sgn != sign::none) return syntax_error(s, s.pos);
    const int32_t r = flush_pending(s);
    if (r != 0) return r;
    ++s.pos;
    return emit_item(s, op, 0, 0);
}

int32_t sign_character(state &s, char c) {
    // A sign must come before its digits. It stays set until scale_factor clears it, which is why
    // the other descriptors test for it.
    if (s.sgn != sign::none || s.present) return syntax_error(s, s.pos);
    s.sgn = c == '-' ? sign::minus : sign::plus;
    ++s.pos;
    return 0;
}

int32_t scale_factor(state &s) {
    if (s.op != 0 || (s.sgn != sign::none && !s.present)) return syntax_error(s, s.pos);
    const uint64_t k = s.present ? s.number : 0;
    // Unsigned subtraction wraps: -2P gives 2^64 - 2, whose low byte 0xFE the interpreter reads
    // back as -2.
    const uint64_t w = s.sgn == sign::minus ? uint64_t{0} - k : k;   // a negative k forces the wide form
    s.sgn = sign::none;
    drop_number(s);
    ++s.pos;
    // Emitted at once with nothing left pending, so 1PE10.3 needs no comma.
    return emit_item(s, op_scale, 2, 0, w);
}

// Q, S, SP, SS, RU, RD, RZ, RN, RC, RP.
int32_t mode_letter(state &s, char letter) {
    if (s.present || s.sgn != sign::none || s.op != 0) return syntax_error(s, s.pos);
    const char next = next_upper(s);
    uint8_t op = op_q;
    size_t advance = 1;
    if (letter == 'S') {
        // An S before any other character stands alone, and that character is left for the scan.
        op = next == 'P' ? op_sp : next == 'S' ? op_ss : op_s;
        advance = op == op_s ? 1 : 2;
    } else if (letter == 'R') {
        static constexpr char modes[] = "UDZNCP";
        int i = 0;
        while (modes[i] != '\0' && modes[i] != next) ++i;
        if (modes[i] == '\0') return syntax_error(s, s.pos + 1 < s.len ? s.pos + 1 : s.pos);
        // The letters in modes must stay in the order of the opcodes from op_ru on: RZ finds index
        // 2 and becomes op_ru + 2.
        op = static_cast<uint8_t>(op_ru + i);
        advance = 2;
    }
    s.pos += advance;
    return emit_item(s, op, 0, 0);
}

// T, TL and TR wait for their n.
int32_t tab(state &s) {
    if (s.present || s.sgn != sign::none || s.op != 0) return syntax_error(s, s.pos);
    const char next = next_upper(s);
    uint8_t op = op_t;
    if (next == 'L') op = op_tl;
    else if (next == 'R') op = op_tr;
    else s.no_data_yet[s.depth] = false;
    s.op = op;
    // Counting r as already given makes store_number put the n of T5 into w.
    s.count = 1;
    s.r = s.w = 0;
    s.d = s.e = 0;
    s.pos += op == op_t ? 1 : 2;
    return 0;
}

int32_t skip(state &s) {
    if (s.sgn != sign::none || (s.present && s.number == 0) || s.op != 0) return syntax_error(s, s.pos);
    const uint64_t n = s.present ? s.number : 1;
    drop_number(s);
    ++s.pos;
    return emit_item(s, op_x, 1, n);
}

}  // namespace

// Gives the number to the next operand in the order r, w, d, e. Descriptors start with count 1 for
// r, so the first number stored goes to w. An item whose count is 0 only has it raised to 1, and
// the value is dropped.
int32_t store_number(state &s) {
    if (!s.present) return 0;
    if (s.count >= 4) return msg::format_syntax;
    ++s.count;
    // d and e are 32 bits wide, so larger values are clamped here instead of losing their high
    // bits; the emitter later caps them at 255.
    const uint32_t small = s.number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s.number);
    if (s.count == 2) s.w = s.number;
    else if (s.count == 3) s.d = small;
    else if (s.count == 4) s.e = small;
    drop_number(s);
    return 0;
}

// Each handler moves pos past what it consumed, or returns an error that ends the compilation.
// Digits only accumulate in number; the character after them decides whether they were a repeat
// count, a width or a later operand.
int32_t scan_character(state &s) {
    const char c = s.text[s.pos];
    const auto code = static_cast<unsigned char>(c);
    // Skipping a blank leaves number untouched, so "1 2" reads as 12.
    if (is_blank(c)) {
        ++s.pos;
        return 0;
    }
    // The unsigned copy makes bytes above 127 compare greater than 'z' even where char is signed.
    if (code < '\t' || code > 'z') return syntax_error(s, s.pos);
    if (is_digit(c)) {
        s.number = s.number * 10 + static_cast<uint64_t>(c - '0');   // wraps past 64 bits
        s.present = true;
        ++s.pos;
        return 0;
    }
    const char u = upper(c);
    switch (u) {
    case 'A': case 'B': case 'D': case 'E': case 'F': case 'G': case 'I': case 'L': case 'O': case 'Z':
        return data_letter(s, u);
    case 'H': return scan_hollerith(s);
    case 'P': return scale_factor(s);
    case 'Q': case 'S': case 'R': return mode_letter(s, u);
    case 'T': return tab(s);
    case 'X': return skip(s);
    case '.': return point(s);
    case ',': return comma(s);
    case '(': return left_parenthesis(s);
    case ')': return right_parenthesis(s);
    case '*': return asterisk(s);
    case '/': return slash(s);
    case ':': return record_control(s, op_colon);
    case '$': case '\\': return record_control(s, op_dollar);
    case '+': case '-': return sign_character(s, c);
    case '\'': case '"': return scan_quoted(s, c);
    default: return syntax_error(s, s.pos);
    }
}

}  // namespace kestle::fmt_comp
