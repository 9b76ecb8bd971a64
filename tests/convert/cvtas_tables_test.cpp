// The power-of-ten tables and their accessors (shared with the
// decimal-to-binary engine) against exact rationals: every entry is 10^k
// rounded to nearest, every assembled power lies within the error its count
// of rounded parts claims, and the constant records hold the values they name.

#include <gtest/gtest.h>
#include <gmpxx.h>
#include <quadmath.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "convert/cvtas_pow10.h"
#include "kestle/cvtas.h"

namespace {

using kestle::cvtas_u128;

// The import takes the words least significant first, each in native byte order, so w[0] must hold
// the low half. Swapping the two would silently exchange the halves in every later comparison.
mpz_class mpz_of(cvtas_u128 v) {
    mpz_class z;
    const uint64_t w[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    mpz_import(z.get_mpz_t(), 2, -1, 8, 0, 0, w);
    return z;
}

// The value must be nonnegative and below 2^128: the export ignores the sign, and a longer number
// would write past w.
cvtas_u128 to_u128(const mpz_class &z) {
    // The export writes just the words the number needs and none for zero, so the array starts at
    // zero to keep the upper half defined for small values.
    uint64_t w[2] = {0, 0};
    mpz_export(w, nullptr, -1, 8, 0, 0, z.get_mpz_t());
    return (static_cast<cvtas_u128>(w[1]) << 64) | w[0];
}

// 10^k as num / den.
struct PowerOfTen {
    // One of the two stays 1 and the other becomes 10^|k|, so both are positive integers and a
    // negative k needs no division: k = -3 gives 1 / 1000.
    mpz_class num = 1, den = 1;
    explicit PowerOfTen(int k) {
        mpz_ui_pow_ui((k < 0 ? den : num).get_mpz_t(), 10, static_cast<unsigned long>(k < 0 ? -k : k));
    }
};

// 10^k to `bits` bits, rounded to nearest: the mantissa and b with
// 10^k ~ m * 2^(b - bits), 2^(bits - 1) <= m < 2^bits.
struct Exact {
    mpz_class m;
    // With 64 bits, 10^0 has d = 0 and reaches its bound, so b = 1, the shift is 63 and m = 2^63.
    // For 10^-1 the lengths are 1 and 4, so d = -3; 8 >= 10 fails, b stays -3, and m is 2^67 / 10
    // rounded, which is 0xCCCCCCCCCCCCCCCD.
    long b;
    Exact(int k, int bits) {
        const PowerOfTen t(k);
        mpz_class num = t.num, den = t.den;
        // 2^(b - 1) <= num / den < 2^b: b is the length difference or one less.
        const long d = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
                       static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2));
        // Tests num / den >= 2^d without dividing, by shifting whichever side keeps the shift
        // count nonnegative.
        const bool reaches = d >= 0 ? num >= (den << static_cast<mp_bitcnt_t>(d))
                                    : (num << static_cast<mp_bitcnt_t>(-d)) >= den;
        b = reaches ? d + 1 : d;
        const long shift = bits - b;   // m = num * 2^shift / den, rounded
        if (shift >= 0) {
            num <<= static_cast<mp_bitcnt_t>(shift);
        } else {
            den <<= static_cast<mp_bitcnt_t>(-shift);
        }
        mpz_class r;
        mpz_fdiv_qr(m.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
        // Comparing twice the remainder with the divisor places the dropped part against one half
        // exactly. For 2^67 / 10 the remainder is 8, and 16 > 10 rounds up; an exact tie goes to
        // the even mantissa.
        const int half = sgn((r << 1) - den);
        if (half > 0 || (half == 0 && mpz_odd_p(m.get_mpz_t()))) ++m;
        if (mpz_sizeinbase(m.get_mpz_t(), 2) > static_cast<size_t>(bits)) {   // rounded up to 2^bits
            // At this point m is exactly 2^bits, so halving it drops no set bit, and raising b
            // keeps the value the same.
            m >>= 1;
            ++b;
        }
    }
};

// |m * 2^(b - bits) - 10^k| / 10^k, as a multiple of 2^-bits, rounded up:
// |m * 2^b - 10^k * 2^bits| / 10^k exactly, then to the double above.
double error_units(cvtas_u128 m, long b, int k, int bits) {
    const PowerOfTen t(k);
    mpz_class num = mpz_of(m) * t.den, den = t.num;   // m * 2^b / 10^k = num / den
    if (b >= 0) {
        num <<= static_cast<mp_bitcnt_t>(b);
    } else {
        den <<= static_cast<mp_bitcnt_t>(-b);
    }
    // For k = -1 with the 64-bit mantissa 0xCCCCCCCCCCCCCCCD and b = -3, num is 2^67 + 2 and den
    // is 8, so the difference is 2 and the error 2 / 8 = 0.25.
    mpq_class err(abs(num - (den << static_cast<mp_bitcnt_t>(bits))), den);
    // GMP's rational comparison expects lowest terms, and the constructor does not reduce the pair
    // it is given.
    err.canonicalize();
    double d = err.get_d();   // toward zero
    // Stepping up keeps the conversion from hiding an error just over a limit. An exact zero is
    // left alone, so callers may test for 0.0.
    if (mpq_class(d) < err) d = std::nextafter(d, HUGE_VAL);
    return d;
}

TEST(PowerTables, SixtyFourBitEntriesAreTenToTheKRounded) {
    // The arrays run in parallel: m[i] and b[i] must belong to the exponent ks[i]. The trace names
    // the table and the power, since the index alone would not identify a failure.
    auto check = [](const uint64_t *m, const int16_t *b, const int *ks, int n, const char *name) {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(std::string(name) + " 10^" + std::to_string(ks[i]));
            const Exact e(ks[i], 64);
            EXPECT_EQ(m[i], static_cast<uint64_t>(to_u128(e.m)));
            EXPECT_EQ(b[i], e.b);
        }
    };
    int main[95];
    // Entry i holds 10^(i - 47), which puts 10^0 at index 47 and 10^-1 at 46.
    for (int k = -47; k <= 47; ++k) main[k + 47] = k;
    check(kestle::cvtas_pten_64, kestle::cvtas_pten_64_bexp, main, 95, "main");
    // These exponents follow no fixed step, so they are listed in table order; a change to the
    // table's entries needs the same change here.
    const int tiny[] = {-25, -53, -81, -104, -132, -157, -184, -210, -233, -261, -289, -314, -342, -367, -395};
    check(kestle::cvtas_tiny_pten_64, kestle::cvtas_tiny_pten_64_bexp, tiny, 15, "tiny");
    const int huge[] = {27, 55, 77, 105, 133, 161, 188, 214, 242, 269, 297, 320, 345};
    check(kestle::cvtas_huge_pten_64, kestle::cvtas_huge_pten_64_bexp, huge, 13, "huge");
    // Spot values readers rely on.
    EXPECT_EQ(kestle::cvtas_pten_64[47], 0x8000000000000000ull);
    EXPECT_EQ(kestle::cvtas_pten_64_bexp[47], 1);
    EXPECT_EQ(kestle::cvtas_pten_64[46], 0xCCCCCCCCCCCCCCCDull);
    EXPECT_EQ(kestle::cvtas_pten_64_bexp[46], -3);
}

