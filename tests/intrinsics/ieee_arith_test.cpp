// The IEEE arithmetic operations on operands of one kind, and IEEE_INT:
// results against exact rationals rounded by the kit's oracle in each
// rounding mode, the magnitude rules, the rounding mode around RINT and
// IEEE_INT, and the invalid flag of IEEE_INT.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "kestle/ieee.h"
#include "tests/intrinsics/ieee_arith_calls.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/intrinsics/model_oracle.h"

namespace {

using namespace arithtest;
using modeltest::exact;
using modeltest::hex_bits;
using modeltest::power_of_two;
using modeltest::rounded;

// The index is the rounding code. The table ends at 3, so a caller with a higher code must map it
// to one of these first.
constexpr kit::Round direction_of_code[] = {kit::Round::nearest_even, kit::Round::down, kit::Round::up,
                                            kit::Round::toward_zero};

// A random finite value with a biased exponent within `spread` of 1.0's.
template <class T>
T random_moderate(std::mt19937_64 &rng, int spread) {
    using F = modeltest::Format<T>;
    // The remainder runs from 0 to 2*spread, so e lies from bias - spread to bias + spread. The
    // caller must pick a spread that keeps this inside the kind's normal range; then the value is
    // never zero, infinite or NaN.
    const auto e = static_cast<uint64_t>(F::bias + static_cast<int>(rng() % (2 * spread + 1)) - spread);
    const uint64_t high = Special<T>::all_fraction() & rng();
    return Special<T>::make(rng() % 2 != 0, e, high, sizeof(T) == 16 ? rng() : 0);
}

// v rounded to an integer in a direction, exactly.
mpq_class integral(const mpq_class &v, kit::Round mode) {
    // For an integral v floor and ceiling are the same, so any mode returns v itself.
    mpz_class floor_v, ceil_v;
    mpz_fdiv_q(floor_v.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
    mpz_cdiv_q(ceil_v.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
    switch (mode) {
    case kit::Round::down: return floor_v;
    case kit::Round::up: return ceil_v;
    case kit::Round::toward_zero: return v < 0 ? ceil_v : floor_v;
    default: {
        // d is the distance above the floor, in [0, 1) for negative v too. For -2.5 the floor is
        // -3 and d is 1/2; -3 is odd, so the tie goes to the ceiling, -2.
        const mpq_class d = v - floor_v;
        if (d > mpq_class(1, 2)) return ceil_v;
        if (d < mpq_class(1, 2)) return floor_v;
        return mpz_even_p(floor_v.get_mpz_t()) ? floor_v : ceil_v;
    }
    }
}

// Each rounding mode set as compiled code sets it, then put back.
template <class F>
void in_every_mode(F body) {
    for (int32_t code = 0; code < 4; ++code) {
        ieeetest::set_rounding(code);
        // A failed ASSERT inside a lambda body leaves only that body, so the loop goes on and the
        // reset after it still runs.
        body(code);
    }
    ieeetest::set_rounding(0);
}

template <class T>
void fma_against_the_oracle(uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (int n = 0; n < 400; ++n) {
        // With these spreads the product and the sum stay well inside REAL(4)'s range, so overflow
        // and subnormal results do not come into play.
        const T a = random_moderate<T>(rng, 40), b = random_moderate<T>(rng, 40);
        // Every other c nearly cancels the product, so that the low bits
        // of the exact product decide.
        T c = random_moderate<T>(rng, 80);
        // The added factor is 2^-20, so the sum is about a millionth of the product and its
        // leading bits cancel. A product rounded before the addition would then give visibly wrong
        // bits.
        if (n % 2 == 0) c = -(a * b) * (1 + Special<T>::make(false, modeltest::Format<T>::bias - 20, 0));
        const mpq_class v = exact(a) * exact(b) + exact(c);
        // A rational zero has no sign, while the sign of an exact zero sum depends on the rounding
        // mode, so there is nothing to compare with.
        if (v == 0) continue;
        in_every_mode([&](int32_t code) {
            const T r = Ops<T>::fma(a, b, c);
            ASSERT_TRUE(same_bits(r, rounded<T>(v, direction_of_code[code])))
                << kind_name<T>() << " FMA(" << hex_bits(a) << ", " << hex_bits(b) << ", " << hex_bits(c)
                << ") mode " << code << " gave " << hex_bits(r);
        });
    }
}

TEST(IeeeArith, FmaIsRoundedOnceInEveryKindAndMode) {
    fma_against_the_oracle<float>(1);
    fma_against_the_oracle<double>(2);
    fma_against_the_oracle<__float128>(3);
}

TEST(IeeeArith, Real16FmaAndMaxNumKeepTheQuadPrecision) {
    using Q = __float128;
    const Q tiny = Special<Q>::make(false, 16383 - 100, 0);   // 2^-100
    const Q a = 1 + tiny;
    const Q r = Ops<Q>::fma(a, a, -1);
    // (1 + 2^-100)^2 - 1 is 2^-99 + 2^-200, which fits in 113 bits. A separate multiplication
    // would round the 2^-200 away, and a trip through REAL(8) would lose both terms.
    EXPECT_TRUE(exact(r) == power_of_two(-99) + power_of_two(-200)) << hex_bits(r);
    // In REAL(8) a and 1 would be the same number. Trying both orders shows that the larger is
    // chosen by value and not by position.
    EXPECT_TRUE(same_bits(Ops<Q>::max_num(a, 1), a));
    EXPECT_TRUE(same_bits(Ops<Q>::max_num(1, a), a));
    EXPECT_TRUE(same_bits(Ops<Q>::min_num(a, 1), Q(1)));
    // Random operands: the same bits as the quad library's own fma.
    std::mt19937_64 rng(7);
    for (int n = 0; n < 200; ++n) {
        const Q x = random_moderate<Q>(rng, 3000), y = random_moderate<Q>(rng, 3000), z = random_moderate<Q>(rng, 6000);
        // Both sides run in the same rounding mode, and the wide spreads give operands far apart
        // in size, where one term may count only as a last-bit rounding.
        ASSERT_TRUE(same_bits(Ops<Q>::fma(x, y, z), fmaq(x, y, z))) << hex_bits(x) << " " << hex_bits(y);
    }
}

template <class T>
void magnitude_cases() {
    using S = Special<T>;
    struct Case {
        T x, y, max_mag, min_mag;
    };
    // For REAL(4), p is 24 and this is 2^-23. The last row uses it to make magnitudes that differ
    // in a single bit, which a comparison in a narrower kind would call equal.
    const T tiny = S::make(false, modeltest::Format<T>::bias - (modeltest::Format<T>::p - 1), 0);   // one ulp of 1
    const Case cases[] = {
        {T(-3), T(2), T(-3), T(2)},
        {T(2), T(-3), T(-3), T(2)},
        {T(-2), T(2), T(2), T(-2)},               // equal magnitudes: MAX_NUM and MIN_NUM decide
        {T(2), T(-2), T(2), T(-2)},
        {S::quiet_nan(), T(-5), T(-5), T(-5)},    // a quiet NaN loses
        {T(7), S::quiet_nan(), T(7), T(7)},
        {S::inf(true), S::huge(), S::inf(true), S::huge()},
        {1 + tiny, -(1 + tiny + tiny), -(1 + tiny + tiny), 1 + tiny},   // the operands themselves, to the last bit
    };
    for (const Case &c : cases) {
        ieeetest::set_flag(ieeetest::invalid, false);
        // Comparing bits shows that the operand comes back with its own sign: of -3 and 2 the
        // larger magnitude gives -3, not 3.
        EXPECT_TRUE(same_bits(Ops<T>::max_mag(c.x, c.y), c.max_mag))
            << kind_name<T>() << " MAX_NUM_MAG(" << hex_bits(c.x) << ", " << hex_bits(c.y) << ")";
        EXPECT_TRUE(same_bits(Ops<T>::min_mag(c.x, c.y), c.min_mag))
            << kind_name<T>() << " MIN_NUM_MAG(" << hex_bits(c.x) << ", " << hex_bits(c.y) << ")";
        EXPECT_EQ(ieeetest::get_flag(ieeetest::invalid), 0) << kind_name<T>() << " a quiet NaN is quiet";
    }
}

TEST(IeeeArith, MagnitudeFormsPickTheOperandOfLargerOrSmallerMagnitude) {
    magnitude_cases<float>();
    magnitude_cases<double>();
    magnitude_cases<__float128>();
}

// x - n*y with n the integer nearest x/y, ties to even; exact, and a zero
// has x's sign.
template <class T>
void rem_against_the_oracle(uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (int n = 0; n < 400; ++n) {
        const T x = random_moderate<T>(rng, 30), y = random_moderate<T>(rng, 30);
        // y comes from random_moderate with a spread of 30, so it is not zero and the quotient is
        // defined.
        const mpq_class q = exact(x) / exact(y);
        const mpq_class expected = exact(x) - integral(q, kit::Round::nearest_even) * exact(y);
        const T r = Ops<T>::rem(x, y);
        // The rational comparison cannot see the sign of a zero remainder; the -3, 3 case after
        // the loop checks that by its bits.
        ASSERT_TRUE(exact(r) == expected) << kind_name<T>() << " REM(" << hex_bits(x) << ", " << hex_bits(y) << ")";
    }
    // 5/3 is nearest to 2, and 5 - 2*3 is -1, so the remainder can have the opposite sign to x.
    EXPECT_TRUE(same_bits(Ops<T>::rem(T(5), T(3)), T(-1)));
    EXPECT_TRUE(same_bits(Ops<T>::rem(T(-3), T(3)), T(-0.0)));
    EXPECT_TRUE(same_bits(Ops<T>::rem(T(7), T(2)), T(-1)));   // 3.5 goes to the even 4
}

TEST(IeeeArith, RemIsTheExactRemainderToTheNearestQuotient) {
    rem_against_the_oracle<float>(11);
    rem_against_the_oracle<double>(12);
    rem_against_the_oracle<__float128>(13);
}

template <class T>
void rint_cases() {
    // 2^(p-2) + 1/2: a half at the top of the range where halves exist.
    const uint64_t e = modeltest::Format<T>::bias + modeltest::Format<T>::p - 2;
    // Setting just the last fraction bit adds the half. For REAL(4) the exponent is 22 and the
    // spacing there is 2^-1, so the value is 2^22 + 1/2. In REAL(16) that last bit is in the low
    // half, hence the separate argument.
    const T p_minus_half = sizeof(T) == 16 ? Special<T>::make(false, e, 0, 1) : Special<T>::make(false, e, 1);
    const T values[] = {T(2.5), T(-2.5), T(3.5), T(-0.5), T(0.25), T(-7.75), p_minus_half, Special<T>::min_subnormal()};
    for (const T x : values) {
        in_every_mode([&](int32_t mode) {
            const mpq_class expected = integral(exact(x), direction_of_code[mode]);
            // Without a code the current mode decides, which in_every_mode has just set.
            const T plain = Ops<T>::rint(x);
            EXPECT_TRUE(exact(plain) == expected) << kind_name<T>() << " RINT(" << hex_bits(x) << ") mode " << mode;
            if (expected == 0) {
                // A zero result keeps the sign of x, so -0.5 rounded up gives a negative zero.
                // Converting to double for signbit does not change the sign.
                EXPECT_EQ(std::signbit(static_cast<double>(plain)), exact(x) < 0);
            }
            // Every requested code from every current mode; the mode after
            // the call is the one before.
            for (int32_t code = 0; code < 6; ++code) {
                // Codes 4 and 5 name no direction of their own and mean the mode in force, so the
                // expected direction is then that of mode.
                const kit::Round d = direction_of_code[code < 4 ? code : mode];
                const T r = Ops<T>::rint(x, code);
                EXPECT_TRUE(exact(r) == integral(exact(x), d))
                    << kind_name<T>() << " RINT(" << hex_bits(x) << ", " << code << ") from mode " << mode;
                // An assertion rather than an expectation, because a changed mode would make the
                // expected values of the later codes wrong as well.
                ASSERT_EQ(ieeetest::get_rounding(), mode) << kind_name<T>() << " code " << code;
            }
        });
    }
    // in_every_mode has put nearest back, so the plain form takes 2.5 to the even 2 while code 2
    // asks for up and gives 3.
    EXPECT_TRUE(same_bits(Ops<T>::rint(T(2.5)), T(2)));
    EXPECT_TRUE(same_bits(Ops<T>::rint(T(2.5), 2), T(3)));
}

TEST(IeeeArith, RintRoundsInTheGivenModeAndPutsTheCallersModeBack) {
    rint_cases<float>();
    rint_cases<double>();
    rint_cases<__float128>();
}

template <class T>
void scalb_cases() {
    std::mt19937_64 rng(21);
    // For REAL(4) this is 127 + 24 = 151, so i runs from -302 to 301. That reaches past both ends
    // of the range, through the subnormals to zero and beyond HUGE to infinity.
    const int range = modeltest::Format<T>::bias + modeltest::Format<T>::p;
    for (int n = 0; n < 200; ++n) {
        const T x = random_moderate<T>(rng, 10);
        const auto i = static_cast<int32_t>(rng() % (4 * range)) - 2 * range;
        // The scaling is exact in the rational and rounded once. A result scaled in steps that
        // rounded twice among the subnormals could differ in the last bit.
        ASSERT_TRUE(same_bits(Ops<T>::scalb(x, i), rounded<T>(exact(x) * power_of_two(i), kit::Round::nearest_even)))
            << kind_name<T>() << " SCALB(" << hex_bits(x) << ", " << i << ")";
    }
    EXPECT_TRUE(same_bits(Ops<T>::scalb(T(1), 3), T(8)));
    // The extreme exponents must not wrap when added to the operand's own: the result saturates to
    // an infinity with x's sign, or to zero.
    EXPECT_TRUE(same_bits(Ops<T>::scalb(T(-1), INT32_MAX), Special<T>::inf(true)));
    EXPECT_TRUE(same_bits(Ops<T>::scalb(T(1), INT32_MIN), T(0)));
}

TEST(IeeeArith, ScalbScalesByPowersOfTwo) {
    scalb_cases<float>();
    scalb_cases<double>();
    scalb_cases<__float128>();
}

// A rational below every kind's least spacing: x plus or minus it rounds
// outward to x's neighbour.
mpq_class below_every_ulp() { return power_of_two(-17000); }

template <class T>
void next_after_cases() {
    using S = Special<T>;
    const T values[] = {T(1), T(-1), S::huge(), S::min_subnormal(), S::zero(), S::zero(true), T(0.1)};
    for (const T x : values) {
        // The same expression serves zero and HUGE: from either zero it gives the least subnormal,
        // and from HUGE it gives Inf.
        const T up = rounded<T>(exact(x) + below_every_ulp(), kit::Round::up);
        const T down = rounded<T>(exact(x) - below_every_ulp(), kit::Round::down);
        EXPECT_TRUE(same_bits(Ops<T>::next_after(x, S::inf()), up)) << kind_name<T>() << " " << hex_bits(x);
        // -HUGE lies below all the listed values, so each of them steps down.
        EXPECT_TRUE(same_bits(Ops<T>::next_after(x, -S::huge()), down)) << kind_name<T>() << " " << hex_bits(x);
    }
    EXPECT_TRUE(same_bits(Ops<T>::next_after(S::huge(), S::inf()), S::inf()));
    // Since the zeros compare equal there is no step, and the sign of the result shows that y was
    // returned and not x.
    EXPECT_TRUE(same_bits(Ops<T>::next_after(T(0), S::zero(true)), S::zero(true)));   // equal: y
    EXPECT_TRUE(Ops<T>::unordered(Ops<T>::next_after(T(1), S::quiet_nan()), T(0)) == -1);
}

TEST(IeeeArith, NextAfterStepsToTheNeighbourTowardY) {
    next_after_cases<float>();
    next_after_cases<double>();
    next_after_cases<__float128>();
}

struct IntCase {
    double x;
    int32_t code;
    // The size of the integer result in bytes, which selects the entry in int_r8 and int_r16.
    int kind;
    // The expected result widened to 64 bits with its sign, also where the conversion is invalid.
    int64_t value;
    bool invalid;
};

// Brings the four result kinds to one signature, so a single table can drive them. Narrow results
// are sign-extended on return; a kind other than 1, 2 or 4 goes to the 64-bit entry.
int64_t int_r8(double x, int32_t code, int kind) {
    switch (kind) {
    case 1: return __for_ieee_int_r8_k1_(&x, &code);
    case 2: return __for_ieee_int_r8_k2_(&x, &code);
    case 4: return __for_ieee_int_r8_k4_(&x, &code);
    default: return __for_ieee_int_r8_k8_(&x, &code);
    }
}
int64_t int_r16(__float128 x, int32_t code, int kind) {
    switch (kind) {
    case 1: return __for_ieee_int_r16_k1_(&x, &code);
    case 2: return __for_ieee_int_r16_k2_(&x, &code);
    case 4: return __for_ieee_int_r16_k4_(&x, &code);
    default: return __for_ieee_int_r16_k8_(&x, &code);
    }
}

TEST(IeeeArith, IeeeIntSignalsInvalidWheneverTheValueDoesNotFitTheKind) {
    const double nan = __builtin_nan("");
    // Out of range, kinds 1 and 2 expect the low bits of the rounded value: 127.5 rounds to 128,
    // 0x80, which reads as -128, and 32767.5 rounded up is 0x8000, or -32768. Kinds 4 and 8 expect
    // their most negative value. Range is judged after rounding, so 2147483647.4 fits.
    const IntCase cases[] = {
        {300.0, 0, 1, 44, true},                 // 300 = 0x12C: the low byte, with invalid
        {-128.4, 0, 1, -128, false},
        {127.5, 0, 1, -128, true},               // rounds to 128
        {-2147483648.0, 0, 1, 0, true},          // fits 32 bits, not 8
        {nan, 0, 1, 0, true},
        {-2.5, 0, 2, -2, false},
        {32767.5, 2, 2, -32768, true},
        {3.0e9, 0, 4, INT32_MIN, true},
        {2147483647.4, 0, 4, INT32_MAX, false},
        {-2147483648.6, 2, 4, INT32_MIN, false}, // up: exactly the most negative value
        {2.5, 2, 8, 3, false},
        {2.5, 1, 8, 2, false},
        {-2.5, 3, 8, -2, false},
        {0x1p63, 0, 8, INT64_MIN, true},
        {-0x1p63, 0, 8, INT64_MIN, false},
        {nan, 0, 8, INT64_MIN, true},
    };
    for (const IntCase &c : cases) {
        // A REAL(8) value widens to REAL(16) exactly, so one set of expected results serves both
        // source kinds.
        for (const bool quad : {false, true}) {
            ieeetest::set_flag(ieeetest::invalid, false);
            const int64_t v = quad ? int_r16(c.x, c.code, c.kind) : int_r8(c.x, c.code, c.kind);
            // The flag is read straight after the conversion, before the checks and their messages
            // can do any floating-point work.
            const int32_t invalid = ieeetest::get_flag(ieeetest::invalid);
            EXPECT_EQ(v, c.value) << (quad ? "REAL(16) " : "REAL(8) ") << c.x << " kind " << c.kind;
            EXPECT_EQ(invalid, c.invalid ? -1 : 0) << (quad ? "REAL(16) " : "REAL(8) ") << c.x << " kind " << c.kind;
            EXPECT_EQ(ieeetest::get_rounding(), 0);
        }
    }
    // The caller's mode comes back after a conversion under another.
    ieeetest::set_rounding(1);
    // The mode in force is down, which would give 2; code 2 overrides it for this conversion and
    // gives 3.
    EXPECT_EQ(int_r16(2.5, 2, 8), 3);
    EXPECT_EQ(int_r8(2.5, 2, 4), 3);
    EXPECT_EQ(int_r8(2.5, 4, 4), 2);   // other: the current mode, down
    EXPECT_EQ(ieeetest::get_rounding(), 1);
}

}  // namespace
