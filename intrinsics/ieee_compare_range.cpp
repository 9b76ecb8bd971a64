// OUT_OF_RANGE(x, mold, round): whether x converts to the mold's type
// without leaving its range.  Integers are compared with their own low
// bits; a real x is converted on trial inside a private default
// environment, and the invalid and overflow flags the trial leaves decide.
// The caller's environment, flags and modes, comes back whole.

#include <fenv.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "intrinsics/ieee_arith.h"
#include "kestle/ieee.h"

namespace {

using namespace kestle::ieee_ops;

// Type codes of the item descriptors.
constexpr int32_t type_int1 = 5, type_int2 = 7, type_int4 = 9, type_int8 = 11;
constexpr int32_t type_real4 = 26, type_real8 = 48, type_real16 = 50;

constexpr int32_t yes = -1, no = 0;

template <class S>
int64_t load(const void *x) {
    S v;
    memcpy(&v, x, sizeof v);
    return v;
}

// A value of another integer type code is 0.
int64_t integer_value(const void *x, int32_t type) {
    switch (type) {
    case type_int1: return load<int8_t>(x);
    case type_int2: return load<int16_t>(x);
    case type_int4: return load<int32_t>(x);
    case type_int8: return load<int64_t>(x);
    default: return 0;
    }
}

// Whether v leaves the integer mold: it differs from its own low bits of
// the mold's width, sign-extended.  Every value fits INTEGER(8) and any
// other code.
int32_t integer_out_of_range(int64_t v, int32_t mold) {
    switch (mold) {
    case type_int1: return v != static_cast<int8_t>(v) ? yes : no;
    case type_int2: return v != static_cast<int16_t>(v) ? yes : no;
    case type_int4: return v != static_cast<int32_t>(v) ? yes : no;
    default: return no;
    }
}

long long truncated(float x) { return llrintf(x); }
long long truncated(double x) { return llrint(x); }
long long truncated(__float128 x) { return __llrintq(x); }

__float128 widened(float x) {
    __float128 q;
    __dtoq(&q, x);
    return q;
}
__float128 widened(double x) {
    __float128 q;
    __dtoq(&q, x);
    return q;
}
__float128 widened(__float128 x) { return x; }

// The nearest integer, halves away from zero, as a 64-bit integer.
template <class T>
int64_t rounded_away(T x) {
    __float128 q;
    if constexpr (sizeof(T) == 4) __dtoq(&q, roundf(x));
    else if constexpr (sizeof(T) == 8) __dtoq(&q, round(x));
    else q = __roundq(x);
    return __qtoj(&q, 0);
}

bool trial_failed() { return fetestexcept(FE_INVALID | FE_OVERFLOW) != 0; }

// The trial, under the default environment: flags clear, every exception
// masked, rounding to nearest, gradual underflow.
template <class T>
int32_t trial(T x, int32_t mold, bool round, int caller_rounding) {
    if (mold <= type_int8) {
        int64_t v;
        if (round) {
            v = rounded_away(fenced(x));
        } else {
            fesetround(FE_TOWARDZERO);
            v = truncated(fenced(x));
        }
        v = fenced(v);
        return trial_failed() ? yes : integer_out_of_range(v, mold);
    }
    // Every real kind has the NaNs.
    if (is_nan(x)) return no;
    const __float128 q = widened(x);
    fesetround(caller_rounding);
    if (mold == type_real4) (void)fenced(__qtof(&q));
    else if (mold == type_real8) (void)fenced(__qtod(&q));
    return trial_failed() ? yes : no;
}

template <class T>
int32_t real_out_of_range(const void *x, int32_t mold, bool round) {
    T v;
    memcpy(&v, x, sizeof v);
    const int caller_rounding = fegetround();
    fenv_t saved;
    fegetenv(&saved);
    fesetenv(FE_DFL_ENV);
    const int32_t result = fenced(trial(v, mold, round, caller_rounding));
    fesetenv(&saved);
    return result;
}

}  // namespace

int32_t __for_out_of_range(const void *x, int32_t x_type, int32_t mold_type, int32_t round) {
    if (x_type <= type_int8) {
        if (mold_type >= type_real4) return no;
        return integer_out_of_range(integer_value(x, x_type), mold_type);
    }
    switch (x_type) {
    case type_real4: return real_out_of_range<float>(x, mold_type, round != 0);
    case type_real8: return real_out_of_range<double>(x, mold_type, round != 0);
    case type_real16: return real_out_of_range<__float128>(x, mold_type, round != 0);
    default: return no;   // taken as the value 0, which fits every type
    }
}
