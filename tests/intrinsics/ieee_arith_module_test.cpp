// The IEEE arithmetic module procedures: the mixed-kind NEXT_AFTER, REM,
// SCALB, COPY_SIGN and UNORDERED, and NEXT_UP, NEXT_DOWN, LOGB and
// IEEE_REAL, against exact rationals; their flags; and every entry name of
// the arithmetic operations and comparisons in the symbol table.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fenv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kestle/ieee.h"
#include "tests/intrinsics/ieee_arith_calls.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/intrinsics/model_oracle.h"
#include "tests/kit/child.h"

namespace {

using namespace arithtest;
using modeltest::exact;
using modeltest::hex_bits;
using modeltest::power_of_two;
using modeltest::rounded;
using Q = __float128;

// x with its sign bit set or cleared, and whether it is set.
template <class T>
T with_sign(T x, bool negative) {
    // Working on the bits rather than negating keeps a NaN's payload and its signaling bit, and
    // lets a zero carry either sign.
    uint64_t low, high;
    modeltest::halves(x, low, high);
    // The sign lies in the high half for the 16-byte kind. A narrower value sits wholly in the low
    // half, so its sign is looked for there.
    uint64_t &top = sizeof(T) == 16 ? high : low;
    // Bit 31 for REAL(4), bit 63 for REAL(8), and bit 63 of the high half for REAL(16). The
    // constant is 64 bits wide, so the shift by 63 is in range.
    const uint64_t sign = 1ull << (sizeof(T) == 16 ? 63 : sizeof(T) * 8 - 1);
    top = negative ? top | sign : top & ~sign;
    return modeltest::from_halves<T>(low, high);
}

// Setting the sign bit changes nothing exactly when it was set already. Unlike x < 0, this is also
// true for a negative zero and for a NaN with its sign set.
template <class T>
bool exact_sign(T x) {
    return same_bits(with_sign(x, true), x);
}

// The mixed forms, x of kind T and y of kind U.
template <class T, class U>
struct Mixed;

// A form with a REAL(4) or REAL(8) result returns it; a REAL(16) result
// comes through the address passed first.
template <class R, class T, class U>
R call(R (*f)(const T *, const U *), T x, U y) {
    // The entries take their operands by address, so the by-value parameters serve as the storage.
    // The pointers are good until this call returns.
    return f(&x, &y);
}
// Overload resolution picks this form when the entry returns void and has a leading Q pointer, so
// the callers write the same expression for either result convention.
template <class T, class U>
Q call(void (*f)(Q *, const T *, const U *), T x, U y) {
    Q r;
    f(&r, &x, &y);
    return r;
}

// The form suffix gives the kinds of x and y in turn: k48 is a REAL(4) x with a REAL(8) y.
// COPY_SIGN and NEXT_AFTER return x's kind, while rem is left to auto because its result has the
// larger of the two kinds. UNORDERED returns an int32_t even for REAL(16) operands, so it goes
// through the first call overload.
#define MIXED_FORMS(T, U, form)                                                                                    \
    template <>                                                                                                    \
    struct Mixed<T, U> {                                                                                           \
        static T copy_sign(T x, U y) { return call(ieee_arithmetic_mp_for_ieee_copy_sign_##form##_, x, y); }       \
        static T next_after(T x, U y) { return call(ieee_arithmetic_mp_for_ieee_next_after_##form##_, x, y); }     \
        static auto rem(T x, U y) { return call(ieee_arithmetic_mp_for_ieee_rem_##form##_, x, y); }                \
        static int32_t unordered(T x, U y) { return call(ieee_arithmetic_mp_for_ieee_unordered_##form##_, x, y); } \
    };

// The six ordered pairs of different kinds. Mixed has no general definition, so a pair of equal
// kinds does not compile and must go through Ops.
MIXED_FORMS(float, double, k48)
MIXED_FORMS(float, Q, k416)
MIXED_FORMS(double, float, k84)
MIXED_FORMS(double, Q, k816)
MIXED_FORMS(Q, float, k164)
MIXED_FORMS(Q, double, k168)
#undef MIXED_FORMS

// A rational below every kind's least spacing.
mpq_class below_every_ulp() { return power_of_two(-17000); }

// Adding 2^-17000 moves off x without reaching its neighbour, since even the least REAL(16)
// subnormal is 2^-16494. Rounding up then lands on the next value. x must be finite because it
// passes through a rational.
template <class T>
T above(T x) {
    return rounded<T>(exact(x) + below_every_ulp(), kit::Round::up);
}
// The mirror of above: a tiny step down, then rounding down. From 1 this gives 1 - 2^-24 in
// REAL(4), half the step taken upward, because the spacing halves below a power of two.
template <class T>
T below(T x) {
    return rounded<T>(exact(x) - below_every_ulp(), kit::Round::down);
}

template <class T, class U>
void next_after_mixed() {
    using M = Mixed<T, U>;
    // 1 is a power of two, so the steps up and down differ in size and a step of the wrong size
    // shows in the bits.
    const T one = 1;
    EXPECT_TRUE(same_bits(M::next_after(one, U(2)), above(one))) << kind_name<T>() << " " << kind_name<U>();
    EXPECT_TRUE(same_bits(M::next_after(one, U(0.5)), below(one))) << kind_name<T>() << " " << kind_name<U>();
    // Equal values in different kinds are still equal, so no step is taken.
    EXPECT_TRUE(same_bits(M::next_after(one, U(1)), one));
    // A y that x's kind cannot hold, next to x: still a step toward it.
    if (sizeof(U) > sizeof(T)) {
        // With a REAL(4) x and a REAL(8) y, near_above is 1 + 2^-52. Converted to REAL(4) it would
        // become 1 and look equal to x, giving no step; the result must be 1 + 2^-23. The
        // comparison therefore has to be made in the wider kind.
        const U near_above = above(U(1)), near_below = below(U(1));
        EXPECT_TRUE(same_bits(M::next_after(one, near_above), above(one))) << kind_name<T>() << " " << kind_name<U>();
        EXPECT_TRUE(same_bits(M::next_after(one, near_below), below(one))) << kind_name<T>() << " " << kind_name<U>();
    }
    // A NaN has many bit patterns, so the result is tested by being unordered with zero. -1 is the
    // true value of these logical results.
    EXPECT_EQ(Ops<T>::unordered(M::next_after(one, Special<U>::quiet_nan()), T(0)), -1);
}

TEST(IeeeArithModule, MixedNextAfterStepsTowardTheExactY) {
    const float one = 1.0f;
    const double two = 2.0;
    const float r = ieee_arithmetic_mp_for_ieee_next_after_k48_(&one, &two);
    uint32_t bits;
    memcpy(&bits, &r, sizeof bits);
    // 1.0 is 0x3F800000 in REAL(4), and the neighbour above it differs by one in the last fraction
    // bit.
    EXPECT_EQ(bits, 0x3F800001u);
    next_after_mixed<float, double>();
    next_after_mixed<float, Q>();
    next_after_mixed<double, float>();
    next_after_mixed<double, Q>();
    next_after_mixed<Q, float>();
    next_after_mixed<Q, double>();
}

template <class T>
void next_up_down() {
    using S = Special<T>;
    // A fixed seed for each kind makes a failing value come up again on the next run.
    std::mt19937_64 rng(sizeof(T));
    std::vector<T> values = {
        T(1),      T(-1),         S::huge(), S::huge(true), S::min_subnormal(), S::min_subnormal(true),
        S::zero(), S::zero(true), S::inf(),  S::inf(true)};
    // The remainder keeps the biased exponent below exponent_max, so these values are finite and
    // can go through exact. An exponent of 0 can come up too, which brings in subnormals.
    for (int n = 0; n < 50; ++n)
        values.push_back(
            S::make(rng() % 2 != 0, rng() % (modeltest::Format<T>::exponent_max), S::all_fraction() & rng(), rng()));
    for (const T x : values) {
        // Infinities have no rational value, so they are picked out by their bits before above or
        // below can be applied.
        const bool finite = modeltest::hex_bits(x) != hex_bits(S::inf()) && hex_bits(x) != hex_bits(S::inf(true));
        // The least value above x: +Inf stays, -Inf steps to -HUGE.
        const T up = !finite ? (exact_sign(x) ? -S::huge() : x) : above(x);
        // The mirror case: -Inf stays, and +Inf steps down to HUGE.
        const T down = !finite ? (exact_sign(x) ? x : S::huge()) : below(x);
        // The flags are cleared after the expected values are worked out, right before the two
        // calls under test.
        feclearexcept(FE_ALL_EXCEPT);
        const T u = Ops<T>::next_up(x), d = Ops<T>::next_down(x);
        // From the negative least subnormal the step up is a zero, and its sign is not checked
        // here: two zeros pass whatever their signs. The order of the test matters, because exact
        // is reached only when the bits differ, and so not for a matching infinity.
        EXPECT_TRUE(same_bits(u, up) || (exact(u) == 0 && exact(up) == 0))
            << kind_name<T>() << " NEXT_UP(" << hex_bits(x) << ") " << hex_bits(u);
        EXPECT_TRUE(same_bits(d, down) || (exact(d) == 0 && exact(down) == 0))
            << kind_name<T>() << " NEXT_DOWN(" << hex_bits(x) << ") " << hex_bits(d);
        // HUGE stepping to Inf and steps into or among the subnormals must be silent too, unlike
        // arithmetic that overflows or underflows.
        EXPECT_EQ(ieeetest::flags(), "0 0 0 0 0") << kind_name<T>() << " " << hex_bits(x);
    }
    // The two ends written out without the oracle: above HUGE comes Inf, and below zero comes the
    // negative least subnormal.
    EXPECT_TRUE(same_bits(Ops<T>::next_up(S::huge()), S::inf()));
    EXPECT_TRUE(same_bits(Ops<T>::next_down(T(0)), S::min_subnormal(true)));
    // A signaling NaN comes back quiet, with invalid; a quiet one as it is.
    const T q = Ops<T>::next_up(S::signaling_nan());
    // The loop checked that the flags were still clear after its last value, so invalid here is
    // owed to the signaling NaN.
    EXPECT_EQ(ieeetest::get_flag(ieeetest::invalid), -1);
    EXPECT_TRUE(Ops<T>::unordered(q, T(0)) == -1 && same_bits(Ops<T>::next_down(q), q));
}

TEST(IeeeArithModule, NextUpAndNextDownRaiseNoFlagForFiniteValues) {
    next_up_down<float>();
    next_up_down<double>();
    next_up_down<Q>();
}

TEST(IeeeArithModule, NextUpOfHugeDoesNotTrapWithOverflowHalting) {
    // An enabled exception ends the process with a signal. In a child that becomes a failed exit
    // check instead of stopping the whole test program, and the halting modes do not reach the
    // tests that follow.
    const kit::ChildResult r = kit::run_child([] {
        ieeetest::set_halting(ieeetest::overflow | ieeetest::underflow | ieeetest::inexact, true);
        const double huge = Special<double>::huge(), zero = 0;
        const double up = ieee_arithmetic_mp_for_ieee_next_up_k8_(&huge);
        const double down = ieee_arithmetic_mp_for_ieee_next_down_k8_(&zero);
        Q qhuge = Special<Q>::huge(), qup;
        ieee_arithmetic_mp_for_ieee_next_up_k16_(&qup, &qhuge);
        // The results cross the process boundary as hexadecimal bits, so the parent compares them
        // without any loss from decimal formatting.
        printf("%s %s %s", hex_bits(up).c_str(), hex_bits(down).c_str(), hex_bits(qup).c_str());
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, hex_bits(Special<double>::inf()) + " " + hex_bits(Special<double>::min_subnormal(true)) + " " +
                         hex_bits(Special<Q>::inf()));
}

template <class T, class U>
void rem_mixed(uint64_t seed) {
    using W = decltype(Mixed<T, U>::rem(T(), U()));
    static_assert(sizeof(W) == (sizeof(T) > sizeof(U) ? sizeof(T) : sizeof(U)));
    std::mt19937_64 rng(seed);
    for (int n = 0; n < 100; ++n) {
        // |x| lies from 1 up to 2^40 and |y| from 1 up to 2^20. y is therefore never zero and the
        // division of rationals is defined.
        const T x = Special<T>::make(rng() % 2 != 0, modeltest::Format<T>::bias + rng() % 40,
                                     Special<T>::all_fraction() & rng(), rng());
        const U y = Special<U>::make(rng() % 2 != 0, modeltest::Format<U>::bias + rng() % 20,
                                     Special<U>::all_fraction() & rng(), rng());
        // The quotient stays an exact rational, so a tie is recognised as exactly one half and not
        // as something rounded to it.
        mpq_class q = exact(x) / exact(y);
        mpz_class n_floor;
        // Flooring goes toward minus infinity, so d lies in [0, 1) for negative quotients too. For
        // 5/3 the floor is 1 and d is 2/3, so n is 2 and the remainder is 5 - 2*3 = -1. At d = 1/2
        // an odd floor moves up, which leaves n even.
        mpz_fdiv_q(n_floor.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
        const mpq_class d = q - n_floor;
        const mpz_class n_near = d > mpq_class(1, 2) || (d == mpq_class(1, 2) && mpz_odd_p(n_floor.get_mpz_t()))
                                     ? mpz_class(n_floor + 1)
                                     : n_floor;
        const W r = Mixed<T, U>::rem(x, y);
        // No rounding is allowed for: the remainder must equal the rational exactly. The sign of a
        // zero remainder is not seen by this comparison.
        ASSERT_TRUE(exact(r) == exact(x) - n_near * exact(y))
            << kind_name<T>() << " " << kind_name<U>() << " " << hex_bits(x);
    }
}

TEST(IeeeArithModule, MixedRemIsTheRemainderInTheLargerKind) {
    const float five = 5.0f;
    const double three = 3.0;
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_rem_k48_(&five, &three), -1.0);
    rem_mixed<float, double>(1);
    rem_mixed<float, Q>(2);
    rem_mixed<double, float>(3);
    rem_mixed<double, Q>(4);
    rem_mixed<Q, float>(5);
    rem_mixed<Q, double>(6);
}

// COPY_SIGN of each x with each y: x's bits under y's sign bit, read in
// y's own kind.  The positive y have bits set where a sign bit of a
// narrower kind would lie, so a y read in the wrong kind shows.
template <class T, class U, class F>
void copy_sign_table(F copy_sign) {
    using S = Special<T>;
    // For a REAL(8) y the low 32 bits are all ones. Taken as a REAL(4), they would have bit 31 set
    // and look negative, though y is positive.
    const U positive_y = Special<U>::make(false, modeltest::Format<U>::bias, Special<U>::all_fraction(), ~0ull);
    // A negative zero and the NaNs are not less than zero, so an implementation that compared y
    // with 0 instead of reading its sign bit would fail on them.
    const U negative_y[] = {U(-1), Special<U>::zero(true), Special<U>::quiet_nan(true), Special<U>::signaling_nan(true),
                            Special<U>::inf(true)};
    // NaN operands must keep payload and signaling bit, which same_bits checks. The negative NaN
    // and negative zero show that a set sign is also cleared.
    const T xs[] = {S::quiet_nan(), S::signaling_nan(), S::quiet_nan(true), T(1),
                    S::zero(true),  S::inf(),           S::min_subnormal()};
    for (const T x : xs) {
        ieeetest::set_flag(ieeetest::invalid, false);
        EXPECT_TRUE(same_bits(copy_sign(x, positive_y), with_sign(x, false)))
            << kind_name<T>() << " " << kind_name<U>() << " " << hex_bits(x);
        for (const U y : negative_y)
            EXPECT_TRUE(same_bits(copy_sign(x, y), with_sign(x, true)))
                << kind_name<T>() << " " << kind_name<U>() << " " << hex_bits(x);
        // The signaling NaNs among x and y went through without raising invalid: this is a bit
        // operation, not arithmetic.
        EXPECT_EQ(ieeetest::get_flag(ieeetest::invalid), 0);
    }
}

TEST(IeeeArithModule, CopySignMovesOnlyTheSignBitOfEveryKind) {
    // Three pairs of equal kinds through Ops and six mixed ones through Mixed cover the nine
    // pairings of x and y.
    copy_sign_table<float, float>(Ops<float>::copy_sign);
    copy_sign_table<double, double>(Ops<double>::copy_sign);
    copy_sign_table<Q, Q>(Ops<Q>::copy_sign);
    copy_sign_table<float, double>(Mixed<float, double>::copy_sign);
    copy_sign_table<float, Q>(Mixed<float, Q>::copy_sign);
    copy_sign_table<double, float>(Mixed<double, float>::copy_sign);
    copy_sign_table<double, Q>(Mixed<double, Q>::copy_sign);
    copy_sign_table<Q, float>(Mixed<Q, float>::copy_sign);
    copy_sign_table<Q, double>(Mixed<Q, double>::copy_sign);
}

template <class T, class U, class F>
void unordered_table(F unordered) {
    // The NaN appears as x, as y and as both, quiet and signaling. The infinity rows expect 0,
    // since infinities are ordered against numbers.
    const struct {
        T x;
        U y;
        int32_t expected;
    } cases[] = {
        {T(1), Special<U>::quiet_nan(), -1},
        {T(1), Special<U>::inf(), 0},
        {Special<T>::signaling_nan(), U(1), -1},
        {Special<T>::inf(true), Special<U>::huge(), 0},
        {Special<T>::quiet_nan(true), Special<U>::signaling_nan(), -1},
    };
    for (const auto &c : cases) {
        ieeetest::set_flag(ieeetest::invalid, false);
        EXPECT_EQ(unordered(c.x, c.y), c.expected) << kind_name<T>() << " " << kind_name<U>() << " " << hex_bits(c.x);
        // Invalid must stay clear even for the signaling NaN rows, so the operands have to be
        // classified without a floating-point operation that would signal.
        EXPECT_EQ(ieeetest::get_flag(ieeetest::invalid), 0);
    }
}

TEST(IeeeArithModule, UnorderedIsTrueWithANaNAndRaisesNothing) {
    unordered_table<float, float>(Ops<float>::unordered);
    unordered_table<double, double>(Ops<double>::unordered);
    unordered_table<Q, Q>(Ops<Q>::unordered);
    unordered_table<float, double>(Mixed<float, double>::unordered);
    unordered_table<float, Q>(Mixed<float, Q>::unordered);
    unordered_table<double, float>(Mixed<double, float>::unordered);
    unordered_table<double, Q>(Mixed<double, Q>::unordered);
    unordered_table<Q, float>(Mixed<Q, float>::unordered);
    unordered_table<Q, double>(Mixed<Q, double>::unordered);
}

template <class T>
void logb_cases() {
    using S = Special<T>;
    // Both zeros give -Inf, whatever their sign, and signal divide_by_zero. The flag is cleared on
    // each pass so the second zero must raise it anew.
    for (const bool negative : {false, true}) {
        ieeetest::set_flag(ieeetest::divide_by_zero, false);
        EXPECT_TRUE(same_bits(Ops<T>::logb(S::zero(negative)), S::inf(true))) << kind_name<T>();
        EXPECT_EQ(ieeetest::get_flag(ieeetest::divide_by_zero), -1) << kind_name<T>();
    }
    // The zeros above left divide_by_zero set, and the check of the five flags below needs a clean
    // start.
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(same_bits(Ops<T>::logb(S::inf(true)), S::inf()));
    EXPECT_TRUE(same_bits(Ops<T>::logb(S::inf()), S::inf()));
    // NaNs come back bit for bit, so the signaling one stays signaling and raises nothing, unlike
    // in NEXT_UP.
    for (const T nan : {S::quiet_nan(), S::signaling_nan(true)}) EXPECT_TRUE(same_bits(Ops<T>::logb(nan), nan));
    EXPECT_EQ(ieeetest::flags(), "0 0 0 0 0") << kind_name<T>();
    EXPECT_TRUE(same_bits(Ops<T>::logb(T(8)), T(3)));
    // The unbiased exponent of finite values, subnormals included.
    std::mt19937_64 rng(5);
    std::vector<T> values = {S::min_subnormal(), S::huge(true), T(0.75)};
    for (int n = 0; n < 100; ++n)
        values.push_back(
            S::make(rng() % 2 != 0, rng() % modeltest::Format<T>::exponent_max, S::all_fraction() & rng(), rng()));
    for (const T x : values) {
        // A random value can have both exponent and fraction zero. Zero has no exponent and was
        // covered above.
        if (exact(x) == 0) continue;
        // The model exponent puts the fraction in [1/2, 1), one more than the IEEE exponent. 0.75
        // is 0.75 * 2^0, so its model exponent is 0 and LOGB gives -1; 8 is 0.5 * 2^4 and gives 3.
        const long e = modeltest::model_exponent(exact(x)) - 1;
        EXPECT_TRUE(exact(Ops<T>::logb(x)) == e) << kind_name<T>() << " LOGB(" << hex_bits(x) << ")";
    }
}

TEST(IeeeArithModule, LogbGivesTheExponentAndTheSpecialValues) {
    logb_cases<float>();
    logb_cases<double>();
    logb_cases<Q>();
    const double smallest = Special<double>::min_subnormal();
    // The least REAL(8) subnormal is 2^-1074. Reading the exponent field alone would not tell it
    // from other subnormals; the place of the leading fraction bit counts.
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_logb_k8_(&smallest), -1074.0);
}

template <class I>
void scalb_of_each_integer_kind() {
    // Sign-extended small exponents, in every kind.
    const I minus_one = -1, three = 3, minus_five = -5;
    const float f = 1.0f;
    const double d = 1.0;
    const Q q = 1;
    Q r;
    // The last digit of each entry name is the size of the integer. The branches must be discarded
    // at compile time, because the entries take different pointer types and the wrong ones would
    // not compile for this I.
    if constexpr (sizeof(I) == 1) {
        // In one byte -1 is 0xFF. Widened without its sign it would be 255, and 2^255 overflows
        // REAL(4) instead of giving 0.5.
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k41_(&f, &minus_one), 0.5f);
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k81_(&d, &three), 8.0);
        ieee_arithmetic_mp_for_ieee_scalb_k161_(&r, &q, &minus_five);
    } else if constexpr (sizeof(I) == 2) {
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k42_(&f, &minus_one), 0.5f);
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k82_(&d, &three), 8.0);
        ieee_arithmetic_mp_for_ieee_scalb_k162_(&r, &q, &minus_five);
    } else {
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k48_(&f, &minus_one), 0.5f);
        EXPECT_EQ(ieee_arithmetic_mp_for_ieee_scalb_k88_(&d, &three), 8.0);
        ieee_arithmetic_mp_for_ieee_scalb_k168_(&r, &q, &minus_five);
    }
    EXPECT_TRUE(exact(r) == power_of_two(-5)) << sizeof(I);
}

TEST(IeeeArithModule, ScalbTakesExponentsOfEveryIntegerKind) {
    scalb_of_each_integer_kind<int8_t>();
    scalb_of_each_integer_kind<int16_t>();
    scalb_of_each_integer_kind<int64_t>();
    // INTEGER(8) exponents beyond 32 bits act as huge powers of two, not as
    // their low 32 bits (2^32 + 3 would be 3).
    const struct {
        int64_t i;
        bool overflow;
    } cases[] = {
        {(int64_t{1} << 32) + 3, true}, {int64_t{1} << 40, true}, {-(int64_t{1} << 32), false}, {INT64_MIN, false}};
    // The other exponents have low 32 bits of zero, so a truncated exponent would return 1 where
    // Inf or zero is expected.
    for (const auto &c : cases) {
        const float f = 1.0f;
        const double d = 1.0;
        const Q q = 1;
        Q rq;
        // Both flags are cleared because an earlier case may have left either one set.
        ieeetest::set_flag(ieeetest::overflow, false);
        ieeetest::set_flag(ieeetest::underflow, false);
        const float rf = ieee_arithmetic_mp_for_ieee_scalb_k48_(&f, &c.i);
        const double rd = ieee_arithmetic_mp_for_ieee_scalb_k88_(&d, &c.i);
        ieee_arithmetic_mp_for_ieee_scalb_k168_(&rq, &q, &c.i);
        EXPECT_TRUE(same_bits(rf, c.overflow ? Special<float>::inf() : 0.0f)) << c.i;
        EXPECT_TRUE(same_bits(rd, c.overflow ? Special<double>::inf() : 0.0)) << c.i;
        EXPECT_TRUE(same_bits(rq, c.overflow ? Special<Q>::inf() : Q(0))) << c.i;
        EXPECT_EQ(ieeetest::get_flag(c.overflow ? ieeetest::overflow : ieeetest::underflow), -1) << c.i;
    }
}

TEST(IeeeArithModule, IeeeRealRoundsInTheCurrentMode) {
    // 2^53 + 1 and 2^24 + 1 are halfway between neighbours in REAL(8) and REAL(4), so each
    // rounding direction matters. The negative values tell down from toward zero.
    const int64_t ints[] = {(int64_t{1} << 53) + 1, (int64_t{1} << 24) + 1, -((int64_t{1} << 60) + 3), INT64_MIN,
                            INT64_MAX};
    // 1 + 2^-100 is just above 1, so only rounding up leaves 1. -HUGE overflows both smaller
    // kinds. The last, near 2^-1060, is subnormal in REAL(8) and below the least subnormal of
    // REAL(4).
    const Q quads[] = {1 + Special<Q>::make(false, 16383 - 100, 0), -Special<Q>::huge(),
                       Special<Q>::make(false, 16383 - 1060, 12345)};
    // Indexed by the code given to set_rounding: 0 nearest, 1 down, 2 up, 3 toward zero. The two
    // orders must stay in step.
    const kit::Round modes[] = {kit::Round::nearest_even, kit::Round::down, kit::Round::up, kit::Round::toward_zero};
    for (int32_t code = 0; code < 4; ++code) {
        ieeetest::set_rounding(code);
        for (const int64_t i : ints) {
            const mpq_class v{mpz_class(std::to_string(i))};
            Q rq;
            ieee_arithmetic_mp_for_ieee_real_i_k16_(&rq, &i);
            EXPECT_TRUE(same_bits(ieee_arithmetic_mp_for_ieee_real_i_k4_(&i), rounded<float>(v, modes[code])))
                << i << " mode " << code;
            EXPECT_TRUE(same_bits(ieee_arithmetic_mp_for_ieee_real_i_k8_(&i), rounded<double>(v, modes[code])))
                << i << " mode " << code;
            // REAL(16) has 113 significant bits, so it holds any 64-bit integer exactly and the
            // mode makes no difference.
            EXPECT_TRUE(exact(rq) == v) << i;
        }
        for (const Q x : quads) {
            Q rq;
            ieee_arithmetic_mp_for_ieee_real_r16_k16_(&rq, &x);
            EXPECT_TRUE(same_bits(ieee_arithmetic_mp_for_ieee_real_r16_k4_(&x), rounded<float>(exact(x), modes[code])))
                << hex_bits(x);
            EXPECT_TRUE(same_bits(ieee_arithmetic_mp_for_ieee_real_r16_k8_(&x), rounded<double>(exact(x), modes[code])))
                << hex_bits(x);
            EXPECT_TRUE(same_bits(rq, x));
        }
    }
    ieeetest::set_rounding(0);
    const int64_t two53_1 = (int64_t{1} << 53) + 1;
    // 2^53 + 1 is a tie between 2^53 and 2^53 + 2. Nearest takes the even one, 2^53, and the
    // upward mode below takes the other.
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_real_i_k8_(&two53_1), 0x1p53);
    ieeetest::set_rounding(2);
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_real_i_k8_(&two53_1), 0x1p53 + 2);
    // The rounding mode outlives the test, so nearest is put back for those that run after it.
    ieeetest::set_rounding(0);
}

// Every name of the arithmetic operations and the comparisons.
TEST(IeeeArithModule, EveryEntryIsExported) {
    std::vector<std::string> names;
    const char *kinds[] = {"k4", "k8", "k16"};
    for (const char *op : {"next_after", "fma", "max_num", "min_num", "max_num_mag", "min_num_mag", "rem", "rint"})
        for (const char *k : kinds) names.push_back(std::string("__for_ieee_") + op + "_" + k + "_");
    for (const char *k : kinds) names.push_back(std::string("__for_ieee_rint_") + k + "_rndmode_");
    for (const char *k : {"k44", "k84", "k164"}) names.push_back(std::string("__for_ieee_scalb_") + k + "_");
    for (const char *r : {"r8", "r16"})
        for (const char *k : {"k1", "k2", "k4", "k8"})
            names.push_back(std::string("__for_ieee_int_") + r + "_" + k + "_");
    const struct {
        const char *op;
        std::vector<const char *> forms;
    } module[] = {
        {"next_after", {"k48", "k416", "k84", "k816", "k164", "k168"}},
        {"next_up", {"k4", "k8", "k16"}},
        {"next_down", {"k4", "k8", "k16"}},
        {"rem", {"k48", "k84", "k416", "k164", "k816", "k168"}},
        {"scalb", {"k41", "k42", "k48", "k81", "k82", "k88", "k161", "k162", "k168"}},
        {"copy_sign", {"k4", "k8", "k16", "k48", "k416", "k84", "k816", "k164", "k168"}},
        {"logb", {"k4", "k8", "k16"}},
        {"real_i", {"k4", "k8", "k16"}},
        {"real_r16", {"k4", "k8", "k16"}},
        {"unordered", {"k4", "k8", "k16", "k48", "k416", "k84", "k816", "k164", "k168"}},
    };
    // Each name is the module prefix, the operation, the form and a closing underscore. In real_i
    // and real_r16 the source type is part of the operation, and the form gives the result kind.
    for (const auto &m : module)
        for (const char *f : m.forms)
            names.push_back(std::string("ieee_arithmetic_mp_for_ieee_") + m.op + "_" + f + "_");
    for (const char *family : {"quiet", "signaling"})
        for (const char *rel : {"eq", "ne", "gt", "ge", "lt", "le"})
            for (const char *k : kinds)
                names.push_back(std::string("__for_ieee_") + family + "_" + rel + "_" + k + "_");
    names.push_back("__for_out_of_range");
    // 30 is eight operations in three kinds, three rndmode names and three scalb names. 8 is the
    // integer conversions, 54 the module table, 36 two families of six relations in three kinds,
    // and 1 the last name. A name added above needs its group's count raised too.
    EXPECT_EQ(names.size(), 30u + 8u + 54u + 36u + 1u);
    // A null path gives a handle on the running program and the libraries loaded with it. Looking
    // names up at run time reports each missing one by name, where a direct reference would fail
    // the link.
    void *self = dlopen(nullptr, RTLD_NOW);
    for (const std::string &n : names) EXPECT_NE(dlsym(self, n.c_str()), nullptr) << n;
}

}  // namespace
