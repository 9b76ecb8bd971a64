// CEILING and FLOOR of REAL(4) and REAL(8) to INTEGER(2), (4) and (8),
// without a library call.  The range test is made on the rounded value,
// before any conversion: an argument whose CEILING or FLOOR does not fit
// gives the kind's most negative value LO and raises nothing; a NaN gives
// LO (0 for INTEGER(2)) and raises invalid through its signaling
// comparison; an in-range argument that is not whole raises inexact by its
// truncating conversion.

#include <cstdint>
#include <limits>

#include "kestle/intrinsics.h"

namespace {

// The bounds of the rounded value as exact doubles (a REAL(4) argument is
// widened exactly).  FLOOR(x) fits when LO <= x < HI + 1.  CEILING(x) fits
// when LO - 1 < x <= HI; for INTEGER(8) neither HI nor LO - 1 is a double,
// but no double lies between HI and HI + 1 or between LO - 1 and LO, so
// the tests become x < HI + 1 and x >= LO.
template <class Int>
struct range {
    static constexpr bool wide = sizeof(Int) == 8;
    static constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    static constexpr double hi_plus_1 = -lo;
    static constexpr double hi = wide ? hi_plus_1 : hi_plus_1 - 1;
    static constexpr double lo_minus_1 = wide ? lo : lo - 1;
    static constexpr Int nan_result = sizeof(Int) == 2 ? 0 : std::numeric_limits<Int>::min();
};

// x's value truncated toward zero, in range: a 32-bit or 64-bit truncating
// conversion (INTEGER(2) through 32 bits).
template <class Int>
Int truncated(double x) {
    if constexpr (sizeof(Int) == 8) return static_cast<int64_t>(x);
    else return static_cast<Int>(static_cast<int32_t>(x));
}

// The whole range test, for the arguments the quick tests below leave:
// large magnitudes, infinities and NaNs.
template <class Int>
[[gnu::noinline]] Int floor_outside(double x) {
    using R = range<Int>;
    if (x >= R::lo) {
        if (x < R::hi_plus_1) {
            const Int t = truncated<Int>(x);
            return x < static_cast<double>(t) ? static_cast<Int>(t - 1) : t;
        }
        return std::numeric_limits<Int>::min();
    }
    return x < R::lo ? std::numeric_limits<Int>::min() : R::nan_result;
}

template <class Int>
[[gnu::noinline]] Int ceil_outside(double x) {
    using R = range<Int>;
    const bool above_lo = R::wide ? x >= R::lo_minus_1 : x > R::lo_minus_1;
    if (above_lo) {
        const bool below_hi = R::wide ? x < R::hi_plus_1 : x <= R::hi;
        if (below_hi) {
            const Int t = truncated<Int>(x);
            return x > static_cast<double>(t) ? static_cast<Int>(t + 1) : t;
        }
        return std::numeric_limits<Int>::min();
    }
    return x <= R::lo_minus_1 ? std::numeric_limits<Int>::min() : R::nan_result;
}

// Every x with |x| < HI + 1 has a FLOOR that fits, and every x with
// |x| <= HI (|x| < HI + 1 for INTEGER(8), whose HI is no double) a CEILING
// that fits: one comparison decides nearly every call.
template <class Int>
Int floor_to(double x) {
    using R = range<Int>;
    if (__builtin_fabs(x) < R::hi_plus_1) {
        const Int t = truncated<Int>(x);
        return x < static_cast<double>(t) ? static_cast<Int>(t - 1) : t;
    }
    return floor_outside<Int>(x);
}

template <class Int>
Int ceil_to(double x) {
    using R = range<Int>;
    if (R::wide ? __builtin_fabs(x) < R::hi_plus_1 : __builtin_fabs(x) <= R::hi) {
        const Int t = truncated<Int>(x);
        return x > static_cast<double>(t) ? static_cast<Int>(t + 1) : t;
    }
    return ceil_outside<Int>(x);
}

}  // namespace

int32_t for_ceil4_v(float x) { return ceil_to<int32_t>(x); }
int32_t for_floor4_v(float x) { return floor_to<int32_t>(x); }
int64_t for_ceilk4_v(float x) { return ceil_to<int64_t>(x); }
int64_t for_floork4_v(float x) { return floor_to<int64_t>(x); }
int16_t for_ceilh4_v(float x) { return ceil_to<int16_t>(x); }
int16_t for_floorh4_v(float x) { return floor_to<int16_t>(x); }
int32_t for_ceil8_v(double x) { return ceil_to<int32_t>(x); }
int32_t for_floor8_v(double x) { return floor_to<int32_t>(x); }
int64_t for_ceilk8_v(double x) { return ceil_to<int64_t>(x); }
int64_t for_floork8_v(double x) { return floor_to<int64_t>(x); }
int16_t for_ceilh8_v(double x) { return ceil_to<int16_t>(x); }
int16_t for_floorh8_v(double x) { return floor_to<int16_t>(x); }
