// The quiet and signaling IEEE comparisons: every relation over a set of
// special and ordinary operands of each kind, against the order of their
// exact values; the invalid flag each raises, and that none of them traps.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kestle/ieee.h"
#include "tests/intrinsics/ieee_arith_calls.h"
#include "tests/intrinsics/ieee_calls.h"
#include "tests/intrinsics/model_oracle.h"
#include "tests/kit/child.h"

namespace {

using namespace arithtest;
using Q = __float128;

// The shared signature lets one loop call each entry of a kind through a table.
template <class T>
using Comparison = int32_t (*)(const T *, const T *);

// A relation by the sign of x - y.
struct Relation {
    const char *name;
    // Only the sign of order counts, so a comparison result of any size will do.
    bool (*holds)(int order);
};
// The order must match each half of Family::entries, because every_relation pairs entry r with
// relations[r % 6].
const Relation relations[] = {
    {"eq", [](int o) { return o == 0; }}, {"ne", [](int o) { return o != 0; }},
    {"gt", [](int o) { return o > 0; }},  {"ge", [](int o) { return o >= 0; }},
    {"lt", [](int o) { return o < 0; }},  {"le", [](int o) { return o <= 0; }},
};

// quiet eq..le, then signaling eq..le.
template <class T>
struct Family;
template <>
struct Family<float> {
    // Entries 0 to 5 are quiet and 6 to 11 signaling, in the order of relations: entry 8 is the
    // signaling gt, as 8 % 6 is 2.
    static constexpr Comparison<float> entries[12] = {
        __for_ieee_quiet_eq_k4_,     __for_ieee_quiet_ne_k4_,     __for_ieee_quiet_gt_k4_,
        __for_ieee_quiet_ge_k4_,     __for_ieee_quiet_lt_k4_,     __for_ieee_quiet_le_k4_,
        __for_ieee_signaling_eq_k4_, __for_ieee_signaling_ne_k4_, __for_ieee_signaling_gt_k4_,
        __for_ieee_signaling_ge_k4_, __for_ieee_signaling_lt_k4_, __for_ieee_signaling_le_k4_,
    };
};
template <>
struct Family<double> {
    static constexpr Comparison<double> entries[12] = {
        __for_ieee_quiet_eq_k8_,     __for_ieee_quiet_ne_k8_,     __for_ieee_quiet_gt_k8_,
        __for_ieee_quiet_ge_k8_,     __for_ieee_quiet_lt_k8_,     __for_ieee_quiet_le_k8_,
        __for_ieee_signaling_eq_k8_, __for_ieee_signaling_ne_k8_, __for_ieee_signaling_gt_k8_,
        __for_ieee_signaling_ge_k8_, __for_ieee_signaling_lt_k8_, __for_ieee_signaling_le_k8_,
    };
};
template <>
struct Family<Q> {
    static constexpr Comparison<Q> entries[12] = {
        __for_ieee_quiet_eq_k16_,     __for_ieee_quiet_ne_k16_,     __for_ieee_quiet_gt_k16_,
        __for_ieee_quiet_ge_k16_,     __for_ieee_quiet_lt_k16_,     __for_ieee_quiet_le_k16_,
        __for_ieee_signaling_eq_k16_, __for_ieee_signaling_ne_k16_, __for_ieee_signaling_gt_k16_,
        __for_ieee_signaling_ge_k16_, __for_ieee_signaling_lt_k16_, __for_ieee_signaling_le_k16_,
    };
};

// An operand and where it stands: NaNs have no place; an infinity lies
// beyond every finite value, which is ordered by its exact value.
template <class T>
struct Operand {
    const char *name;
    T value;
    // signaling implies nan; the flag expected from the quiet forms depends on it.
    bool nan, signaling;
    int infinite;   // -1, 0, +1
};

// Both zeros are here because they must compare equal, and signaling NaNs of both signs because
// the sign must not matter.
template <class T>
std::vector<Operand<T>> operands() {
    using S = Special<T>;
    return {
        {"quiet NaN", S::quiet_nan(), true, false, 0}, {"signaling NaN", S::signaling_nan(), true, true, 0},
        {"-signaling NaN", S::signaling_nan(true), true, true, 0},
        {"+0", S::zero(), false, false, 0},           {"-0", S::zero(true), false, false, 0},
        {"+Inf", S::inf(), false, false, 1},          {"-Inf", S::inf(true), false, false, -1},
        {"HUGE", S::huge(), false, false, 0},         {"1.0", T(1), false, false, 0},
        {"-1.0", T(-1), false, false, 0},
    };
}

// Neither operand may be a NaN. The infinite ranks decide first: -Inf against HUGE is -1 against
// 0, so the result is -1.
template <class T>
int order(const Operand<T> &x, const Operand<T> &y) {
    if (x.infinite != y.infinite) return x.infinite < y.infinite ? -1 : 1;
    // Two infinities of the same sign are equal. They must be settled here, as an exact rational
    // cannot hold an infinity.
    if (x.infinite != 0) return 0;
    return cmp(modeltest::exact(x.value), modeltest::exact(y.value));
}

// Takes each ordered pair, an operand with itself included, through all twelve entries.
template <class T>
void every_relation() {
    const auto ops = operands<T>();
    for (const auto &x : ops) {
        for (const auto &y : ops) {
            for (int r = 0; r < 12; ++r) {
                const bool signaling_form = r >= 6;
                const Relation &rel = relations[r % 6];
                const bool unordered = x.nan || y.nan;
                // With a NaN on either side only ne holds, and order is not called at all. The
                // std::string makes this a comparison of text, not of pointers.
                const bool expected = unordered ? rel.name == std::string("ne") : rel.holds(order(x, y));
                // A signaling form raises invalid for any NaN, a quiet form only for a signaling
                // one: quiet NaN against 1.0 raises it in SIGNALING_EQ but not in QUIET_EQ.
                const bool invalid = signaling_form ? unordered : x.signaling || y.signaling;
                // Flags are sticky, so without this an earlier invalid would be charged to the
                // next call.
                feclearexcept(FE_ALL_EXCEPT);
                const int32_t v = Family<T>::entries[r](&x.value, &y.value);
                const std::string flags = ieeetest::flags();
                const std::string what = std::string(kind_name<T>()) + (signaling_form ? " SIGNALING_" : " QUIET_") +
                                         rel.name + "(" + x.name + ", " + y.name + ")";
                // REAL(4) and REAL(8) must return exactly 1 for true; for REAL(16) any nonzero
                // value passes.
                if (sizeof(T) < 16) EXPECT_EQ(v, expected ? 1 : 0) << what;
                else EXPECT_EQ(v != 0, expected) << what;
                // Invalid is the fourth of the five flags. Comparing the whole text also shows
                // that no other flag was raised.
                EXPECT_EQ(flags, invalid ? "0 0 0 -1 0" : "0 0 0 0 0") << what;
            }
        }
    }
}

TEST(IeeeCompare, EveryRelationOfEveryKindOverTheSpecialValues) {
    every_relation<float>();
    every_relation<double>();
    every_relation<Q>();
}

TEST(IeeeCompare, NoneTrapsWithInvalidHalting) {
    // Run in a child process, so that a trap would end the child and appear in r instead of
    // stopping the test program.
    const kit::ChildResult r = kit::run_child([] {
        ieeetest::set_halting(ieeetest::invalid, true);
        int32_t sum = 0;
        const float fn[] = {Special<float>::quiet_nan(), Special<float>::signaling_nan()};
        const double dn[] = {Special<double>::quiet_nan(), Special<double>::signaling_nan()};
        const Q qn[] = {Special<Q>::quiet_nan(), Special<Q>::signaling_nan()};
        for (int n = 0; n < 2; ++n)
            for (int e = 0; e < 12; ++e) {
                // REAL(4) and REAL(16) get one quiet and one signaling NaN, in both orders;
                // REAL(8) gets the same address twice, which must still compare unordered. The
                // REAL(16) result is reduced to 0 or 1 to keep the sum countable.
                sum += Family<float>::entries[e](&fn[n], &fn[1 - n]);
                sum += Family<double>::entries[e](&dn[n], &dn[n]);
                sum += Family<Q>::entries[e](&qn[n], &qn[1 - n]) != 0;
            }
        // Would trap here if a comparison had left an unmasked x87 exception pending.
        ieeetest::harmless_arithmetic();
        // The flag must read -1: invalid was raised even though halting on it did not stop the
        // child.
        printf("%d %d", sum, ieeetest::get_flag(ieeetest::invalid));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "12 -1");   // the two ne forms of each kind, each NaN
}

}  // namespace