TEST(PowerTables, HundredTwentyEightBitEntriesAreTenToTheKRounded) {
    auto check = [](const kestle::cvtas_mant128 *m, const int16_t *b, const int *ks, int n, const char *name) {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(std::string(name) + " 10^" + std::to_string(ks[i]));
            const Exact e(ks[i], 128);
            // A mismatch shows just the traced power, not the two 128-bit values.
            EXPECT_TRUE(kestle::cvtas_make_u128(m[i].hi, m[i].lo) == to_u128(e.m));
            EXPECT_EQ(b[i], e.b);
        }
    };
    int main[27];
    // This table covers negative exponents alone: index 0 is 10^-27 and index 26 is 10^-1.
    for (int k = -27; k <= -1; ++k) main[k + 27] = k;
    check(kestle::cvtas_pten_128, kestle::cvtas_pten_128_bexp, main, 27, "main");
    const int tiny[] = {-53, -108, -164, -219, -274, -327, -379, -425, -479, -534};
    check(kestle::cvtas_tiny_pten_128, kestle::cvtas_tiny_pten_128_bexp, tiny, 10, "tiny");
    const int huge[] = {55, 110, 165, 219, 275, 315, 369, 425, 478, 534};
    check(kestle::cvtas_huge_pten_128, kestle::cvtas_huge_pten_128_bexp, huge, 10, "huge");
    const int tt[] = {-512, -1024, -2048, -4096}, hh[] = {512, 1024, 2048, 4096};
    check(kestle::cvtas_tiny_tiny_pten_128, kestle::cvtas_tiny_tiny_pten_128_bexp, tt, 4, "tiny tiny");
    check(kestle::cvtas_huge_huge_pten_128, kestle::cvtas_huge_huge_pten_128_bexp, hh, 4, "huge huge");
    // Index 3 is 10^4096. 4096 * log2(10) is about 13606.6, so the power lies between 2^13606 and
    // 2^13607 and its b is 13607.
    EXPECT_EQ(kestle::cvtas_huge_huge_pten_128_bexp[3], 13607);
}

