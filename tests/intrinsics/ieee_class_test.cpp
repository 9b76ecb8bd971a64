// Classification of the three real kinds and IEEE_VALUE, one table per
// kind over bit patterns; nothing may raise a flag, a signaling NaN
// included.

#include <fenv.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kestle/ieee.h"

namespace {

// A value of each kind by its bits, and the entries of that kind.
struct Kind4 {
    using real = float;
    // The high half is unused here and the low one is cut to 32 bits. memcpy moves the pattern as
    // it stands; a numeric conversion would change the value and could quiet a signaling NaN.
    static real of(uint64_t, uint64_t bits) {
        const auto b = static_cast<uint32_t>(bits);
        real x;
        memcpy(&x, &b, sizeof x);
        return x;
    }
    // The entries go by the same names in each kind, so check and check_signbit are written once
    // and reach them through K.
    static constexpr auto fp_class = for_fp_class_s_;
    static constexpr auto is_nan = for_is_nan_s_;
    static constexpr auto ieee_class = ieee_arithmetic_mp_for_ieee_class_k4_;
    static constexpr auto ieee_is_nan = ieee_arithmetic_mp_for_ieee_is_nan_k4_;
    static constexpr auto is_negative = ieee_arithmetic_mp_for_ieee_is_negative_k4_;
    static constexpr auto is_normal = ieee_arithmetic_mp_for_ieee_is_normal_k4_;
    static constexpr auto is_finite = ieee_arithmetic_mp_for_ieee_is_finite_k4_;
    static constexpr auto signbit = ieee_arithmetic_mp_for_ieee_signbit_k4_;
};
struct Kind8 {
    using real = double;
    // The low word is the whole value here, so it is copied without narrowing.
    static real of(uint64_t, uint64_t bits) {
        real x;
        memcpy(&x, &bits, sizeof x);
        return x;
    }
    static constexpr auto fp_class = for_fp_class_t_;
    static constexpr auto is_nan = for_is_nan_t_;
    static constexpr auto ieee_class = ieee_arithmetic_mp_for_ieee_class_k8_;
    static constexpr auto ieee_is_nan = ieee_arithmetic_mp_for_ieee_is_nan_k8_;
    static constexpr auto is_negative = ieee_arithmetic_mp_for_ieee_is_negative_k8_;
    static constexpr auto is_normal = ieee_arithmetic_mp_for_ieee_is_normal_k8_;
    static constexpr auto is_finite = ieee_arithmetic_mp_for_ieee_is_finite_k8_;
    static constexpr auto signbit = ieee_arithmetic_mp_for_ieee_signbit_k8_;
};
struct Kind16 {
    using real = __float128;
    static real of(uint64_t high, uint64_t low) {
        // The low half goes first because x86 is little-endian; swapped, the sign and exponent
        // would land in the fraction.
        const uint64_t b[2] = {low, high};
        real x;
        memcpy(&x, b, sizeof x);
        return x;
    }
    static constexpr auto fp_class = for_fp_class_x_;
    static constexpr auto is_nan = for_is_nan_x_;
    static constexpr auto ieee_class = ieee_arithmetic_mp_for_ieee_class_k16_;
    static constexpr auto ieee_is_nan = ieee_arithmetic_mp_for_ieee_is_nan_k16_;
    static constexpr auto is_negative = ieee_arithmetic_mp_for_ieee_is_negative_k16_;
    static constexpr auto is_normal = ieee_arithmetic_mp_for_ieee_is_normal_k16_;
    static constexpr auto is_finite = ieee_arithmetic_mp_for_ieee_is_finite_k16_;
    static constexpr auto signbit = ieee_arithmetic_mp_for_ieee_signbit_k16_;
};

struct Case {
    const char *what;
    uint64_t high, low;   // REAL(16): both halves; the others: the bits in low
    // The class code expected: 0 signaling NaN, 1 quiet NaN, then pairs of positive and negative:
    // 2 and 3 infinite, 4 and 5 normal, 6 and 7 subnormal, 8 and 9 zero.
    int32_t cls;
};

// Works out every expected answer from the class code alone, so a new row needs only its bits and
// cls. For -0, cls 9 gives not a NaN, negative, normal and finite.
template <class K>
void check(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        const typename K::real x = K::of(c.high, c.low);
        // Cleared only once x is built, so the check that ends the pass sees just what the entries
        // raised.
        feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(K::fp_class(&x), c.cls) << c.what;
        // -5 is no class code, so an entry that returned the right address without storing a
        // result would still fail.
        int32_t cls = -5;
        EXPECT_EQ(K::ieee_class(&cls, &x), &cls) << c.what;
        EXPECT_EQ(cls, c.cls) << c.what;
        const bool nan = c.cls <= 1;
        // From 2 up the odd codes are the negative ones. Code 1 is odd as well but means a quiet
        // NaN, hence the first condition: a NaN is not negative, even with its sign bit set.
        const bool negative = c.cls > 1 && (c.cls & 1) != 0;
        EXPECT_EQ(K::is_nan(&x), nan ? -1 : 0) << c.what;
        EXPECT_EQ(K::ieee_is_nan(&x), nan ? -1 : 0) << c.what;
        EXPECT_EQ(K::is_negative(&x), negative ? -1 : 0) << c.what;
        // Zeros, codes 8 and 9, count as normal; subnormals, 6 and 7, do not, though they are
        // finite below.
        EXPECT_EQ(K::is_normal(&x), (c.cls >= 4 && c.cls <= 5) || c.cls >= 8 ? -1 : 0) << c.what;
        EXPECT_EQ(K::is_finite(&x), c.cls >= 4 ? -1 : 0) << c.what;
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0) << c.what;
    }
}

