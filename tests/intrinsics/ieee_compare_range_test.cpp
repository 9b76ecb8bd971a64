// OUT_OF_RANGE: integers against integer and real molds, reals against the
// bounds of every integer kind (truncated and rounded, by exact
// arithmetic) and against the range of every real kind in every rounding
// mode; the caller's floating-point state, which no call may change, and
// no trap with the traps enabled.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/ieee.h"
#include "tests/intrinsics/ieee_arith_calls.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/intrinsics/model_oracle.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

using namespace arithtest;
using modeltest::exact;
using modeltest::hex_bits;
using modeltest::power_of_two;
using modeltest::rounded;
using Q = __float128;

constexpr int32_t int1 = 5, int2 = 7, int4 = 9, int8 = 11, real4 = 26, real8 = 48, real16 = 50;
constexpr int32_t integer_molds[] = {int1, int2, int4, int8};
constexpr int32_t real_molds[] = {real4, real8, real16};

int bits_of_mold(int32_t mold) { return mold == int1 ? 8 : mold == int2 ? 16 : mold == int4 ? 32 : 64; }

template <class T>
int32_t type_of() {
    return sizeof(T) == 4 ? real4 : sizeof(T) == 8 ? real8 : real16;
}

template <class T>
int32_t out_of_range(T x, int32_t mold, bool round = false) {
    return __for_out_of_range(&x, type_of<T>(), mold, round ? 1 : 0);
}

// The floating-point state a caller can see: both control words and all
// flags of both units.
struct State {
    uint16_t x87_control, x87_flags;
    uint32_t mxcsr;
    bool operator==(const State &) const = default;
};
State state_now() {
    return {kit::fpu::x87_control(), static_cast<uint16_t>(kit::fpu::x87_status() & 0x3F), kit::fpu::mxcsr()};
}
std::string text(const State &s) {
    char b[64];
    snprintf(b, sizeof b, "cw %04x sw %02x mxcsr %08x", s.x87_control, s.x87_flags, s.mxcsr);
    return b;
}

TEST(OutOfRange, IntegersAgainstIntegerAndRealMolds) {
    const struct {
        int64_t value;
        int32_t type, mold, expected;
    } cases[] = {
        {128, int2, int1, -1},       {-128, int2, int1, 0},
        {127, int2, int1, 0},        {-129, int4, int1, -1},
        {-1, int1, int1, 0},         {32768, int4, int2, -1},
        {-32768, int8, int2, 0},     {int64_t{1} << 31, int8, int4, -1},
        {INT32_MIN, int8, int4, 0},  {INT64_MIN, int8, int8, 0},
        {INT64_MAX, int8, real4, 0}, {INT64_MIN, int8, real16, 0},
        {300, int2, real4, 0},
    };
    for (const auto &c : cases) {
        // The value in the bytes of its own kind.
        unsigned char bytes[8] = {};
        memcpy(bytes, &c.value, c.type == int1 ? 1 : c.type == int2 ? 2 : c.type == int4 ? 4 : 8);
        ieeetest::set_flag(ieeetest::overflow, true);
        const State before = state_now();
        EXPECT_EQ(__for_out_of_range(bytes, c.type, c.mold, 0), c.expected)
            << c.value << " type " << c.type << " mold " << c.mold;
        EXPECT_EQ(__for_out_of_range(bytes, c.type, c.mold, 1), c.expected) << c.value << " with ROUND";
        EXPECT_TRUE(state_now() == before);
    }
}

