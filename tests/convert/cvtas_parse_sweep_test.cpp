// The decimal-to-binary engine against the exact oracle, bit for bit, under
// every rounding code and every rounding mode of the calling thread: random
// decimal texts of 1 to 40 significant digits with exponents across and
// beyond each format's range, the exact halfway points between neighbours
// of each format (the longest texts a boundary can need) and texts just
// beside them, exact values and the neighbours of powers of ten.
// KESTLE_SWEEP=large runs many more texts.

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/cvtas_parse_call.h"
#include "tests/kit/exact_oracle.h"

namespace {

using kit::Binary;
using u128 = unsigned __int128;

bool large_sweep() {
    const char *v = std::getenv("KESTLE_SWEEP");
    return v && std::string(v) == "large";
}

struct Format {
    Binary f;
    int frac_bits, exp_bits;
    int lead_lo, lead_hi;        // decimal exponents of the leading digit to cover
    size_t longest_midpoint;     // digits of the halfway points to try in full
};

constexpr Format formats[] = {
    {Binary::b32, 23, 8, -50, 42, 200},
    {Binary::b64, 52, 11, -330, 312, 800},
    {Binary::b128, 112, 15, -4972, 4936, 12000},
};

constexpr int fe_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

struct Checker {
    explicit Checker(const Format &f) : fmt(f) {}
    const Format &fmt;
    long texts = 0, failures = 0;
    unsigned turn = 0;
    std::ostringstream report;

    void check(const std::string &text) {
        ++texts;
        for (const parse_test::Mode &m : parse_test::modes) {
            const kit::BinaryBits want = kit::binary_of_decimal(fmt.f, text.c_str(), m.round);
            const int fe = fe_modes[turn++ % 4];
            std::fesetround(fe);
            const parse_test::Parsed got = parse_test::parse(fmt.f, text, m.opts | CVTAS_IN_WHOLE_TEXT);
            std::fesetround(FE_TONEAREST);
            if (got.low == want.low && got.high == want.high && got.status == 0 &&
                got.end == static_cast<long>(text.size()))
                continue;
            if (++failures <= 12) {
                report << std::hex << "\n  " << text.substr(0, 80) << (text.size() > 80 ? "..." : "") << " ["
                       << kit::round_name(m.round) << ", options 0x" << m.opts << ", thread mode " << fe
                       << "]: got " << got.high << ":" << got.low << " want " << want.high << ":" << want.low
                       << std::dec << " status " << got.status << " end " << got.end << "/" << text.size();
            }
        }
    }
};

std::string random_digits(std::mt19937_64 &rng, int n) {
    std::string d(static_cast<size_t>(n), '0');
    d[0] = static_cast<char>('1' + rng() % 9);
    const int style = static_cast<int>(rng() % 8);
    for (int i = 1; i < n; ++i) {
        // Runs of 0s and 9s make carries and near-boundaries.
        if (style == 0) d[static_cast<size_t>(i)] = '0';
        else if (style == 1) d[static_cast<size_t>(i)] = '9';
        else d[static_cast<size_t>(i)] = static_cast<char>('0' + rng() % 10);
    }
    if (style == 2 && n > 1) d[static_cast<size_t>(n - 1)] = '5';
    return d;
}

// The digits 0.d1d2... * 10^lead written in one of several ways.
std::string write_decimal(std::mt19937_64 &rng, bool neg, const std::string &d, long lead) {
    const long n = static_cast<long>(d.size());
    std::string t = neg ? "-" : (rng() % 4 == 0 ? "+" : "");
    switch (rng() % 4) {
    case 0:   // d.ddd E x
        t += d.substr(0, 1);
        if (n > 1) t += "." + d.substr(1);
        return t + "E" + std::to_string(lead - 1);
    case 1: { // ddd.ddd E x
        const long q = 1 + static_cast<long>(rng() % static_cast<unsigned long>(n));
        t += d.substr(0, static_cast<size_t>(q));
        if (q < n) t += "." + d.substr(static_cast<size_t>(q));
        return t + "e" + std::to_string(lead - q);
    }
    case 2:   // integer digits E x
        return t + d + "E" + std::to_string(lead - n);
    default:  // 0.000ddd E x, leading zeros in the significand
        return t + "0." + std::string(rng() % 4, '0') + d + "E" + std::to_string(lead);
    }
}

// A finite value of the format, anywhere in its range (subnormals too).
kit::BinaryBits random_value(const Format &fmt, std::mt19937_64 &rng) {
    const unsigned exp_max = (1u << fmt.exp_bits) - 1;
    unsigned exp;
    switch (rng() % 6) {
    case 0: exp = 0; break;                                            // subnormal
    case 1: exp = static_cast<unsigned>(rng() % 3); break;             // near the smallest normal
    case 2: exp = exp_max - 1 - static_cast<unsigned>(rng() % 3); break;   // near the largest
    default: exp = static_cast<unsigned>(rng() % exp_max); break;
    }
    u128 frac = (static_cast<u128>(rng()) << 64) | rng();
    frac &= (static_cast<u128>(1) << fmt.frac_bits) - 1;
    if (rng() % 8 == 0) frac = rng() % 4;                              // near a power of two
    const u128 raw = (static_cast<u128>(exp) << fmt.frac_bits) | frac;
    return {static_cast<uint64_t>(raw), static_cast<uint64_t>(raw >> 64)};
}

std::string as_text(bool neg, const std::string &digits, long exponent) {
    return (neg ? "-0." : "0.") + digits + "E" + std::to_string(exponent);
}

// The last digit of a digit string moved by one (a carry lengthens nothing:
// the string is cut before a 9 or a 0 where it would).
std::string nudged(std::string d, int by) {
    size_t i = d.size();
    while (i > 0) {
        char &c = d[--i];
        if (by > 0 && c != '9') {
            ++c;
            return d;
        }
        if (by < 0 && c != '0') {
            --c;
            return d;
        }
        c = by > 0 ? '0' : '9';
    }
    return d;
}

// Texts at and beside one halfway point, or beside one exact value.
void around(Checker &ck, std::mt19937_64 &rng, const kit::ExactDecimal &x) {
    const bool neg = rng() & 1;
    const std::string &d = x.digits;
    if (d.empty()) return;
    if (d.size() <= ck.fmt.longest_midpoint) {
        ck.check(as_text(neg, d, x.exponent));
        ck.check(as_text(neg, d + "000000000000000000000000000001", x.exponent));   // just above
        ck.check(as_text(neg, nudged(d, -1) + "99999999999999999999", x.exponent)); // just below
    }
    for (size_t cut : {9, 17, 20, 36, 40}) {
        if (cut >= d.size()) continue;
        const std::string head = d.substr(0, cut);
        ck.check(as_text(neg, head, x.exponent));
        ck.check(as_text(neg, nudged(head, 1), x.exponent));
    }
}

class ParseSweep : public ::testing::TestWithParam<Format> {};

TEST_P(ParseSweep, RandomTexts) {
    const Format &fmt = GetParam();
    Checker ck(fmt);
    std::mt19937_64 rng(0x5EED + static_cast<unsigned>(fmt.f));
    const int count = large_sweep() ? 60000 : (fmt.f == Binary::b128 ? 600 : 1500);
    for (int i = 0; i < count; ++i) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const long span = fmt.lead_hi - fmt.lead_lo + 1;
        const long lead = fmt.lead_lo + static_cast<long>(rng() % static_cast<unsigned long>(span));
        ck.check(write_decimal(rng, rng() & 1, random_digits(rng, n), lead));
    }
    EXPECT_EQ(ck.failures, 0) << ck.failures << " of " << ck.texts << " texts" << ck.report.str();
}

