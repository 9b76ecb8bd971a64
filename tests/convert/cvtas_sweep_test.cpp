// The digit engine against the exact oracle: random values of each format
// over their whole range, subnormals, neighbours of powers of ten, short
// dyadic values (integers, exact halfway cases), every round code, digit
// counts 1 to 40, exponent and fixed mode, under every rounding mode of the
// calling thread.  KESTLE_SWEEP=large runs many more values.

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/cvtas_engine.h"
#include "tests/kit/exact_oracle.h"

namespace {

using cvtas_test::Expected;
using cvtas_test::Output;
using kit::Binary;

// One value to convert, as the raw bits of its format in two 64-bit halves; for binary32 and
// binary64 everything, sign included, lies in low.
struct Sample {
    uint64_t low, high;
    int fe_mode;      // the thread's rounding mode during the calls
};

// frac_bits leaves out the implicit leading one, so the sign bit sits at frac_bits + exp_bits: bit
// 31 for binary32.
struct FormatInfo {
    Binary fmt;
    int frac_bits, exp_bits, bias;
    const char *name;
};

constexpr FormatInfo formats[] = {
    {Binary::b32, 23, 8, 127, "binary32"},
    {Binary::b64, 52, 11, 1023, "binary64"},
    {Binary::b128, 112, 15, 16383, "binary128"},
};

constexpr int fe_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

const char *fe_name(int m) {
    switch (m) {
    case FE_UPWARD: return "FE_UPWARD";
    case FE_DOWNWARD: return "FE_DOWNWARD";
    case FE_TOWARDZERO: return "FE_TOWARDZERO";
    default: return "FE_TONEAREST";
    }
}

bool large_sweep() {
    const char *v = std::getenv("KESTLE_SWEEP");
    return v && std::string(v) == "large";
}

using u128 = unsigned __int128;

// frac is masked, so callers may pass ~0 for an all-ones fraction; exp is not, and must stay below
// 2^exp_bits or it would spill into the sign. In binary32, exponent 254 with ~0 gives 0x7F7FFFFF.
u128 compose(const FormatInfo &f, bool neg, unsigned exp, u128 frac) {
    u128 raw = (static_cast<u128>(exp) << f.frac_bits) | (frac & ((static_cast<u128>(1) << f.frac_bits) - 1));
    if (neg) raw |= static_cast<u128>(1) << (f.frac_bits + f.exp_bits);
    return raw;
}

// A value m * 2^s (m > 0, small) as the format's bits.
u128 dyadic(const FormatInfo &f, bool neg, uint64_t m, int s) {
    // Moves the leading one to bit 63 and lowers s to match, so the value stays the same; a zero m
    // would never leave this loop. For m = 3, s = -1 it shifts 62 times, s becomes -63 and e is 0,
    // which is 1.5.
    while (!(m >> 63)) {
        m <<= 1;
        --s;
    }
    // m * 2^s = 1.f * 2^(s + 63)
    const int e = s + 63;
    // Fraction bits beyond the format's width are cut, not rounded: 123456789 becomes 123456784 in
    // binary32. The expected digits are computed from the finished bits, so the comparison still
    // holds.
    const u128 frac = (static_cast<u128>(m) << 64) << 1;   // drop the leading one
    return compose(f, neg, static_cast<unsigned>(e + f.bias), frac >> (128 - f.frac_bits));
}

std::vector<Sample> samples(const FormatInfo &f, int count, std::mt19937_64 &rng) {
    std::vector<Sample> out;
    // The mask with 3 picks one of four modes from any integer, including the negative k + d
    // passed below.
    auto add = [&](u128 raw, int mode) {
        out.push_back({static_cast<uint64_t>(raw), static_cast<uint64_t>(raw >> 64), fe_modes[mode & 3]});
    };
    auto add_all_modes = [&](u128 raw) {
        for (int m = 0; m < 4; ++m) add(raw, m);
    };
    // The all-ones exponent belongs to infinities and NaNs; taking the remainder by it keeps each
    // random value finite.
    const unsigned exp_max = (1u << f.exp_bits) - 1;
    auto random_frac = [&]() { return (static_cast<u128>(rng()) << 64) | rng(); };
    // Random values of the whole range, and subnormals.
    for (int i = 0; i < count; ++i) {
        const unsigned e = static_cast<unsigned>(rng() % exp_max);
        add(compose(f, rng() & 1, e, random_frac()), i);
    }
    for (int i = 0; i < count / 8 + 2; ++i) add(compose(f, rng() & 1, 0, random_frac() >> (rng() % f.frac_bits)), i);
    // The edges of the range: smallest and largest subnormal, largest finite value, smallest
    // normal. In binary32 these are 0x00000001, 0x807FFFFF, 0x7F7FFFFF and 0x80800000.
    add_all_modes(compose(f, false, 0, 1));
    add_all_modes(compose(f, true, 0, ~static_cast<u128>(0)));
    add_all_modes(compose(f, false, exp_max - 1, ~static_cast<u128>(0)));
    add_all_modes(compose(f, true, 1, 0));
    // Neighbours of powers of ten, found by the oracle.
    const int kmax = f.fmt == Binary::b32 ? 38 : f.fmt == Binary::b64 ? 308 : 4932;
    // 10^kmin must still round to a nonzero value, or raw - 1 below would wrap. In binary32, 1e-45
    // rounds to bits 1, whose lower neighbour is zero.
    const int kmin = f.fmt == Binary::b32 ? -45 : f.fmt == Binary::b64 ? -323 : -4965;
    const int step = f.fmt == Binary::b128 ? (large_sweep() ? 7 : 97) : (large_sweep() ? 1 : 5);
    for (int k = kmin; k <= kmax; k += step) {
        const std::string text = "1e" + std::to_string(k);
        const kit::BinaryBits b = kit::binary_of_decimal(f.fmt, text.c_str(), kit::Round::nearest_even);
        const u128 raw = (static_cast<u128>(b.high) << 64) | b.low;
        // Adjacent bit patterns of positive finite values are adjacent values. The inner cast
        // sign-extends -1, so the unsigned sum wraps to raw - 1.
        for (int d = -1; d <= 1; ++d) add(raw + static_cast<u128>(static_cast<__int128>(d)), k + d);
    }
    // Short dyadic values: integers, halves, quarters, ... (exact halfway
    // cases at their last digit but one) under every mode.
    static const uint64_t small[] = {1, 3, 5, 12, 15, 25, 125, 99, 999, 1001, 12345, 65535, 9999999, 123456789};
    // Bit 1 of m chooses the sign, which mixes signs without drawing from rng: 3 and 15 are
    // negative, 1 and 5 positive.
    for (uint64_t m : small) {
        for (int s : {-10, -3, -1, 0, 1, 4, 20}) add_all_modes(dyadic(f, (m & 2) != 0, m, s));
    }
    for (int i = 0; i < count / 4; ++i) {
        // The forced low bit keeps m nonzero, as dyadic needs, and 20 bits fit even binary32's
        // significand exactly.
        const uint64_t m = (rng() % (1ULL << 20)) | 1;
        const int s = static_cast<int>(rng() % 40) - 30;
        add(dyadic(f, rng() & 1, m, s), i);
    }
    return out;
}

struct Sweep {
    const FormatInfo &f;
    long calls = 0, failures = 0;
    std::ostringstream report;

