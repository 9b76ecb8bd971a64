// Plain E, ES and F fields under the extended bits their lane admits (the
// decimal comma, and the two bits of the sign of zeros), against the exact
// oracle's reference layout: nonzero finite binary32, binary64 and binary128
// values in every ROUND mode.  The comma takes the point's place; the zero
// bits change no field that shows a nonzero digit.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "kestle/types/extended_options.h"
#include "tests/convert/cvt_real_field_reference.h"
#include "tests/kit/cvt_field.h"

namespace {

using namespace real_field_test;
using u128 = unsigned __int128;

struct Format {
    kit::Binary fmt;
    int frac_bits, exp_bits;
};
constexpr Format formats[] = {
    {kit::Binary::b32, 23, 8},
    {kit::Binary::b64, 52, 11},
    {kit::Binary::b128, 112, 15},
};

// A nonzero finite value: random bits, or a short decimal near a field's reach.
Value random_value(const Format &f, std::mt19937_64 &rng) {
    const unsigned exp_max = (1u << f.exp_bits) - 1;
    if (rng() & 1) {
        for (;;) {
            u128 raw = (static_cast<u128>(rng()) << 64) | rng();
            const int width = 1 + f.exp_bits + f.frac_bits;
            if (width < 128) raw &= (static_cast<u128>(1) << width) - 1;
            const unsigned exp = static_cast<unsigned>(raw >> f.frac_bits) & exp_max;
            const bool fraction = (raw & ((static_cast<u128>(1) << f.frac_bits) - 1)) != 0;
            if (exp == exp_max || (exp == 0 && !fraction)) continue;
            return {f.fmt, static_cast<uint64_t>(raw), static_cast<uint64_t>(raw >> 64)};
        }
    }
    std::string text = (rng() & 1) ? "-" : "";
    text += std::to_string(1 + rng() % 999999999) + "e" + std::to_string(static_cast<int>(rng() % 21) - 14);
    const kit::BinaryBits b = kit::binary_of_decimal(f.fmt, text.c_str(), Round::nearest_even);
    return {f.fmt, b.low, b.high};
}

Desc random_desc(char form, std::mt19937_64 &rng) {
    Desc s{};
    s.form = form;
    s.w = 2 + static_cast<int>(rng() % 40);
    s.d = static_cast<int>(rng() % static_cast<unsigned>(std::min(s.w, 30) + 1));
    s.e_given = rng() % 3 == 0;
    s.e = s.e_given || (rng() & 1) ? static_cast<int>(rng() % 5) : 0;
    if (form == 'F') s.k = static_cast<int>(rng() % 7) - 3;
    if (form == 'E') s.k = (rng() % 4 == 0) ? 0 : static_cast<int>(rng() % static_cast<unsigned>(s.d + 3)) - s.d;
    s.sp = rng() % 4 == 0;
    return s;
}

bool has_nonzero_digit(const std::string &field) {
    return std::any_of(field.begin(), field.end(), [](char c) { return c >= '1' && c <= '9'; });
}

TEST(RealFieldPlain, DecimalCommaAndZeroSignBitsAgreeWithTheExactLayout) {
    using namespace kestle::xo;
    std::mt19937_64 rng(20260105);
    long checked = 0;
    int failures = 0;
    for (const Format &f : formats) {
        for (int i = 0; i < 1200; ++i) {
            const Value v = random_value(f, rng);
            const kit::ExactDecimal x = exact(v);
            for (char form : {'F', 'E', 'S'}) {
                Desc s = random_desc(form, rng);
                s.mode = modes[rng() % 5];
                const std::string dotted = reference(x, s);
                for (uint32_t ext : {decimal_comma, minus_zero | minus_on_zero_digits,
                                     decimal_comma | minus_zero | minus_on_zero_digits}) {
                    if ((ext & minus_zero) && !has_nonzero_digit(dotted)) continue;   // a zero field's own rules
                    std::string want = dotted;
                    if (ext & decimal_comma) std::replace(want.begin(), want.end(), '.', ',');
                    kit::OutField field(s.w);
                    int32_t out_len = 0;
                    const int32_t got =
                        to_text(v, s.w, s.k, s.d, 0, s.e, flags_of(s), field.data(), ext, &out_len);
                    ++checked;
                    const int32_t status = want[0] == '*' ? 2 : 0;
                    if (got != status || field.text() != want || !field.guards_intact()) {
                        ADD_FAILURE() << describe(v, s) << " ext " << ext << ": got \"" << field.text()
                                      << "\" status " << got << ", expected \"" << want << "\" status " << status;
                        if (++failures > 20) return;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
