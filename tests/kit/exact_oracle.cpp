#include "tests/kit/exact_oracle.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

Round round_of_code(unsigned code) {
    switch (code & 7) {
    case 0: return Round::nearest_even;
    case 1: return Round::toward_zero;
    case 2:
    case 3: return Round::down;
    case 4:
    case 5: return Round::up;
    default: return Round::nearest_away;
    }
}

const char *round_name(Round r) {
    switch (r) {
    case Round::nearest_even: return "nearest-even";
    case Round::toward_zero: return "toward-zero";
    case Round::down: return "down";
    case Round::up: return "up";
    case Round::nearest_away: return "nearest-away";
    }
    return "?";
}

namespace {

using u128 = unsigned __int128;

struct Layout {
    int frac_bits, exp_bits, bias;
};

Layout layout_of(Binary f) {
    switch (f) {
    case Binary::b32: return {23, 8, 127};
    case Binary::b64: return {52, 11, 1023};
    case Binary::b128: return {112, 15, 16383};
    }
    return {};
}

// The decoded fields of a finite value: |x| = sig * 2^e2.
struct Fields {
    bool negative;
    u128 sig;
    long e2;
};

Fields fields_of(Binary format, uint64_t low, uint64_t high) {
    const Layout L = layout_of(format);
    const u128 raw = (static_cast<u128>(high) << 64) | low;
    Fields f;
    f.negative = (raw >> (L.frac_bits + L.exp_bits)) & 1;
    const unsigned exp = static_cast<unsigned>(raw >> L.frac_bits) & ((1u << L.exp_bits) - 1);
    f.sig = raw & ((static_cast<u128>(1) << L.frac_bits) - 1);
    if (exp == (1u << L.exp_bits) - 1) abort();   // not finite: no decimal expansion
    if (exp) f.sig |= static_cast<u128>(1) << L.frac_bits;
    f.e2 = static_cast<long>(exp ? exp : 1) - L.bias - L.frac_bits;
    return f;
}

mpz_class mpz_of(u128 v) {
    mpz_class z;
    const uint64_t words[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    mpz_import(z.get_mpz_t(), 2, -1, sizeof(uint64_t), 0, 0, words);
    return z;
}

// sig * 2^e2 exactly: for e2 < 0 it is sig * 5^-e2 / 10^-e2, so the digits
// are those of the integer sig * 5^-e2.
ExactDecimal exact_dyadic(bool negative, u128 sig, long e2) {
    ExactDecimal out;
    out.negative = negative;
    if (sig == 0) return out;
    mpz_class n = mpz_of(sig);
    long scale = 0;   // |x| = n / 10^scale
    if (e2 >= 0) {
        mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(e2));
    } else {
        mpz_class five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(-e2));
        n *= five;
        scale = -e2;
    }
    std::string d = n.get_str(10);
    out.exponent = static_cast<long>(d.size()) - scale;
    while (d.back() == '0') d.pop_back();
    out.digits = std::move(d);
    return out;
}

}  // namespace

ExactDecimal exact_decimal(Binary format, uint64_t low, uint64_t high) {
    const Fields f = fields_of(format, low, high);
    return exact_dyadic(f.negative, f.sig, f.e2);
}

ExactDecimal midpoint_above(Binary format, uint64_t low, uint64_t high) {
    const Fields f = fields_of(format, low, high);
    return exact_dyadic(f.negative, 2 * f.sig + 1, f.e2 - 1);
}

std::string text_of(const ExactDecimal &x) {
    if (x.digits.empty()) return x.negative ? "-0" : "0";
    return (x.negative ? "-0." : "0.") + x.digits + "e" + std::to_string(x.exponent);
}

ExactDecimal exact_decimal(float x) {
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return exact_decimal(Binary::b32, b);
}

ExactDecimal exact_decimal(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return exact_decimal(Binary::b64, b);
}

ExactDecimal exact_decimal_quad(uint64_t low, uint64_t high) { return exact_decimal(Binary::b128, low, high); }

