// The exact decision of the decimal-to-binary engine: the sign of V - B for
// the value V of all the significand's digits and a boundary B = K * 2^e2
// (a midpoint between two neighbours of the format, or one of them), in big
// integers on the stack.
//
// Only the first Dmax significant digits need to be exact: every boundary of
// the format has at most Dmax of them (the longest is an odd multiple of the
// smallest power of two below the smallest subnormal), so digits beyond can
// only decide a tie, by being nonzero.
#pragma once

#include <cstdint>

#include "convert/cvtas_bigint.h"
#include "convert/cvtas_parse_scan.h"

namespace kestle::cvtas_in {

// The first Dmax significant digits, read again from the text (the scanner
// kept only some), into A; true when a later digit is nonzero.
template <int Words, int Dmax>
bool digits_again(const Scan &s, cvtas_bigint<Words> &A, int64_t &taken) {
    A.len = 0;
    taken = 0;
    uint64_t chunk = 0;
    int in_chunk = 0;
    bool beyond = false;
    for (const char *p = s.sig_begin; p < s.sig_end && !beyond; ++p) {
        const unsigned c = static_cast<unsigned char>(*p);
        unsigned dg = c - '0';
        if (dg >= 10) {
            if (c != ' ' || !s.blank_zero) continue;   // skipped characters and the decimal character
            dg = 0;
        }
        if (taken == 0 && dg == 0) continue;           // a leading zero
        if (taken == Dmax) {
            beyond = dg != 0;
            continue;
        }
        chunk = chunk * 10 + dg;
        ++taken;
        if (++in_chunk == 19) {
            A.mul_add_word(cvtas_pten_word[19], chunk);
            chunk = 0;
            in_chunk = 0;
        }
    }
    if (in_chunk) A.mul_add_word(cvtas_pten_word[in_chunk], chunk);
    return beyond;
}

// -1, 0 or 1: V = (digits) * 10^X against K * 2^e2.
template <int Words, int Dmax>
int compare_exact(const Scan &s, int64_t X, cvtas_u128 K, int64_t e2) {
    cvtas_bigint<Words> A, B;
    int64_t taken;
    const bool sticky = digits_again<Words, Dmax>(s, A, taken);
    // V ~ A * 5^t * 2^t: the powers of five go to the side they keep whole.
    const int64_t t = X + (s.n - taken);
    B.set(K);
    if (t >= 0) A.mul_pow5(static_cast<int>(t));
    else B.mul_pow5(static_cast<int>(-t));
    const int64_t a_top = A.bit_length() + t, b_top = B.bit_length() + e2;
    if (a_top != b_top) return a_top < b_top ? -1 : 1;
    // Equal lengths once scaled: the shifted side is no longer than the other.
    if (t > e2) A.shl(static_cast<int>(t - e2));
    else if (e2 > t) B.shl(static_cast<int>(e2 - t));
    const int c = cvtas_compare(A, B);
    return c == 0 && sticky ? 1 : c;
}

}  // namespace kestle::cvtas_in
