// The plainest texts of binary32 and binary64, read and converted in one
// pass: a sign, at most 19 digits (leading zeros included) with a plain decimal
// character, an exponent of at most four digits after E, D, Q or a sign,
// nothing after it, and a normal result.  binary64 values of at most 53
// bits times 10^-22 to 10^22 are one operation of the processor when its
// rounding mode is the one asked for (exact operands, one rounding); the
// others are the 64-bit product.  Anything else, and any rounding that
// product cannot prove, is left to the general scanner (false), which reads
// the text again and decides exactly: so this reader only has to be right
// where it answers.
#pragma once

#include <cstdint>

#include "convert/cvt_text_words.h"
#include "convert/cvtas_pow10.h"
#include "kestle/cvtas_parse.h"

namespace kestle::cvtas_in {

inline unsigned digit_of(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); }

// A run of digits into w (w * 10 + digit each; past 19 digits w is
// meaningless but defined), eight at a time while eight characters remain:
// the digits of a word found by bit tricks and converted by three
// multiplications instead of a chain of eight.
[[gnu::always_inline]] inline const char *digit_run(const char *p, const char *end, uint64_t &w) {
    // The words' constants only where a word is read (short runs never load them).
    if (end - p >= 8) {
        do {
            uint64_t v;
            __builtin_memcpy(&v, p, 8);                 // the first character in the low byte
            const uint64_t dv = v - 0x3030303030303030ull;
            const uint64_t not_digit = text_words::non_digit_bytes(v);
            const int n = not_digit ? __builtin_ctzll(not_digit) >> 3 : 8;
            if (n == 0) return p;
            // The n digits moved to the top bytes, zeros before them.
            w = w * cvtas_pten_word[n] + text_words::eight_digit_value(n == 8 ? dv : dv << (8 * (8 - n)));
            p += n;
            if (n < 8) return p;
        } while (end - p >= 8);
    }
    unsigned dg;
    while (p < end && (dg = digit_of(*p)) < 10) {
        w = w * 10 + dg;
        ++p;
    }
    return p;
}

// The 1 to 4 digits from p to the end of the text (which starts 4 or more
// characters before its end), without a branch on their number: the last
// four characters, those before p taken as '0'.
[[gnu::always_inline]] inline bool exponent_digits(const char *p, const char *end, int32_t &value) {
    const int64_t len = end - p;
    uint32_t v;
    __builtin_memcpy(&v, end - 4, 4);
    const uint32_t keep = ~0u << (8 * (4 - len));   // len is 1 to 4
    v = (v & keep) | (0x30303030u & ~keep);
    const uint32_t dv = v - 0x30303030u;
    if (((v + 0x46464646u) | dv) & 0x80808080u) return false;
    const uint32_t pairs = dv * 10 + (dv >> 8);     // bytes 0 and 2: the two 2-digit halves
    value = static_cast<int32_t>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF));
    return true;
}

// A significand whose decimal character lies within the next eight
// characters ("1.23456E", "1.2345678901"): one word
// read, the character after the digits found and the decimal character taken
// out by bit tricks, and the digits converted together.  When digits fill the
// word after the decimal character, `runs_on` asks the caller for the rest.
// False leaves everything to the character-by-character reading.
[[gnu::always_inline]] inline bool short_significand(const char *&p, const char *end, unsigned char decimal,
                                                     uint64_t &w, int64_t &n_read, int64_t &X, bool &runs_on) {
    if (end - p < 8) return false;
    uint64_t v;
    __builtin_memcpy(&v, p, 8);                     // the first character in the low byte
    constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    // Per byte, without carries between bytes: above '9', below '0', or not ASCII.
    const uint64_t low7 = v & ~tops;
    const uint64_t not_digit = ((low7 + 0x46 * ones) | ~((low7 | tops) - 0x30 * ones) | v) & tops;
    const int point = __builtin_ctzll(not_digit | (1ULL << 63)) >> 3;   // first non-digit byte
    if (point == 0 || point == 7 || static_cast<unsigned char>(v >> (8 * point)) != decimal) return false;
    const uint64_t after = not_digit & (~0ULL << (8 * point + 8));
    runs_on = !after;
    const int stop = after ? __builtin_ctzll(after) >> 3 : 8;   // the first non-digit after the point
    // The point taken out: the bytes above it moved down one.
    const uint64_t below = (1ULL << (8 * point)) - 1;
    const uint64_t digits = ((v & below) | ((v >> 8) & ~below)) - 0x30 * ones;
    const int n = stop - 1;                          // 1 to 7 (the word's top byte is cut off below)
    w = text_words::eight_digit_value(digits << (8 * (8 - n)));   // the n digits at the top, zeros before them
    n_read = n;
    X = -(stop - point - 1);
    p += stop;
    return true;
}