// Reals around the bounds of every integer kind: truncated (or rounded
// halves away from zero) the value must lie in [-2^(n-1), 2^(n-1) - 1].
template <class T>
void integer_bounds() {
    const mpq_class offsets[] = {0, mpq_class(1, 4), mpq_class(1, 2), mpq_class(3, 4), 1, mpq_class(3, 2), 2};
    for (const int32_t mold : integer_molds) {
        const mpq_class bound = power_of_two(bits_of_mold(mold) - 1);
        for (const mpq_class &base :
             {mpq_class(bound), mpq_class(-bound), mpq_class(bound - 1), mpq_class(-bound - 1)}) {
            for (const mpq_class &offset : offsets) {
                for (const int side : {1, -1}) {
                    const mpq_class v = base + side * offset;
                    const T x = rounded<T>(v, kit::Round::nearest_even);
                    if (exact(x) != v) continue;  // not a value of this kind
                    mpz_class truncated, away;
                    mpz_tdiv_q(truncated.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
                    const mpq_class twice = abs(v) * 2 + 1;
                    mpz_fdiv_q(away.get_mpz_t(), twice.get_num_mpz_t(), twice.get_den_mpz_t());
                    mpz_fdiv_q_2exp(away.get_mpz_t(), away.get_mpz_t(), 1);
                    if (v < 0) away = -away;
                    const auto outside = [&](const mpz_class &n) { return n < -bound || n > bound - 1 ? -1 : 0; };
                    EXPECT_EQ(out_of_range(x, mold), outside(truncated))
                        << kind_name<T>() << " " << hex_bits(x) << " mold " << mold;
                    EXPECT_EQ(out_of_range(x, mold, true), outside(away))
                        << kind_name<T>() << " " << hex_bits(x) << " mold " << mold << " ROUND";
                }
            }
        }
        for (const T special :
             {Special<T>::quiet_nan(), Special<T>::signaling_nan(), Special<T>::inf(), Special<T>::inf(true)}) {
            EXPECT_EQ(out_of_range(special, mold), -1) << kind_name<T>() << " " << hex_bits(special);
            EXPECT_EQ(out_of_range(special, mold, true), -1) << kind_name<T>() << " " << hex_bits(special);
        }
    }
}

TEST(OutOfRange, RealsAgainstTheBoundsOfEveryIntegerKind) {
    integer_bounds<float>();
    integer_bounds<double>();
    integer_bounds<Q>();
    EXPECT_EQ(out_of_range(127.5f, int1), 0);
    EXPECT_EQ(out_of_range(127.5f, int1, true), -1);
    EXPECT_EQ(out_of_range(-128.5, int1), 0);
    EXPECT_EQ(out_of_range(-128.5, int1, true), -1);  // halves away from zero: -129
    EXPECT_EQ(out_of_range(0x1p63, int8), -1);
    EXPECT_EQ(out_of_range(-0x1p63, int8), 0);
}

template <class T>
bool is_infinite(T x) {
    return same_bits(x, Special<T>::inf()) || same_bits(x, Special<T>::inf(true));
}

// A finite real leaves a real kind when, rounded in the caller's mode as
// if the exponent were unbounded, it exceeds the kind's largest value: it
// rounds to an infinity there, or it reaches the power of two above the
// largest value (a directed mode then delivers the largest value, with
// overflow).  NaNs and infinities fit every real kind.
template <class M>
int32_t leaves(const mpq_class &v, kit::Round mode) {
    const mpq_class limit = power_of_two(modeltest::Format<M>::bias + 1);
    return is_infinite(rounded<M>(v, mode)) || abs(v) >= limit ? -1 : 0;
}

template <class T>
void real_ranges() {
    const T values[] = {T(1),
                        Special<T>::huge(),
                        Special<T>::huge(true),
                        Special<T>::min_subnormal(),
                        sizeof(T) > 4 ? T(1e300) : T(3e38f),
                        rounded<T>(exact(Special<float>::huge()) + power_of_two(102), kit::Round::nearest_even),
                        rounded<T>(-exact(Special<double>::huge()) - power_of_two(970), kit::Round::nearest_even)};
    const kit::Round modes[] = {kit::Round::nearest_even, kit::Round::down, kit::Round::up, kit::Round::toward_zero};
    for (int32_t code = 0; code < 4; ++code) {
        ieeetest::set_rounding(code);
        for (const T x : values) {
            if (is_infinite(x)) continue;  // a value beyond this kind's range
            const int32_t expected[] = {
                leaves<float>(exact(x), modes[code]),
                leaves<double>(exact(x), modes[code]),
                0,
            };
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(out_of_range(x, real_molds[m]), expected[m])
                    << kind_name<T>() << " " << hex_bits(x) << " mold " << real_molds[m] << " mode " << code;
        }
        for (const T special : {Special<T>::quiet_nan(), Special<T>::signaling_nan(), Special<T>::inf(true)})
            for (const int32_t mold : real_molds)
                EXPECT_EQ(out_of_range(special, mold), 0) << kind_name<T>() << " " << hex_bits(special);
    }
    ieeetest::set_rounding(0);
}

TEST(OutOfRange, RealsAgainstTheRangeOfEveryRealKindInTheCallersMode) {
    real_ranges<float>();
    real_ranges<double>();
    real_ranges<Q>();
    EXPECT_EQ(out_of_range(1.0e300, real4), -1);
    EXPECT_EQ(out_of_range(Special<float>::inf(), real4), 0);
    EXPECT_EQ(out_of_range(Special<Q>::huge(), real8), -1);
    // Any integer fits any real kind.
    const int64_t big = INT64_MAX;
    EXPECT_EQ(__for_out_of_range(&big, int8, real4, 1), 0);
}

// Every kind of call, from every caller's mode, with flags already set:
// the caller's state afterwards is exactly the one before.
void every_call_keeps(const char *what) {
    const double d_values[] = {1.0e300, 0x1p63, __builtin_nan(""), -128.5, 1e-300};
    const Q q_values[] = {Special<Q>::huge(), Special<Q>::signaling_nan(), 2.5};
    for (int32_t code = 0; code < 4; ++code) {
        ieeetest::set_rounding(code);
        for (const int32_t mold : {int1, int8, real4, real8}) {
            for (const int round : {0, 1}) {
                for (const double d : d_values) {
                    const State before = state_now();
                    (void)__for_out_of_range(&d, real8, mold, round);
                    ASSERT_TRUE(state_now() == before) << what << " REAL(8) " << d << " mold " << mold << ": "
                                                       << text(before) << " became " << text(state_now());
                }
                for (const Q q : q_values) {
                    const State before = state_now();
                    (void)__for_out_of_range(&q, real16, mold, round);
                    ASSERT_TRUE(state_now() == before) << what << " REAL(16) " << hex_bits(q) << " mold " << mold;
                }
                const float f = 3.0e9f;
                const State before = state_now();
                (void)__for_out_of_range(&f, real4, mold, round);
                ASSERT_TRUE(state_now() == before) << what << " REAL(4) mold " << mold;
            }
        }
    }
    ieeetest::set_rounding(0);
}

TEST(OutOfRange, TheCallersFlagsAndModesStayExactlyAsTheyWere) {
    feclearexcept(FE_ALL_EXCEPT);
    every_call_keeps("no flags");
    ieeetest::set_flag(ieeetest::inexact, true);
    ieeetest::set_flag(ieeetest::underflow, true);
    ieeetest::x87_divide_by_zero();  // a flag of the x87 unit as well
    every_call_keeps("flags set");
}

TEST(OutOfRange, TrialConversionsDoNotTrapWithTheTrapsEnabled) {
    const kit::ChildResult r = kit::run_child([] {
        ieeetest::set_halting(ieeetest::overflow | ieeetest::invalid | ieeetest::inexact, true);
        const double big = 1.0e300, nan = __builtin_nan("");
        const Q huge = Special<Q>::huge();
        const State before = state_now();
        const int32_t a = __for_out_of_range(&big, real8, real4, 0);
        const int32_t b = __for_out_of_range(&nan, real8, int4, 1);
        const int32_t c = __for_out_of_range(&huge, real16, real8, 0);
        const bool same = state_now() == before;
        ieeetest::harmless_arithmetic();
        printf("%d %d %d %d", a, b, c, same ? 1 : 0);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "-1 -1 -1 1");
}

}  // namespace
