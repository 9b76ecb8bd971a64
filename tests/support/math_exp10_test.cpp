// Powers of ten, the cotangent and the REAL(16) integer power of the math
// library's additions: exact whole powers, the error of the rest against
// libquadmath (REAL(4) and REAL(8) results) or the exact oracle (REAL(16)),
// and the special values.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "kestle/math.h"
#include "tests/support/math_samples.h"
#include "tests/kit/exact_oracle.h"

// The C library's cexp on the compiler's own _Complex type, declared by hand; it is the model for
// the special values of cexp10.
extern "C" double _Complex cexp(double _Complex);

namespace {

using namespace mathtest;

// 48 is the last exponent that fits: 10^n needs the bits of 5^n, and 5^48 has 112 of them while
// 5^49 has 114, one more than binary128 holds. Up to there p is exact after each multiplication
// and can serve as the expected value.
TEST(MathPowersOfTen, WholePowersOfRealSixteenAreExact) {
    __float128 p = 1;
    for (int n = 0; n <= 48; ++n, p *= 10) {
        __float128 got = 0;
        EXPECT_EQ(effects_of([&] { got = __exp10q(n); }).flags, 0) << n;
        EXPECT_EQ(hex(got), hex(p)) << n;
    }
    EXPECT_EQ(hex(__exp10q(3)), hex(1000.0Q));
}

TEST(MathPowersOfTen, RealSixteenIsWithinAnUlp) {
    std::mt19937_64 rng(71);
    double worst = 0;
    __float128 worst_x = 0;
    for (int i = 0; i < 1500; ++i) {
        __float128 x;
        // The second kind spreads x over nearly the whole exponent range, within about 4901 of
        // zero and so short of overflow near 4932. The third takes 10^0 to 10^-59, whose negative
        // powers have no exact binary form and must be rounded.
        switch (i % 3) {
        case 0: x = quadtest::random_quad(rng, 6); break;                                // |x| < 128
        case 1: x = static_cast<__float128>(static_cast<int>(rng() % 9800) - 4900) + quadtest::random_quad(rng, 1) / 4; break;
        default: x = -static_cast<__float128>(static_cast<int>(rng() % 60)); break;      // 10^-n
        }
        const double e = kit::quad_ulps(__exp10q(x), kit::power_of_ten(x));
        if (e > worst) worst = e, worst_x = x;
    }
    EXPECT_LE(worst, 1.0) << hex(worst_x);
    printf("REAL(16) exp10: worst error %.3f ulp\n", worst);
}

// An infinite argument gives its limit without a flag, while a finite one beyond the range must
// raise overflow or underflow together with inexact.
TEST(MathPowersOfTen, RealSixteenAtTheEdges) {
    struct Case {
        __float128 x, want;
        int flags;
    };
    const Case cases[] = {
        {quadtest::q_inf, quadtest::q_inf, 0}, {-quadtest::q_inf, 0, 0}, {5000, quadtest::q_inf, FE_OVERFLOW | FE_INEXACT},
        {1e4000Q, quadtest::q_inf, FE_OVERFLOW | FE_INEXACT}, {-1e4000Q, 0, FE_UNDERFLOW | FE_INEXACT},
        {-quadtest::q_max, 0, FE_UNDERFLOW | FE_INEXACT}, {0, 1, 0}, {-0.0Q, 1, 0},
    };
    for (const Case &c : cases) {
        __float128 got = 1;
        EXPECT_EQ(effects_of([&] { got = __exp10q(c.x); }).flags, c.flags) << hex(c.x);
        EXPECT_EQ(hex(got), hex(c.want)) << hex(c.x);
    }
    EXPECT_TRUE(isnanq(__exp10q(quadtest::q_qnan)));
    // Just inside the range: finite, and close to the reference.
    const __float128 top = 4932, bottom = -4965;
    // The largest finite value is about 1.19e4932, so 10^4932 just fits. 10^-4965 is subnormal,
    // about 1.5 times the smallest positive value, and must not be flushed to zero.
    EXPECT_LE(kit::quad_ulps(__exp10q(top), kit::power_of_ten(top)), 1.0);
    EXPECT_LE(kit::quad_ulps(__exp10q(bottom), kit::power_of_ten(bottom)), 1.0);
}

// 10^z's parts from binary128: 10^x cos(y ln 10) and 10^x sin(y ln 10).
void reference(__float128 x, __float128 y, __float128 &re, __float128 &im) {
    // For |y| up to 100 the angle y ln 10 stays below 231 and its error below 2^-104, far finer
    // than the last place of a COMPLEX(4) or COMPLEX(8) part.
    const __float128 ln10 = M_LN10q;
    const __float128 m = expq(x * ln10);
    __float128 s, c;
    sincosq(y * ln10, &s, &c);
    re = m * c;
    im = m * s;
}

TEST(MathPowersOfTen, ComplexPowersAreWithinTwoUlpsPerPart) {
    std::mt19937_64 rng(72);
    // Uniform over [-100, 100), in steps of a 53-bit fraction.
    auto coordinate = [&rng] { return (static_cast<double>(rng() >> 11) * 0x1p-53 * 2 - 1) * 100; };
    double worst4 = 0, worst8 = 0, worst16 = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = coordinate(), y = coordinate();
        double _Complex z;
        __real__ z = x;
        __imag__ z = y;
        const double _Complex w = cexp10(z);
        __float128 re, im;
        reference(x, y, re, im);
        // The parts are measured separately, each in its own last place, so a small part beside a
        // large one gets no allowance for the large one's error.
        worst8 = std::max({worst8, ulps(__real__ w, re), ulps(__imag__ w, im)});

        float _Complex zf;
        // A quarter of x keeps the modulus between 10^-25 and 10^25; 10^100 would overflow
        // COMPLEX(4).
        __real__ zf = static_cast<float>(x / 4);
        __imag__ zf = static_cast<float>(y);
        const float _Complex wf = cexp10f(zf);
        // The reference takes the narrowed zf, not x / 4 and y, so that the rounding of the
        // argument is not counted as an error of cexp10f.
        reference(__real__ zf, __imag__ zf, re, im);
        worst4 = std::max({worst4, ulps(__real__ wf, re), ulps(__imag__ wf, im)});
    }
    for (int i = 0; i < 300; ++i) {
        // The small term fills bits below the 53 that coordinate() supplies, so the real part uses
        // the precision of binary128.
        const __float128 x = coordinate() + quadtest::random_quad(rng, 1) * 0x1p-60Q, y = coordinate();
        __complex128 z;
        __real__ z = x;
        __imag__ z = y;
        const __complex128 w = __cexp10q(z);
        kit::Wide re, im;
        kit::complex_power_of_ten(x, y, re, im);
        worst16 = std::max({worst16, kit::quad_ulps(__real__ w, re), kit::quad_ulps(__imag__ w, im)});
    }
    EXPECT_LE(worst4, 2.0);
    EXPECT_LE(worst8, 2.0);
    EXPECT_LE(worst16, 2.0);
    printf("cexp10 worst error per part: COMPLEX(4) %.3f, COMPLEX(8) %.3f, COMPLEX(16) %.3f ulp\n", worst4, worst8,
           worst16);
}

