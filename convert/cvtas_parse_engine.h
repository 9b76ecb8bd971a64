// The decimal-to-binary engine: one template over a format-traits struct
// (binary32, binary64, binary128), instantiated once per format in
// cvtas_parse_{s,t,x}.cpp.
//
// The result is correctly rounded under every rounding code whatever the
// calling thread's rounding mode: the paths are integer arithmetic with an
// error bound, each answers only when its bound proves the rounding, and an
// exact comparison over all the digits decides the rest.  The processor's
// arithmetic serves only as one operation on exact operands, and only when
// its rounding is the one asked for.
//
// The plainest texts of binary32 and binary64 (convert/cvtas_parse_plain.h)
// are read and converted in one pass; everything else goes through the
// general scanner (convert/cvtas_parse_scan.h).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "convert/cvtas_parse_exact.h"
#include "convert/cvtas_parse_paths.h"
#include "convert/cvtas_parse_plain.h"
#include "convert/cvtas_parse_round.h"
#include "convert/cvtas_parse_scan.h"

namespace kestle::cvtas_in {

// Traits members: p, emin, emax (E of 0.f * 2^E, 1/2 <= f < 1, for normal
// numbers), frac_bits, exp_bits, kept_words (significand words the scanner
// keeps), kept_digits, pre_low and pre_high (bounds on digits + decimal
// exponent beyond which the value is surely out of range), exact_digits and
// big_words (the exact comparison), sticky_err (the 128-bit path's bound for
// dropped digits) and use_64 (the 64-bit path is worth trying first).

// The exact comparison, out of the way of the paths that almost always answer.
template <class Tr>
[[gnu::noinline]] cvtas_u128 exact_enc(const Scan &s, int64_t X, const Approx &a, const Ctx &c) {
    const Boundary b = boundary<Tr>(a, c);
    return resolve<Tr>(b, compare_exact<Tr::big_words, Tr::exact_digits>(s, X, b.K, b.e2), c);
}

template <class Tr>
[[gnu::always_inline]] inline cvtas_u128 decimal_enc(const Scan &s, int64_t X, const Ctx &c) {
    const int e = static_cast<int>(X + (s.n > Tr::kept_digits ? s.n - Tr::kept_digits : 0));
    cvtas_u128 enc = 0;
    if (!s.sticky && e >= 0 && e <= 27) {
        decide<Tr>(small_power(s, e), c, enc);   // exact: always decided
        return enc;
    }
    const Significand N = s.words == 1 ? significand_of_word(s.w[0]) : significand_of(decimal_limbs(s));
    if constexpr (Tr::use_64) {
        if (decide<Tr>(path_64(N, e, s.sticky), c, enc)) return enc;
    }
    const Approx a = path_128(N, e, s.sticky, Tr::sticky_err);
    if (decide<Tr>(a, c, enc)) return enc;
    return exact_enc<Tr>(s, X, a, c);
}

template <class Tr>
cvtas_u128 number_bits(const Settled &st, const Scan &s, const Ctx &c, int &status) {
    using Enc = Encoding<Tr>;
    const cvtas_u128 sign = st.neg ? Enc::sign : 0;
    switch (st.kind) {
    case Kind::syntax: return 0;
    case Kind::zero: return sign;
    case Kind::infinity: return Enc::inf | sign;
    case Kind::nan: {
        const cvtas_u128 quiet = Enc::inf | (static_cast<cvtas_u128>(1) << (Tr::frac_bits - 1));
        return st.nan_positive ? quiet : quiet | Enc::sign;
    }
    case Kind::overflow: return finish<Tr>(overflow_enc<Tr>(c), c, status);
    case Kind::underflow: return finish<Tr>(tiny_enc(c), c, status);
    case Kind::hex: {
        cvtas_u128 enc = 0;
        decide<Tr>(hex_significand(s, st.X), c, enc);   // exact: always decided
        return finish<Tr>(enc, c, status);
    }
    case Kind::decimal: break;
    }
    const int64_t top = s.n + st.X;        // the value lies in [10^(top-1), 10^top)
    if (top > Tr::pre_high) return finish<Tr>(overflow_enc<Tr>(c), c, status);
    if (top < Tr::pre_low) return finish<Tr>(tiny_enc(c), c, status);
    return finish<Tr>(decimal_enc<Tr>(s, st.X, c), c, status);
}

// The general scanner and every path.
template <class Tr>
[[gnu::noinline]] cvtas_u128 parse_general(const char *text, int32_t length, uint32_t opts, int32_t d, int32_t k,
                                           unsigned char decimal, char **end, int32_t *status) {
    Scan s;
    scan(text, text + length, opts, decimal, Tr::kept_words, s);
    const Settled st = settle(text + length, opts, d, k, s);
    int stat = st.status;
    const cvtas_u128 bits = number_bits<Tr>(st, s, make_ctx(opts, st.neg), stat);
    if (end) *end = const_cast<char *>(st.end);
    if (status) *status = stat;
    return bits;
}

// The whole conversion: the value's bits, with the end pointer and status.
template <class Tr>
[[gnu::always_inline]] inline cvtas_u128 parse(const char *text, int32_t length, uint32_t opts, int32_t d, int32_t k,
                                               unsigned char decimal, char **end, int32_t *status) {
    if (length < 1) {
        if (end) *end = const_cast<char *>(text);
        if (status) *status = 6;
        return 0;
    }
    if constexpr (Tr::use_64) {
        // A decimal character that no skipping option takes.
        const bool plain_decimal = (decimal == '.' && !(opts & CVTAS_IN_SKIP_PERIOD)) ||
                                   (decimal == ',' && !(opts & CVTAS_IN_SKIP_COMMA));
        uint64_t bits;
        if (plain_decimal && plain_number<Tr>(text, text + length, opts, d, k, decimal, bits)) {
            if (end) *end = const_cast<char *>(text + length);
            if (status) *status = 0;
            return bits;
        }
    }
    return parse_general<Tr>(text, length, opts, d, k, decimal, end, status);
}

// An exported member's body: the decimal character from the options, or the
// one variadic int under CVTAS_IN_DECIMAL_ARG.
template <class Tr>
[[gnu::always_inline]] inline cvtas_u128 entry(const char *text, int32_t length, uint32_t opts, int32_t d, int32_t k,
                                               char **end, int32_t *status, va_list ap) {
    const unsigned char decimal =
        (opts & CVTAS_IN_DECIMAL_ARG) ? static_cast<unsigned char>(va_arg(ap, int)) : decimal_of(opts);
    return parse<Tr>(text, length, opts, d, k, decimal, end, status);
}

}  // namespace kestle::cvtas_in
