// The exact oracle of the numeric tests, on exact integers (GMP): the exact
// decimal expansion of a binary32, binary64 or binary128 value (every binary
// value m * 2^e has a finite one), its correct rounding to a number of
// significant digits or at a decimal place under each rounding direction,
// and the correctly rounded binary value of a decimal or hexadecimal text.
// Everything is integer division and comparison of remainders, so it
// depends on nothing the library computes.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

enum class Binary { b32, b64, b128 };

enum class Round { nearest_even, toward_zero, down, up, nearest_away };

// The round direction of a round code (bits 22-24 of an engine flag word, as
// a number 0..7).
Round round_of_code(unsigned code);
const char *round_name(Round r);

// |x| = 0.digits * 10^exponent exactly, digits without trailing zeros
// (empty for zero).
struct ExactDecimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

// A finite value given by its bits (binary128: low and high halves).
ExactDecimal exact_decimal(Binary format, uint64_t low, uint64_t high = 0);
ExactDecimal exact_decimal(float x);
ExactDecimal exact_decimal(double x);
ExactDecimal exact_decimal_quad(uint64_t low, uint64_t high);

// The point halfway between a finite value and the next larger magnitude of
// its format (for the largest finite value, the power of two above it; for
// zero, the smallest subnormal), exactly.
ExactDecimal midpoint_above(Binary format, uint64_t low, uint64_t high = 0);

// "0.<digits>e<exponent>" with its sign, or "0": a text every decimal reader takes.
std::string text_of(const ExactDecimal &x);

// A rounded magnitude: 0.digits * 10^exponent; `carried` when rounding
// up gave a new leading digit (the digits are then 1 followed by zeros and
// the exponent one higher); `zero` when it rounded to nothing at all.
struct Rounded {
    std::string digits;
    long exponent = 0;
    bool carried = false;
    bool zero = false;
    bool exact = false;   // nothing was dropped
};

// Rounded to m >= 1 significant digits (padded with zeros when shorter).
Rounded round_significant(const ExactDecimal &x, int m, Round mode);

// Rounded to a multiple of 10^place: the digits down to that place (a
// result of one unit there is "1" with exponent place + 1).
Rounded round_at_place(const ExactDecimal &x, long place, Round mode);

// The bits of the binary value a text rounds to under a rounding direction,
// with the format's subnormals, overflow to infinity or to the largest
// finite value as IEEE directed rounding says.  The text is a sign, digits
// with at most one point, and an exponent: "1e23", "-0.1", "+.5E-3".  A zero
// keeps the text's sign.  A text of any other form stops the test program.
struct BinaryBits {
    uint64_t low = 0, high = 0;    // binary32 and binary64: low only
};
// Base 16 reads hexadecimal digits, after an optional "0x", and a decimal
// exponent of two after "p": "0x1.8p-149", "-0X10P-4".
BinaryBits binary_of_decimal(Binary format, const char *text, Round mode, int base = 10);

// The value of x rounded to nearest binary64, for messages.
double approximate(const ExactDecimal &x);

}  // namespace kit

namespace kit {

// ---- Elementary functions beyond binary128 ---------------------------------
// Values of elementary functions at binary128 arguments, evaluated on GMP
// integers as numbers of 512 significant bits (each operation truncated,
// each series summed until its terms fall 520 bits below the sum), with pi,
// ln 2 and ln 10 from their integer series: far beyond what a binary128
// result needs to be rounded or to have its error measured in ulps.
// Angles in degrees are reduced modulo 360 and by quadrant exactly, as
// rationals, before they become radians.
struct Wide {
    int sign = 0;              // -1 or 1; 0 for an exact zero
    bool infinite = false;     // a pole: an infinity of that sign
    long exponent = 0;         // |value| = significand * 2^exponent
    uint64_t significand[8] = {};   // 512 bits, least significant word first, top bit set
};

// Finite arguments; the inverse functions within their domains, atan2 with
// y and x not both zero.
Wide sin_degrees(__float128 x);
Wide cos_degrees(__float128 x);
Wide tan_degrees(__float128 x);
Wide cot_degrees(__float128 x);
Wide asin_degrees(__float128 x);
Wide acos_degrees(__float128 x);
Wide atan_degrees(__float128 x);
Wide atan2_degrees(__float128 y, __float128 x);
// cot of radians, |x| <= 2^40.
Wide cot_radians(__float128 x);
// 10^x, |x| <= 5000.
Wide power_of_ten(__float128 x);
// 10^(x + iy) = 10^x (cos(y ln 10) + i sin(y ln 10)), |x| <= 5000, |y| <= 2^20.
void complex_power_of_ten(__float128 x, __float128 y, Wide &re, Wide &im);
// x^n exactly (then cut to 512 bits); x nonzero when n < 0.
Wide power(__float128 x, long n);
// x * y exactly (then cut to 512 bits).
Wide product(__float128 x, __float128 y);

// The binary128 value nearest the reference (ties to even), with the
// format's subnormals and overflow to infinity.
__float128 nearest_quad(const Wide &ref);
// |got - ref| in units of the last place of binary128 at ref (subnormal
// places below the normal range): 0 for an infinity equal to a pole, and
// infinity for any other mismatch of infinities or NaNs.
double quad_ulps(__float128 got, const Wide &ref);

}  // namespace kit