TEST(MathPowersOfTen, ComplexSpecialValuesAreCexps) {
    // An infinity or a NaN in either part: cexp of z ln 10, part for part
    // the same class and sign.
    const double specials[] = {0.0, -0.0, 1.5, -2.0, INFINITY, -INFINITY, NAN};
    for (double x : specials)
        for (double y : specials) {
            double _Complex z, zl;
            __real__ z = x;
            __imag__ z = y;
            // Rounding in this product does no harm, since class and sign are compared and not
            // values. For -infinity and 1.5 the angle is about 3.45, where cosine and sine are
            // both negative, so both parts must be -0.
            __real__ zl = x * M_LN10;
            __imag__ zl = y * M_LN10;
            const double _Complex got = cexp10(z), want = cexp(zl);
            const double parts[2][2] = {{__real__ got, __imag__ got}, {__real__ want, __imag__ want}};
            for (int p = 0; p < 2; ++p) {
                const double g = parts[0][p], w = parts[1][p];
                EXPECT_EQ(std::fpclassify(g), std::fpclassify(w)) << x << " " << y << " part " << p;
                // The sign of a NaN carries no meaning, so it is left out.
                if (!std::isnan(w)) {
                    EXPECT_EQ(std::signbit(g), std::signbit(w)) << x << " " << y << " part " << p;
                }
            }
        }
    // A zero imaginary part stays that zero; whole powers stay exact.
    double _Complex z;
    __real__ z = 2;
    __imag__ z = -0.0;
    const double _Complex w = cexp10(z);
    EXPECT_EQ(hex(__real__ w), hex(100.0));
    EXPECT_EQ(hex(__imag__ w), hex(-0.0));
    __complex128 zq;
    __real__ zq = 40;
    __imag__ zq = 0;
    const __complex128 wq = __cexp10q(zq);
    EXPECT_EQ(hex(__real__ wq), hex(1e40Q));
    EXPECT_EQ(hex(__imag__ wq), hex(0.0Q));
}

