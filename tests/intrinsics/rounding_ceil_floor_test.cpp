// CEILING and FLOOR to the three integer kinds: the range test on the
// rounded value, the NaN results, the flags, and random arguments in and
// around every range against the C library's floor and ceil.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "kestle/intrinsics.h"

namespace {

// Every entry as (double) -> int64, with its result range and NaN result.
struct Entry {
    const char *name;
    // The result is widened to int64_t, so one table can hold and compare the three integer kinds.
    int64_t (*call)(double);   // the argument narrowed to REAL(4) first where the entry takes one
    bool single;
    bool ceiling;
    // lo is also the result expected when the rounded value lies outside [lo, hi]. The NaN result
    // equals lo for the 32-bit and 64-bit entries but is 0 for the 16-bit ones, hence its own
    // field.
    int64_t lo, hi, nan_result;
};

constexpr int64_t lo16 = INT16_MIN, hi16 = INT16_MAX, lo32 = INT32_MIN, hi32 = INT32_MAX;
constexpr int64_t lo64 = INT64_MIN, hi64 = INT64_MAX;

const Entry entries[] = {
    {"for_ceil4_v", [](double x) -> int64_t { return for_ceil4_v(static_cast<float>(x)); }, true, true, lo32, hi32, lo32},
    {"for_floor4_v", [](double x) -> int64_t { return for_floor4_v(static_cast<float>(x)); }, true, false, lo32, hi32, lo32},
    {"for_ceilk4_v", [](double x) -> int64_t { return for_ceilk4_v(static_cast<float>(x)); }, true, true, lo64, hi64, lo64},
    {"for_floork4_v", [](double x) -> int64_t { return for_floork4_v(static_cast<float>(x)); }, true, false, lo64, hi64, lo64},
    {"for_ceilh4_v", [](double x) -> int64_t { return for_ceilh4_v(static_cast<float>(x)); }, true, true, lo16, hi16, 0},
    {"for_floorh4_v", [](double x) -> int64_t { return for_floorh4_v(static_cast<float>(x)); }, true, false, lo16, hi16, 0},
    {"for_ceil8_v", [](double x) -> int64_t { return for_ceil8_v(x); }, false, true, lo32, hi32, lo32},
    {"for_floor8_v", [](double x) -> int64_t { return for_floor8_v(x); }, false, false, lo32, hi32, lo32},
    {"for_ceilk8_v", [](double x) -> int64_t { return for_ceilk8_v(x); }, false, true, lo64, hi64, lo64},
    {"for_floork8_v", [](double x) -> int64_t { return for_floork8_v(x); }, false, false, lo64, hi64, lo64},
    {"for_ceilh8_v", [](double x) -> int64_t { return for_ceilh8_v(x); }, false, true, lo16, hi16, 0},
    {"for_floorh8_v", [](double x) -> int64_t { return for_floorh8_v(x); }, false, false, lo16, hi16, 0},
};

const Entry &entry(const char *name) {
    for (const Entry &e : entries)
        if (strcmp(e.name, name) == 0) return e;
    // A name missing from the table stops the test program, so a misspelt case cannot pass
    // unnoticed.
    abort();
}

TEST(CeilingFloor, Cases) {
    struct Case {
        const char *name;
        double x;
        int64_t result;
    };
    // The range test applies after rounding: 2147483647.5 floors to 2147483647 and fits, while its
    // ceiling 2147483648 does not and gives lo32. At the low end -2147483648.9 has the ceiling
    // -2147483648, which fits, and that result equals the out-of-range one.
    const Case cases[] = {
        {"for_ceil4_v", 2.5, 3},
        {"for_ceil4_v", -2.5, -2},
        {"for_floor4_v", -2.5, -3},
        {"for_floor4_v", 2.0, 2},
        {"for_ceil4_v", 3.0e9, lo32},
        {"for_ceil4_v", 2147483648.0, lo32},
        {"for_floor4_v", -3.0e9, lo32},
        {"for_floor4_v", -2147483648.0, lo32},
        {"for_ceil4_v", -2147483648.0, lo32},
        {"for_floor8_v", 2147483647.5, hi32},
        {"for_floor8_v", 2147483648.0, lo32},
        {"for_floor8_v", -2147483648.5, lo32},
        {"for_ceil8_v", -2147483648.5, lo32},
        {"for_ceil8_v", -2147483648.9, lo32},
        {"for_ceil8_v", 2147483646.5, hi32},
        {"for_ceil8_v", 2147483647.5, lo32},
        {"for_floorh4_v", 32767.5, hi16},
        {"for_floorh4_v", 32768.0, lo16},
        {"for_ceilh8_v", -32768.5, lo16},
        {"for_ceilh8_v", -32767.5, -32767},
        {"for_ceilh8_v", 32767.25, lo16},
        {"for_floork8_v", -9223372036854775808.0, lo64},
        {"for_ceilk8_v", -9223372036854775808.0, lo64},
        {"for_ceilk8_v", 9223372036854774784.0, 9223372036854774784},
        {"for_floork8_v", 9223372036854775808.0, lo64},
        {"for_ceilk4_v", 9223372036854775808.0, lo64},
        {"for_floork4_v", -0.5, -1},
        {"for_ceilk4_v", -0.5, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(entry(c.name).call(c.x), c.result) << c.name << "(" << c.x << ")";
}

TEST(CeilingFloor, NaNsAndFlags) {
    for (const Entry &e : entries) {
        // Exception flags are sticky, so they are cleared before each group of calls whose flags
        // are checked.
        feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(e.call(NAN), e.nan_result) << e.name;
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID) << e.name << " of a NaN";
        feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(e.call(0x1p64), e.lo) << e.name;   // exact in both kinds
        // An out-of-range argument gives lo without raising a flag, unlike a NaN, which raises
        // invalid.
        EXPECT_EQ(e.call(-INFINITY), e.lo) << e.name;
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0) << e.name << " out of range";
        // No flag is set at this point, so inexact can come only from this call; 2.5 narrows to
        // REAL(4) exactly.
        EXPECT_EQ(e.call(2.5), e.ceiling ? 3 : 2) << e.name;
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INEXACT) << e.name << " of 2.5";
        feclearexcept(FE_ALL_EXCEPT);
        // An integral argument has the same ceiling and floor and loses nothing, so inexact must
        // stay clear.
        EXPECT_EQ(e.call(-7.0), -7) << e.name;
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0) << e.name << " of -7";
    }
}