// The sign bit of each case, for SIGNBIT: the top bit of its bits.
template <class K>
void check_signbit(const Case *cases, size_t n, int top) {
    for (size_t i = 0; i < n; ++i) {
        const typename K::real x = K::of(cases[i].high, cases[i].low);
        // For top 127 the sign is bit 63 of the high word. NaNs are not exempt here: the REAL(4)
        // -qNaN, 0xFFC00001, has bit 31 set and must give -1, while check expects 0 from
        // is_negative for it.
        const uint64_t word = top == 127 ? cases[i].high : cases[i].low;
        const int bit = top == 127 ? 63 : top;
        EXPECT_EQ(K::signbit(&x), ((word >> bit) & 1) != 0 ? -1 : 0) << cases[i].what;
    }
}

// Patterns at the edges between classes: 0x807FFFFF is followed directly by -min normal,
// 0x80800000. Bit 22 tells a quiet NaN from a signaling one, so 0xFFA00000, whose only fraction
// bit is 21, is signaling.
const Case cases4[] = {
    {"+0", 0, 0x00000000, 8},          {"-0", 0, 0x80000000, 9},
    {"+Inf", 0, 0x7F800000, 2},        {"-Inf", 0, 0xFF800000, 3},
    {"min subnormal", 0, 0x00000001, 6}, {"-max subnormal", 0, 0x807FFFFF, 7},
    {"min normal", 0, 0x00800000, 4},  {"-min normal", 0, 0x80800000, 5},
    {"1", 0, 0x3F800000, 4},           {"-max", 0, 0xFF7FFFFF, 5},
    {"sNaN", 0, 0x7F800001, 0},        {"-sNaN", 0, 0xFFA00000, 0},
    {"qNaN", 0, 0x7FC00000, 1},        {"-qNaN", 0, 0xFFC00001, 1},
};
// The quiet bit is bit 51 here: 0xFFF4000000000000 has only bit 50 of the fraction set and is
// signaling.
const Case cases8[] = {
    {"+0", 0, 0, 8},
    {"-0", 0, 0x8000000000000000, 9},
    {"+Inf", 0, 0x7FF0000000000000, 2},
    {"-Inf", 0, 0xFFF0000000000000, 3},
    {"min subnormal", 0, 1, 6},
    {"-min subnormal", 0, 0x8000000000000001, 7},
    {"min normal", 0, 0x0010000000000000, 4},
    {"-min normal", 0, 0x8010000000000000, 5},
    {"sNaN", 0, 0x7FF0000000000001, 0},
    {"-sNaN", 0, 0xFFF4000000000000, 0},
    {"qNaN", 0, 0x7FF8000000000000, 1},
    {"-qNaN", 0, 0xFFF8000000000000, 1},
};
// The quiet bit is bit 47 of the high half. The sNaN rows with a single bit at 0, 32 or 64 differ
// from +Inf in that bit alone, so a test that skipped part of the fraction would call them
// infinite.
const Case cases16[] = {
    {"+0", 0, 0, 8},
    {"-0", 0x8000000000000000, 0, 9},
    {"+Inf", 0x7FFF000000000000, 0, 2},
    {"-Inf", 0xFFFF000000000000, 0, 3},
    {"min subnormal", 0, 1, 6},
    {"-subnormal of the high half", 0x8000000100000000, 0, 7},
    {"min normal", 0x0001000000000000, 0, 4},
    {"-min normal", 0x8001000000000000, 0, 5},
    {"sNaN, lowest fraction bit only", 0x7FFF000000000000, 1, 0},
    {"sNaN, bit 32 only", 0x7FFF000000000000, 1ull << 32, 0},
    {"sNaN, bit 64 only", 0x7FFF000000000001, 0, 0},
    {"-sNaN", 0xFFFF400000000000, 0, 0},
    {"qNaN", 0x7FFF800000000000, 0, 1},
    {"-qNaN", 0xFFFF800000000000, 5, 1},
};

