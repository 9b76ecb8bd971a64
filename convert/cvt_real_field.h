// The real output field layout, shared by its files: one call's state, the
// digit engine behind one function address, and the layouts of the F form,
// the E family, the G choice and the NaN and Infinity texts.  Only the entry
// file knows the three formats; everything here is compiled once.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

#include "convert/cvt_text_words.h"
#include "convert/cvtas_digits_api.h"
#include "kestle/cvt_real.h"
#include "kestle/types/cvt_status.h"
#include "kestle/types/extended_options.h"

namespace kestle::real_field {

// One answer of the digit engine: the digits from p, count of them (reads
// past them are zeros); X the decimal exponent of 0.d1d2..., or the binary
// one in hexadecimal mode, or the text length of NaN and infinity.
struct Digits {
    const char *p = nullptr;
    int64_t count = 0;
    int32_t X = 0;
    int32_t cls = 0;
    int32_t status = 0;

    bool special() const { return status == cvt_nan || status == cvt_infinity; }
};


// The value: its bits, its class code (the engine's numbering, so that a
// request for no digits, which the engine leaves unclassified, still has one)
// and what the G choice asks of it before any digits exist.
struct Source {
    uint64_t low = 0, high = 0;
    int32_t cls = 0;
    bool zero = false;           // +-0
    bool list_f_range = false;   // 1 <= |x| < 10^7 in the value's own format
    int32_t hex_count = 0;       // hexadecimal digits asked by EX with d = 0
    cvtas_detail::digits_fn engine = nullptr;   // the format's member of the digit engine
};

// Engine flags the layout adds to the caller's.
inline constexpr uint32_t engine_status = 0x40000000;
inline constexpr uint32_t engine_marker = 0x4000000;   // set as the layout always has; no effect
inline constexpr uint32_t engine_fixed  = engine_status | engine_marker | cvt_real::f_form;
inline constexpr uint32_t engine_exp    = engine_status | engine_marker | cvt_real::e_form;

// Fields with w < 62 and d <= 62 fit the stack buffer: 128 bytes as two
// halves, the fixed-form digits in the second.
inline constexpr int32_t stack_buffer = 128;
inline constexpr int32_t wide_field = 62;

inline int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// One call.
struct Call {
    const Source *src;
    char *out;             // the caller's field of w characters
    int64_t w;
    int64_t w2;
    int64_t e;
    uint32_t flags;
    uint32_t ext;
    int32_t *out_len;
    char *work;            // the work buffer and its half
    int64_t half;
    bool etype;            // extended bit 8 with the E-family flags: the E-type mode
    bool as_needed;        // Ee given with e = 0
    // What the G choice learnt for the E layout.
    bool g_special;        // its engine call met a NaN or an infinity
    bool g_nonnegative;    // its engine call saw a value >= +0 (for the shortened '*' fill)

