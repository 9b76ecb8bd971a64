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

int hex_value(unsigned c) {
    if (c - '0' < 10) return static_cast<int>(c - '0');
    const unsigned l = c | 0x20;
    if (l - 'a' < 6) return static_cast<int>(l - 'a' + 10);
    return -1;
}

// The facts a scan gathers, kept in locals (a Scan reached through a
// reference would be written back before every character read) and handed
// over at the end; every step is inlined so that they stay in registers.
struct Reader {
    const char *p, *end;
    uint32_t opts;
    unsigned char decimal;
    int max_words;
    uint64_t *w;                       // the words filled (the current one is `cur`)
    // significand
    uint64_t cur = 0;
    int cur_n = 0, stored = 0;
    int64_t n = 0, all = 0, at_point = 0;
    bool sticky = false, zero = false, dec_seen = false;
    // exponent
    bool exp_sign = false, exp_neg = false;
    int exp_digits = 0, exp_sig = 0;
    int32_t exp_value = 0;

    // A significant digit: into the current word while it has room, then a
    // new word while the format keeps one, then only the sticky bit.
    template <int Radix, int PerWord>
    [[gnu::always_inline]] inline void digit(unsigned dg) {
        ++all;
        if (n == 0 && dg == 0) {
            zero = true;               // a leading zero: counted, not kept
            return;
        }
        ++n;
        if (cur_n < PerWord) {
            cur = cur * Radix + dg;
            ++cur_n;
        } else if (stored + 1 < max_words) {
            w[stored++] = cur;
            cur = dg;
            cur_n = 1;
        } else {
            sticky |= dg != 0;
        }
    }

    // Characters skipped inside a number by the options.
    [[gnu::always_inline]] inline bool skipped(unsigned c, bool skip_blank) const {
        switch (c) {
        case '_': return opts & CVTAS_IN_SKIP_UNDERSCORE;
        case ',': return opts & CVTAS_IN_SKIP_COMMA;
        case '.': return opts & CVTAS_IN_SKIP_PERIOD;
        case '\t': return opts & CVTAS_IN_SKIP_TAB;
        case ' ': return skip_blank;
        default: return false;
        }
    }

    // The exponent, from the character after its letter (or at the sign that
    // started it, which is read again as the exponent's sign).
    [[gnu::always_inline]] inline void exponent(Scan &s, const char *begin, const char *from) {
        s.sig_end = s.exp_begin = begin;
        s.has_exp = true;
        p = from;
        const bool skip_blank = opts & CVTAS_IN_SKIP_BLANK;
        const bool blank_zero = !skip_blank && (opts & CVTAS_IN_BLANK_ZERO);
        for (; p < end; ++p) {
            const unsigned c = static_cast<unsigned char>(*p);
            unsigned dg = c - '0';
            if (dg >= 10) {
                if (c == '+' || c == '-') {
                    if (exp_sign || exp_digits) return;
                    exp_sign = true;
                    exp_neg = c == '-';
                    continue;
                }
                if (skipped(c, skip_blank)) continue;
                if (c != ' ' || !blank_zero) return;
                dg = 0;
            }
            ++exp_digits;
            if (dg || exp_sig) {
                // Seven significant digits already mean overflow or underflow.
                if (exp_sig < 7) exp_value = exp_value * 10 + static_cast<int32_t>(dg);
                ++exp_sig;
            }
        }
    }

    // A hexadecimal significand after "0x": blanks are no longer skipped or
    // zeros, and a sign ends the number.
    [[gnu::always_inline]] inline void hex(Scan &s) {
        opts = (opts & ~(CVTAS_IN_SKIP_BLANK | CVTAS_IN_BLANK_ZERO)) | CVTAS_IN_SIGN_ENDS;
        s.hex = true;
        zero = false;                  // the 0 of "0x" is no digit
        all = 0;
        for (; p < end; ++p) {
            const unsigned c = static_cast<unsigned char>(*p);
            const int dg = hex_value(c);
            if (dg >= 0) {
                digit<16, hex_word_digits>(static_cast<unsigned>(dg));
                continue;
            }
            if (c == 'P' || c == 'p') return exponent(s, p, p + 1);
            if (skipped(c, false)) continue;
            if (c == decimal && !dec_seen) {
                dec_seen = true;
                at_point = all;
                continue;
            }
            break;
        }
        s.sig_end = p;
    }