namespace {

enum class Tail { none, below_half, half, above_half };

// The digits from `from` on, dropped, compared with one half of the last
// kept place (the digits have no trailing zeros).
Tail tail_of(const std::string &digits, size_t from) {
    if (from >= digits.size()) return Tail::none;
    if (digits[from] > '5') return Tail::above_half;
    if (digits[from] < '5') return Tail::below_half;
    return digits.size() > from + 1 ? Tail::above_half : Tail::half;
}

bool rounds_up(Tail t, Round mode, bool negative, bool last_odd) {
    if (t == Tail::none) return false;
    switch (mode) {
    case Round::toward_zero: return false;
    case Round::down: return negative;
    case Round::up: return !negative;
    case Round::nearest_even: return t == Tail::above_half || (t == Tail::half && last_odd);
    case Round::nearest_away: return t != Tail::below_half;
    }
    return false;
}

}  // namespace

Rounded round_significant(const ExactDecimal &x, int m, Round mode) {
    Rounded r;
    if (x.digits.empty()) {
        r.zero = true;
        r.exact = true;
        return r;
    }
    std::string kept = x.digits.substr(0, static_cast<size_t>(m));
    kept.resize(static_cast<size_t>(m), '0');
    r.exponent = x.exponent;
    const Tail tail = tail_of(x.digits, static_cast<size_t>(m));
    r.exact = tail == Tail::none;
    if (rounds_up(tail, mode, x.negative, (kept.back() - '0') & 1)) {
        int i = m - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            kept = "1" + std::string(static_cast<size_t>(m - 1), '0');
            ++r.exponent;
            r.carried = true;
        }
    }
    r.digits = kept;
    return r;
}

Rounded round_at_place(const ExactDecimal &x, long place, Round mode) {
    const long m = x.exponent - place;
    if (!x.digits.empty() && m >= 1) return round_significant(x, static_cast<int>(m), mode);
    Rounded r;
    r.exact = x.digits.empty();
    // 0 <= |x| < 10^place: nothing or one unit of 10^place.
    // |x| / 10^place is 0.digits when m = 0, below 0.1 when m < 0.
    const Tail t = x.digits.empty() ? Tail::none : (m < 0 ? Tail::below_half : tail_of(x.digits, 0));
    if (rounds_up(t, mode, x.negative, false)) {
        r.digits = "1";
        r.exponent = place + 1;
        r.carried = true;
    } else {
        r.zero = true;
    }
    return r;
}

namespace {

// A text's value: (-1)^negative * m * 2^two * 5^five.
struct TextValue {
    bool negative = false;
    mpz_class m;
    long two = 0, five = 0;
};

// A test that hands the oracle a text it cannot read has a fault of its own.
[[noreturn]] void unreadable(const char *text, int base) {
    std::fprintf(stderr, "exact oracle: no number in base %d: \"%s\"\n", base, text);
    std::abort();
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool is_decimal(char c) { return c >= '0' && c <= '9'; }

// A signed decimal exponent, saturated far beyond every format's range where
// only its sign still matters.
long exponent_at(const char *&p, const char *text, int base) {
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!is_decimal(*p)) unreadable(text, base);
    long e = 0;
    for (; is_decimal(*p); ++p)
        if (e < 1000000000) e = 10 * e + (*p - '0');
    return negative ? -e : e;
}

TextValue read_text(const char *text, int base) {
    if (base != 10 && base != 16) unreadable(text, base);
    TextValue v;
    const char *p = text;
    if (*p == '+' || *p == '-') v.negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    std::string digits;
    long after_point = 0;
    bool point = false;
    for (;; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (digit_value(*p) < base) {
            digits += *p;
            after_point += point;
        } else {
            break;
        }
    }
    if (digits.empty()) unreadable(text, base);
    long exponent = 0;
    const char letter = base == 10 ? 'e' : 'p';
    if (*p == letter || *p == letter - 'a' + 'A') exponent = exponent_at(++p, text, base);
    if (*p) unreadable(text, base);
    v.m.set_str(digits, base);
    if (base == 10) {
        v.two = v.five = exponent - after_point;   // 10^x = 2^x * 5^x
    } else {
        v.two = exponent - 4 * after_point;
    }
    return v;
}

// What an overflowing magnitude becomes: infinity, or the largest finite
// value when the direction rounds toward zero.
u128 overflowed(Round mode, bool negative, u128 infinity) {
    const bool to_infinity = mode == Round::nearest_even || mode == Round::nearest_away ||
                             (mode == Round::up && !negative) || (mode == Round::down && negative);
    return to_infinity ? infinity : infinity - 1;
}

u128 u128_of(const mpz_class &z) {
    uint64_t words[2] = {0, 0};
    mpz_export(words, nullptr, -1, sizeof(uint64_t), 0, 0, z.get_mpz_t());
    return (static_cast<u128>(words[1]) << 64) | words[0];
}

}  // namespace