    bool sp() const { return flags & cvt_real::plus_sign; }
    bool xbit(uint32_t b) const { return ext & b; }
    char decimal_char() const { return (ext & 4) ? ',' : '.'; }
    // The engine's digits (it leaves the class unwritten when asked for none).
    void ask(int64_t ndigits, int64_t frac, uint32_t engine_flags, char *buf, Digits &d) const {
        const cvtas_detail::Answer a =
            src->engine(src->low, src->high, clamp32(ndigits), clamp32(frac), engine_flags, buf);
        d.p = buf + a.start;
        d.count = a.count;
        d.X = a.exponent;
        d.cls = a.classified ? a.class_code : src->cls;
        d.status = a.status;
    }
};

using text_words::fill;

// copy_digits where the run reaches past an end of the engine's string.
void copy_digits_padded(char *dst, const Digits &g, int64_t from, int64_t n);

// n digits from index `from` of the engine's string; zeros past its ends.
[[gnu::always_inline]] inline void copy_digits(char *dst, const Digits &g, int64_t from, int64_t n) {
    if (from >= 0 && from + n <= g.count) text_words::copy(dst, g.p + from, n);
    else copy_digits_padded(dst, g, from, n);
}

// The t characters before end: the digits of v (below 10^t), zeros before
// them; in 32-bit arithmetic for any exponent a field can hold.
template <class U>
inline void put_decimal_as(char *end, U v, int64_t t) {
    char *p = end;
    for (; t >= 2; t -= 2) {
        const U q = v / 100;
        p -= 2;
        memcpy(p, &text_words::digit_pairs[2 * (v - 100 * q)], 2);
        v = q;
    }
    if (t) *--p = static_cast<char>('0' + v);
}

inline void put_decimal(char *end, uint64_t v, int64_t t) {
    if (v <= UINT32_MAX) put_decimal_as(end, static_cast<uint32_t>(v), t);
    else put_decimal_as(end, v, t);
}

// The writers the layouts share, each leftward from its end and returning
// where it stopped.

// The exponent's t digits of |P| and its sign.
[[gnu::always_inline]] inline char *put_exponent(char *end, int64_t P, int64_t t) {
    put_decimal(end, static_cast<uint64_t>(P < 0 ? -P : P), t);
    char *p = end - t;
    *--p = P < 0 ? '-' : '+';
    return p;
}

// The E family's significand, d digits after the decimal character dc: k
// of the digits before it (k > 0), or -k zeros after it and the zero before
// it when `lead` (k <= 0).
[[gnu::always_inline]] inline char *put_significand(char *end, const Digits &g, int64_t k, int64_t d, char dc,
                                                    bool lead) {
    char *p = end;
    if (k > 0) {
        p -= d + 1 - k;
        copy_digits(p, g, k, d + 1 - k);
        *--p = dc;
        p -= k;
        copy_digits(p, g, 0, k);
    } else {
        p -= d;
        fill(p, -k, '0');
        copy_digits(p - k, g, 0, d + k);
        *--p = dc;
        if (lead) *--p = '0';
    }
    return p;
}

// F's digits: d after the decimal character dc (zeros first when the value
// starts below them), then the ip integer digits when ip >= 1.
[[gnu::always_inline]] inline char *put_fixed(char *end, const Digits &g, int64_t ip, int64_t d, char dc) {
    char *p = end - d;
    const int64_t z = ip < 0 ? (-ip < d ? -ip : d) : 0;
    fill(p, z, '0');
    copy_digits(p + z, g, ip + z, d - z);
    *--p = dc;
    if (ip >= 1) {
        p -= ip;
        copy_digits(p, g, 0, ip);
    }
    return p;
}

// n asterisks, then blanks to the end of the field.
inline int32_t stars(const Call &c, int64_t n, int32_t status) {
    if (n > c.w) n = c.w;
    fill(c.out, n, '*');
    fill(c.out + n, c.w - n, ' ');
    return status;
}

int32_t sign_to_print_for_zero(bool is_zero, int32_t class_code, bool ext64, bool ext2, bool sp);

// The NaN and infinity fields; 0 when the text was written, else the status
// of the asterisks (2, or 14 in the E-type mode).
int32_t nan_field(const Call &c, int64_t avail, const Digits &text);
int32_t infinity_field(const Call &c, int64_t avail, const Digits &text);
// The status of a layout that met a NaN or an infinity.
int32_t special_field(const Call &c, int64_t avail, const Digits &text);

// A plain field: none of these modes, no extended bits but the decimal
// comma and the two signs of zeros, and no G choice before the layout.
// Each layout has an instance of its own for plain fields (Plain = true),
// where every test of the other modes folds away; the instance for every
// field (false) is the same code.
inline constexpr uint32_t plain_excluded = cvt_real::en | cvt_real::ex | cvt_real::minimal_width;
inline constexpr uint32_t plain_ext = xo::decimal_comma | xo::minus_zero | xo::minus_on_zero_digits;

// Fw'.d with scale factor k into the first wf characters of the field.
template <bool Plain>
int32_t f_layout_as(Call &c, int64_t wf, int64_t k, int64_t d);
inline int32_t f_layout(Call &c, int64_t wf, int64_t k, int64_t d) { return f_layout_as<false>(c, wf, k, d); }
// E, D, EN, ES, EX, and G decided as E.
template <bool Plain>
int32_t e_layout_as(Call &c, int64_t k, int64_t d);
inline int32_t e_layout(Call &c, int64_t k, int64_t d) { return e_layout_as<false>(c, k, d); }
// G: F or E.
int32_t g_choice(Call &c, int64_t k, int64_t d);

// Decimal digits of a magnitude, at least 1 (exponents have at most 4 or 5).
inline int64_t decimal_count(int64_t v) {
    v = v < 0 ? -v : v;
    if (v < 10000) return 1 + (v >= 10) + (v >= 100) + (v >= 1000);
    int64_t n = 5;
    for (v /= 10000; v >= 10; v /= 10) ++n;
    return n;
}

// The whole conversion, once the entry has described the value.
int32_t convert(const Source &src, int32_t w, int32_t k, int32_t d, int32_t w2, int32_t e, uint32_t flags,
                char *buf, extended_options ext, int32_t *out_len);

}  // namespace kestle::real_field