// A text of one to eight characters from p (what follows the sign), read
// whole into one word by two overlapping loads that stay inside it: its
// digits, or its digits, the decimal character and the digits after it,
// converted together, without a loop over a count that varies from text
// to text.  p stops at the first other character (or the end).
[[gnu::always_inline]] inline void short_text(const char *&p, const char *end, unsigned char decimal, int32_t d,
                                              uint64_t &w, int64_t &n, int64_t &X) {
    const int64_t len = end - p;
    uint64_t v;   // the characters, the first in the low byte; zero bytes after the last
    if (len >= 4) {
        uint32_t a, b;
        __builtin_memcpy(&a, p, 4);
        __builtin_memcpy(&b, end - 4, 4);
        v = a | static_cast<uint64_t>(b) << (8 * (len - 4));   // the overlap holds the same bytes
    } else {
        const auto byte = [&](int64_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
        v = byte(0) | byte(len >> 1) | byte(len - 1);
    }
    constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    const uint64_t low7 = v & ~tops;
    const uint64_t not_digit = ((low7 + 0x46 * ones) | ~((low7 | tops) - 0x30 * ones) | v) & tops;
    const int first = not_digit ? __builtin_ctzll(not_digit) >> 3 : 8;   // the first non-digit, or the end
    uint64_t digits = v - 0x30 * ones;   // valid below the first non-digit
    int stop = first;
    n = first;
    X = -static_cast<int64_t>(d);
    if (first < len && static_cast<unsigned char>(v >> (8 * first)) == decimal) {
        const uint64_t after = not_digit & ((~0ULL << (8 * first)) << 8);
        stop = after ? __builtin_ctzll(after) >> 3 : 8;
        // The decimal character taken out: the bytes above it moved down one.
        const uint64_t below = (1ULL << (8 * first)) - 1;
        digits = ((v & below) | ((v >> 8) & ~below)) - 0x30 * ones;
        n = stop - 1;
        X = -(stop - first - 1);
    }
    w = n ? text_words::eight_digit_value(digits << (8 * (8 - n))) : 0;   // the n digits at the top
    p += stop;
}

// Whether the processor's binary64 arithmetic rounds in the direction the
// options ask for, with the inexact exception masked (a program that traps
// it is not disturbed): bits 12-14 of the MXCSR, the inexact mask and the
// rounding control (0 nearest-even, 1 down, 2 up, 3 toward zero).
inline bool processor_rounds_as(uint32_t opts) {
    // By rounding code, and again with the extended bit (code 0 without it
    // is ties away, which no processor mode does).
    static constexpr int8_t wanted[16] = {-1,    0b111, 0b011, 0b011, 0b101, 0b101, -1, -1,
                                          0b001, 0b111, 0b011, 0b011, 0b101, 0b101, -1, -1};
    const int8_t w = wanted[((opts >> 22) & 7) | (opts >> 28 & 8)];
    return w == static_cast<int8_t>((__builtin_ia32_stmxcsr() >> 12) & 7);
}

// Traits members used: p, emin, emax, frac_bits, exp_bits, pre_low, pre_high.
template <class Tr>
[[gnu::always_inline]] inline bool plain_number(const char *text, const char *end, uint32_t opts, int32_t d,
                                                int32_t k, unsigned char decimal, uint64_t &bits) {
    const char *p = text;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    uint64_t w = 0;
    // n digits read, leading zeros included; value w * 10^X.
    int64_t n, X;
    bool runs_on;
    if (p < end && end - p <= 8) {
        short_text(p, end, decimal, d, w, n, X);
    } else if (short_significand(p, end, decimal, w, n, X, runs_on)) {
        if (runs_on) {
            const char *from = p;
            p = digit_run(p, end, w);
            n += p - from;
            X -= p - from;
        }
    } else {
        const char *first = p;
        p = digit_run(p, end, w);
        n = p - first;
        X = -static_cast<int64_t>(d);
        if (p < end && static_cast<unsigned char>(*p) == decimal) {
            const char *after = ++p;
            p = digit_run(p, end, w);
            n += p - after;
            X = -(p - after);
        }
    }
    // No digit, or more digits than w holds exactly.
    if (n == 0 || n > 19) return false;
    if (p == end) {
        X -= k;
    } else {
        const unsigned c = static_cast<unsigned char>(*p) | 0x20;
        if (c == 'e' || ((c == 'd' || c == 'q') && !(opts & CVTAS_IN_ONLY_E))) ++p;
        else if (!((*p == '+' || *p == '-') && !(opts & CVTAS_IN_SIGN_ENDS))) return false;
        // Branch-free: an exponent's sign is as often there as not.
        const char sign = p < end ? *p : '\0';
        const bool eneg = sign == '-';
        p += eneg || sign == '+';
        int32_t ev;
        if (static_cast<uint64_t>(end - p - 1) > 3 || end - text < 4 || !exponent_digits(p, end, ev)) return false;
        X += eneg ? -ev : ev;
        if (opts & CVTAS_IN_SCALE_ALWAYS) X -= k;
    }
    // Only zeros: a zero of the text's sign, whatever the exponent (unless
    // the caller asks for a nonzero digit, which the general path reports).
    if (w == 0) [[unlikely]] {
        if (opts & CVTAS_IN_NEED_NONZERO) return false;
        bits = neg ? 1ULL << (Tr::frac_bits + Tr::exp_bits) : 0;
        return true;
    }
    // n + X is the leading digit's place or beyond it (leading zeros).
    if (n + X > Tr::pre_high || n + X < Tr::pre_low) return false;

    if (X == 0 && w <= (1ULL << Tr::p)) {
        // An integer the format holds exactly: its conversion rounds nothing,
        // whatever the mode, and raises no flag.
        const int64_t sw = neg ? -static_cast<int64_t>(w) : static_cast<int64_t>(w);
        if constexpr (Tr::p == 53) bits = __builtin_bit_cast(uint64_t, static_cast<double>(sw));
        else bits = __builtin_bit_cast(uint32_t, static_cast<float>(sw));
        return true;
    }
    if constexpr (Tr::p == 53) {
        if (w <= (1ULL << 53) && static_cast<uint64_t>(X + 22) <= 44 && processor_rounds_as(opts)) {
            // One operation of the processor on exact operands, rounded once
            // in its mode, which is the one asked for.
            const double sw = static_cast<double>(neg ? -static_cast<int64_t>(w) : static_cast<int64_t>(w));
            const double pw = cvtas_pten_t[(X >= 0 ? X : -X) + 47];
            // Both, and a choice of bits by mask: the exponent's sign is no
            // branch worth predicting.
            const uint64_t by_mul = __builtin_bit_cast(uint64_t, sw * pw);
            const uint64_t by_div = __builtin_bit_cast(uint64_t, sw / pw);
            const uint64_t mul_mask = -static_cast<uint64_t>(X >= 0);
            bits = (by_mul & mul_mask) | (by_div & ~mul_mask);
            return true;
        }
    }
    // N times the 64-bit mantissa of 10^X: 0.P * 2^E.
    const int e = static_cast<int>(X);
    const int lz = __builtin_clzll(w);
    const cvtas_p64 pw = cvtas_pow10_64(e);
    cvtas_u128 P = static_cast<cvtas_u128>(w << lz) * pw.m;
    // Normalised without a branch: the top bit is as often clear as set.
    const int low = static_cast<int>(1 - (P >> 127));
    P <<= low;
    const int64_t E = 64 - lz + pw.b - low;
    if (E < Tr::emin || E > Tr::emax) return false;   // subnormal or beyond: the general path
    // Normal: the p kept bits and the remainder r all lie in the top word.
    // Each rounded factor is within 2^-64, so the product is within
    // rounded + 1 units of that word's last bit; one more for the low word.
    constexpr int drop = 64 - Tr::p;
    const uint64_t hi = cvtas_hi(P);
    const uint64_t kept = hi >> drop, r = hi & ((1ULL << drop) - 1);
    constexpr uint64_t half = 1ULL << (drop - 1), full = (1ULL << drop) - 1;
    const uint64_t err = static_cast<uint64_t>(pw.rounded) + 2;
    // Code 0 is nearest with either ties rule (even under the extended bit,
    // away without it); r lies clear of one half there, so the rule never
    // matters and above one half rounds up.  The directed codes take the mask.
    const unsigned code = (opts >> 22) & 7;
    const bool nearest = code == 0 || code >= 6;
    if (nearest ? (r + err >= half && r <= half + err) : (r <= err || r >= full - err)) return false;
    const unsigned up = nearest ? r >= half
                                : (cvtas_round_up_mask[code] >> (8 * neg + 4 + 2 * (kept & 1) + (r >= half))) & 1;
    const uint64_t enc = (static_cast<uint64_t>(E - Tr::emin) << Tr::frac_bits) + kept + up;
    if (enc >= ((1ULL << Tr::exp_bits) - 1) << Tr::frac_bits) return false;   // rounded up to infinity
    bits = neg ? enc | 1ULL << (Tr::frac_bits + Tr::exp_bits) : enc;
    return true;
}

}  // namespace kestle::cvtas_in
