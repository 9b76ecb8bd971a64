// Real output fields against the exact oracle: random binary32, binary64 and
// binary128 values (whole range, short decimals, exact halfway cases) under
// F, E, ES and G with widths 1 to 40, scale factors, exponent widths, SP and
// every ROUND mode, each field compared character for character with one
// built here from the exact digits by a small reference layout.
// KESTLE_SWEEP=large runs many more values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/convert/cvt_real_field_reference.h"
#include "tests/kit/cvt_field.h"

namespace {

using kit::Round;
using namespace real_field_test;

using u128 = unsigned __int128;

// getenv returns null for an unset variable, so v is tested before a string is built from it. Any
// value other than exactly "large" keeps the short run.
bool large_sweep() {
    const char *v = std::getenv("KESTLE_SWEEP");
    return v && std::string(v) == "large";
}

// ---- values -------------------------------------------------------------------------------

struct Format {
    // Sign, exponent and fraction fill the format: 1 + 8 + 23 = 32, 1 + 11 + 52 = 64 and 1 + 15 +
    // 112 = 128. The bit arithmetic below relies on these sums.
    kit::Binary fmt;
    int frac_bits, exp_bits;
};
constexpr Format formats[] = {
    {kit::Binary::b32, 23, 8},
    {kit::Binary::b64, 52, 11},
    {kit::Binary::b128, 112, 15},
};

Value from_raw(const Format &f, u128 raw) { return {f.fmt, static_cast<uint64_t>(raw), static_cast<uint64_t>(raw >> 64)}; }

u128 random_bits(std::mt19937_64 &rng) { return (static_cast<u128>(rng()) << 64) | rng(); }

// Finite values of every magnitude; short decimals near the field's reach;
// exact dyadic values, whose decimal expansions end in ties.
std::vector<Value> values(const Format &f, int count, std::mt19937_64 &rng) {
    std::vector<Value> out;
    const int width = 1 + f.exp_bits + f.frac_bits;
    // Shifting a 128-bit integer by 128 is undefined, so the full width gets its mask separately.
    const u128 mask = (width == 128) ? ~static_cast<u128>(0) : ((static_cast<u128>(1) << width) - 1);
    const unsigned exp_max = (1u << f.exp_bits) - 1;
    while (static_cast<int>(out.size()) < count) {
        // The kind follows from the current size, so the three kinds take turns. A rejected draw
        // does not grow the list, and the same kind is drawn again.
        switch (out.size() % 3) {
        case 0: {
            const u128 raw = random_bits(rng) & mask;
            // The remainder drops the sign bit that still sits above the exponent. An exponent of
            // all ones means infinity or NaN, and those are added separately below.
            if (static_cast<unsigned>(raw >> f.frac_bits) % (exp_max + 1) == exp_max) continue;
            out.push_back(from_raw(f, raw));
            break;
        }
        case 1: {
            const int digits = 1 + static_cast<int>(rng() % 12);
            std::string text = (rng() & 1) ? "-" : "";
            for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + rng() % 10);
            text += "e" + std::to_string(static_cast<int>(rng() % 25) - 14);
            // The text is converted under a random rounding mode, so the binary value can lie on
            // either side of the short decimal.
            const Round r = modes[rng() % 5].round;
            const kit::BinaryBits b = kit::binary_of_decimal(f.fmt, text.c_str(), r);
            out.push_back({f.fmt, b.low, b.high});
            break;
        }
        default: {
            const uint64_t m = 1 + rng() % (1u << 20);
            const int shift = static_cast<int>(rng() % 14);
            std::string text = std::to_string(m) + "e0";
            const kit::BinaryBits b = kit::binary_of_decimal(f.fmt, text.c_str(), Round::nearest_even);
            // m / 2^shift: exact, since m has at most 20 bits.
            u128 raw = (static_cast<u128>(b.high) << 64) | b.low;
            // Lowering the exponent field by shift divides by 2^shift: 5 with shift 1 becomes 2.5,
            // a tie when rounded to a whole number. The value is at least 1 and shift at most 13,
            // so the field cannot run below zero in any of the formats.
            if (raw != 0) raw -= static_cast<u128>(shift) << f.frac_bits;
            if (rng() & 1) raw |= static_cast<u128>(1) << (f.exp_bits + f.frac_bits);
            out.push_back(from_raw(f, raw));
            break;
        }
        }
    }
    // Seven fixed values follow the random ones whatever count is: both zeros, the smallest
    // subnormal of each sign, both infinities and a NaN.
    const u128 sign = static_cast<u128>(1) << (f.exp_bits + f.frac_bits);
    const u128 inf = static_cast<u128>(exp_max) << f.frac_bits;
    for (u128 raw : {static_cast<u128>(0), sign, static_cast<u128>(1), sign | 1, inf, sign | inf,
                     inf | (static_cast<u128>(1) << (f.frac_bits - 1))}) {
        out.push_back(from_raw(f, raw));
    }
    return out;
}

