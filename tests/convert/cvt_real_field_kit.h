// A real value of any of the three formats, and the real output entries
// called through one signature.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/cvt_real.h"
#include "tests/kit/exact_oracle.h"

namespace real_field_test {

// Keeps a floating-point value as raw bits with its format, so that one table or loop can serve
// all three formats. The small builders fill it from a native number, from bits or from decimal
// text; to_text turns the bits back into what the matching entry reads, and exact hands them to
// the oracle. binary32 and binary64 use low alone, with high left at zero.
struct Value {
    kit::Binary fmt = kit::Binary::b64;
    uint64_t low = 0, high = 0;
};

inline Value b64(double x) {
    Value v;
    memcpy(&v.low, &x, 8);
    return v;
}

// The bits pass through a 32-bit word, so they land in the lower half of low whatever the byte
// order.
inline Value b32(float x) {
    Value v{kit::Binary::b32, 0, 0};
    uint32_t b;
    memcpy(&b, &x, 4);
    v.low = b;
    return v;
}

inline Value b128_bits(uint64_t low, uint64_t high) { return {kit::Binary::b128, low, high}; }

// The binary value nearest to a decimal text.
inline Value nearest(kit::Binary f, const char *text) {
    const kit::BinaryBits b = kit::binary_of_decimal(f, text, kit::Round::nearest_even);
    return {f, b.low, b.high};
}

inline Value b128(const char *text) { return nearest(kit::Binary::b128, text); }

inline const char *format_name(kit::Binary f) {
    return f == kit::Binary::b32 ? "binary32" : f == kit::Binary::b64 ? "binary64" : "binary128";
}

inline int32_t to_text(const Value &v, int32_t w, int32_t k, int32_t d, int32_t w2, int32_t e, uint32_t flags,
                       char *buf, uint32_t ext, int32_t *out_len) {
    const extended_options x{4, ext};
    switch (v.fmt) {
    case kit::Binary::b32: {
        float f;
        const uint32_t b = static_cast<uint32_t>(v.low);
        memcpy(&f, &b, 4);
        return cvt_ieee_s_to_text_ex(&f, w, k, d, w2, e, flags, buf, x, out_len);
    }
    case kit::Binary::b64: {
        double t;
        memcpy(&t, &v.low, 8);
        return cvt_ieee_t_to_text_ex(&t, w, k, d, w2, e, flags, buf, x, out_len);
    }
    case kit::Binary::b128: {
        // The entry is given two 64-bit words, the low one first.
        const uint64_t q[2] = {v.low, v.high};
        return cvt_ieee_x_to_text_ex(q, w, k, d, w2, e, flags, buf, x, out_len);
    }
    }
    return -1;
}

// The exact decimal expansion of a finite value.
inline kit::ExactDecimal exact(const Value &v) { return kit::exact_decimal(v.fmt, v.low, v.high); }

}  // namespace real_field_test