    // plain_decimal: a decimal character that no other rule takes, tested first.
    [[gnu::always_inline]] inline void number(Scan &s, bool skip_blank, bool blank_zero, bool plain_decimal) {
        s.blank_zero = blank_zero;
        for (;;) {
            // Digits come in runs; the loop over a run tests nothing else.
            unsigned dg;
            while (p < end && (dg = static_cast<unsigned char>(*p) - '0') < 10) {
                ++p;
                digit<10, decimal_word_digits>(dg);
            }
            if (p == end) break;
            const unsigned c = static_cast<unsigned char>(*p);
            if (c == decimal && plain_decimal && !dec_seen) {
                dec_seen = true;
                at_point = all;
                ++p;
                continue;
            }
            switch (c) {
            case 'E':
            case 'e':
                return exponent(s, p, p + 1);
            case 'D':
            case 'd':
            case 'Q':
            case 'q':
                if (!(opts & CVTAS_IN_ONLY_E)) return exponent(s, p, p + 1);
                break;
            case '+':
            case '-':
                if (!(opts & CVTAS_IN_SIGN_ENDS)) return exponent(s, p, p);
                break;
            case ' ':
                if (blank_zero) {
                    ++p;
                    digit<10, decimal_word_digits>(0);
                    continue;
                }
                break;
            case 'X':
            case 'x':
                // "0x", "+0x" or "-0x", with nothing skipped in between.
                if ((opts & CVTAS_IN_HEX) && n == 0 && all == 1 && !dec_seen && p[-1] == '0' &&
                    (!s.sign_given || p - 1 == s.sig_begin)) {
                    ++p;
                    return hex(s);
                }
                break;
            case 'I':
            case 'i':
            case 'N':
            case 'n':
                if ((opts & CVTAS_IN_WORDS) && all == 0 && !dec_seen) {
                    const bool inf = (c | 0x20) == 'i';
                    const int m = inf ? match_word(p, end, "infinity", 8) : match_word(p, end, "nan", 3);
                    if (inf ? (m == 8 || m == 3) : m == 3) {
                        s.word = inf ? Word::infinity : Word::nan;
                        p += m;
                        return;
                    }
                }
                break;
            default:
                break;
            }
            if (skipped(c, skip_blank)) {
                ++p;
                continue;
            }
            if (c == decimal && !dec_seen) {
                dec_seen = true;
                at_point = all;
                ++p;
                continue;
            }
            break;
        }
        s.sig_end = p;
    }

    [[gnu::always_inline]] inline void hand_over(Scan &s) const {
        s.stop = p;
        s.zero_digit = zero;
        s.dec_seen = dec_seen;
        s.sticky = sticky;
        s.n = n;
        s.frac = dec_seen ? all - at_point : 0;
        s.words = 0;
        s.last = 0;
        if (cur_n) {
            s.w[stored] = cur;
            s.words = stored + 1;
            s.last = cur_n;
        }
        s.exp_sign = exp_sign;
        s.exp_neg = exp_neg;
        s.exp_digits = exp_digits;
        s.exp_sig = exp_sig;
        s.exp_value = exp_value;
    }
};

}  // namespace

void scan(const char *text, const char *end, uint32_t opts, unsigned char decimal, int max_words, Scan &s) {
    const char *p = text;
    if (opts & CVTAS_IN_LEADING_SPACE)
        while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
    s.after_blanks = p;
    s.sign_given = s.neg = false;
    if (p < end && (*p == '+' || *p == '-')) {
        s.sign_given = true;
        s.neg = *p == '-';
        ++p;
    }
    s.sig_begin = s.sig_end = s.exp_begin = p;
    s.hex = s.blank_zero = s.has_exp = false;
    s.word = Word::none;
    s.w[0] = s.w[1] = s.w[2] = 0;
    const bool skip_blank = opts & CVTAS_IN_SKIP_BLANK;
    const bool plain_decimal = (decimal == '.' && !(opts & CVTAS_IN_SKIP_PERIOD)) ||
                               (decimal == ',' && !(opts & CVTAS_IN_SKIP_COMMA));
    Reader r{p, end, opts, decimal, max_words, s.w};
    r.number(s, skip_blank, !skip_blank && (opts & CVTAS_IN_BLANK_ZERO), plain_decimal);
    r.hand_over(s);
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

Settled settle(const char *end, uint32_t opts, int32_t d, int32_t k, Scan &s) {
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