// |x| = num / den * 2^two is cut at the weight 2^e of the format's last bit
// there (never below the smallest subnormal's): q = floor(|x| / 2^e), and the
// remainder, compared with half the divisor, says how the tail rounds.  The
// bits are then (e - e_min) * 2^frac_bits + q, which carries a rounded-up q
// into the exponent field and gives subnormals and the smallest normal alike.
BinaryBits binary_of_decimal(Binary format, const char *text, Round mode, int base) {
    const Layout L = layout_of(format);
    const long p = L.frac_bits + 1;
    const long e_min = 1 - L.bias - L.frac_bits;   // the weight of the smallest subnormal
    const TextValue v = read_text(text, base);
    const u128 sign = v.negative ? static_cast<u128>(1) << (L.frac_bits + L.exp_bits) : 0;
    const u128 infinity = static_cast<u128>((1u << L.exp_bits) - 1) << L.frac_bits;
    auto bits_of = [&](u128 magnitude) {
        const u128 raw = magnitude | sign;
        return BinaryBits{static_cast<uint64_t>(raw), static_cast<uint64_t>(raw >> 64)};
    };
    if (v.m == 0) return bits_of(0);

    // The lengths alone bound log2 |x| within two: far outside the range the
    // value overflows, or lies below half the smallest subnormal, without the
    // power of five its exponent asks for.
    const double m_bits = static_cast<double>(mpz_sizeinbase(v.m.get_mpz_t(), 2));
    const double log2_5 = 2.3219280948873623;
    const double low = m_bits - 2 + static_cast<double>(v.two) + static_cast<double>(v.five) * log2_5;
    const double high = m_bits + 1 + static_cast<double>(v.two) + static_cast<double>(v.five) * log2_5;
    if (low >= L.bias + 1) return bits_of(overflowed(mode, v.negative, infinity));

    mpz_class q;
    long e = e_min;
    Tail tail = Tail::below_half;   // below half the smallest subnormal
    if (high > e_min - 1) {
        mpz_class num = v.m, den = 1, r;
        mpz_class &scaled = v.five >= 0 ? num : den;
        mpz_class five;
        mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(v.five >= 0 ? v.five : -v.five));
        scaled *= five;
        // floor(log2(num / den)) is k or k - 1.
        const long k = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
                       static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2));
        const bool reaches = k >= 0 ? num >= (den << static_cast<mp_bitcnt_t>(k))
                                    : (num << static_cast<mp_bitcnt_t>(-k)) >= den;
        const long top = (reaches ? k : k - 1) + v.two;
        e = std::max(top - p + 1, e_min);
        const long shift = v.two - e;
        if (shift >= 0) {
            num <<= static_cast<mp_bitcnt_t>(shift);
        } else {
            den <<= static_cast<mp_bitcnt_t>(-shift);
        }
        mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
        const int half = sgn((r << 1) - den);
        tail = r == 0 ? Tail::none : half < 0 ? Tail::below_half : half == 0 ? Tail::half : Tail::above_half;
    }
    if (rounds_up(tail, mode, v.negative, mpz_odd_p(q.get_mpz_t()))) ++q;
    const u128 magnitude = (static_cast<u128>(e - e_min) << L.frac_bits) + u128_of(q);
    return bits_of(magnitude >= infinity ? overflowed(mode, v.negative, infinity) : magnitude);
}

double approximate(const ExactDecimal &x) {
    if (x.digits.empty()) return 0.0;
    const std::string text = (x.negative ? "-0." : "0.") + x.digits + "e" + std::to_string(x.exponent);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace kit
