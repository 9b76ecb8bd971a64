// REAL(16) arithmetic and comparisons by address, against the compiler's own
// binary128 operators under every rounding mode.

#include <fenv.h>
#include <gtest/gtest.h>

#include <random>

#include "kestle/support.h"
#include "tests/support/quad_samples.h"

namespace {

using namespace quadtest;

// Pairs a library entry, which takes its operands by address and stores through its first
// argument, with the compiler's operator on values.
struct Op {
    const char *name;
    void (*ours)(__float128 *, const __float128 *, const __float128 *);
    __float128 (*reference)(__float128, __float128);
};
// The lambdas capture nothing, so they convert to plain function pointers. The a_ entries are held
// to the same operators as their __ counterparts.
const Op ops[] = {
    {"__addq", __addq, [](__float128 a, __float128 b) { return a + b; }},
    {"__subq", __subq, [](__float128 a, __float128 b) { return a - b; }},
    {"__mulq", __mulq, [](__float128 a, __float128 b) { return a * b; }},
    {"__divq", __divq, [](__float128 a, __float128 b) { return a / b; }},
    {"a_addq", a_addq, [](__float128 a, __float128 b) { return a + b; }},
    {"a_subq", a_subq, [](__float128 a, __float128 b) { return a - b; }},
    {"a_mulq", a_mulq, [](__float128 a, __float128 b) { return a * b; }},
};

TEST(QuadArithmetic, EqualsTheOperatorsBitForBitWithTheSameFlags) {
    std::mt19937_64 rng(43);
    std::vector<std::pair<__float128, __float128>> pairs;
    const std::vector<__float128> sp = specials();
    // Ordered pairs, each value with itself included, so that operand order shows in subtraction,
    // division and the choice between two NaNs.
    for (__float128 a : sp)
        for (__float128 b : sp) pairs.emplace_back(a, b);
    for (int i = 0; i < 2000; ++i) pairs.emplace_back(random_quad(rng), random_quad(rng));
    // Far apart, into overflow and underflow.
    for (int i = 0; i < 500; ++i) pairs.emplace_back(random_quad(rng, 0), random_quad(rng, 0));

    for (int mode : rounding_modes) {
        // The mode is set before both computations, so operator and library entry round in the
        // same direction.
        fesetround(mode);
        for (const Op &op : ops) {
            for (const auto &[a, b] : pairs) {
                // Volatile copies make the operands be read at run time, after the flags are
                // cleared and under the current rounding mode, so the operator cannot be worked
                // out in advance.
                volatile __float128 va = a, vb = b;
                feclearexcept(FE_ALL_EXCEPT);
                const __float128 expected = op.reference(va, vb);
                const int expected_flags = flags();
                // Cleared again, or the operator's flags would still be set and hide one that the
                // library entry fails to raise.
                feclearexcept(FE_ALL_EXCEPT);
                __float128 got;
                op.ours(&got, &a, &b);
                const int got_flags = flags();
                // Compared as bits because == would accept -0 for +0 and reject two identical
                // NaNs.
                ASSERT_EQ(hex(got), hex(expected)) << op.name << "(" << hex(a) << ", " << hex(b) << ") mode " << mode;
                ASSERT_EQ(got_flags, expected_flags) << op.name << "(" << hex(a) << ", " << hex(b) << ") mode " << mode;
            }
        }
    }
    // The rounding mode outlives the test body, so it is put back to nearest for the tests that
    // follow.
    fesetround(FE_TONEAREST);
}

TEST(QuadArithmetic, DivisionByZeroAndNegation) {
    const __float128 one = 1, zero = 0;
    __float128 r;
    feclearexcept(FE_ALL_EXCEPT);
    __divq(&r, &one, &zero);
    EXPECT_EQ(hex(r), hex(q_inf));
    EXPECT_EQ(flags(), FE_DIVBYZERO);

    // Only the sign bit changes, a signaling NaN stays signaling, no flag.
    for (__float128 x : specials()) {
        feclearexcept(FE_ALL_EXCEPT);
        // Negation cannot be done as 0 - x: that gives +0 for x = +0 and raises invalid on a
        // signaling NaN.
        __negq(&r, &x);
        EXPECT_EQ(bits(r).low, bits(x).low) << hex(x);
        // The sign is the top bit of the high half, so the exclusive-or states that the other 63
        // bits are unchanged.
        EXPECT_EQ(bits(r).high, bits(x).high ^ (1ull << 63)) << hex(x);
        EXPECT_EQ(flags(), 0) << hex(x);
    }
}

TEST(QuadComparison, RelationsAsIeeeSays) {
    // A high half with just the sign bit set and a zero low half: -0, which must compare equal to
    // +0.
    const __float128 neg_zero = quad(1ull << 63);
    struct Case {
        const char *what;
        __float128 a, b;
        int eq, ne, gt, ge, lt, le, compare;   // compare: the sign of __compareq, 2 for >= 0
    };
    const Case cases[] = {
        {"(1, 2)", 1, 2, 0, 1, 0, 0, 1, 1, -1},
        {"(2, 1)", 2, 1, 0, 1, 1, 1, 0, 0, 2},
        {"(2, 2)", 2, 2, 1, 0, 0, 1, 0, 1, 2},
        {"(NaN, 1)", q_qnan, 1, 0, 1, 0, 0, 0, 0, 2},
        {"(1, NaN)", 1, q_qnan, 0, 1, 0, 0, 0, 0, 2},
        {"(+0, -0)", 0, neg_zero, 1, 0, 0, 1, 0, 1, 2},
        {"(-Inf, max)", -q_inf, q_max, 0, 1, 0, 0, 1, 1, -1},
    };
    for (const Case &c : cases) {
        // Both sides are reduced to true or false, since a relation may return any nonzero value
        // for true. With a NaN operand __neq alone holds.
        EXPECT_EQ(__eqq(&c.a, &c.b) != 0, c.eq != 0) << "__eqq" << c.what;
        EXPECT_EQ(__neq(&c.a, &c.b) != 0, c.ne != 0) << "__neq" << c.what;
        EXPECT_EQ(__gtq(&c.a, &c.b) != 0, c.gt != 0) << "__gtq" << c.what;
        EXPECT_EQ(__geq(&c.a, &c.b) != 0, c.ge != 0) << "__geq" << c.what;
        EXPECT_EQ(__ltq(&c.a, &c.b) != 0, c.lt != 0) << "__ltq" << c.what;
        EXPECT_EQ(__leq(&c.a, &c.b) != 0, c.le != 0) << "__leq" << c.what;
        EXPECT_EQ(a_leq(&c.a, &c.b) != 0, c.le != 0) << "a_leq" << c.what;
        EXPECT_EQ(a_geq(&c.a, &c.b) != 0, c.ge != 0) << "a_geq" << c.what;
        const int cmp = __compareq(&c.a, &c.b);
        // A negative result means strictly less; equal, greater and unordered share the other
        // side, so a caller cannot tell a NaN from "greater or equal" by this sign.
        if (c.compare < 0) EXPECT_LT(cmp, 0) << "__compareq" << c.what;
        else EXPECT_GE(cmp, 0) << "__compareq" << c.what;
    }
}

TEST(QuadComparison, CompareqRaisesNothingForAQuietNaN) {
    const __float128 one = 1;
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_GE(__compareq(&q_qnan, &one), 0);
    // A signaling NaN as the second operand must leave the flags empty too; they are read once,
    // after both calls.
    EXPECT_GE(__compareq(&one, &q_snan), 0);
    EXPECT_EQ(flags(), 0);
}

TEST(QuadComplex, SumDifferenceAndProduct) {
    const __float128 a_re = 1, a_im = 2, b_re = 3, b_im = 4;
    __float128 r[2];
    // The four operand parts come by separate addresses; the result is stored as r[0] real and
    // r[1] imaginary.
    a_caddq(r, &a_re, &a_im, &b_re, &b_im);
    EXPECT_TRUE(r[0] == 4 && r[1] == 6);
    a_csubq(r, &a_re, &a_im, &b_re, &b_im);
    EXPECT_TRUE(r[0] == -2 && r[1] == -2);
    // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i = -5 + 10i.
    a_cmulq(r, &a_re, &a_im, &b_re, &b_im);
    EXPECT_TRUE(r[0] == -5 && r[1] == 10);

    // A reduction combines into its accumulator: the result is the left operand.
    __float128 acc[2] = {1, 2};
    // The result overlaps the operands, so both parts must be computed before either is stored.
    // Storing -5 into acc[0] first would make the imaginary part -5 * 4 + 2 * 3 = -14 instead of
    // 10.
    a_cmulq(acc, &acc[0], &acc[1], &b_re, &b_im);
    EXPECT_TRUE(acc[0] == -5 && acc[1] == 10);
    // Here the accumulator is the right operand instead: 3 + -5 = -2 and 4 + 10 = 14.
    a_caddq(acc, &b_re, &b_im, &acc[0], &acc[1]);
    EXPECT_TRUE(acc[0] == -2 && acc[1] == 14);
}

}  // namespace
