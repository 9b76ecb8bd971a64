// The binary-to-decimal digit engine: an IEEE value to a string of decimal
// digits and a decimal exponent (or hexadecimal digits and a binary
// exponent), correctly rounded under the round code of the flags whatever
// the calling thread's rounding mode.  User programs may call these too.
//
//   char buf[ndigits + 2];   // fixed mode: the largest digit count + 2
//   int32_t start, end, exponent, class_code, status;
//   const char *digits = cvtas_t_to_a(17, 0, 0, buf, &start, &end, &exponent,
//                                     &class_code, &status, 0.1);
//   // digits = buf + start: "10000000000000001", exponent 0 (0.1... * 10^0)
//
// Flags: 0x2 fixed mode (frac digits after the decimal point, at most
// ndigits in all), 0x80 trailing zeros removed, 0x10000000 subnormals give
// zeros, 0x40000000 NaN and infinity give status 10 and 12; with 0x80000000
// also 0x800 hexadecimal mode, 0x1000 upper case, 0x2000 C-style texts and
// NaN classes, and the round code in bits 22-24 (0 nearest-even, 0x400000
// toward zero, 0x800000 down, 0x1000000 up, 0x1800000 nearest-away; the code
// also applies whenever 0x400000 is set).
//
// Out: start offset (0 after a rounding carry, for zeros, texts and the
// one-unit result of fixed mode), end offset of the NUL, the exponent X of
// 0.d1d2... * 10^X (1 for zeros; the text length for NaN and infinity), the
// class code (+-1 zero, +-2 subnormal, +-3 normal, +-4 infinity, 0 NaN, or
// +-5 quiet and +-6 signalling NaN under 0x2000; not written when ndigits <
// 1) and the status (0, 10, 11 all digits zero, 12).  start, end and status
// may be null.  At most 39 digits are significant; more are zeros.
#pragma once

#include <cstdint>

#include "kestle/export.h"

KESTLE_BEGIN_C

KESTLE_EXPORT char *cvtas_s_to_a(int32_t ndigits, int32_t frac, uint32_t flags, char *buf, int32_t *start,
                                 int32_t *end, int32_t *exponent, int32_t *class_code, int32_t *status,
                                 float value);
KESTLE_EXPORT char *cvtas_t_to_a(int32_t ndigits, int32_t frac, uint32_t flags, char *buf, int32_t *start,
                                 int32_t *end, int32_t *exponent, int32_t *class_code, int32_t *status,
                                 double value);
// The binary128 value comes first, as its low and high 64-bit halves.
KESTLE_EXPORT char *cvtas_x_to_a(uint64_t value_low, uint64_t value_high, int32_t ndigits, int32_t frac,
                                 uint32_t flags, char *buf, int32_t *start, int32_t *end, int32_t *exponent,
                                 int32_t *class_code, int32_t *status);

// Constant records of special values and limits, as bit patterns; each pair
// holds the positive value first, then the negative one.
struct cvtas_globals_binary32 {
    uint32_t zero[2];
    uint32_t quiet_nan[2];        // only the top fraction bit set
    uint32_t infinity[2];
    uint32_t min_subnormal[2];
    uint32_t max_subnormal[2];
    uint32_t min_normal[2];
    uint32_t max_finite[2];
};

struct cvtas_globals_binary64 {
    uint64_t zero[2];
    uint64_t quiet_nan[2];
    uint64_t infinity[2];
    uint64_t min_subnormal[2];
    uint64_t max_subnormal[2];
    uint64_t max_exponent_one[2]; // the largest value whose biased exponent is 1
    uint64_t max_finite[2];
    // The largest binary64 value that rounds (to nearest) to the largest
    // finite binary32 value: the overflow threshold of binary32 conversion.
    uint64_t binary32_threshold;
};

struct cvtas_quad_bits {
    uint64_t low, high;
};

struct cvtas_globals_binary128 {
    cvtas_quad_bits zero[2];
    cvtas_quad_bits quiet_nan[2];
    cvtas_quad_bits infinity[2];
    cvtas_quad_bits min_subnormal[2];
    cvtas_quad_bits max_subnormal[2];
    cvtas_quad_bits min_normal[2];
    cvtas_quad_bits max_finite[2];
};

KESTLE_EXPORT extern const cvtas_globals_binary32 cvtas_globals_s;
KESTLE_EXPORT extern const cvtas_globals_binary64 cvtas_globals_t;
KESTLE_EXPORT extern const cvtas_globals_binary128 cvtas_globals_x;

KESTLE_END_C

#ifdef __cplusplus
static_assert(sizeof(cvtas_globals_binary32) == 56);
static_assert(sizeof(cvtas_globals_binary64) == 120);
static_assert(sizeof(cvtas_globals_binary128) == 224);
#endif
