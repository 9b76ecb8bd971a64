// The scanner of the decimal-to-binary engine and its completion checks.

#include "convert/cvtas_parse_scan.h"

namespace kestle::cvtas_in {
namespace {

bool is_space(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

// Letters matched case-insensitively against a lower-case word; the count of
// leading characters that match.
int match_word(const char *p, const char *end, const char *word, int len) {
    int m = 0;
    while (m < len && p + m < end && (static_cast<unsigned char>(p[m]) | 0x20) == static_cast<unsigned char>(word[m]))
        ++m;
    return m;
}

// The significant digits: into the current word while it has room, then a
// new word while the format keeps one, then only the sticky bit.
struct Digits {
    uint64_t cur = 0;
    int cur_n = 0;
    int stored = 0;

    template <int Radix, int PerWord>
    void take(Scan &s, unsigned dg, int max_words) {
        ++s.n;
        if (cur_n < PerWord) {
            cur = cur * Radix + dg;
            ++cur_n;
        } else if (stored + 1 < max_words) {
            s.w[stored++] = cur;
            cur = dg;
            cur_n = 1;
        } else {
            s.sticky |= dg != 0;
        }
    }

    void finish(Scan &s) {
        if (cur_n) {
            s.w[stored] = cur;
            s.words = stored + 1;
            s.last = cur_n;
        }
    }
};

// The exponent, from the character after its letter (or at the sign that
// started it, which is read again as the exponent's sign).
const char *scan_exponent(const char *p, const char *end, uint32_t opts, Scan &s) {
    const bool skip_blank = opts & CVTAS_IN_SKIP_BLANK;
    const bool blank_zero = !skip_blank && (opts & CVTAS_IN_BLANK_ZERO);
    s.has_exp = true;
    for (; p < end; ++p) {
        const unsigned c = static_cast<unsigned char>(*p);
        unsigned dg = c - '0';
        if (dg >= 10) {
            switch (c) {
            case '+':
            case '-':
                if (!s.exp_sign && s.exp_digits == 0) {
                    s.exp_sign = true;
                    s.exp_neg = c == '-';
                    continue;
                }
                return p;
            case '_': if (opts & CVTAS_IN_SKIP_UNDERSCORE) continue; return p;
            case ',': if (opts & CVTAS_IN_SKIP_COMMA) continue; return p;
            case '.': if (opts & CVTAS_IN_SKIP_PERIOD) continue; return p;
            case '\t': if (opts & CVTAS_IN_SKIP_TAB) continue; return p;
            case ' ':
                if (skip_blank) continue;
                if (!blank_zero) return p;
                dg = 0;
                break;
            default: return p;
            }
        }
        ++s.exp_digits;
        if (dg || s.exp_sig) {
            // Seven significant digits already mean overflow or underflow.
            if (s.exp_sig < 7) s.exp_value = s.exp_value * 10 + static_cast<int32_t>(dg);
            ++s.exp_sig;
        }
    }
    return p;
}

int hex_value(unsigned c) {
    if (c - '0' < 10) return static_cast<int>(c - '0');
    const unsigned l = c | 0x20;
    if (l - 'a' < 6) return static_cast<int>(l - 'a' + 10);
    return -1;
}

// A hexadecimal significand after "0x": blanks are no longer skipped or
// zeros, and a sign ends the number.
const char *scan_hex(const char *p, const char *end, uint32_t opts, unsigned char decimal, int max_words,
                     Scan &s) {
    opts = (opts & ~(CVTAS_IN_SKIP_BLANK | CVTAS_IN_BLANK_ZERO)) | CVTAS_IN_SIGN_ENDS;
    s.hex = true;
    s.zero_digit = false;        // the 0 of "0x" is no digit
    Digits dig;
    int64_t all = 0, at_point = 0;
    for (; p < end; ++p) {
        const unsigned c = static_cast<unsigned char>(*p);
        const int dg = hex_value(c);
        if (dg >= 0) {
            ++all;
            if (dg == 0 && s.n == 0) s.zero_digit = true;
            else dig.take<16, hex_word_digits>(s, static_cast<unsigned>(dg), max_words);
            continue;
        }
        bool skipped = false;
        switch (c) {
        case 'P':
        case 'p':
            s.sig_end = p;
            s.exp_begin = p;
            dig.finish(s);
            if (s.dec_seen) s.frac = all - at_point;
            return scan_exponent(p + 1, end, opts, s);
        case '_': skipped = opts & CVTAS_IN_SKIP_UNDERSCORE; break;
        case ',': skipped = opts & CVTAS_IN_SKIP_COMMA; break;
        case '.': skipped = opts & CVTAS_IN_SKIP_PERIOD; break;
        case '\t': skipped = opts & CVTAS_IN_SKIP_TAB; break;
        default: break;
        }
        if (skipped) continue;
        if (c == decimal && !s.dec_seen) {
            s.dec_seen = true;
            at_point = all;
            continue;
        }
        break;
    }
    s.sig_end = p;
    dig.finish(s);
    if (s.dec_seen) s.frac = all - at_point;
    return p;
}

}  // namespace

void scan(const char *text, const char *end, uint32_t opts, unsigned char decimal, int max_words, Scan &s) {
    s = Scan{};
    const char *p = text;
    if (opts & CVTAS_IN_LEADING_SPACE)
        while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
    s.after_blanks = p;
    if (p < end && (*p == '+' || *p == '-')) {
        s.sign_given = true;
        s.neg = *p == '-';
        ++p;
    }
    s.sig_begin = p;
    const bool skip_blank = opts & CVTAS_IN_SKIP_BLANK;
    const bool blank_zero = !skip_blank && (opts & CVTAS_IN_BLANK_ZERO);
    s.blank_zero = blank_zero;
    Digits dig;
    int64_t leading = 0;          // zeros before the first significant digit
    int64_t at_point = 0;         // digits read when the decimal character came
    const char *exp_from = nullptr;
    for (; p < end; ++p) {
        const unsigned c = static_cast<unsigned char>(*p);
        unsigned dg = c - '0';
        if (dg >= 10) {
            bool skipped = false;
            switch (c) {
            case 'E':
            case 'e':
                exp_from = p + 1;
                break;
            case 'D':
            case 'd':
            case 'Q':
            case 'q':
                if (!(opts & CVTAS_IN_ONLY_E)) exp_from = p + 1;
                break;
            case '+':
            case '-':
                if (!(opts & CVTAS_IN_SIGN_ENDS)) exp_from = p;
                break;
            case '_': skipped = opts & CVTAS_IN_SKIP_UNDERSCORE; break;
            case ',': skipped = opts & CVTAS_IN_SKIP_COMMA; break;
            case '.': skipped = opts & CVTAS_IN_SKIP_PERIOD; break;
            case '\t': skipped = opts & CVTAS_IN_SKIP_TAB; break;
            case ' ':
                if (skip_blank) skipped = true;
                else if (blank_zero) dg = 0;
                break;
            case 'X':
            case 'x':
                // "0x", "+0x" or "-0x", with nothing skipped in between.
                if ((opts & CVTAS_IN_HEX) && s.n == 0 && leading == 1 && !s.dec_seen && p[-1] == '0' &&
                    (!s.sign_given || p - 1 == s.sig_begin)) {
                    s.stop = scan_hex(p + 1, end, opts, decimal, max_words, s);
                    return;
                }
                break;
            case 'I':
            case 'i':
            case 'N':
            case 'n':
                if ((opts & CVTAS_IN_WORDS) && !s.zero_digit && s.n == 0 && !s.dec_seen) {
                    if ((c | 0x20) == 'i') {
                        const int m = match_word(p, end, "infinity", 8);
                        if (m == 8 || m == 3) {
                            s.word = Word::infinity;
                            s.stop = p + m;
                            return;
                        }
                    } else if (match_word(p, end, "nan", 3) == 3) {
                        s.word = Word::nan;
                        s.stop = p + 3;
                        return;
                    }
                }
                break;
            default:
                break;
            }
            if (exp_from) break;
            if (skipped) continue;
            if (dg >= 10) {
                if (c == decimal && !s.dec_seen) {
                    s.dec_seen = true;
                    at_point = leading + s.n;
                    continue;
                }
                break;
            }
        }
        if (dg == 0 && s.n == 0) {
            ++leading;
            s.zero_digit = true;
        } else {
            dig.take<10, decimal_word_digits>(s, dg, max_words);
        }
    }
    s.sig_end = p;
    dig.finish(s);
    if (s.dec_seen) s.frac = leading + s.n - at_point;
    if (exp_from) {
        s.exp_begin = p;
        p = scan_exponent(exp_from, end, opts, s);
    }
    s.stop = p;
}

int64_t nan_tag_length(const char *text, int64_t length) {
    if (!text) return 0;
    int64_t i = 0;
    while (i < length && text[i] && is_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= length || text[i] != '(') return 0;
    for (++i; i < length && text[i]; ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c == ')') return i + 1;
        if (!(c - '0' < 10 || (c | 0x20) - 'a' < 26 || c == '_')) return 0;
    }
    return 0;
}

namespace {

// Characters left at the stop point; with the extended bit a NUL there ends the text.
bool left_over(const char *p, const char *end, uint32_t opts) {
    if (p >= end) return false;
    return !((opts & CVTAS_IN_EXTENDED) && *p == '\0');
}

const char *skip_blanks_if(const char *p, const char *end, uint32_t opts) {
    if (opts & CVTAS_IN_SKIP_BLANK)
        while (p < end && *p == ' ') ++p;
    return p;
}

}  // namespace

Settled settle(const char *text, const char *end, uint32_t opts, int32_t d, int32_t k, Scan &s) {
    (void)text;
    Settled r{};
    r.neg = s.neg;
    const bool whole = opts & CVTAS_IN_WHOLE_TEXT;
    const bool valid_end = opts & CVTAS_IN_END_VALID;

    if (s.word == Word::nan) {
        const char *p = s.stop;
        if ((opts & CVTAS_IN_WORDS) && (opts & CVTAS_IN_EXTENDED)) {
            const int64_t tag = nan_tag_length(p, end - p);
            p += tag;
            r.nan_positive = tag > 0 && s.sign_given && !s.neg;
        }
        p = skip_blanks_if(p, end, opts);
        r.kind = Kind::nan;
        if (whole && left_over(p, end, opts)) r.status |= 3;
        if (opts & CVTAS_IN_REPORT_SPECIAL) r.status |= 10;
        r.end = p;
        return r;
    }
    if (s.word == Word::infinity) {
        const char *word_end = s.stop;
        const char *p = skip_blanks_if(word_end, end, opts);
        r.kind = Kind::infinity;
        if (whole && left_over(p, end, opts)) r.status |= 3;
        if (whole && (opts & CVTAS_IN_NEED_NONZERO)) r.status |= 3;
        if (opts & CVTAS_IN_REPORT_SPECIAL) r.status |= 12;
        r.end = valid_end ? word_end : p;
        return r;
    }

    // The end pointer: where scanning stopped, or the end of the valid number.
    const bool any_digit = s.zero_digit || s.n > 0;
    if (!valid_end) r.end = s.stop;
    else if (!any_digit && s.exp_digits == 0) r.end = s.after_blanks;
    else if (!s.has_exp) r.end = s.sig_end;
    else r.end = s.exp_digits ? s.stop : s.exp_begin;

    r.kind = Kind::syntax;
    if (whole && left_over(s.stop, end, opts)) {
        r.status = 3;
        return r;
    }
    if (s.hex && (!any_digit || !s.has_exp || s.exp_digits == 0)) {
        r.status = 3;
        return r;
    }
    if (s.n == 0) {
        r.kind = Kind::zero;
        r.neg = s.neg && s.zero_digit;
        if (whole && (opts & CVTAS_IN_NEED_NONZERO)) r.status = 3;
        return r;
    }
    if (s.exp_sign && s.exp_digits == 0) {
        r.kind = Kind::syntax;
        r.status = 3;
        return r;
    }
    if (s.exp_sig > 6) {
        r.kind = s.exp_neg ? Kind::underflow : Kind::overflow;
        return r;
    }
    int64_t X;
    if (!s.has_exp) {
        X = -static_cast<int64_t>(k);
    } else {
        X = s.exp_neg ? -static_cast<int64_t>(s.exp_value) : s.exp_value;
        if (opts & CVTAS_IN_SCALE_ALWAYS) X -= k;
    }
    if (s.hex) {
        r.kind = Kind::hex;
        r.X = X;
        return r;
    }
    X -= s.dec_seen ? s.frac : static_cast<int64_t>(d);
    r.kind = Kind::decimal;
    r.X = X;
    return r;
}

}  // namespace kestle::cvtas_in