    void check(const Sample &s, const kit::ExactDecimal &x, int nd, int frac, uint32_t flags) {
        char buf[96];
        // The fill lets the check below see a write just past the caller's room; nd of 40 looks at
        // buf[42].
        std::memset(buf, '#', sizeof buf);
        // The mode covers the engine call alone; the expected digits and the report are made under
        // round-to-nearest.
        std::fesetround(s.fe_mode);
        const Output o = cvtas_test::call_engine(f.fmt, s.low, s.high, nd, frac, flags, buf);
        std::fesetround(FE_TONEAREST);
        ++calls;
        const Expected e = cvtas_test::expected_digits(x, nd, frac, flags);
        const int cls = x.negative ? -1 : 1;
        const bool bounded = buf[nd + 2] == '#';   // the room the caller gives: nd + 2
        const bool ok = o.text == e.text && o.start == e.start && o.exponent == e.exponent &&
                        o.status == e.status && o.returned_start && bounded &&
                        (o.class_code == 3 * cls || o.class_code == 2 * cls);
        // Every mismatch is counted, but only the first 25 are written out.
        if (!ok && ++failures <= 25) {
            report << f.name << " bits " << std::hex << s.high << ":" << s.low << std::dec << " ("
                   << kit::approximate(x) << ") nd " << nd << " frac " << frac << " flags 0x" << std::hex << flags
                   << std::dec << " (" << kit::round_name(kit::round_of_code(cvtas_test::round_code(flags))) << ") "
                   << fe_name(s.fe_mode) << ": got '" << o.text << "' start " << o.start << " X " << o.exponent
                   << " status " << o.status << (bounded ? "" : " OVERRUN") << "; expected '" << e.text
                   << "' start " << e.start << " X " << e.exponent << " status " << e.status << "\n";
        }
    }

