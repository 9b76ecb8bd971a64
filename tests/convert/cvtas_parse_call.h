// Calls of the three decimal-to-binary members through one signature, with
// the value as bits (binary128: both halves) and the end as an offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kestle/cvtas_parse.h"
#include "tests/kit/exact_oracle.h"

namespace parse_test {

struct Parsed {
    uint64_t low = 0, high = 0;
    int status = -1;
    long end = -1;        // offset of the end pointer from the text
};

// The member of format f on length characters at text (which may be any length, even below 1).
inline Parsed parse_n(kit::Binary f, const char *text, int32_t length, uint32_t opts, int d = 0, int k = 0) {
    Parsed r;
    char *end = nullptr;
    int32_t st = -1;
    switch (f) {
    case kit::Binary::b32: {
        const float v = cvtas_a_to_s(text, length, opts, d, k, &end, &st);
        uint32_t b;
        std::memcpy(&b, &v, 4);
        r.low = b;
        break;
    }
    case kit::Binary::b64: {
        const double v = cvtas_a_to_t(text, length, opts, d, k, &end, &st);
        std::memcpy(&r.low, &v, 8);
        break;
    }
    case kit::Binary::b128: {
        const cvtas_quad_bits q = cvtas_a_to_x(text, length, opts, d, k, &end, &st);
        r.low = q.low;
        r.high = q.high;
        break;
    }
    }
    r.status = st;
    r.end = end - text;
    return r;
}

inline Parsed parse(kit::Binary f, std::string_view text, uint32_t opts, int d = 0, int k = 0) {
    return parse_n(f, text.data(), static_cast<int32_t>(text.size()), opts, d, k);
}

inline const char *name_of(kit::Binary f) {
    return f == kit::Binary::b32 ? "binary32" : f == kit::Binary::b64 ? "binary64" : "binary128";
}

// The option word of each rounding direction (code 0 without the extended
// bit is the older callers' ties away).
struct Mode {
    uint32_t opts;
    kit::Round round;
};
inline constexpr Mode modes[] = {
    {CVTAS_IN_EXTENDED, kit::Round::nearest_even},
    {CVTAS_IN_ROUND_ZERO, kit::Round::toward_zero},
    {CVTAS_IN_ROUND_DOWN, kit::Round::down},
    {CVTAS_IN_ROUND_UP, kit::Round::up},
    {CVTAS_IN_ROUND_AWAY, kit::Round::nearest_away},
    {0, kit::Round::nearest_away},
};

}  // namespace parse_test
