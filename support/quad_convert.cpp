// REAL(16) conversions by address.  The widenings are exact; the narrowings
// to a real kind round in the current mode.  The conversions to an integer
// truncate and behave as the processor's truncating conversions of REAL(8):
// invalid and the integer-indefinite value when the integer part does not
// fit, inexact when a fraction is dropped.  (The plain C conversion of a
// __float128 saturates instead.)

#include <cstdint>
#include <limits>

#include "kestle/support.h"
#include "support/export_alias.h"
#include "support/quad_bits.h"

namespace {

namespace q = kestle::quad;

// Raised by SSE divisions, which raise nothing else: an enabled trap is
// taken here, as at the processor's own conversion, and the flag lands in
// MXCSR (the C library's feraiseexcept puts inexact in the x87 unit).
void raise_invalid() {
    float f = 0.0f;
    __asm__ volatile("divss %0, %0" : "+x"(f));
}
void raise_inexact() {
    float f = 1.0f;
    const float three = 3.0f;
    __asm__ volatile("divss %1, %0" : "+x"(f) : "x"(three));
}

// The integer part of x in Int, from the bits: with u the unbiased
// exponent, the integer part of the 113-bit significand m is m >> (112 - u)
// and the bits shifted out are the fraction dropped.  Every Int here has at
// most 64 bits, far fewer than 112.
template <class Int>
Int truncate(__float128 x, Int indefinite) {
    constexpr int digits = std::numeric_limits<Int>::digits;   // 31, 63 or 64
    const q::bits b = q::bits_of(x);
    const bool negative = (b.high & q::sign_bit) != 0;
    const int u = static_cast<int>((b.high & q::exponent_mask) >> 48) - 16383;
    const unsigned __int128 fraction =
        (static_cast<unsigned __int128>(b.high & q::fraction_high_mask) << 64) | b.low;
    if (u < 0) {   // |x| < 1, zeros included
        if (fraction != 0 || u > -16383) raise_inexact();
        return 0;
    }
    if (u > digits) {   // too large, infinities and NaNs included
        raise_invalid();
        return indefinite;
    }
    const unsigned __int128 m = (static_cast<unsigned __int128>(1) << 112) | fraction;
    const unsigned __int128 magnitude = m >> (112 - u);
    const bool dropped = (m & ((static_cast<unsigned __int128>(1) << (112 - u)) - 1)) != 0;
    // The largest magnitude: Int's maximum, or one more for a negative
    // value of a signed Int; no negative value of an unsigned one.
    const unsigned __int128 limit =
        negative ? (std::numeric_limits<Int>::is_signed ? static_cast<unsigned __int128>(1) << digits : 0)
                 : static_cast<unsigned __int128>(std::numeric_limits<Int>::max());
    if (magnitude > limit) {
        raise_invalid();
        return indefinite;
    }
    if (dropped) raise_inexact();
    const auto v = static_cast<uint64_t>(magnitude);
    return static_cast<Int>(negative ? 0 - v : v);
}

}  // namespace

void __dtoq(__float128 *result, double d) { *result = d; }
void __itoq(__float128 *result, int32_t n) { *result = n; }
void __jtoq(__float128 *result, int64_t n) { *result = n; }
void __ltoq(__float128 *result, long double x) { *result = x; }

double __qtod(const __float128 *x) { return static_cast<double>(*x); }
float __qtof(const __float128 *x) { return static_cast<float>(*x); }
long double __qtol(const __float128 *x) { return static_cast<long double>(*x); }

int32_t __qtoi(const __float128 *x, int32_t) { return truncate<int32_t>(*x, INT32_MIN); }
int64_t __qtoj(const __float128 *x, int32_t) { return truncate<int64_t>(*x, INT64_MIN); }
uint64_t __qtok(const __float128 *x, int32_t) { return truncate<uint64_t>(*x, 1ull << 63); }

KESTLE_EXPORT_BOUND(__dtoq)
KESTLE_EXPORT_BOUND(__itoq)
KESTLE_EXPORT_BOUND(__jtoq)
KESTLE_EXPORT_BOUND(__ltoq)
KESTLE_EXPORT_BOUND(__qtod)
KESTLE_EXPORT_BOUND(__qtof)
KESTLE_EXPORT_BOUND(__qtol)
KESTLE_EXPORT_BOUND(__qtoi)
KESTLE_EXPORT_BOUND(__qtoj)
KESTLE_EXPORT_BOUND(__qtok)