    void run(const Sample &s) {
        const kit::ExactDecimal x = kit::exact_decimal(f.fmt, s.low, s.high);
        if (x.digits.empty()) return;
        // The code goes in bits 22 to 24 with bit 31 set: code 3 gives 0x80C00000.
        for (unsigned code = 0; code < 8; ++code) {
            const uint32_t round = 0x80000000u | (code << 22);
            for (int nd = 1; nd <= 40; ++nd) check(s, x, nd, 0, round);
            static const int fixed_nd[] = {1, 2, 3, 5, 8, 10, 13, 15, 17, 18, 20, 25, 36, 39, 40};
            const int X = static_cast<int>(x.exponent);
            for (int nd : fixed_nd) {
                // The value is 0.d1d2... * 10^X, so X + frac digits lie above the cut. The entries
                // around -X cut just before, at and after the first digit, and the last two ask
                // for nd digits and one more. For 12.5, X is 2: frac -2 keeps no digit, -1 keeps
                // one.
                const int fracs[] = {-3, -1, 0, 1, 2, 5, 10, 20, 40, -X - 2, -X - 1, -X, -X + 1, -X + 2, nd - X, nd - X + 1};
                for (int frac : fracs) {
                    // Only these three codes skip such cases; the other five are compared there
                    // too.
                    if (code == 3 || code == 5 || code == 7) {
                        if (cvtas_test::below_last_place(x, nd, frac)) continue;   // left open
                    }
                    check(s, x, nd, frac, round | 0x2);
                }
            }
        }
        // Trailing zeros removed, and a round code without bit 31 (only 0x400000 enables it).
        check(s, x, 25, 0, 0x80u);
        check(s, x, 12, 3, 0x82u);
        check(s, x, 9, 0, 0x00C00000u);
        // Bits 31 and 22 are both clear here, the counterpart of the call above, which has bit 22
        // set.
        check(s, x, 9, 0, 0x01000000u);
    }
};

class DigitSweep : public ::testing::TestWithParam<int> {};

TEST_P(DigitSweep, MatchesTheExactOracle) {
    const FormatInfo &f = formats[GetParam()];
    std::mt19937_64 rng(0x6b657374 + static_cast<uint64_t>(GetParam()));
    // One sample costs up to 2244 engine calls, hence the small counts.
    const int base = f.fmt == Binary::b128 ? 60 : 200;
    const std::vector<Sample> all = samples(f, large_sweep() ? base * 40 : base, rng);
    Sweep sweep{f, 0, 0, {}};
    for (const Sample &s : all) sweep.run(s);
    EXPECT_EQ(sweep.failures, 0) << sweep.failures << " of " << sweep.calls << " calls differ:\n" << sweep.report.str();
}

// The values are indices into formats, so a format added there needs its index here; the names
// become test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, DigitSweep, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(formats[i.param].name); });

}  // namespace
