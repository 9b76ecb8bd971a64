// REAL(16) AINT, ANINT, INT and NINT by address, IEEE_SELECTED_REAL_KIND,
// and every entry name of the rounding and numeric-model specifics.

#include <dlfcn.h>
#include <fenv.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "kestle/ieee.h"
#include "kestle/intrinsics.h"

namespace {

// Widening a double to binary128 is exact, so the doubles in the table below serve as REAL(16)
// expectations without any rounding of their own.
__float128 q(double x) { return x; }

TEST(QuadRounding, WholeNumbersAndIntegers) {
    struct Case {
        double x;
        // The nearest form sends halves away from zero (2.5 to 3, -2.5 to -3), while the
        // truncating form drops the fraction (-2.7 to -2). 0.49999999999999994 is the largest
        // double below one half: adding 0.5 to it in REAL(8) would round up to 1.0, so the row
        // catches a nearest form that works by adding a half in that precision.
        double nint, aint;     // f_lqnint / a_nintq, f_lqint / a_intq
        // A result that doesn't fit INTEGER(4) is INT32_MIN, and what has to fit is the rounded
        // value, not the argument. 2147483647.5 rounds to 2147483648 and gives INT32_MIN, yet
        // truncates to INT32_MAX, which fits. For -2147483648.4 both forms reach INT32_MIN as the
        // true result.
        int64_t i32, i64;      // the nearest as INTEGER(4) and (8)
        int64_t t32, t64;      // the truncation
    };
    const Case cases[] = {
        {2.5, 3, 2, 3, 3, 2, 2},
        {-2.5, -3, -2, -3, -3, -2, -2},
        {-2.7, -3, -2, -3, -3, -2, -2},
        {0.49999999999999994, 0, 0, 0, 0, 0, 0},
        {1e10, 1e10, 1e10, INT32_MIN, 10000000000, INT32_MIN, 10000000000},
        {-2147483648.4, -2147483648.0, -2147483648.0, INT32_MIN, -2147483648, INT32_MIN, -2147483648},
        {2147483647.5, 2147483648.0, 2147483647.0, INT32_MIN, 2147483648, INT32_MAX, 2147483647},
    };
    for (const Case &c : cases) {
        const __float128 x = c.x;
        __float128 r;
        f_lqnint(&r, &x);
        EXPECT_TRUE(r == q(c.nint)) << c.x;
        a_nintq(&r, &x);
        EXPECT_TRUE(r == q(c.nint)) << c.x;
        f_lqint(&r, &x);
        EXPECT_TRUE(r == q(c.aint)) << c.x;
        a_intq(&r, &x);
        EXPECT_TRUE(r == q(c.aint)) << c.x;
        // No row expects 7, so an entry that failed to store through the pointer would show.
        int32_t stored = 7;
        f_qnint(&stored, &x);
        EXPECT_EQ(stored, c.i32) << c.x;
        EXPECT_EQ(i_iqnint(&x), c.i32) << c.x;
        EXPECT_EQ(k_iqnint(&x), c.i64) << c.x;
        EXPECT_EQ(for_i_qint_a(&x), c.t32) << c.x;
        EXPECT_EQ(for_k_qint_a(&x), c.t64) << c.x;
        // The INTEGER(2) forms are expected to keep the low 16 bits of the INTEGER(4) result
        // instead of detecting their own overflow. For 1e10 that result is INT32_MIN, whose low
        // half is 0; truncating 2147483647.5 gives INT32_MAX, whose low half is -1.
        EXPECT_EQ(h_iqnint(&x), static_cast<int16_t>(c.i32)) << c.x;
        EXPECT_EQ(for_h_qint_a(&x), static_cast<int16_t>(c.t32)) << c.x;
    }
    // Both values fit INTEGER(4) but not INTEGER(2). 40000.5 rounds to 40001, which wraps to 40001
    // - 65536 = -25535; -40000.7 truncates to -40000, which wraps to 25536.
    const __float128 h = 40000.5, t = -40000.7;
    EXPECT_EQ(h_iqnint(&h), -25535);
    EXPECT_EQ(for_h_qint_a(&t), static_cast<int16_t>(-40000));
    const __float128 minus_half = -0.5;
    __float128 r;
    a_intq(&r, &minus_half);
    // Zero compares equal whatever its sign, so the sign that truncating -0.5 must keep needs a
    // check of its own. The conversion to REAL(8) preserves it.
    EXPECT_TRUE(r == 0 && __builtin_signbit(static_cast<double>(r)));
}

TEST(QuadRounding, AnIntegerOutOfRangeRaisesInvalid) {
    const __float128 big = 1e10, fine = 12.0;
    // The flags are sticky, so they are cleared before each call; otherwise an earlier conversion
    // could satisfy or spoil the check.
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(i_iqnint(&big), INT32_MIN);
    // Testing all the flags and comparing with FE_INVALID alone also rules out a stray inexact or
    // overflow flag from the failed conversion.
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID);
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(k_iqnint(&fine), 12);
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(SelectedRealKind, PrecisionAndRange) {
    struct Case {
        // The sentinel only marks an argument to be passed as a null pointer; it never reaches an
        // entry as a number.
        int64_t p, r;   // INT64_MIN: absent
        // A positive kind has to satisfy both requests: precision 6 alone would fit a small kind,
        // but range 308 pushes the answer to 16. When no kind will do, -1 means the precision is
        // out of reach, -2 the range and -3 both. With both arguments absent the result is 0, and
        // negative requests are met by anything.
        int32_t kind;
    };
    constexpr int64_t absent = INT64_MIN;
    const Case cases[] = {
        {7, absent, 8},    {34, absent, -1}, {absent, 400, 16}, {absent, 5000, -2}, {34, 5000, -3},
        {6, 308, 16},      {-1, absent, 4},  {absent, absent, 0}, {15, 37, 8},       {16, 4931, 16},
        {33, -5, 16},      {absent, 38, 8},  {6, 4932, -2},     {100, 3, -1},
    };
    for (const Case &c : cases) {
        // The table's real values fit 16 bits, so narrowing keeps them. Only the sentinel changes,
        // to 0, and the calls below replace it with a null pointer.
        const int32_t p4 = static_cast<int32_t>(c.p), r4 = static_cast<int32_t>(c.r);
        const int64_t p8 = c.p, r8 = c.r;
        const int16_t p2 = static_cast<int16_t>(c.p), r2 = static_cast<int16_t>(c.r);
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k44_(c.p == absent ? nullptr : &p4,
                                                                       c.r == absent ? nullptr : &r4),
                  c.kind)
            << c.p << ", " << c.r;
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k88_(c.p == absent ? nullptr : &p8,
                                                                       c.r == absent ? nullptr : &r8),
                  c.kind)
            << c.p << ", " << c.r;
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k22_(c.p == absent ? nullptr : &p2,
                                                                       c.r == absent ? nullptr : &r2),
                  c.kind)
            << c.p << ", " << c.r;
    }
    // Each argument is read in its own kind, sign-extended.
    const int8_t p1 = -1, p1b = 7;
    const int64_t r8 = 400;
    // The two digits in the name give the byte sizes of the precision and the range, in that
    // order. Were the byte -1 zero-extended, it would ask for 255 digits and the answer would be
    // -1 instead of 16.
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k18_(&p1, &r8), 16);
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k18_(&p1b, nullptr), 8);
    const int64_t big_r = 0x100000005ll;   // its low 32 bits alone would be 5
    const int32_t p4 = 6;
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k48_(&p4, &big_r), -2);
    // Zero-extended, -300 would become 65236, a range no kind has, and the result would be -3.
    // Read with its sign it asks nothing, and only the 40 digits fail.
    const int16_t r2 = -300;
    const int8_t p8 = 40;
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_selected_real_kind_k12_(&p8, &r2), -1);
}

