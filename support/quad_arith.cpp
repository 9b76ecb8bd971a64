// REAL(16) arithmetic and comparison by address, for compiled code and the
// reductions: the processor's binary128 operations in the current rounding
// mode, with their flags.

#include <cstdint>
#include <cstring>

#include "kestle/support.h"
#include "support/export_alias.h"
#include "support/quad_bits.h"

using kestle::quad::is_nan;

// Both operands are read before the store, so result may be the address of a or b. The pointers
// must have the alignment of __float128.
void __addq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a + *b; }
void __subq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a - *b; }
void __mulq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a * *b; }
void __divq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a / *b; }

void __negq(__float128 *result, const __float128 *x) {
    // By the bits: an arithmetic negation may quiet a signaling NaN.
    kestle::quad::bits v = kestle::quad::bits_of(*x);
    // Only the sign changes: +0 becomes -0, where 0 - x would give +0, and a NaN keeps its
    // payload.
    v.high ^= kestle::quad::sign_bit;
    *result = kestle::quad::value_of(v);
}

int __eqq(const __float128 *a, const __float128 *b) { return *a == *b ? 1 : 0; }
int __neq(const __float128 *a, const __float128 *b) { return *a != *b ? 1 : 0; }
// With a NaN operand the four ordered tests all give 0, so __leq is not the negation of __gtq:
// both are 0 then.
int __gtq(const __float128 *a, const __float128 *b) { return *a > *b ? 1 : 0; }
int __geq(const __float128 *a, const __float128 *b) { return *a >= *b ? 1 : 0; }
int __ltq(const __float128 *a, const __float128 *b) { return *a < *b ? 1 : 0; }
int __leq(const __float128 *a, const __float128 *b) { return *a <= *b ? 1 : 0; }

// Gives -1, 0 or 1 for less, equal or greater, and 2 for unordered.
int __compareq(const __float128 *a, const __float128 *b) {
    // The NaN test must come first: a NaN fails both comparisons below and would come out as 1. It
    // also keeps the < from raising invalid on a quiet NaN.
    if (is_nan(*a) || is_nan(*b)) return 2;
    if (*a < *b) return -1;
    // -0 and +0 compare equal and give 0.
    return *a == *b ? 0 : 1;
}

void a_addq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a + *b; }
void a_subq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a - *b; }
void a_mulq(__float128 *result, const __float128 *a, const __float128 *b) { *result = *a * *b; }
int a_leq(const __float128 *a, const __float128 *b) { return *a <= *b ? 1 : 0; }
int a_geq(const __float128 *a, const __float128 *b) { return *a >= *b ? 1 : 0; }

// The result may overlap an operand (a reduction combines into its own
// accumulator): both parts are computed before either is stored.
void a_caddq(__float128 *result, const __float128 *a_re, const __float128 *a_im, const __float128 *b_re,
             const __float128 *b_im) {
    // The operands' parts come by separate addresses, but the result is one pair, real part first.
    const __float128 re = *a_re + *b_re;
    const __float128 im = *a_im + *b_im;
    result[0] = re;
    result[1] = im;
}

void a_csubq(__float128 *result, const __float128 *a_re, const __float128 *a_im, const __float128 *b_re,
             const __float128 *b_im) {
    // The order matters: (5, 1) less (2, 4) is (3, -3).
    const __float128 re = *a_re - *b_re;
    const __float128 im = *a_im - *b_im;
    result[0] = re;
    result[1] = im;
}

void a_cmulq(__float128 *result, const __float128 *a_re, const __float128 *a_im, const __float128 *b_re,
             const __float128 *b_im) {
    // (1, 2) times (3, 4) gives 3 - 8 = -5 and 4 + 6 = 10. With result at a_re, storing -5 early
    // would turn the imaginary part into -20 + 6 = -14.
    const __float128 re = *a_re * *b_re - *a_im * *b_im;
    const __float128 im = *a_re * *b_im + *a_im * *b_re;
    result[0] = re;
    result[1] = im;
}

// The macro applies decltype to the bare name, so these routines cannot be overloaded.
KESTLE_EXPORT_BOUND(__addq)
KESTLE_EXPORT_BOUND(__subq)
KESTLE_EXPORT_BOUND(__mulq)
KESTLE_EXPORT_BOUND(__divq)
KESTLE_EXPORT_BOUND(__negq)
KESTLE_EXPORT_BOUND(__eqq)
KESTLE_EXPORT_BOUND(__neq)
KESTLE_EXPORT_BOUND(__gtq)
KESTLE_EXPORT_BOUND(__geq)
KESTLE_EXPORT_BOUND(__ltq)
KESTLE_EXPORT_BOUND(__leq)
KESTLE_EXPORT_BOUND(__compareq)
KESTLE_EXPORT_BOUND(a_addq)
KESTLE_EXPORT_BOUND(a_subq)
KESTLE_EXPORT_BOUND(a_mulq)
KESTLE_EXPORT_BOUND(a_leq)
KESTLE_EXPORT_BOUND(a_geq)
KESTLE_EXPORT_BOUND(a_caddq)
KESTLE_EXPORT_BOUND(a_csubq)
KESTLE_EXPORT_BOUND(a_cmulq)