TEST(PowerTables, BinaryEntriesAreTheNearestDoubles) {
    for (int k = -47; k <= 47; ++k) {
        const std::string text = "1e" + std::to_string(k);
        // The reference is the C library's reading of the decimal text, so this comparison expects
        // the rounding mode to be to nearest.
        EXPECT_EQ(kestle::cvtas_pten_t[k + 47], std::strtod(text.c_str(), nullptr)) << text;
    }
    // One slot past 10^47, which sits at index 94, the table holds a zero.
    EXPECT_EQ(kestle::cvtas_pten_t[95], 0.0);
    const int tiny[] = {22, 45, 66, 85, 107, 127, 150, 173, 187, 206, 220, 243, 266, 289, 305, 306, 307};
    for (int i = 0; i < 17; ++i) {
        const std::string text = "1e-" + std::to_string(tiny[i]);
        EXPECT_EQ(kestle::cvtas_tiny_pten_t[i], std::strtod(text.c_str(), nullptr)) << text;
    }
    const int huge[] = {22, 43, 65, 86, 109, 132, 155, 177, 180, 203, 220, 240, 263, 286, 307};
    for (int i = 0; i < 15; ++i) {
        const std::string text = "1e" + std::to_string(huge[i]);
        EXPECT_EQ(kestle::cvtas_huge_pten_t[i], std::strtod(text.c_str(), nullptr)) << text;
    }
    // 10^19 is the largest power of ten below 2^64, and powers of ten through 10^22 are exact in
    // binary64, so the cast drops nothing.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kestle::cvtas_pten_word[i], static_cast<uint64_t>(std::pow(10.0, i)));
}

TEST(PowerTables, MapWordsNameTheirEntries) {
    // The first buckets as documented; every nonzero word names an entry of
    // its own table whose magnitude is T.
    const uint16_t *tiny = kestle::cvtas_tiny_pten_t_map, *huge = kestle::cvtas_huge_pten_t_map;
    // A map word keeps the magnitude T above its low five bits and the table index within them: T
    // = 45 at index 1 is 45 * 32 + 1 = 1441.
    const int want_tiny[7] = {22, 22, 22, 45, 45, 45, 66};
    for (int j = 0; j < 7; ++j) EXPECT_EQ(tiny[j] >> 5, want_tiny[j]) << j;
    for (int j = 0; j < 6; ++j) EXPECT_EQ(huge[j] >> 5, 22) << j;
    EXPECT_EQ(huge[6] >> 5, 43);
    // Zero words name no entry and are skipped. For the rest, the index and the magnitude must
    // agree: the indexed value has to be the power that the upper bits spell.
    for (uint16_t w : kestle::cvtas_tiny_pten_t_map)
        if (w) {
            EXPECT_EQ(kestle::cvtas_tiny_pten_t[w & 31], std::strtod(("1e-" + std::to_string(w >> 5)).c_str(), nullptr));
        }
    for (uint16_t w : kestle::cvtas_huge_pten_t_map)
        if (w) {
            EXPECT_EQ(kestle::cvtas_huge_pten_t[w & 31], std::strtod(("1e" + std::to_string(w >> 5)).c_str(), nullptr));
        }
}

// The error counts the scaling paths rely on.
TEST(PowerAccessors, SixtyFourBitPowersAreWithinTheirCount) {
    for (int k = kestle::cvtas_pow10_64_min; k <= kestle::cvtas_pow10_64_max; ++k) {
        const kestle::cvtas_p64 p = kestle::cvtas_pow10_64(k);
        // The top bit must be set, because the one-unit bound for each rounded part holds only for
        // a normalized mantissa.
        ASSERT_TRUE(p.m >> 63) << k;
        const double err = error_units(p.m, p.b, k, 64);
        EXPECT_LE(err, p.rounded) << "10^" << k;
        // A count of zero claims that the power is exact, not merely close.
        if (p.rounded == 0) {
            EXPECT_EQ(err, 0.0) << "10^" << k;
        }
    }
}

TEST(PowerAccessors, HundredTwentyEightBitPowersAreWithinTheirCount) {
    // Every exponent from -599 to 600 is tried, and beyond that every seventh: -606 steps to -599,
    // 600 steps to 607, and the last one tried is 5094.
    for (int k = -5100; k <= 5100; k += (k > -600 && k < 600) ? 1 : 7) {
        const kestle::cvtas_p128 p = kestle::cvtas_pow10_128(k);
        ASSERT_TRUE(p.m >> 127) << k;
        const double err = error_units(p.m, p.b, k, 128);
        EXPECT_LE(err, p.rounded) << "10^" << k;
        // 10^k is 5^k * 2^k, so it is exact when 5^k fits the mantissa. 5^55 has 128 bits and
        // fits; 5^56 needs 131.
        if (k >= 0 && k <= 55) {
            EXPECT_EQ(p.rounded, 0) << "10^" << k;
        }
        if (p.rounded == 0) {
            EXPECT_EQ(err, 0.0) << "10^" << k;
        }
    }
}

