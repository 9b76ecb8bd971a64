// A small reference layout of real output fields, built from the exact
// digits of a value (never from the library's): F, E, ES and G with scale
// factors, exponent widths, SP and each ROUND mode, the NaN and infinity
// texts, and the digit engine's one documented limit, 39 significant digits
// with zeros after them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/convert/cvt_real_field_kit.h"
#include "tests/kit/exact_oracle.h"

namespace real_field_test {

using kit::Round;

inline constexpr int engine_digits = 39;

struct Mode {
    Round round;
    uint32_t flags;
};
inline constexpr Mode modes[] = {
    {Round::nearest_even, 0x80000000u},
    {Round::toward_zero, 0x80400000u},
    {Round::down, 0x80800000u},
    {Round::up, 0x81000000u},
    {Round::nearest_away, 0x81800000u},
};

struct Desc {
    char form;        // 'F', 'E', 'S' (ES) or 'G'
    int w, d, e, k;
    bool e_given;     // Ee (flag 0x40); with e = 0 as many digits as needed
    bool sp;
    bool g_zero_f;    // G writes a zero in F form (flag 0x4000)
    Mode mode;
};

inline std::string stars(int w) { return std::string(static_cast<size_t>(std::max(w, 0)), '*'); }

// sign + body right-justified in w, with the optional zero before the body
// when it fits; empty when nothing fits.  A sign ' ' keeps its column blank.
inline std::string place(char sign, std::string body, bool optional_zero, int w) {
    const size_t used = body.size() + (sign != 0);
    if (w < 0 || used > static_cast<size_t>(w)) return "";
    if (optional_zero && used < static_cast<size_t>(w)) body = "0" + body;
    if (sign != 0) body = std::string(1, sign) + body;
    return std::string(w - body.size(), ' ') + body;
}

// The rounded digits of x at place 10^-frac, but never more than `limit`
// (nor 39) significant digits, as the engine's fixed mode rounds them; the digit
// string covers exactly the places down to the last one kept.
struct Fixed {
    bool zero;
    long X;
    std::string digits;
};

inline Fixed round_fixed(const kit::ExactDecimal &x, long frac, long limit, Round mode) {
    limit = std::min<long>(limit, engine_digits);
    kit::Rounded r;
    if (limit < 1) r.zero = true;   // no digit asked: zeros
    else if (!x.digits.empty() && x.exponent + frac > limit) r = kit::round_significant(x, static_cast<int>(limit), mode);
    else r = kit::round_at_place(x, -frac, mode);
    Fixed f{r.zero, r.exponent, r.digits};
    return f;
}

// Fw.d with scale factor k ("" when it does not fit).
inline std::string ref_f(const kit::ExactDecimal &x, int w, int d, int k, bool sp, Round mode) {
    kit::ExactDecimal y = x;
    y.exponent += k;
    const Fixed r = round_fixed(y, d, w - 1, mode);
    std::string ip, fr;
    if (r.zero) {
        fr = std::string(d, '0');
    } else {
        std::string g = r.digits;
        g.resize(static_cast<size_t>(std::max<long>(r.X + d, 0)), '0');
        if (r.X > 0) {
            ip = g.substr(0, r.X);
            fr = g.substr(r.X);
        } else {
            fr = std::string(-r.X, '0') + g;
        }
    }
    char sign = 0;
    if (x.negative && !r.zero) sign = '-';
    else if (sp) sign = x.negative ? ' ' : '+';   // a negative value shown as zero: no sign, column kept
    std::string body = ip + "." + fr;
    const bool forced = ip.empty() && d == 0;
    if (forced) body = "0" + body;
    return place(sign, body, ip.empty() && !forced, w);
}

inline std::string exponent_text(long P, const Desc &s, bool &fits) {
    const std::string mag = std::to_string(P < 0 ? -P : P);
    const std::string sign = P < 0 ? "-" : "+";
    fits = true;
    if (s.e_given) {
        if (s.e == 0) return "E" + sign + mag;
        if (static_cast<int>(mag.size()) > s.e) fits = false;
        return "E" + sign + std::string(std::max<int>(s.e - static_cast<int>(mag.size()), 0), '0') + mag;
    }
    // Without Ee an e still widens the exponent; with e = 0 a third digit
    // takes the letter's place and a fourth does not fit.
    const size_t t = std::max<size_t>({static_cast<size_t>(s.e), mag.size(), 2});
    const std::string digits = std::string(t - mag.size(), '0') + mag;
    if (s.e > 0 || mag.size() <= 2) return "E" + sign + digits;
    if (mag.size() == 3) return sign + mag;
    fits = false;
    return "";
}

// Ew.d (Ee) with scale factor k.
inline std::string ref_e(const kit::ExactDecimal &x, const Desc &s, int k) {
    const int d = s.d;
    if (k <= -d || k >= d + 2) return stars(s.w);
    const int nd = k > 0 ? d + 1 : d + k;
    const bool zero = x.digits.empty();
    std::string g(static_cast<size_t>(d + 1), '0');
    long X = 0;
    if (zero) {
        k = 0;
    } else {
        const kit::Rounded r = kit::round_significant(x, std::min(nd, engine_digits), s.mode.round);
        g = r.digits;
        g.resize(static_cast<size_t>(nd), '0');
        X = r.exponent;
    }
    std::string mantissa;
    if (k > 0) mantissa = g.substr(0, k) + "." + g.substr(k, d + 1 - k);
    else mantissa = "." + std::string(-k, '0') + g.substr(0, d + k);
    bool fits;
    const std::string ex = exponent_text(X - k, s, fits);
    if (!fits) return stars(s.w);
    const bool forced = k <= 0 && d == 0;
    char sign = 0;
    if (x.negative && !zero) sign = '-';
    else if (s.sp) sign = '+';
    const std::string out = place(sign, (forced ? "0" : "") + mantissa + ex, k <= 0 && !forced, s.w);
    return out.empty() ? stars(s.w) : out;
}

// G: F when x rounded at d places has an exponent from 0 to d, the
// exponent's columns then left blank.
inline std::string ref_g(const kit::ExactDecimal &x, const Desc &s) {
    if (x.digits.empty()) {
        if (!s.g_zero_f) return ref_e(x, s, s.k);
        const int n = s.e == 0 ? 4 : s.e + 2;
        if (s.d == 0) return stars(s.w);
        const std::string f = ref_f(x, s.w - n, s.d - 1, 0, s.sp, s.mode.round);
        return f.empty() ? stars(s.w) : f + std::string(n, ' ');
    }
    const Fixed r = round_fixed(x, s.d, s.w - 1, s.mode.round);
    if (r.zero || r.X < 0 || r.X > s.d) return ref_e(x, s, s.k);
    const int n = s.e_given && s.e == 0 ? 2 + static_cast<int>(std::to_string(r.X).size())
                                         : (s.e == 0 ? 4 : s.e + 2);
    const std::string f = ref_f(x, s.w - n, s.d - static_cast<int>(r.X), 0, s.sp, s.mode.round);
    return f.empty() ? stars(s.w) : f + std::string(n, ' ');
}

inline std::string reference(const kit::ExactDecimal &x, const Desc &s) {
    switch (s.form) {
    case 'F': {
        const std::string f = ref_f(x, s.w, s.d, s.k, s.sp, s.mode.round);
        return f.empty() ? stars(s.w) : f;
    }
    case 'E': return ref_e(x, s, s.k);
    case 'S': return ref_e(x, s, 1);
    default: return ref_g(x, s);
    }
}

// Fields that fail before the value is looked at: a one-character F field,
// and an E scale factor out of range (G in one character asks its decision
// for no digit, which tells nothing of the value, and goes on as E).
inline bool special_fails_early(const Desc &s) {
    const bool e_scale = s.k <= -s.d || s.k >= s.d + 2;
    return (s.form == 'F' && s.w == 1) || (s.form == 'E' && e_scale) || (s.form == 'G' && s.w == 1 && e_scale);
}

// NaN and infinity: their texts right-justified, or asterisks.
inline std::string reference_special(bool nan, bool negative, const Desc &s) {
    if (special_fails_early(s)) return stars(s.w);
    if (nan) return s.w >= 3 ? std::string(s.w - 3, ' ') + "NaN" : stars(s.w);
    const std::string sign = negative ? "-" : (s.sp ? "+" : "");
    for (const char *t : {"Infinity", "Inf"}) {
        const std::string text = sign + t;
        if (text.size() <= static_cast<size_t>(s.w)) return std::string(s.w - text.size(), ' ') + text;
    }
    return stars(s.w);
}

inline uint32_t flags_of(const Desc &s) {
    uint32_t f = s.mode.flags | (s.sp ? 0x10 : 0) | (s.e_given ? 0x40 : 0);
    switch (s.form) {
    case 'F': return f | 0x2;
    case 'E': return f | 0x1;
    case 'S': return f | 0x400;
    default: return f | (s.g_zero_f ? 0x4000 : 0);
    }
}

inline std::string describe(const Value &v, const Desc &s) {
    char buf[200];
    snprintf(buf, sizeof buf, "%s bits 0x%016llx%016llx: %dP%s%d.%d%s%d%s%s, %s", real_field_test::format_name(v.fmt),
             static_cast<unsigned long long>(v.high), static_cast<unsigned long long>(v.low), s.k,
             s.form == 'S' ? "ES" : std::string(1, s.form).c_str(), s.w, s.d, s.e_given ? "E" : " e=", s.e,
             s.sp ? " SP" : "", s.g_zero_f ? " zero-as-F" : "", kit::round_name(s.mode.round));
    return buf;
}

}  // namespace real_field_test