Desc random_desc(char form, std::mt19937_64 &rng) {
    Desc s{};
    s.form = form;
    s.w = 1 + static_cast<int>(rng() % 40);
    // d goes from 0 to the smaller of w and 30, so it can equal the width and leave no room for a
    // point or sign.
    s.d = static_cast<int>(rng() % static_cast<unsigned>(std::min(s.w, 30) + 1));
    s.e_given = rng() % 3 == 0;
    s.e = (rng() & 1) ? 0 : 1 + static_cast<int>(rng() % 4);
    // Without e_given, E, ES and F go back to e 0, while G may keep a non-zero e.
    if (!s.e_given && form != 'G') s.e = 0;
    if (form == 'F') s.k = static_cast<int>(rng() % 7) - 3;
    // Apart from the quarter set to 0, k runs from -d to 2: with d 4 that is -4 to 2.
    if (form == 'E') s.k = (rng() % 4 == 0) ? 0 : static_cast<int>(rng() % static_cast<unsigned>(s.d + 3)) - s.d;
    if (form == 'G' && rng() % 4 == 0) s.k = 1;
    s.sp = rng() % 4 == 0;
    s.g_zero_f = form == 'G' && (rng() & 1);
    return s;
}

// Returns true for infinity and NaN, which differ in whether the fraction is zero. negative is set
// in either case, but nan is written just before a true return, so the caller must give it a
// starting value.
bool is_special(const Format &f, const Value &v, bool &nan, bool &negative) {
    const u128 raw = (static_cast<u128>(v.high) << 64) | v.low;
    const unsigned exp_max = (1u << f.exp_bits) - 1;
    negative = (raw >> (f.exp_bits + f.frac_bits)) & 1;
    if ((static_cast<unsigned>(raw >> f.frac_bits) & exp_max) != exp_max) return false;
    nan = (raw & ((static_cast<u128>(1) << f.frac_bits) - 1)) != 0;
    return true;
}

TEST(RealFieldOracle, AgreesWithExactDigits) {
    std::mt19937_64 rng(20260103);
    const int per_format = large_sweep() ? 40000 : 1500;
    long checked = 0;
    int failures = 0;
    for (const Format &f : formats) {
        for (const Value &v : values(f, per_format, rng)) {
            bool nan = false, negative = false;
            const bool special = is_special(f, v, nan, negative);
            // A special value has no decimal expansion, so x stays a placeholder and
            // reference_special builds the field without it.
            const kit::ExactDecimal x = special ? kit::ExactDecimal{} : real_field_test::exact(v);
            for (char form : {'F', 'E', 'S', 'G'}) {
                for (const Mode &m : modes) {
                    // Each mode draws its own descriptor, so more layouts are covered, but fields
                    // of the same value under different modes are not directly comparable.
                    Desc s = random_desc(form, rng);
                    s.mode = m;
                    const std::string want = special ? reference_special(nan, negative, s) : reference(x, s);
                    const bool scale_failed = special && special_fails_early(s);
                    // A NaN reports 10 and an infinity 12 whatever the field holds, unless the
                    // scale factor is refused first. In that case, as for finite values, the
                    // status comes from the field: 2 for stars, otherwise 0.
                    const int32_t status = special && !scale_failed ? (nan ? 10 : 12) : (want[0] == '*' ? 2 : 0);
                    kit::OutField field(s.w);
                    int32_t out_len = 0;
                    const int32_t got = real_field_test::to_text(v, s.w, s.k, s.d, s.w, s.e, flags_of(s), field.data(),
                                                                 0, &out_len);
                    ++checked;
                    if (got != status || field.text() != want || !field.guards_intact()) {
                        ADD_FAILURE() << describe(v, s) << ": got \"" << field.text() << "\" status " << got
                                      << ", expected \"" << want << "\" status " << status
                                      << (field.guards_intact() ? "" : " (wrote outside the field)");
                        // The run ends at the 21st failure, so one broad fault does not flood the
                        // log.
                        if (++failures > 20) return;
                    }
                }
            }
        }
    }
    // Guards against a run that passes because the loops had little or nothing to compare.
    EXPECT_GT(checked, 5000);
    printf("%ld fields checked\n", checked);
}

}  // namespace