TEST_P(ParseSweep, HalfwayPointsAndExactValues) {
    const Format &fmt = GetParam();
    Checker ck(fmt);
    std::mt19937_64 rng(0xBA1F + static_cast<unsigned>(fmt.f));
    const int count = large_sweep() ? 3000 : (fmt.f == Binary::b128 ? 40 : 150);
    for (int i = 0; i < count; ++i) {
        const kit::BinaryBits v = random_value(fmt, rng);
        around(ck, rng, kit::midpoint_above(fmt.f, v.low, v.high));
        around(ck, rng, kit::exact_decimal(fmt.f, v.low, v.high));
    }
    // The top of the range: the largest value, the halfway point above it.
    const u128 max = ((static_cast<u128>((1u << fmt.exp_bits) - 2) << fmt.frac_bits)) |
                     ((static_cast<u128>(1) << fmt.frac_bits) - 1);
    around(ck, rng, kit::exact_decimal(fmt.f, static_cast<uint64_t>(max), static_cast<uint64_t>(max >> 64)));
    around(ck, rng, kit::midpoint_above(fmt.f, static_cast<uint64_t>(max), static_cast<uint64_t>(max >> 64)));
    EXPECT_EQ(ck.failures, 0) << ck.failures << " of " << ck.texts << " texts" << ck.report.str();
}

TEST_P(ParseSweep, PowersOfTen) {
    const Format &fmt = GetParam();
    Checker ck(fmt);
    const int step = large_sweep() ? 1 : (fmt.f == Binary::b128 ? 61 : 7);
    for (long k = fmt.lead_lo; k <= fmt.lead_hi; k += step) {
        ck.check("1E" + std::to_string(k));
        ck.check("9.99999999999999999999999999999999999999E" + std::to_string(k));
        ck.check("1.00000000000000000000000000000000000001E" + std::to_string(k));
    }
    EXPECT_EQ(ck.failures, 0) << ck.failures << " of " << ck.texts << " texts" << ck.report.str();
}

// Integers in the shapes a field holds them ("123", "+123.", "-0123.0",
// "1.23E2"), of every length up to 20 digits and around the largest integer
// the format holds exactly, where they convert without rounding.
TEST_P(ParseSweep, IntegerTexts) {
    const Format &fmt = GetParam();
    Checker ck(fmt);
    std::mt19937_64 rng(0x1A7E + static_cast<unsigned>(fmt.f));
    const int p = fmt.frac_bits + 1;
    std::vector<std::string> numbers;
    for (int i = 0; i < 400; ++i) numbers.push_back(random_digits(rng, 1 + static_cast<int>(rng() % 20)));
    if (p < 64) {
        const uint64_t top = uint64_t{1} << p;
        for (uint64_t v = top - 3; v <= top + 3; ++v) numbers.push_back(std::to_string(v));
    }
    for (const std::string &d : numbers) {
        const std::string sign = rng() % 3 == 0 ? "-" : rng() % 2 == 0 ? "+" : "";
        ck.check(sign + d);
        ck.check(sign + d + ".");
        ck.check(sign + "0" + d + ".0");
        ck.check(sign + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(d.size() - 1));
    }
    EXPECT_EQ(ck.failures, 0) << ck.failures << " of " << ck.texts << " texts" << ck.report.str();
}

INSTANTIATE_TEST_SUITE_P(Formats, ParseSweep, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<Format> &i) { return std::string(parse_test::name_of(i.param.f)); });

}  // namespace
