// The front-ends of formatted input over the decimal-to-binary engine: the
// options a Fortran input field needs, and success or failure.

#include <bit>

#include "convert/cvtas_parse.h"
#include "convert/cvtas_parse_scan.h"
#include "kestle/cvtas_parse.h"

namespace {

using kestle::cvtas_in::decimal_of;

// Leading blanks, blanks as zeros (the caller's SKIP_BLANK wins), the words,
// hexadecimal, overflow reported, the whole field used; 0x4000000 is kept for
// callers that test for it and means nothing to the engine.
constexpr uint32_t field_options = CVTAS_IN_LEADING_SPACE | CVTAS_IN_BLANK_ZERO | CVTAS_IN_WORDS | CVTAS_IN_HEX |
                                   CVTAS_IN_REPORT_OVERFLOW | CVTAS_IN_WHOLE_TEXT | 0x4000000;
static_assert(field_options == 0x400A1E0);

// The engine is called without a variadic argument, so a decimal character
// asked of one is not read: the comma or the period stands.
uint32_t engine_options(uint32_t options, extended_options ext) {
    uint32_t o = (options | field_options) & ~static_cast<uint32_t>(CVTAS_IN_DECIMAL_ARG);
    if (ext.bits & kestle::xo::decimal_comma) o |= CVTAS_IN_DECIMAL_COMMA;
    return o;
}

}  // namespace

extern "C" KESTLE_EXPORT int32_t cvt_text_to_ieee_s_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                                       uint32_t options, float *result, extended_options ext) {
    if (length == 0) {
        *result = 0.0f;
        return 0;
    }
    uint32_t o = engine_options(options, ext);
    if (ext.bits & kestle::xo::subnormal_underflow) o |= CVTAS_IN_SUBNORMAL_UNDERFLOW;
    char *end;
    int32_t status;
    *result = std::bit_cast<float>(kestle::cvtas_in::parse_s(text, length, o, d, k, decimal_of(o), &end, &status));
    return status != 0;
}

extern "C" KESTLE_EXPORT int32_t cvt_text_to_ieee_t_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                                       uint32_t options, double *result, extended_options ext) {
    if (length == 0) {
        *result = 0.0;
        return 0;
    }
    const uint32_t o = engine_options(options, ext);
    char *end;
    int32_t status;
    *result = std::bit_cast<double>(kestle::cvtas_in::parse_t(text, length, o, d, k, decimal_of(o), &end, &status));
    return status != 0;
}

extern "C" KESTLE_EXPORT int32_t cvt_text_to_ieee_x_ex(const char *text, int32_t length, int32_t k, int32_t d,
                                                       uint32_t options, cvtas_quad_bits *result,
                                                       extended_options ext) {
    if (length == 0) {
        *result = {0, 0};
        return 0;
    }
    const uint32_t o = engine_options(options, ext);
    char *end;
    int32_t status;
    const kestle::cvtas_u128 v = kestle::cvtas_in::parse_x(text, length, o, d, k, decimal_of(o), &end, &status);
    *result = {kestle::cvtas_lo(v), kestle::cvtas_hi(v)};
    return status != 0;
}
