// The front-ends of formatted input: the options they add to the caller's,
// the k-then-d order of their arguments, the value stored whatever the
// outcome and the reduction of every status to success or failure.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "kestle/cvtas_parse.h"
#include "tests/kit/exact_oracle.h"

namespace {

using kit::Binary;

constexpr extended_options no_ext{4, 0};
constexpr extended_options comma_ext{4, kestle::xo::decimal_comma};

struct Stored {
    uint64_t low, high;
    int32_t ret;
};

// Each front-end on the same field, with its result pre-filled so that a
// store that did not happen shows.
template <class R, class F>
Stored call_one(F front_end, std::string_view text, int k, int d, uint32_t opts, extended_options ext) {
    R r;
    std::memset(&r, 0xA5, sizeof r);
    Stored s{0, 0, front_end(text.data(), static_cast<int32_t>(text.size()), k, d, opts, &r, ext)};
    std::memcpy(&s.low, &r, sizeof r < 8 ? sizeof r : 8);
    if (sizeof r > 8) std::memcpy(&s.high, reinterpret_cast<const char *>(&r) + 8, 8);
    return s;
}

Stored call(Binary f, std::string_view text, int k, int d, uint32_t opts, extended_options ext) {
    switch (f) {
    case Binary::b32: return call_one<float>(cvt_text_to_ieee_s_ex, text, k, d, opts, ext);
    case Binary::b64: return call_one<double>(cvt_text_to_ieee_t_ex, text, k, d, opts, ext);
    case Binary::b128: return call_one<cvtas_quad_bits>(cvt_text_to_ieee_x_ex, text, k, d, opts, ext);
    }
    return {};
}

struct Case {
    std::string_view text;
    int k, d;
    uint32_t opts;
    extended_options ext;
    const char *value;     // for the oracle (nearest-even unless the options round), or inf / +0
    int32_t ret;
};

constexpr Binary formats[] = {Binary::b32, Binary::b64, Binary::b128};

kit::BinaryBits expected(Binary f, const char *v, uint32_t opts) {
    const std::string_view s = v;
    if (s == "+0") return {0, 0};
    if (s == "inf") return kit::binary_of_decimal(f, "1e99999", kit::Round::nearest_even);
    const unsigned code = (opts >> 22) & 7;   // the callers always add the extended bit
    return kit::binary_of_decimal(f, v, kit::round_of_code(code));
}

TEST(ParseFrontEnd, Fields) {
    constexpr uint32_t X = CVTAS_IN_EXTENDED;
    const Case cases[] = {
        {"", 0, 0, X, no_ext, "+0", 0},                    // an empty field is zero, without the engine
        {"", 5, 5, X | CVTAS_IN_ROUND_UP, comma_ext, "+0", 0},
        {"1.5", 0, 0, X, no_ext, "1.5", 0},
        {"   -1.5", 0, 0, X, no_ext, "-1.5", 0},           // leading blanks
        {"1 5", 0, 0, X, no_ext, "105", 0},                // blanks are zeros ...
        {"1 5", 0, 0, X | CVTAS_IN_SKIP_BLANK, no_ext, "15", 0},   // ... unless the caller skips them
        {"1.5  ", 0, 0, X, no_ext, "1.5", 0},
        {"3,25", 0, 0, X, comma_ext, "3.25", 0},
        {"3,25", 0, 0, X, no_ext, "+0", 1},                // the whole field must be used
        {"3.25", 0, 0, X | CVTAS_IN_DECIMAL_ARG, no_ext, "3.25", 0},   // no variadic character to read
        {"123E0", 2, 0, X, no_ext, "123", 0},              // k (no effect with an exponent), then d
        {"123E0", 0, 2, X, no_ext, "1.23", 0},
        {"123", 1, 2, X, no_ext, "0.123", 0},
        {"Infinity", 0, 0, X, no_ext, "inf", 0},
        {"0x1.8p1", 0, 0, X, no_ext, "3", 0},
        {"0.1", 0, 0, X | CVTAS_IN_ROUND_DOWN, no_ext, "0.1", 0},
        {"1E99999", 0, 0, X, no_ext, "inf", 1},            // overflow: infinity stored, failure
        {"1E-99999", 0, 0, X, no_ext, "+0", 0},            // underflow is not reported ...
        {"1E-99999", 0, 0, X | CVTAS_IN_REPORT_UNDERFLOW, no_ext, "+0", 1},   // ... unless asked
        {"1.5x", 0, 0, X, no_ext, "+0", 1},
        {"1.5E+", 0, 0, X, no_ext, "+0", 1},
    };
    for (const Case &c : cases) {
        for (Binary f : formats) {
            const Stored got = call(f, c.text, c.k, c.d, c.opts, c.ext);
            const kit::BinaryBits want = expected(f, c.value, c.opts);
            const std::string row = "'" + std::string(c.text) + "' k " + std::to_string(c.k) + " d " +
                                    std::to_string(c.d) + " ext " + std::to_string(c.ext.bits) + " " +
                                    (f == Binary::b32 ? "s" : f == Binary::b64 ? "t" : "x");
            EXPECT_EQ(got.ret, c.ret) << row;
            EXPECT_EQ(got.low, want.low) << row;
            EXPECT_EQ(got.high, want.high) << row;
        }
    }
}

TEST(ParseFrontEnd, RangeThroughTheFrontEnd) {
    double r = 0;
    EXPECT_EQ(cvt_text_to_ieee_t_ex("1E309", 5, 0, 0, CVTAS_IN_EXTENDED, &r, no_ext), 1);
    EXPECT_EQ(r, __builtin_inf());
    EXPECT_EQ(cvt_text_to_ieee_t_ex("1E-400", 6, 0, 0, CVTAS_IN_EXTENDED, &r, no_ext), 0);
    EXPECT_EQ(r, 0.0);
    // A negative length is the engine's status 6.
    EXPECT_EQ(cvt_text_to_ieee_t_ex("1", -1, 0, 0, CVTAS_IN_EXTENDED, &r, no_ext), 1);
    EXPECT_EQ(r, 0.0);
    // NaN is a value, not a failure.
    EXPECT_EQ(cvt_text_to_ieee_t_ex("NaN", 3, 0, 0, CVTAS_IN_EXTENDED, &r, no_ext), 0);
    EXPECT_TRUE(r != r);
}

// binary32 only: a subnormal result as an underflow under its own extended bit.
TEST(ParseFrontEnd, Binary32SubnormalAsUnderflow) {
    const extended_options sub{4, kestle::xo::subnormal_underflow};
    float r = 1;
    EXPECT_EQ(cvt_text_to_ieee_s_ex("1E-40", 5, 0, 0, CVTAS_IN_EXTENDED, &r, no_ext), 0);
    EXPECT_EQ(r, 1e-40f);
    EXPECT_EQ(cvt_text_to_ieee_s_ex("1E-40", 5, 0, 0, CVTAS_IN_EXTENDED, &r, sub), 0);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(cvt_text_to_ieee_s_ex("1E-40", 5, 0, 0, CVTAS_IN_EXTENDED | CVTAS_IN_REPORT_UNDERFLOW, &r, sub), 1);
    EXPECT_EQ(cvt_text_to_ieee_s_ex("1E-40", 5, 0, 0, CVTAS_IN_EXTENDED | CVTAS_IN_ROUND_UP, &r, sub), 0);
    EXPECT_EQ(r, 0x1p-149f);
    EXPECT_EQ(cvt_text_to_ieee_s_ex("2E-38", 5, 0, 0, CVTAS_IN_EXTENDED, &r, sub), 0);
    EXPECT_EQ(r, 2e-38f);
    // The other front-ends keep their subnormals.
    double t = 1;
    EXPECT_EQ(cvt_text_to_ieee_t_ex("1E-310", 6, 0, 0, CVTAS_IN_EXTENDED, &t, sub), 0);
    EXPECT_EQ(t, 1e-310);
}

}  // namespace
