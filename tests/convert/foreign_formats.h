// Test side of the foreign floating conversions: the sixteen conversions with
// their three entry names, byte images of every format, an exact decoder of
// each format into integers (GMP), and the rounding oracle.  Everything here is
// written from the formats' descriptions, independently of the library's
// engine; IEEE values are read by the host's own float and double.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/cvt_foreign.h"

namespace foreign_test {

using u128 = unsigned __int128;
using fortran_routine = int (*)(const void *, const cvt_options *, void *);

enum class Fmt { ieee_s, ieee_t, vax_f, vax_d, vax_g, vax_h, ibm_s, ibm_l, cray };

struct FmtDesc {
    const char *name;
    int bytes;
    int exp_bits;
    int frac_bits;   // stored bits below the exponent field
};

inline const FmtDesc &desc(Fmt f) {
    static const FmtDesc d[] = {
        {"IEEE single", 4, 8, 23}, {"IEEE double", 8, 11, 52}, {"VAX F", 4, 8, 23},
        {"VAX D", 8, 8, 55},       {"VAX G", 8, 11, 52},       {"VAX H", 16, 15, 112},
        {"IBM short", 4, 7, 24},   {"IBM long", 8, 7, 56},     {"Cray", 8, 15, 48},
    };
    return d[int(f)];
}

inline bool is_ieee(Fmt f) { return f == Fmt::ieee_s || f == Fmt::ieee_t; }
inline bool is_vax(Fmt f) { return f >= Fmt::vax_f && f <= Fmt::vax_h; }

// ---- Byte images ------------------------------------------------------------
// The image is the value's bits as one integer with the sign at the top of the
// format's width.  VAX values are 16-bit words, low byte first, word 0 (sign
// and exponent) first; IBM and Cray are big-endian; IEEE little-endian, or
// big-endian when `ieee_big` says so.

inline u128 image_of(Fmt f, const uint8_t *b, bool ieee_big = false) {
    const int n = desc(f).bytes;
    u128 v = 0;
    if (is_vax(f)) {
        for (int w = 0; w < n / 2; ++w) v = (v << 16) | (u128(b[2 * w + 1]) << 8) | b[2 * w];
    } else if (!is_ieee(f) || ieee_big) {
        for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    } else {
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    }
    return v;
}

inline std::vector<uint8_t> bytes_of(Fmt f, u128 v, bool ieee_big = false) {
    const int n = desc(f).bytes;
    std::vector<uint8_t> b(n);
    if (is_vax(f)) {
        for (int w = n / 2 - 1; w >= 0; --w, v >>= 16) {
            b[2 * w] = uint8_t(v);
            b[2 * w + 1] = uint8_t(v >> 8);
        }
    } else if (!is_ieee(f) || ieee_big) {
        for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = uint8_t(v);
    } else {
        for (int i = 0; i < n; ++i, v >>= 8) b[i] = uint8_t(v);
    }
    return b;
}

// "80 40 00 00" -> bytes.
inline std::vector<uint8_t> hex(const char *text) {
    std::vector<uint8_t> b;
    for (const char *p = text; *p;) {
        if (*p == ' ') { ++p; continue; }
        b.push_back(uint8_t(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
        p += 2;
    }
    return b;
}

inline std::string hex_of(const uint8_t *b, size_t n) {
    std::string s;
    char t[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, i ? " %02X" : "%02X", b[i]);
        s += t;
    }
    return s;
}
inline std::string hex_of(const std::vector<uint8_t> &b) { return hex_of(b.data(), b.size()); }

inline u128 ones(int n) { return n >= 128 ? ~u128(0) : (u128(1) << n) - 1; }

// ---- The conversions ----------------------------------------------------------

struct Conv {
    const char *name;
    cvt_routine lower;
    fortran_routine underscore;
    fortran_routine upper;
    Fmt from, to;
};

#define FOREIGN_CONV(lower, UPPER, from, to) {#lower, lower, lower##_, UPPER, Fmt::from, Fmt::to}
inline const Conv conversions[] = {
    FOREIGN_CONV(cvt_vax_f_to_ieee_single, CVT_VAX_F_TO_IEEE_SINGLE, vax_f, ieee_s),
    FOREIGN_CONV(cvt_vax_d_to_ieee_double, CVT_VAX_D_TO_IEEE_DOUBLE, vax_d, ieee_t),
    FOREIGN_CONV(cvt_vax_g_to_ieee_double, CVT_VAX_G_TO_IEEE_DOUBLE, vax_g, ieee_t),
    FOREIGN_CONV(cvt_vax_h_to_ieee_double, CVT_VAX_H_TO_IEEE_DOUBLE, vax_h, ieee_t),
    FOREIGN_CONV(cvt_ieee_single_to_vax_f, CVT_IEEE_SINGLE_TO_VAX_F, ieee_s, vax_f),
    FOREIGN_CONV(cvt_ieee_double_to_vax_d, CVT_IEEE_DOUBLE_TO_VAX_D, ieee_t, vax_d),
    FOREIGN_CONV(cvt_ieee_double_to_vax_g, CVT_IEEE_DOUBLE_TO_VAX_G, ieee_t, vax_g),
    FOREIGN_CONV(cvt_ieee_double_to_vax_h, CVT_IEEE_DOUBLE_TO_VAX_H, ieee_t, vax_h),
    FOREIGN_CONV(cvt_ibm_short_to_ieee_single, CVT_IBM_SHORT_TO_IEEE_SINGLE, ibm_s, ieee_s),
    FOREIGN_CONV(cvt_ibm_long_to_ieee_double, CVT_IBM_LONG_TO_IEEE_DOUBLE, ibm_l, ieee_t),
    FOREIGN_CONV(cvt_cray_to_ieee_single, CVT_CRAY_TO_IEEE_SINGLE, cray, ieee_s),
    FOREIGN_CONV(cvt_cray_to_ieee_double, CVT_CRAY_TO_IEEE_DOUBLE, cray, ieee_t),
    FOREIGN_CONV(cvt_ieee_single_to_ibm_short, CVT_IEEE_SINGLE_TO_IBM_SHORT, ieee_s, ibm_s),
    FOREIGN_CONV(cvt_ieee_double_to_ibm_long, CVT_IEEE_DOUBLE_TO_IBM_LONG, ieee_t, ibm_l),
    FOREIGN_CONV(cvt_ieee_single_to_cray, CVT_IEEE_SINGLE_TO_CRAY, ieee_s, cray),
    FOREIGN_CONV(cvt_ieee_double_to_cray, CVT_IEEE_DOUBLE_TO_CRAY, ieee_t, cray),
};
#undef FOREIGN_CONV

inline const Conv &conv(cvt_routine lower) {
    for (const Conv &c : conversions)
        if (c.lower == lower) return c;
    std::abort();
}

// ---- Exact decoding ------------------------------------------------------------

enum class Kind { zero, finite, infinity, invalid };

// A value of any format, exactly: (-1)^negative * sig * 2^exp, with sig
// odd, or zero.  Zeros of either sign are equal, as values.
struct Exact {
    bool negative = false;
    mpz_class sig;
    long exp = 0;

    void set(bool neg, mpz_class s, long e) {
        negative = neg;
        sig = std::move(s);
        exp = e;
        if (sig == 0) return;
        const mp_bitcnt_t zeros = mpz_scan1(sig.get_mpz_t(), 0);
        sig >>= zeros;
        exp += long(zeros);
    }
    void set_zero(bool neg) { set(neg, 0, 0); }
    bool zero() const { return sig == 0; }
    // E of |x| = 1.m * 2^E (x not zero).
    long top() const { return exp + long(mpz_sizeinbase(sig.get_mpz_t(), 2)) - 1; }
    bool operator==(const Exact &o) const {
        return zero() ? o.zero() : negative == o.negative && sig == o.sig && exp == o.exp;
    }
    std::string text() const { return (negative ? "-0x" : "0x") + sig.get_str(16) + "p" + std::to_string(exp); }
};

inline mpz_class mpz_of(u128 x) {
    mpz_class z;
    const uint64_t w[2] = {uint64_t(x), uint64_t(x >> 64)};
    mpz_import(z.get_mpz_t(), 2, -1, sizeof(uint64_t), 0, 0, w);
    return z;
}

struct Decoded {
    Kind kind;
    bool negative;
};

// An IEEE value read by the host's own arithmetic.
template <class Real> Decoded decode_host(const uint8_t *b, bool big, Exact &r) {
    uint8_t le[sizeof(Real)];
    for (size_t i = 0; i < sizeof(Real); ++i) le[i] = big ? b[sizeof(Real) - 1 - i] : b[i];
    Real x;
    std::memcpy(&x, le, sizeof x);
    const bool neg = std::signbit(x);
    if (std::isnan(x)) return {Kind::invalid, neg};
    if (std::isfinite(x)) {
        int e;
        const double m = std::frexp(std::fabs(double(x)), &e);   // exact: 53 bits at most
        r.set(neg, mpz_class(int64_t(std::ldexp(m, 53))), long(e) - 53);
    }
    return {std::isinf(x) ? Kind::infinity : x == 0 ? Kind::zero : Kind::finite, neg};
}

// The value that the bytes hold, into `r` (signed; zero keeps its sign).
inline Decoded decode(Fmt f, const uint8_t *b, bool ieee_big, Exact &r) {
    const FmtDesc &d = desc(f);
    const u128 img = image_of(f, b, ieee_big);
    const bool neg = (img >> (8 * d.bytes - 1)) & 1;
    const int field = int((img >> d.frac_bits) & ones(d.exp_bits));
    const u128 frac = img & ones(d.frac_bits);
    const bool rest_zero = (img & ones(8 * d.bytes - 1)) == 0;
    r.set_zero(neg);
    auto finite = [&](u128 sig, long exp2) {   // value = sig * 2^exp2
        r.set(neg, mpz_of(sig), exp2);
        return Decoded{Kind::finite, neg};
    };
    switch (f) {
    case Fmt::ieee_s: return decode_host<float>(b, ieee_big, r);
    case Fmt::ieee_t: return decode_host<double>(b, ieee_big, r);
    case Fmt::vax_f: case Fmt::vax_d: case Fmt::vax_g: case Fmt::vax_h: {
        // 0.1f * 2^(field - bias); field 0 is zero, or the reserved operand
        // when the sign is set.
        if (field == 0) {
            r.set_zero(false);
            return {neg ? Kind::invalid : Kind::zero, false};
        }
        const long bias = f == Fmt::vax_g ? 1024 : f == Fmt::vax_h ? 16384 : 128;
        return finite((u128(1) << d.frac_bits) | frac, field - bias - (d.frac_bits + 1));
    }
    case Fmt::ibm_s: case Fmt::ibm_l:
        // 0.F * 16^(field - 64); the top hex digit of F must not be zero.
        if (rest_zero) return {Kind::zero, neg};
        if ((frac >> (d.frac_bits - 4)) == 0) return {Kind::invalid, neg};
        return finite(frac, 4L * (field - 64) - d.frac_bits);
    case Fmt::cray:
        // 0.M * 2^(field - 16384) with M's leading bit stored and set.
        if (rest_zero) return {Kind::zero, neg};
        if (field < 0x2000 || field >= 0x6000 || ((frac >> 47) & 1) == 0) return {Kind::invalid, neg};
        return finite(frac, long(field) - 16384 - 48);
    }
    std::abort();
}

// ---- Targets, substitutes and the rounding oracle ------------------------------

struct Target {
    int prec;        // significant bits, the leading one included
    long e_min;      // smallest E of 1.m * 2^E written (IEEE: normal)
    long e_max;
    long lowest;     // IEEE: weight of the lowest denormal bit
};

inline Target target(Fmt f) {
    switch (f) {
    case Fmt::ieee_s: return {24, -126, 127, -149};
    case Fmt::ieee_t: return {53, -1022, 1023, -1074};
    case Fmt::vax_f: return {24, -128, 126, 0};
    case Fmt::vax_d: return {56, -128, 126, 0};
    case Fmt::vax_g: return {53, -1024, 1022, 0};
    case Fmt::vax_h: return {113, -16384, 16382, 0};
    case Fmt::ibm_s: return {24, -256, 251, 0};
    case Fmt::ibm_l: return {56, -256, 251, 0};
    case Fmt::cray: return {48, -8193, 8190, 0};
    }
    std::abort();
}

enum Subst { s_invalid, s_plus_zero, s_minus_zero, s_plus_huge, s_minus_huge, s_plus_inf, s_minus_inf };

// The image each format writes in place of a value it cannot hold.
inline u128 substitute(Fmt f, Subst s) {
    const int w = 8 * desc(f).bytes;
    const u128 sign = u128(1) << (w - 1);
    if (is_vax(f)) {
        // Reserved operand for invalid and infinities; one zero.
        const u128 v[] = {sign, 0, 0, ones(w - 1), ones(w), sign, sign};
        return v[s];
    }
    const uint64_t tables[][7] = {
        {0x7FBFFFFF, 0, 0x80000000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000},
        {0x7FF7FFFFFFFFFFFF, 0, 0x8000000000000000, 0x7FEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFF,
         0x7FF0000000000000, 0xFFF0000000000000},
        {0xFF000000, 0, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF},
        {0xFF00000000000000, 0, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
         0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF},
        {0x6000000000000000, 0, 0x8000000000000000, 0x5FFFFFFFFFFFFFFF, 0xDFFFFFFFFFFFFFFF,
         0x6000000000000000, 0xE000000000000000},
    };
    const int row = f == Fmt::ieee_s ? 0 : f == Fmt::ieee_t ? 1 : f == Fmt::ibm_s ? 2 : f == Fmt::ibm_l ? 3 : 4;
    return tables[row][s];
}

// Overflow gives an infinity stand-in or the largest value by rounding mode.
inline Subst overflow_subst(int mode, bool neg) {
    const bool inf = mode == 2 ? false : mode == 4 ? !neg : mode == 8 ? neg : true;
    return inf ? (neg ? s_minus_inf : s_plus_inf) : (neg ? s_minus_huge : s_plus_huge);
}

enum class Outcome { finite, overflow, underflow };

// x (exact, non-zero) rounded into the target under rounding mode 1, 2, 4, 8
// or 16, into `r`: round x / 2^q to an integer, q the weight of the lowest
// bit the target keeps for x.
inline Outcome oracle(Fmt to, int mode, const Exact &x, Exact &r) {
    const Target t = target(to);
    const long e = x.top();   // |x| = 1.m * 2^e
    long keep = t.prec;
    if (is_ieee(to)) keep = std::min<long>(t.prec, e - t.lowest + 1);
    if (to == Fmt::ibm_s || to == Fmt::ibm_l) {
        const long tt = e + 1;
        const long q = tt > 0 ? (tt + 3) / 4 : -((-tt) / 4);
        keep = t.prec - (4 * q - tt);
    }
    const long lsb = e - keep + 1;
    // |x| / 2^lsb = n + tail; `half` compares a non-zero tail with one half.
    mpz_class n = x.sig;
    bool inexact = false;
    int half = -1;
    if (x.exp >= lsb) {
        n <<= mp_bitcnt_t(x.exp - lsb);
    } else {
        const mp_bitcnt_t cut = mp_bitcnt_t(lsb - x.exp);
        mpz_class rest;
        mpz_fdiv_r_2exp(rest.get_mpz_t(), x.sig.get_mpz_t(), cut);
        n >>= cut;
        inexact = rest != 0;
        half = sgn(rest - (mpz_class(1) << (cut - 1)));
    }
    bool up;
    switch (mode) {
    case 1: up = inexact && (half > 0 || (half == 0 && mpz_odd_p(n.get_mpz_t()))); break;
    case 2: up = false; break;
    case 4: up = inexact && !x.negative; break;
    case 8: up = inexact && x.negative; break;
    case 16: up = inexact && half >= 0; break;
    default: std::abort();
    }
    if (up) ++n;
    r.set(x.negative, n, lsb);
    if (r.zero()) return Outcome::underflow;
    const long er = r.top();
    if (er > t.e_max) return Outcome::overflow;
    if (!is_ieee(to) && er < t.e_min) return Outcome::underflow;
    return Outcome::finite;
}

inline int default_mode(Fmt to) { return is_vax(to) ? 16 : 1; }

}  // namespace foreign_test
