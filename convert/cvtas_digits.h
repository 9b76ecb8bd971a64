// The binary-to-decimal digit engine: one template over a format-traits
// struct (binary32, binary64, binary128), instantiated once per format in
// cvtas_digits_{s,t,x}.cpp.
//
// The digits are correctly rounded under every round code whatever the
// calling thread's rounding mode: the fast paths only ever answer when their
// error bound proves the decision, and the exact big-integer path decides
// everything else.
#pragma once

#include <cstdint>

#include "convert/cvtas_digits_api.h"
#include "convert/cvtas_scaling.h"

namespace kestle::cvtas_detail {

// Engine flags.
inline constexpr uint32_t flag_fixed = 0x2;
inline constexpr uint32_t flag_strip = 0x80;
inline constexpr uint32_t flag_hex = 0x800;          // with flag_ext
inline constexpr uint32_t flag_upper = 0x1000;       // with flag_ext
inline constexpr uint32_t flag_c_texts = 0x2000;     // with flag_ext
inline constexpr uint32_t flag_round_low = 0x400000;
inline constexpr uint32_t flag_sub_zero = 0x10000000;
inline constexpr uint32_t flag_status = 0x40000000;
inline constexpr uint32_t flag_ext = 0x80000000;

inline constexpr int max_digits = 39;   // digits produced; more are zeros

// What the caller gets back besides the characters.
struct Result {
    int start;
    int count;          // characters from start up to the NUL
    int32_t exponent;
    int status;
};

struct Request {
    int64_t ndigits;
    int64_t frac;
    uint32_t flags;
    bool fixed;
    bool nearest;       // round codes 0, 6 and 7
    unsigned mask;
};

[[gnu::always_inline]] inline bool mask_up(const Request &rq, bool neg, bool sticky, bool odd, bool round) {
    return (rq.mask >> (8 * neg + 4 * sticky + 2 * odd + round)) & 1;
}

enum class Decision { down, up, unsure };

[[gnu::always_inline]] inline Decision decide(const Request &rq, bool neg, bool odd, const Remainder &r) {
    constexpr uint64_t half = 1ULL << 63;
    bool round, sticky;
    if (r.err == 0) {
        round = r.F >= half;
        sticky = !((r.F == 0 || r.F == half) && !r.below);
    } else if (rq.nearest) {
        // Nearest: only a remainder that may be one half is in doubt.
        const uint64_t dist = r.F >= half ? r.F - half : half - r.F;
        if (dist <= r.err) return Decision::unsure;
        round = r.F > half;
        sticky = true;
    } else {
        // Directed: the decision point is a remainder of zero (or a whole unit).
        if (r.F <= r.err || ~r.F < r.err) return Decision::unsure;
        round = r.F >= half;
        sticky = true;
    }
    return mask_up(rq, neg, sticky, odd, round) ? Decision::up : Decision::down;
}

inline constexpr char decimal_set[] = "0123456789";

// Adds one unit in the last of m digits of the radix whose digits `set`
// lists in order; true when the carry leaves them (all are then '0').
inline bool increment(char *digits, int m, const char *set, int radix) {
    for (int i = m - 1; i >= 0; --i) {
        if (digits[i] != set[radix - 1]) {
            digits[i] = digits[i] == '9' ? set[10] : static_cast<char>(digits[i] + 1);
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

inline void fill(char *p, char c, int64_t n) {
    for (int64_t i = 0; i < n; ++i) p[i] = c;
}

// Removes trailing zeros under flag 0x80, keeping at least one character.
inline void strip_zeros(const char *buf, Result &res) {
    while (res.count > 1 && buf[res.start + res.count - 1] == '0') --res.count;
}

inline Result zero_result(char *buf, const Request &rq) {
    int64_t n;
    if (rq.flags & flag_strip) n = 1;
    else if (rq.fixed) n = rq.frac + 1 < 1 ? 1 : (rq.frac + 1 > rq.ndigits ? rq.ndigits : rq.frac + 1);
    else n = rq.ndigits;
    fill(buf, '0', n);
    return {0, static_cast<int>(n), 1, 11};
}

// The text of a NaN or an infinity, at position 0.
inline Result special_text(char *buf, const Request &rq, bool nan) {
    const bool c_style = (rq.flags & flag_ext) && (rq.flags & flag_c_texts);
    const bool upper = c_style && (rq.flags & flag_upper);
    const char *text = nan ? (c_style ? (upper ? "NAN" : "nan") : "NaN")
                           : (c_style ? (upper ? "INFINITY" : "infinity") : "Infinity");
    int n = 0;
    while (text[n]) {
        buf[n] = text[n];
        ++n;
    }
    return {0, n, n, (rq.flags & flag_status) ? (nan ? 10 : 12) : 0};
}

// ---- hexadecimal mode -----------------------------------------------------------

inline Result hex_digits(char *buf, const Request &rq, const Number &x, int avail) {
    const char *const set = (rq.flags & flag_upper) ? "0123456789ABCDEF" : "0123456789abcdef";
    const int k = rq.ndigits < avail ? static_cast<int>(rq.ndigits) : avail;
    for (int i = 0; i < k; ++i) buf[1 + i] = set[(x.M >> (124 - 4 * i)) & 15];
    const cvtas_u128 rest = 4 * k < 128 ? x.M << (4 * k) : 0;
    const cvtas_u128 half = static_cast<cvtas_u128>(1) << 127;
    const bool round = rest >> 127;
    const bool sticky = rest != 0 && rest != half;
    const bool odd = ((x.M >> (128 - 4 * k)) & 1) != 0;
    Result res{1, 0, x.E, 0};
    buf[0] = '0';
    bool carry = false;
    if (mask_up(rq, x.neg, sticky, odd, round)) carry = increment(buf + 1, k, set, 16);
    if (carry) {
        buf[0] = '8';                // 0.FF..F + one unit = 0.8 * 2^1
        res.start = 0;
        ++res.exponent;
    }
    fill(buf + 1 + k, '0', rq.ndigits - k);
    res.count = static_cast<int>(rq.ndigits);
    return res;
}

// ---- the decimal request ------------------------------------------------------------

// X estimate: L = 16.16 fixed-point log2 of |x| from the exponent and the 16
// bits after the leading one (never above the true log2), times log10(2) in
// 32 fraction bits, rounded down when L >= 0 and up when L < 0 so that the
// product never exceeds log10 |x|.  Its plain floor plus one is never above
// the true X and at most one below it.
[[gnu::always_inline]] inline int estimate_exponent(const Number &x) {
    const int64_t L = 65536 * static_cast<int64_t>(x.E - 1) + static_cast<int64_t>((x.M64 >> 47) & 0xFFFF);
    const int64_t M = L >= 0 ? 0x4D104D42 : 0x4D104D43;
    return static_cast<int>((L * M) >> 48) + 1;
}

// Where the rounding falls for a decimal exponent X: m digits to produce and
// V = |x| * 10^q to round to an integer; n digits shown before any carry.
struct Plan {
    int m;
    int q;
    int64_t n;
    bool tiny;          // below the last shown place: the result is 0 or one unit
    bool decided;       // tiny and known without arithmetic
    bool up;            // (when decided) one unit
};

[[gnu::always_inline]] inline Plan make_plan(const Request &rq, int X, bool neg) {
    Plan p{};
    if (!rq.fixed) {
        p.m = rq.ndigits < max_digits ? static_cast<int>(rq.ndigits) : max_digits;
        p.q = p.m - X;
        p.n = rq.ndigits;
        return p;
    }
    // The last place kept is 10^P: the caller's, or the one the digit limits allow.
    int64_t P = -rq.frac;
    if (X - rq.ndigits > P) P = X - rq.ndigits;
    if (X - max_digits > P) P = X - max_digits;
    const int64_t m = X - P;
    p.n = X + (rq.frac > 0 ? rq.frac : 0);
    if (p.n > rq.ndigits) p.n = rq.ndigits;
    if (m >= 1) {
        p.m = static_cast<int>(m);
        p.q = static_cast<int>(-P);
        return p;
    }
    // |x| < 10^P, so V < 1 rounds to 0 or to one unit.  The estimate of X may
    // be one low, so m = -1 may truly be 0 (V up to 1), and m = 0 may truly
    // be 1 (not tiny at all): those are computed.  Below that, and for the
    // directed codes at m = -1, V is known to lie strictly between 0 and 1.
    p.tiny = true;
    if (m <= -2 || (m == -1 && !rq.nearest)) {
        p.decided = true;
        p.up = !rq.nearest && mask_up(rq, neg, true, false, false);
        return p;
    }
    p.m = 0;
    p.q = static_cast<int>(-P);
    return p;
}

// The fast path's binary64 products are inexact: a program that traps the
// inexact exception (MXCSR bit 12 clear) must not take a trap inside an
// output conversion, so it gets the integer paths instead.
inline bool inexact_masked() { return (__builtin_ia32_stmxcsr() & 0x1000u) != 0; }

// A finite nonzero value's magnitude, normal or subnormal.
template <class Tr>
Number number_of(typename Tr::bits_type bits) {
    const cvtas_u128 raw = Tr::raw(bits);
    const unsigned exp = static_cast<unsigned>(raw >> Tr::frac_bits) & ((1u << Tr::exp_bits) - 1);
    const cvtas_u128 frac = raw & ((static_cast<cvtas_u128>(1) << Tr::frac_bits) - 1);
    Number x;
    x.neg = static_cast<bool>((raw >> (Tr::frac_bits + Tr::exp_bits)) & 1);
    const cvtas_u128 sig = exp ? frac | (static_cast<cvtas_u128>(1) << Tr::frac_bits) : frac;
    const int e2 = static_cast<int>(exp ? exp : 1) - Tr::bias - Tr::frac_bits;
    const int width = 128 - (cvtas_hi(sig) ? __builtin_clzll(cvtas_hi(sig)) : 64 + __builtin_clzll(cvtas_lo(sig)));
    x.E = e2 + width;
    x.M = sig << (128 - width);
    x.M64 = cvtas_hi(x.M);
    x.M64_exact = cvtas_lo(x.M) == 0;
    x.mag = Tr::magnitude(bits);
    return x;
}

// What a scaling path settled: the digits' rounding when it answered.
struct Outcome {
    Scaled s;
    Decision d;
};

// The paths that seldom run, out of line; they build their own copy of the
// number from its bits, so that the common paths keep theirs in registers.
template <class Tr>
[[gnu::noinline]] Outcome precise_scale(typename Tr::bits_type bits, int q, int m, char *digits, bool nearest,
                                        unsigned mask) {
    const Number x = number_of<Tr>(bits);
    Request rq{};   // only the rounding matters here
    rq.nearest = nearest;
    rq.mask = mask;
    Decision d = Decision::down;
    Remainder rem{};
    auto settle = [&](Scaled got) {
        if (got != Scaled::digits) return got;
        d = decide(rq, x.neg, m > 0 && ((digits[m - 1] - '0') & 1), rem);
        return d == Decision::unsure ? Scaled::unsure : Scaled::digits;
    };
    Scaled s = settle(path_128(x, q, m, digits, rem));
    if (s == Scaled::unsure) s = settle(exact_path<Tr::big_words>(x, q, m, digits, rem));
    return {s, d};
}

template <class Tr>
[[gnu::always_inline]] inline Scaled scale(typename Tr::bits_type bits, const Number &x, int X, const Plan &p,
                                           char *digits, const Request &rq, Decision &d) {
    Remainder rem{};
    Scaled s;
    auto settle = [&](Scaled got) {
        if (got != Scaled::digits) return got;
        d = decide(rq, x.neg, p.m > 0 && ((digits[p.m - 1] - '0') & 1), rem);
        return d == Decision::unsure ? Scaled::unsure : Scaled::digits;
    };
    if (Tr::has_fast && p.m >= 1 && p.m <= 14 && Tr::fast_range(X) && p.q >= -cvtas_pow10_t_max &&
        p.q <= cvtas_pow10_t_max && inexact_masked()) {
        s = settle(fast_path(x, p.q, p.m, digits, rem));
        if (s != Scaled::unsure) return s;
    }
    if (p.m >= 1 && (p.m <= 17 || (p.m == 18 && p.q >= 0 && p.q <= 27)) && X >= -345 && X <= 342 &&
        p.q >= cvtas_pow10_64_min && p.q <= cvtas_pow10_64_max) {
        s = settle(path_64(x, p.q, p.m, digits, rem));
        if (s != Scaled::unsure) return s;
    }
    const Outcome got = precise_scale<Tr>(bits, p.q, p.m, digits, rq.nearest, rq.mask);
    d = got.d;
    return got.s;
}

template <class Tr>
[[gnu::always_inline]] inline Result decimal_digits(typename Tr::bits_type bits, char *buf, const Request &rq,
                                                    const Number &x) {
    int X = estimate_exponent(x);
    Plan p;
    Decision d = Decision::down;
    for (;;) {
        p = make_plan(rq, X, x.neg);
        if (p.decided) {
            d = p.up ? Decision::up : Decision::down;
            break;
        }
        if (scale<Tr>(bits, x, X, p, buf + 1, rq, d) != Scaled::too_big) break;
        ++X;
    }
    if (p.tiny) {
        if (d != Decision::up) return zero_result(buf, rq);
        // One unit of the last shown place 10^-frac; down to the units place
        // when that place lies left of the point and |x| reaches 1.
        int64_t count = 1;
        if (rq.frac < 0 && x.E > 0) count = 1 - rq.frac < rq.ndigits ? 1 - rq.frac : rq.ndigits;
        buf[0] = '1';
        fill(buf + 1, '0', count - 1);
        const int64_t e = 1 - rq.frac;
        return {0, static_cast<int>(count), static_cast<int32_t>(e > INT32_MAX ? INT32_MAX : e), 0};
    }
    Result res{1, static_cast<int>(p.n), X, 0};
    if (d == Decision::up && increment(buf + 1, p.m, decimal_set, 10)) {
        buf[0] = '1';
        res.start = 0;
        ++res.exponent;
        if (rq.fixed) res.count = static_cast<int>(p.n + 1 < rq.ndigits ? p.n + 1 : rq.ndigits);
        fill(buf + 1 + p.m, '0', res.count - 1 - p.m);
    } else {
        fill(buf + 1 + p.m, '0', p.n - p.m);
    }
    return res;
}

// ---- the entry ------------------------------------------------------------------------

struct Decoded {
    bool neg;
    unsigned exp;       // biased exponent field
    cvtas_u128 frac;    // fraction field
};

inline Answer answer(const Result &r, int class_code, bool classified) {
    return {r.count, r.exponent, static_cast<int8_t>(r.start), static_cast<int8_t>(r.status),
            static_cast<int8_t>(class_code), classified};
}

inline Request make_request(int32_t ndigits, int32_t frac, uint32_t flags) {
    Request rq;
    rq.ndigits = ndigits;
    rq.frac = frac;
    rq.flags = flags;
    rq.fixed = (flags & flag_fixed) != 0;
    const unsigned r = (flags & (flag_ext | flag_round_low)) ? (flags >> 22) & 7 : 0;
    rq.nearest = r == 0 || r >= 6;
    rq.mask = cvtas_round_up_mask[r];
    return rq;
}

// Every value and request; `digits` takes the common ones itself.
template <class Tr>
[[gnu::noinline]] Answer all_digits(typename Tr::bits_type bits, int32_t ndigits, int32_t frac, uint32_t flags,
                                    char *buf) {
    Result res;
    Answer a;
    a.classified = ndigits >= 1;
    a.class_code = 0;
    if (ndigits < 1) {
        buf[0] = '0';
        res = {0, 1, 1, 11};
    } else {
        const Request rq = make_request(ndigits, frac, flags);

        const cvtas_u128 raw = Tr::raw(bits);
        const Decoded v{static_cast<bool>((raw >> (Tr::frac_bits + Tr::exp_bits)) & 1),
                        static_cast<unsigned>(raw >> Tr::frac_bits) & ((1u << Tr::exp_bits) - 1),
                        raw & ((static_cast<cvtas_u128>(1) << Tr::frac_bits) - 1)};
        const unsigned exp_max = (1u << Tr::exp_bits) - 1;
        const int sign = v.neg ? -1 : 1;
        int cls;
        if (v.exp == exp_max) {
            const bool nan = v.frac != 0;
            if (!nan) cls = 4;
            else if ((flags & flag_ext) && (flags & flag_c_texts)) cls = (v.frac >> (Tr::frac_bits - 1)) ? 5 : 6;
            else cls = 0;
            a.class_code = sign * cls;
            res = special_text(buf, rq, nan);
        } else {
            cls = v.exp ? 3 : (v.frac ? 2 : 1);
            a.class_code = sign * cls;
            if (cls == 1 || (cls == 2 && (flags & flag_sub_zero))) {
                res = zero_result(buf, rq);
            } else {
                const Number x = number_of<Tr>(bits);
                if ((flags & flag_ext) && (flags & flag_hex)) res = hex_digits(buf, rq, x, Tr::hex_avail);
                else res = decimal_digits<Tr>(bits, buf, rq, x);
                if (flags & flag_strip) strip_zeros(buf, res);
            }
        }
    }
    buf[res.start + res.count] = '\0';
    return answer(res, a.class_code, a.classified);
}

// Decimal digits of a normal number, the common request, decoded in the
// value's own width; everything else is left to all_digits.
template <class Tr>
[[gnu::always_inline]] inline Answer digits(typename Tr::bits_type bits, int32_t ndigits, int32_t frac,
                                            uint32_t flags, char *buf) {
    using B = typename Tr::bits_type;
    constexpr unsigned exp_max = (1u << Tr::exp_bits) - 1;
    const unsigned exp = static_cast<unsigned>(bits >> Tr::frac_bits) & exp_max;
    if (ndigits < 1 || exp == 0 || exp == exp_max || ((flags & flag_ext) && (flags & flag_hex)))
        return all_digits<Tr>(bits, ndigits, frac, flags, buf);
    const Request rq = make_request(ndigits, frac, flags);
    Number x;
    x.neg = (bits >> (Tr::frac_bits + Tr::exp_bits)) & 1;
    x.E = static_cast<int>(exp) - Tr::bias + 1;
    // The significand with its leading one, at the top of M.
    const B sig = (bits & ((static_cast<B>(1) << Tr::frac_bits) - 1)) | (static_cast<B>(1) << Tr::frac_bits);
    if constexpr (Tr::frac_bits < 64) {
        x.M64 = static_cast<uint64_t>(sig) << (63 - Tr::frac_bits);
        x.M = static_cast<cvtas_u128>(x.M64) << 64;
        x.M64_exact = true;
    } else {
        x.M = static_cast<cvtas_u128>(sig) << (127 - Tr::frac_bits);
        x.M64 = cvtas_hi(x.M);
        x.M64_exact = cvtas_lo(x.M) == 0;
    }
    x.mag = Tr::magnitude(bits);
    Result res = decimal_digits<Tr>(bits, buf, rq, x);
    if (flags & flag_strip) strip_zeros(buf, res);
    buf[res.start + res.count] = '\0';
    return answer(res, x.neg ? -3 : 3, true);
}

// The exported members' body: the answer through the caller's pointers.
template <class Tr>
[[gnu::always_inline]] inline char *convert(typename Tr::bits_type bits, int32_t ndigits, int32_t frac,
                                            uint32_t flags, char *buf, int32_t *start, int32_t *end,
                                            int32_t *exponent, int32_t *class_code, int32_t *status) {
    const Answer a = digits<Tr>(bits, ndigits, frac, flags, buf);
    if (a.classified) *class_code = a.class_code;
    if (start) *start = a.start;
    if (end) *end = a.start + a.count;
    *exponent = a.exponent;
    if (status) *status = a.status;
    return buf + a.start;
}

}  // namespace kestle::cvtas_detail
