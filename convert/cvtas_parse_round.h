// Rounding a binary magnitude to an IEEE format, for the decimal-to-binary
// engine.  A magnitude comes as 0.M * 2^E (M normalised, 128 bits) with a
// bound on its error; the rounding works on the encoding of the result
// (biased exponent and fraction as one unsigned number), where the next
// larger magnitude is always one more: across binades, from the subnormals
// into the normal numbers and from the largest finite value to infinity.
//
// When the error bound leaves the rounding in doubt, the decision names the
// boundary that the exact value must be compared with; `resolve` finishes it
// from the sign of that comparison.
#pragma once

#include <cstdint>

#include "convert/cvtas_pow10.h"
#include "kestle/cvtas_parse.h"

namespace kestle::cvtas_in {

// The rounding of one call: sign, the round-up mask of the rounding code and
// the option word (for the statuses and the subnormal rule).
struct Ctx {
    bool neg;
    bool nearest;       // the mask's boundary is the midpoint (codes 0, 6, 7)
    unsigned mask;
    uint32_t opts;

    // The mask decides whether the magnitude goes up by one unit.
    bool up(bool sticky, bool odd, bool round) const {
        return (mask >> (8 * neg + 4 * sticky + 2 * odd + round)) & 1;
    }
};

inline Ctx make_ctx(uint32_t opts, bool neg) {
    unsigned r = (opts >> 22) & 7;
    if (r == 0 && !(opts & CVTAS_IN_EXTENDED)) r = 6;   // the older callers' default: ties away
    return {neg, r == 0 || r >= 6, cvtas_round_up_mask[r], opts};
}

// 0.M * 2^E: the true magnitude lies within err units of M's last bit
// (err 0: exact, and `below` tells whether anything lies under M).
struct Approx {
    cvtas_u128 M;
    int64_t E;
    bool below;
    cvtas_u128 err;
};

// The exact value V is to be compared with B = K * 2^e2.  At a midpoint the
// result is enc or enc + 1; at a representable B (directed codes), enc is
// B's own encoding.
struct Boundary {
    cvtas_u128 K;
    int64_t e2;
    cvtas_u128 enc;
    bool midpoint;
    bool odd;
};

struct Decision {
    bool sure;
    cvtas_u128 enc;     // when sure
    Boundary b;         // when not
};

template <class Tr>
struct Encoding {
    static constexpr cvtas_u128 inf = static_cast<cvtas_u128>((1u << Tr::exp_bits) - 1) << Tr::frac_bits;
    static constexpr cvtas_u128 min_normal = static_cast<cvtas_u128>(1) << Tr::frac_bits;
    static constexpr cvtas_u128 sign = static_cast<cvtas_u128>(1) << (Tr::frac_bits + Tr::exp_bits);
};

// Beyond the largest finite value: infinity or the largest finite value.
template <class Tr>
cvtas_u128 overflow_enc(const Ctx &c) {
    return c.up(true, true, true) ? Encoding<Tr>::inf : Encoding<Tr>::inf - 1;
}

// Below half the smallest subnormal: zero or the smallest subnormal.
inline cvtas_u128 tiny_enc(const Ctx &c) { return c.up(true, false, false) ? 1 : 0; }

inline Decision sure(cvtas_u128 enc) { return {true, enc, {}}; }

template <class Tr>
Decision decide(const Approx &a, const Ctx &c) {
    if (a.E > Tr::emax) return sure(overflow_enc<Tr>(c));
    // Bits kept: p for normal numbers, fewer below the smallest normal.
    const int64_t kept_bits = a.E >= Tr::emin ? Tr::p : Tr::p - (Tr::emin - a.E);
    if (kept_bits < -1) return sure(tiny_enc(c));
    if (kept_bits == -1) {
        // Below half the smallest subnormal, which is 2^128 units of M.
        if (a.err && c.nearest && ~a.M < a.err)
            return {false, 0, {1, Tr::emin - Tr::p - 1, 0, true, false}};
        return sure(tiny_enc(c));
    }
    const int s = 128 - static_cast<int>(kept_bits);           // 15 .. 128 bits dropped
    const cvtas_u128 full = s == 128 ? ~static_cast<cvtas_u128>(0) : (static_cast<cvtas_u128>(1) << s) - 1;
    const cvtas_u128 kept = s == 128 ? 0 : a.M >> s;
    const cvtas_u128 R = a.M & full;
    const cvtas_u128 half = static_cast<cvtas_u128>(1) << (s - 1);
    const cvtas_u128 enc = a.E >= Tr::emin ? (static_cast<cvtas_u128>(a.E - Tr::emin) << Tr::frac_bits) + kept : kept;
    const bool odd = kept & 1;
    const int64_t unit = a.E - kept_bits;                      // the last kept place is 2^unit
    if (a.err == 0) {
        const bool sticky = (R & (half - 1)) != 0 || a.below;
        return sure(enc + c.up(sticky, odd, R >= half));
    }
    if (c.nearest) {
        const cvtas_u128 dist = R >= half ? R - half : half - R;
        if (dist <= a.err) return {false, 0, {2 * kept + 1, unit - 1, enc, true, odd}};
        return sure(enc + c.up(true, odd, R > half));
    }
    if (R <= a.err) return {false, 0, {kept, unit, enc, false, odd}};
    if (full - R < a.err) return {false, 0, {kept + 1, unit, enc + 1, false, !odd}};
    return sure(enc + c.up(true, odd, R >= half));
}

// cmp: the sign of V - B.
template <class Tr>
cvtas_u128 resolve(const Boundary &b, int cmp, const Ctx &c) {
    if (b.midpoint) return b.enc + c.up(cmp != 0, b.odd, cmp >= 0);
    if (b.enc >= Encoding<Tr>::inf) {
        // B = 2^emax is no finite value: from it on, the overflow rule.
        if (cmp >= 0) return overflow_enc<Tr>(c);
        return b.enc - 1 + c.up(true, true, true);
    }
    if (cmp == 0) return b.enc;
    if (cmp > 0) return b.enc + c.up(true, b.odd, false);
    return b.enc - 1 + c.up(true, !b.odd, true);
}

// The encoded magnitude to the value's bits and status: infinity, and the
// underflow rule for zero (and, on request, for every subnormal result).
template <class Tr>
cvtas_u128 finish(cvtas_u128 enc, const Ctx &c, int &status) {
    using Enc = Encoding<Tr>;
    if (enc >= Enc::inf) {
        enc = Enc::inf;
        if (c.opts & CVTAS_IN_REPORT_OVERFLOW) status = 8;
    } else if (enc < Enc::min_normal && (c.opts & CVTAS_IN_SUBNORMAL_UNDERFLOW)) {
        enc = tiny_enc(c);
    }
    if (enc == 0 && (c.opts & CVTAS_IN_REPORT_UNDERFLOW)) status = 9;
    return c.neg ? enc | Enc::sign : enc;
}

}  // namespace kestle::cvtas_in
