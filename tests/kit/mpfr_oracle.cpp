#include "tests/kit/mpfr_oracle.h"

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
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

}  // namespace

namespace {

// The decoded fields of a finite value: |x| = sig * 2^e2.
struct Fields {
    bool negative;
    unsigned __int128 sig;
    long e2;
};

Fields fields_of(Binary format, uint64_t low, uint64_t high) {
    const Layout L = layout_of(format);
    const unsigned __int128 raw = (static_cast<unsigned __int128>(high) << 64) | low;
    Fields f;
    f.negative = (raw >> (L.frac_bits + L.exp_bits)) & 1;
    const unsigned exp = static_cast<unsigned>(raw >> L.frac_bits) & ((1u << L.exp_bits) - 1);
    f.sig = raw & ((static_cast<unsigned __int128>(1) << L.frac_bits) - 1);
    if (exp == (1u << L.exp_bits) - 1) abort();   // not finite: no decimal expansion
    if (exp) f.sig |= static_cast<unsigned __int128>(1) << L.frac_bits;
    f.e2 = static_cast<long>(exp ? exp : 1) - L.bias - L.frac_bits;
    return f;
}

// sig * 2^e2 exactly (sig of at most 128 bits).
ExactDecimal exact_dyadic(bool negative, unsigned __int128 sig, long e2) {
    ExactDecimal out;
    out.negative = negative;
    if (sig == 0) return out;
    while (!(sig & 1)) {
        sig >>= 1;
        ++e2;
    }
    mpz_t z;
    mpz_init(z);
    const uint64_t words[2] = {static_cast<uint64_t>(sig), static_cast<uint64_t>(sig >> 64)};
    mpz_import(z, 2, -1, sizeof(uint64_t), 0, 0, words);
    const long bits = static_cast<long>(mpz_sizeinbase(z, 2));
    mpfr_t v;
    mpfr_init2(v, 128);
    mpfr_set_z_2exp(v, z, e2, MPFR_RNDN);   // exact: at most 128 bits
    // Enough digits for the whole expansion: sig * 5^-e2 has at most
    // bits + 2.33 * |e2| bits, and an integer at most bits + e2.
    const double log10_2 = 0.30102999566398120;
    long need = e2 >= 0 ? static_cast<long>((bits + e2) * log10_2) + 3
                        : static_cast<long>((bits + (-e2) * 2.3219280948873623) * log10_2) + 3;
    mpfr_exp_t e10 = 0;
    char *s = mpfr_get_str(nullptr, &e10, 10, static_cast<size_t>(need), v, MPFR_RNDN);
    std::string d = s[0] == '-' ? s + 1 : s;
    mpfr_free_str(s);
    mpfr_clear(v);
    mpz_clear(z);
    while (!d.empty() && d.back() == '0') d.pop_back();
    out.digits = d;
    out.exponent = static_cast<long>(e10);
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

mpfr_rnd_t mpfr_mode(Round mode) {
    switch (mode) {
    case Round::nearest_even: return MPFR_RNDN;
    case Round::toward_zero: return MPFR_RNDZ;
    case Round::down: return MPFR_RNDD;
    case Round::up: return MPFR_RNDU;
    case Round::nearest_away: return MPFR_RNDNA;
    }
    return MPFR_RNDN;
}

}  // namespace

namespace {

// The exponent range of a format in MPFR's convention (0.1b * 2^e): normal
// values have e in [2 - bias, bias + 1]; subnormals reach prec - 1 below.
struct Range {
    mpfr_exp_t emin, emax;
    mpfr_exp_t old_min, old_max;
    explicit Range(const Layout &L)
        : emin(2 - L.bias - L.frac_bits), emax(L.bias + 1), old_min(mpfr_get_emin()), old_max(mpfr_get_emax()) {}
    void narrow() const {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    void widen() const {
        mpfr_set_emin(old_min);
        mpfr_set_emax(old_max);
    }
};

// v (of the format's precision, rounded with ternary t under rnd in the wide
// range) brought into the format's range, with its subnormals.
void into_range(mpfr_t v, int t, mpfr_rnd_t rnd, const Range &r) {
    r.narrow();
    t = mpfr_check_range(v, t, rnd);
    mpfr_subnormalize(v, t, rnd);
    r.widen();
}

}  // namespace

BinaryBits binary_of_decimal(Binary format, const char *text, Round mode, int base) {
    const Layout L = layout_of(format);
    const int prec = L.frac_bits + 1;
    const Range range(L);
    mpfr_t v;
    mpfr_init2(v, prec);
    // Round-to-nearest-away exists in MPFR only for a few functions: it is
    // round-to-nearest-even except for a text exactly halfway between two
    // neighbours of the format (subnormals, and the largest finite value and
    // the power of two above it, included).
    const mpfr_rnd_t rnd = mode == Round::nearest_away ? MPFR_RNDN : mpfr_mode(mode);
    into_range(v, mpfr_strtofr(v, text, nullptr, base, rnd), rnd, range);
    if (mode == Round::nearest_away) {
        mpfr_t w, z, a, mid;
        mpfr_inits2(prec + 2, w, mid, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(prec, z, a, static_cast<mpfr_ptr>(nullptr));
        // Every halfway point has at most one bit more than the format.
        if (mpfr_strtofr(w, text, nullptr, base, MPFR_RNDN) == 0 && !mpfr_zero_p(w)) {
            into_range(z, mpfr_set(z, w, MPFR_RNDZ), MPFR_RNDZ, range);
            into_range(a, mpfr_set(a, w, MPFR_RNDA), MPFR_RNDA, range);
            if (!mpfr_equal_p(z, a)) {
                mpfr_set(mid, a, MPFR_RNDN);
                if (mpfr_inf_p(a)) mpfr_set_si_2exp(mid, mpfr_signbit(a) ? -1 : 1, range.emax, MPFR_RNDN);
                mpfr_add(mid, mid, z, MPFR_RNDN);   // exact: neighbours differ in their last bit
                mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
                if (mpfr_equal_p(mid, w)) mpfr_set(v, a, MPFR_RNDN);
            }
        }
        mpfr_clears(w, z, a, mid, static_cast<mpfr_ptr>(nullptr));
    }
    BinaryBits out;
    const bool neg = mpfr_signbit(v);
    unsigned __int128 raw = 0;
    const unsigned exp_max = (1u << L.exp_bits) - 1;
    if (mpfr_inf_p(v)) {
        raw = static_cast<unsigned __int128>(exp_max) << L.frac_bits;
    } else if (!mpfr_zero_p(v)) {
        mpz_t z;
        mpz_init(z);
        const mpfr_exp_t e = mpfr_get_z_2exp(z, v);   // |v| = z * 2^e, z has prec bits
        mpz_abs(z, z);
        uint64_t words[3] = {0, 0, 0};
        mpz_export(words, nullptr, -1, sizeof(uint64_t), 0, 0, z);
        unsigned __int128 sig = (static_cast<unsigned __int128>(words[1]) << 64) | words[0];
        long be = static_cast<long>(e) + prec - 1 + L.bias;    // biased exponent of a normal value
        if (be <= 0) {                                         // subnormal: shift into the fraction
            sig >>= (1 - be);
            be = 0;
        }
        raw = (static_cast<unsigned __int128>(be) << L.frac_bits) |
              (sig & ((static_cast<unsigned __int128>(1) << L.frac_bits) - 1));
        mpz_clear(z);
    }
    if (neg) raw |= static_cast<unsigned __int128>(1) << (L.frac_bits + L.exp_bits);
    out.low = static_cast<uint64_t>(raw);
    out.high = static_cast<uint64_t>(raw >> 64);
    mpfr_clear(v);
    return out;
}

double approximate(const ExactDecimal &x) {
    if (x.digits.empty()) return 0.0;
    const std::string text = (x.negative ? "-0." : "0.") + x.digits + "e" + std::to_string(x.exponent);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace kit