TEST(PowerAccessors, BinaryPowersAreWithinTheirCountInEveryRoundingMode) {
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (int k = -kestle::cvtas_pow10_t_max; k <= kestle::cvtas_pow10_t_max; ++k) {
            // The mode is in force for the accessor's call alone. It goes back to nearest before
            // the measurement, so that the check's own arithmetic is not affected.
            std::fesetround(mode);
            const kestle::cvtas_p_t p = kestle::cvtas_pow10_t(k);
            std::fesetround(FE_TONEAREST);
            int e;
            const double frac = std::frexp(p.value, &e);   // value = frac * 2^e, frac in [0.5, 1)
            // The scaled fraction lies in [2^63, 2^64) and has 53 significant bits, so the cast is
            // exact and e serves as the b that error_units expects.
            const uint64_t m = static_cast<uint64_t>(std::ldexp(frac, 64));
            // In units of 2^-64 relative: entries 2^-53 = 2048 each, products 2^-52 = 4096.
            const double err = error_units(m, e, k, 64);
            // An entry rounded to nearest is off by half a unit in the last place, a product under
            // a directed mode by up to a whole one. One rounded entry and one product thus allow
            // 2048 + 4096 + 1 = 6145 units.
            EXPECT_LE(err, 2048.0 * p.rounded + 4096.0 * p.products + 1) << "10^" << k << " mode " << mode;
        }
    }
}

TEST(ConstantRecords, HoldTheValuesTheyName) {
    // Comparing bit patterns tells -0.0 from 0.0, which == on the values would not.
    auto bits64 = [](double d) {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        return b;
    };
    auto bits32 = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // In each pair index 0 is the positive value and index 1 the negative one.
    EXPECT_EQ(cvtas_globals_t.max_finite[0], bits64(DBL_MAX));
    EXPECT_EQ(cvtas_globals_t.max_finite[1], bits64(-DBL_MAX));
    EXPECT_EQ(cvtas_globals_t.min_subnormal[0], bits64(DBL_TRUE_MIN));
    EXPECT_EQ(cvtas_globals_t.max_subnormal[0], bits64(std::nextafter(DBL_MIN, 0.0)));
    // The value just below 2 * DBL_MIN has exponent field 1 and every fraction bit set.
    EXPECT_EQ(cvtas_globals_t.max_exponent_one[0], bits64(std::nextafter(2 * DBL_MIN, 0.0)));
    EXPECT_EQ(cvtas_globals_t.infinity[1], bits64(-HUGE_VAL));
    EXPECT_EQ(cvtas_globals_t.zero[1], bits64(-0.0));
    EXPECT_EQ(cvtas_globals_s.max_finite[0], bits32(FLT_MAX));
    EXPECT_EQ(cvtas_globals_s.min_normal[1], bits32(-FLT_MIN));
    EXPECT_EQ(cvtas_globals_s.min_subnormal[0], bits32(FLT_TRUE_MIN));
    // A NaN is unequal to itself, so its pattern is checked instead: sign set, exponent all ones,
    // top fraction bit set.
    EXPECT_EQ(cvtas_globals_s.quiet_nan[1], 0xFFC00000u);
    // The binary32 threshold: it rounds to the largest binary32, the next
    // binary64 above it overflows.
    double threshold;
    std::memcpy(&threshold, &cvtas_globals_t.binary32_threshold, 8);
    // FLT_MAX is 2^128 - 2^104, and halfway to 2^128 is 2^128 - 2^103. That tie goes to the even
    // side and overflows, so the threshold is the binary64 just below it; this check and the next
    // pin it from both sides.
    EXPECT_EQ(static_cast<float>(threshold), FLT_MAX);
    EXPECT_TRUE(std::isinf(static_cast<float>(std::nextafter(threshold, HUGE_VAL))));
    auto quad = [](const cvtas_quad_bits &q) {
        __float128 v;
        std::memcpy(&v, &q, 16);
        return v;
    };
    EXPECT_TRUE(quad(cvtas_globals_x.max_finite[0]) == FLT128_MAX);
    EXPECT_TRUE(quad(cvtas_globals_x.max_finite[1]) == -FLT128_MAX);
    EXPECT_TRUE(quad(cvtas_globals_x.min_normal[0]) == FLT128_MIN);
    EXPECT_TRUE(quad(cvtas_globals_x.min_subnormal[0]) == FLT128_DENORM_MIN);
    // Both operands are multiples of the smallest subnormal, so the subtraction is exact.
    EXPECT_TRUE(quad(cvtas_globals_x.max_subnormal[0]) == FLT128_MIN - FLT128_DENORM_MIN);
    EXPECT_TRUE(isinfq(quad(cvtas_globals_x.infinity[1])) && quad(cvtas_globals_x.infinity[1]) < 0);
    EXPECT_TRUE(isnanq(quad(cvtas_globals_x.quiet_nan[0])));
}

}  // namespace