TEST(CeilingFloor, RandomArgumentsAgreeWithTheCLibrary) {
    std::mt19937_64 rng(8106);
    for (const Entry &e : entries) {
        for (int i = 0; i < 4000; ++i) {
            // Around a bound of the range, or anywhere below 2^64.
            const double bound = (rng() & 1) ? static_cast<double>(e.lo) : static_cast<double>(e.hi);
            double x;
            // Two draws in three land near the bound: offsets run from -31.25 to 31.25 in steps of
            // 1/64, or from -64000 to 64000 in steps of 32 for the 64-bit kind, where neighbouring
            // doubles lie 1024 or more apart.
            if (rng() % 3 != 0) x = bound + (static_cast<double>(rng() % 4001) - 2000.0) / 64.0 * (e.hi > hi32 ? 2048 : 1);
            else x = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 70)) * ((rng() & 1) ? -1 : 1);
            // The expected value must start from what the entry receives. For example
            // 2147483615.75 narrows to 2147483648, whose ceiling is out of the 32-bit range,
            // although the ceiling of the double would fit.
            if (e.single) x = static_cast<float>(x);
            const double rounded = e.ceiling ? std::ceil(x) : std::floor(x);
            // Exact comparison against the kind's bounds, in long double.
            const bool fits = static_cast<long double>(rounded) >= static_cast<long double>(e.lo) &&
                              static_cast<long double>(rounded) <= static_cast<long double>(e.hi);
            // The cast is reached only when the value fits, since converting a double beyond
            // int64_t is undefined. A comparison in double would let 2^63 pass, because hi64
            // rounds up to it.
            const int64_t want = fits ? static_cast<int64_t>(rounded) : e.lo;
            ASSERT_EQ(e.call(x), want) << e.name << "(" << x << ")";
        }
    }
}

}  // namespace