TEST(RoundingNames, EveryEntryIsExported) {
    const char *const names[] = {
        "for_ceil4_v", "for_floor4_v", "for_ceilk4_v", "for_floork4_v", "for_ceilh4_v", "for_floorh4_v",
        "for_ceil8_v", "for_floor8_v", "for_ceilk8_v", "for_floork8_v", "for_ceilh8_v", "for_floorh8_v",
        "for_exponent4_v", "for_exponent8_v", "for_fraction4_v", "for_fraction8_v",
        "for_r_int_a", "for_r_int_v", "for_d_int_a", "for_d_int_v", "for_r_dint_a", "r_int", "r_int_val",
        "d_int", "d_int_val", "for_r_nint_a", "for_r_nint_v", "for_r_dnint_a", "for_d_nint_a", "for_d_nint_v",
        "r_nint", "f_lanint_val", "d_nint", "f_ldnint_val", "b_nint", "h_nint", "i_nint", "k_nint", "b_dnnt",
        "h_dnnt", "i_dnnt", "k_dnnt",
        // The numeric model and the REAL(16) rounding.
        "for_rrspacing4_v", "for_rrspacing8_v", "for_rrspacing16_v", "for_rrspacing16_a",
        "for_nearest4_v", "for_nearest8_v", "for_nearest16_v", "for_nearest16_a",
        "for_scale4_v", "for_scale8_v", "for_scale16_v", "for_scale16_a",
        "for_setexp4_v", "for_setexp8_v", "for_setexp16_v", "for_setexp16_a",
        "for_spacing4_v", "for_spacing8_v", "for_spacing16_v", "for_spacing16_a",
        "for_exponent16_v", "for_exponent16_a", "for_fraction16_v", "for_fraction16_a",
        "f_lqnint", "a_nintq", "f_lqint", "a_intq", "f_qnint", "i_iqnint", "h_iqnint", "k_iqnint",
        "for_i_qint_a", "for_h_qint_a", "for_k_qint_a",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k11_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k12_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k14_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k18_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k21_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k22_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k24_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k28_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k41_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k42_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k44_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k48_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k81_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k82_",
        "ieee_arithmetic_mp_for_ieee_selected_real_kind_k84_", "ieee_arithmetic_mp_for_ieee_selected_real_kind_k88_",
    };
    // The two terms are the sizes of the two groups in the list, split at the inner comment. A
    // name added to or dropped from either group needs its term changed too.
    EXPECT_EQ(std::size(names), 42u + 51u);
    // A null path gives a handle on the running program and the libraries loaded with it. Looking
    // the names up as strings finds only dynamic symbols, so an entry that links but isn't
    // exported still fails here.
    void *self = dlopen(nullptr, RTLD_NOW);
    for (const char *n : names) EXPECT_NE(dlsym(self, n), nullptr) << n;
}

}  // namespace
