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

// Bits kept of M: p for normal numbers, fewer below the smallest normal.
template <class Tr>
int64_t kept_bits_of(int64_t E) {
    return E >= Tr::emin ? Tr::p : Tr::p - (Tr::emin - E);
}

// M cut at the last kept place (kept_bits >= 0): the kept part, its
// encoding, and the remainder R of the s dropped bits.
struct Grid {
    int s;                // 15 .. 128
    cvtas_u128 full;      // 2^s - 1
    cvtas_u128 kept, R, half, enc;
    int64_t unit;         // the last kept place is 2^unit
};

template <class Tr>
[[gnu::always_inline]] inline Grid grid_of(const Approx &a, int64_t kept_bits) {
    Grid g;
    g.s = 128 - static_cast<int>(kept_bits);
    g.full = g.s == 128 ? ~static_cast<cvtas_u128>(0) : (static_cast<cvtas_u128>(1) << g.s) - 1;
    g.kept = g.s == 128 ? 0 : a.M >> g.s;
    g.R = a.M & g.full;
    g.half = static_cast<cvtas_u128>(1) << (g.s - 1);
    g.enc = a.E >= Tr::emin ? (static_cast<cvtas_u128>(a.E - Tr::emin) << Tr::frac_bits) + g.kept : g.kept;
    g.unit = a.E - kept_bits;
    return g;
}

// The encoding of the correctly rounded result, when the error bound allows
// it (false: the exact comparison must decide, at `boundary`).
template <class Tr>
[[gnu::always_inline]] inline bool decide(const Approx &a, const Ctx &c, cvtas_u128 &enc) {
    if (a.E > Tr::emax) {
        enc = overflow_enc<Tr>(c);
        return true;
    }
    const int64_t kept_bits = kept_bits_of<Tr>(a.E);
    if (kept_bits < 0) {
        // Below half the smallest subnormal, which is 2^128 units of M at -1.
        if (kept_bits == -1 && a.err && c.nearest && ~a.M < a.err) return false;
        enc = tiny_enc(c);
        return true;
    }
    // Normal numbers (nearly all) cut M at a fixed place.
    const Grid g = kept_bits == Tr::p ? grid_of<Tr>(a, Tr::p) : grid_of<Tr>(a, kept_bits);
    const bool odd = g.kept & 1;
    if (a.err == 0) {
        const bool sticky = (g.R & (g.half - 1)) != 0 || a.below;
        enc = g.enc + c.up(sticky, odd, g.R >= g.half);
        return true;
    }
    if (c.nearest) {
        const cvtas_u128 dist = g.R >= g.half ? g.R - g.half : g.half - g.R;
        if (dist <= a.err) return false;
        enc = g.enc + c.up(true, odd, g.R > g.half);
        return true;
    }
    if (g.R <= a.err || g.full - g.R < a.err) return false;
    enc = g.enc + c.up(true, odd, g.R >= g.half);
    return true;
}

// Where `decide` could not answer: the boundary the true value lies near.
template <class Tr>
Boundary boundary(const Approx &a, const Ctx &c) {
    const int64_t kept_bits = kept_bits_of<Tr>(a.E);
    if (kept_bits < 0) return {1, Tr::emin - Tr::p - 1, 0, true, false};
    const Grid g = grid_of<Tr>(a, kept_bits);
    const bool odd = g.kept & 1;
    if (c.nearest) return {2 * g.kept + 1, g.unit - 1, g.enc, true, odd};
    if (g.R <= a.err) return {g.kept, g.unit, g.enc, false, odd};
    return {g.kept + 1, g.unit, g.enc + 1, false, !odd};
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
[[gnu::always_inline]] inline cvtas_u128 finish(cvtas_u128 enc, const Ctx &c, int &status) {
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