TEST(MathPowersOfTen, ComplexPartsBeyondTheRealRange) {
    // 10^310 overflows, 10^310 sin(1e-300 ln 10) does not.
    double _Complex z;
    // Forming 10^310 first would give infinity times a tiny sine, again infinity. The true
    // imaginary part is about 10^310 * 2.3e-300 = 2.3e10, so the scale has to be applied in a way
    // that keeps it finite.
    __real__ z = 310;
    __imag__ z = 1e-300;
    const double _Complex w = cexp10(z);
    EXPECT_TRUE(std::isinf(__real__ w));
    __float128 re, im;
    reference(310, 1e-300, re, im);
    EXPECT_LE(ulps(__imag__ w, im), 2.0) << __imag__ w;
    __complex128 zq;
    // The same in COMPLEX(16), where the imaginary part is about 2.3e940. reference() would
    // overflow here as well, so the test asks for a finite positive value and no more.
    __real__ zq = 4940;
    __imag__ zq = 1e-4000Q;
    const __complex128 wq = __cexp10q(zq);
    EXPECT_TRUE(isinfq(__real__ wq));
    EXPECT_TRUE(finiteq(__imag__ wq) && __imag__ wq > 0);
}

TEST(MathCotangent, IsTheReciprocalTangent) {
    // Poles at the zeros, with their signs and divide-by-zero.
    EXPECT_EQ(effects_of([] { EXPECT_EQ(cotf(0.0f), INFINITY); }).flags, FE_DIVBYZERO);
    // The comparison runs inside the measured call, and comparing infinities raises no flag, so
    // the divide-by-zero comes from cot.
    EXPECT_EQ(effects_of([] { EXPECT_EQ(cot(-0.0), -INFINITY); }).flags, FE_DIVBYZERO);
    EXPECT_EQ(effects_of([] { EXPECT_TRUE(__cotq(0) == quadtest::q_inf); }).flags, FE_DIVBYZERO);
    EXPECT_TRUE(std::isnan(cot(INFINITY)));
    std::mt19937_64 rng(73);
    double worst4 = 0, worst8 = 0, worst16 = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = random8(rng, 8);
        // A spread of 8 binades keeps x away from zero, so the reciprocal in binary128 is finite
        // and its two roundings vanish beside a REAL(8) last place.
        worst8 = std::max(worst8, ulps(cot(x), 1 / tanq(x)));
        const float f = random4(rng, 8);
        worst4 = std::max(worst4, ulps(cotf(f), 1 / tanq(f)));
    }
    for (int i = 0; i < 300; ++i) {
        const __float128 x = quadtest::random_quad(rng, 20);
        worst16 = std::max(worst16, kit::quad_ulps(__cotq(x), kit::cot_radians(x)));
    }
    EXPECT_LE(worst4, 1.0);
    EXPECT_LE(worst8, 2.0);
    EXPECT_LE(worst16, 2.0);
    printf("cot worst error: REAL(4) %.3f, REAL(8) %.3f, REAL(16) %.3f ulp\n", worst4, worst8, worst16);
}

TEST(MathIntegerPower, IsPowqOfTheExactExponent) {
    EXPECT_EQ(hex(__powiq(2, 10)), hex(1024.0Q));
    EXPECT_EQ(hex(__powiq(-2, 3)), hex(-8.0Q));
    // INT_MIN has no positive counterpart in int, so a power that negates its exponent in that
    // type would overflow. The result underflows to +0.
    EXPECT_EQ(hex(__powiq(2, INT_MIN)), hex(0.0Q));
    // INT_MAX is odd, so the sign of the base remains.
    EXPECT_EQ(hex(__powiq(-1, INT_MAX)), hex(-1.0Q));
    std::mt19937_64 rng(74);
    double worst = 0;
    for (int i = 0; i < 2000; ++i) {
        const __float128 x = quadtest::random_quad(rng, 40);
        // x**-1 is 1/x correctly rounded.
        EXPECT_EQ(hex(__powiq(x, -1)), hex(kit::nearest_quad(kit::power(x, -1)))) << hex(x);
        // n covers -30 to 30, zero included. With |x| below 2^41 the powers stay below 2^1230, far
        // from overflow.
        const int n = static_cast<int>(rng() % 61) - 30;
        // Bit equality with powq leaves no room for the rounding errors that repeated
        // multiplication gathers.
        EXPECT_EQ(hex(__powiq(x, n)), hex(powq(x, n))) << hex(x) << "**" << n;
        // Every tenth power is also measured against the oracle, for the printed figure; no bound
        // is set on it.
        if (i % 10 == 0) worst = std::max(worst, kit::quad_ulps(__powiq(x, n), kit::power(x, n)));
    }
    printf("__powiq worst error: %.3f ulp\n", worst);
}

}  // namespace