TEST(IeeeClass, Real4) {
    check<Kind4>(cases4, std::size(cases4));
    check_signbit<Kind4>(cases4, std::size(cases4), 31);
}
TEST(IeeeClass, Real8) {
    check<Kind8>(cases8, std::size(cases8));
    check_signbit<Kind8>(cases8, std::size(cases8), 63);
}
TEST(IeeeClass, Real16) {
    check<Kind16>(cases16, std::size(cases16));
    check_signbit<Kind16>(cases16, std::size(cases16), 127);
}

TEST(IeeeClass, ClassComparisons) {
    // a and b are equal but separate variables, so the values must be compared and not the
    // addresses.
    const int32_t a = 6, b = 6, c = 7;
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_class_eq_(&a, &b), -1);
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_class_eq_(&a, &c), 0);
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_class_neq_(&a, &c), -1);
    EXPECT_EQ(ieee_arithmetic_mp_for_ieee_class_neq_(&a, &b), 0);
}

// IEEE_VALUE by class code: the bit patterns of the three kinds, and each
// value classifies as the class asked for.
TEST(IeeeValue, BitPatternsOfEachClass) {
    struct Row {
        uint32_t b4;
        uint64_t b8;
        uint64_t high16, low16;
    };
    // The index is the class code, so the order of the rows must not change. Normal is represented
    // by 1 and -1, subnormal by the largest one of each sign.
    const Row rows[] = {
        {0x7FA00000, 0x7FF4000000000000, 0x7FFF400000000000, 0},
        {0x7FC00000, 0x7FF8000000000000, 0x7FFF800000000000, 0},
        {0x7F800000, 0x7FF0000000000000, 0x7FFF000000000000, 0},
        {0xFF800000, 0xFFF0000000000000, 0xFFFF000000000000, 0},
        {0x3F800000, 0x3FF0000000000000, 0x3FFF000000000000, 0},
        {0xBF800000, 0xBFF0000000000000, 0xBFFF000000000000, 0},
        {0x007FFFFF, 0x000FFFFFFFFFFFFF, 0x0000FFFFFFFFFFFF, ~0ull},
        {0x807FFFFF, 0x800FFFFFFFFFFFFF, 0x8000FFFFFFFFFFFF, ~0ull},
        {0, 0, 0, 0},
        {0x80000000, 0x8000000000000000, 0x8000000000000000, 0},
    };
    // The loop runs past both ends of the table: -1, 10 and 11 are no class codes and must give +0
    // in each kind.
    for (int32_t code = -1; code <= 11; ++code) {
        const Row want = code >= 0 && code <= 9 ? rows[code] : Row{0, 0, 0, 0};
        const float x4 = 5;
        const double x8 = 5;
        const __float128 x16 = 5;
        feclearexcept(FE_ALL_EXCEPT);
        const float v4 = ieee_arithmetic_mp_for_ieee_value_k4_(&x4, &code);
        const double v8 = ieee_arithmetic_mp_for_ieee_value_k8_(&x8, &code);
        __float128 v16;
        // Filled with a pattern no row expects, so bytes the REAL(16) entry left unwritten would
        // show.
        memset(&v16, 0xA5, sizeof v16);
        ieee_arithmetic_mp_for_ieee_value_k16_(&v16, &x16, &code);
        uint32_t b4;
        uint64_t b8, b16[2];
        // The results are compared as bits, since by value a NaN differs from itself and -0 equals
        // +0.
        memcpy(&b4, &v4, 4);
        memcpy(&b8, &v8, 8);
        memcpy(b16, &v16, 16);
        EXPECT_EQ(b4, want.b4) << code;
        EXPECT_EQ(b8, want.b8) << code;
        EXPECT_EQ(b16[1], want.high16) << code;
        EXPECT_EQ(b16[0], want.low16) << code;
        // Only valid codes can come back from the classifiers; the +0 given for the others has
        // class 8.
        if (code >= 0 && code <= 9) {
            EXPECT_EQ(for_fp_class_s_(&v4), code);
            EXPECT_EQ(for_fp_class_t_(&v8), code);
            EXPECT_EQ(for_fp_class_x_(&v16), code);
        }
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0) << code;
    }
}

}  // namespace
