// The math library's REAL(16) and COMPLEX(16) functions return libquadmath's
// results bit for bit; the double classification additions.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "kestle/support.h"
#include "tests/support/quad_samples.h"

namespace {

using namespace quadtest;

// Calls the library's REAL(16) and COMPLEX(16) functions beside their libquadmath counterparts on
// the same arguments and compares the results as hexadecimal text, so the sign of a zero and the
// bits of a NaN count too. Tables pair the functions, and small lambdas bring differing signatures
// to one shape for the loops in the tests. The real arguments are the special values, random
// values of any finite exponent, random values between 2^-8 and 2^9 in magnitude, and a few fixed
// ones; constant seeds make every run use the same list. Separate tests cover rounding of halves
// and the classification of doubles.
std::vector<__float128> arguments() {
    std::vector<__float128> v = specials();
    std::mt19937_64 rng(131);
    for (int i = 0; i < 60; ++i) v.push_back(random_quad(rng, 0));
    for (int i = 0; i < 60; ++i) v.push_back(random_quad(rng, 8));
    const __float128 halves[] = {2.5, -2.5, 3.5, 0.5, -0.5, 1e30};
    for (__float128 h : halves) v.push_back(h);
    return v;
}

struct Unary {
    const char *name;
    __float128 (*ours)(__float128);
    __float128 (*theirs)(__float128);
};
// Names do not always correspond: __gammaq is held against tgammaq, the gamma function itself and
// not its logarithm, and __nintq against roundq.
const Unary unary[] = {
    {"__acosq", __acosq, acosq},   {"__acoshq", __acoshq, acoshq}, {"__asinq", __asinq, asinq},
    {"__asinhq", __asinhq, asinhq}, {"__atanq", __atanq, atanq},   {"__atanhq", __atanhq, atanhq},
    {"__cbrtq", __cbrtq, cbrtq},   {"__ceilq", __ceilq, ceilq},    {"__cosq", __cosq, cosq},
    {"__coshq", __coshq, coshq},   {"__erfq", __erfq, erfq},       {"__erfcq", __erfcq, erfcq},
    {"__expq", __expq, expq},      {"__exp2q", __exp2q, exp2q},    {"__fabsq", __fabsq, fabsq},
    {"__floorq", __floorq, floorq}, {"__gammaq", __gammaq, tgammaq}, {"__j0q", __j0q, j0q},
    {"__j1q", __j1q, j1q},         {"__logq", __logq, logq},       {"__log10q", __log10q, log10q},
    {"__log2q", __log2q, log2q},   {"__nintq", __nintq, roundq},   {"__rintq", __rintq, rintq},
    {"__roundq", __roundq, roundq}, {"__sinq", __sinq, sinq},      {"__sinhq", __sinhq, sinhq},
    {"__sqrtq", __sqrtq, sqrtq},   {"__tanq", __tanq, tanq},       {"__tanhq", __tanhq, tanhq},
    {"__truncq", __truncq, truncq}, {"__y0q", __y0q, y0q},         {"__y1q", __y1q, y1q},
};

struct Binary {
    const char *name;
    __float128 (*ours)(__float128, __float128);
    __float128 (*theirs)(__float128, __float128);
};
const Binary binary[] = {
    {"__atan2q", __atan2q, atan2q},         {"__fmodq", __fmodq, fmodq}, {"__nextafterq", __nextafterq, nextafterq},
    {"__powq", __powq, powq},               {"__remainderq", __remainderq, remainderq},
};

// One shape for functions that take, return or store an integer. Entries that have no use for n
// ignore it and simply repeat the same call for each exponent.
struct WithInt {
    const char *name;
    __float128 (*ours)(__float128, int);
    __float128 (*theirs)(__float128, int);
    bool order;   // n is a Bessel order: small, for the recurrences take n steps
};
// The Bessel entries swap their arguments to fit. The frexp entries fold both outputs into one
// value, so 8 gives 0.5 + 4 = 4.5; e starts at -7 on both sides, so that it has a defined value
// even if a function leaves it alone.
const WithInt with_int[] = {
    {"__ldexpq", __ldexpq, ldexpq, false},
    {"__scalbnq", __scalbnq, scalbnq, false},
    {"__jnq", [](__float128 x, int n) { return __jnq(n, x); }, [](__float128 x, int n) { return jnq(n, x); }, true},
    {"__ynq", [](__float128 x, int n) { return __ynq(n, x); }, [](__float128 x, int n) { return ynq(n, x); }, true},
    {"__frexpq",
     [](__float128 x, int) {
         int e = -7;
         const __float128 f = __frexpq(x, &e);
         return f + e;
     },
     [](__float128 x, int) {
         int e = -7;
         const __float128 f = frexpq(x, &e);
         return f + e;
     },
     false},
    {"__llrintq", [](__float128 x, int) { return static_cast<__float128>(__llrintq(x)); },
     [](__float128 x, int) { return static_cast<__float128>(llrintq(x)); }, false},
};

struct ComplexUnary {
    const char *name;
    __complex128 (*ours)(__complex128);
    __complex128 (*theirs)(__complex128);
};
// The absolute value is real and is widened to a complex number with a zero imaginary part to
// share the table.
const ComplexUnary complex_unary[] = {
    {"__ccosq", __ccosq, ccosq},   {"__ccoshq", __ccoshq, ccoshq}, {"__cexpq", __cexpq, cexpq},
    {"__clogq", __clogq, clogq},   {"__clog10q", __clog10q, clog10q}, {"__csinq", __csinq, csinq},
    {"__csinhq", __csinhq, csinhq}, {"__csqrtq", __csqrtq, csqrtq}, {"__ctanq", __ctanq, ctanq},
    {"__ctanhq", __ctanhq, ctanhq},
    {"__cabsq", [](__complex128 z) -> __complex128 { return __cabsq(z); },
     [](__complex128 z) -> __complex128 { return cabsq(z); }},
};

// This overload hides quadtest::hex within the namespace, so the parts need the qualified name; an
// unqualified call would come back here. A real argument is converted to complex first and prints
// with a zero imaginary part.
std::string hex(__complex128 z) { return quadtest::hex(__real__ z) + "," + quadtest::hex(__imag__ z); }

TEST(QuadMath, RealFunctionsAreLibquadmathsBitForBit) {
    const std::vector<__float128> args = arguments();
    for (const Unary &f : unary)
        for (__float128 x : args) ASSERT_EQ(hex(f.ours(x)), hex(f.theirs(x))) << f.name << "(" << hex(x) << ")";
    std::mt19937_64 rng(1310);
    for (const Binary &f : binary) {
        for (__float128 x : args) {
            // Two partners are drawn from the list instead of trying all pairs; 2 and -0.5 make
            // sure of a whole and a fractional negative second operand for every x.
            const __float128 ys[] = {args[rng() % args.size()], args[rng() % args.size()], 2, -0.5};
            for (__float128 y : ys)
                ASSERT_EQ(hex(f.ours(x, y)), hex(f.theirs(x, y))) << f.name << "(" << hex(x) << ", " << hex(y) << ")";
        }
    }
    // The extremes would expose overflow in exponent arithmetic. 20000 exceeds the exponent range
    // for an operand near 1, yet takes the smallest subnormal, 2^-16494, to the finite 2^3506.
    const std::vector<int> exponents = {INT_MIN, -20000, -3, 0, 1, 2, 5, 30, 20000, INT_MAX};
    const std::vector<int> orders = {-3, 0, 1, 2, 5, 30};
    for (const WithInt &f : with_int)
        for (__float128 x : args)
            for (int n : f.order ? orders : exponents) ASSERT_EQ(hex(f.ours(x, n)), hex(f.theirs(x, n))) << f.name << "(" << hex(x) << ", " << n << ")";
}

TEST(QuadMath, ComplexFunctionsAreLibquadmathsBitForBit) {
    std::vector<__float128> parts = specials();
    std::mt19937_64 rng(1311);
    for (int i = 0; i < 12; ++i) parts.push_back(random_quad(rng, 6));
    // The 20 special and 12 random parts combine to 1024 values, covering every mix of special
    // real and imaginary parts.
    std::vector<__complex128> zs;
    for (__float128 re : parts)
        for (__float128 im : parts) {
            __complex128 z;
            __real__ z = re;
            __imag__ z = im;
            zs.push_back(z);
        }
    for (const ComplexUnary &f : complex_unary)
        for (__complex128 z : zs) ASSERT_EQ(hex(f.ours(z)), hex(f.theirs(z))) << f.name << "(" << hex(z) << ")";
    // Taking every seventh base keeps the power test short. The exponent comes from elsewhere in
    // the list: base 7 goes with entry 91, base 84 with 1092 % 1024 = 68.
    for (size_t i = 0; i < zs.size(); i += 7) {
        const __complex128 w = zs[(i * 13) % zs.size()];
        ASSERT_EQ(hex(__cpowq(zs[i], w)), hex(cpowq(zs[i], w))) << "__cpowq(" << hex(zs[i]) << ", " << hex(w) << ")";
    }
}

TEST(QuadMath, NearestWholeNumberTakesHalvesAwayFromZero) {
    // Rounding halves to even would give 2 here, so this case separates the two rules.
    EXPECT_TRUE(__nintq(2.5) == 3);
    EXPECT_TRUE(__nintq(-2.5) == -3);
    EXPECT_TRUE(__nintq(0.49999) == 0);
}

TEST(DoubleClassification, InfinitiesAndNaNsByTheBits) {
    const double snan = std::numeric_limits<double>::signaling_NaN();
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_NE(__isinfd(-INFINITY), 0);
    EXPECT_NE(__isinfd(INFINITY), 0);
    EXPECT_EQ(__isinfd(NAN), 0);
    EXPECT_EQ(__isinfd(1.0), 0);
    EXPECT_EQ(__isinfd(DBL_MAX), 0);
    EXPECT_NE(__isnand(NAN), 0);
    EXPECT_NE(__isnand(-NAN), 0);
    EXPECT_NE(__isnand(snan), 0);
    EXPECT_EQ(__isnand(1.0), 0);
    EXPECT_EQ(__isnand(INFINITY), 0);
    // Comparing a signaling NaN or calculating with it raises FE_INVALID; clear flags show that
    // the classification did neither.
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
