// Short texts, which the reader takes whole in one word: every shape of
// sign, digits, decimal character and exponent up to eleven characters,
// against the exact oracle under every rounding code and every rounding
// mode of the calling thread; and the same texts with one character
// spoiled, whose end pointer and status must be those of the binary128
// member (which reads every text character by character) and whose value
// is the oracle's for the part read.

#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>

#include "tests/convert/cvtas_parse_call.h"
#include "tests/kit/exact_oracle.h"

namespace {

using kit::Binary;

constexpr Binary formats[] = {Binary::b32, Binary::b64};

// sign, 0-8 digits, a point and 0-8 digits, an exponent of 1-4 digits.
std::string random_text(std::mt19937_64 &rng) {
    static const char *const signs[] = {"", "", "-", "+"};
    static const char letters[] = "eEdDqQ";
    for (;;) {
        std::string t = signs[rng() % 4];
        auto digits = [&](int n) {
            for (int i = 0; i < n; ++i) t += static_cast<char>('0' + (rng() % 3 == 0 ? 0 : rng() % 10));
        };
        const int before = static_cast<int>(rng() % 9), after = static_cast<int>(rng() % 9);
        digits(before);
        if (rng() % 3) {
            t += '.';
            digits(after);
        }
        if (rng() % 3 == 0) {
            t += letters[rng() % 6];
            t += signs[rng() % 4];
            digits(1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 4 : 2)));
        }
        const bool any_digit = t.find_first_of("0123456789") < t.find_first_of("eEdDqQ");
        if (any_digit && t.size() <= 11) return t;
    }
}

// The oracle's spelling: the exponent letter as 'e', and an 'e' before an
// exponent that starts with its sign; an exponent with no digit dropped.
std::string oracle_text(std::string t) {
    for (char &c : t)
        if (c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'e';
    for (size_t i = 1; i < t.size(); ++i)   // a sign after the significand starts an exponent: "1.5-3"
        if ((t[i] == '+' || t[i] == '-') && t[i - 1] != 'e') t.insert(i++, 1, 'e');
    const auto ends = [&](const char *tail) { return t.size() > 1 && t.ends_with(tail); };
    if (ends("e")) t.pop_back();
    else if (ends("e+") || ends("e-")) t.resize(t.size() - 2);
    return t;
}

uint64_t bits_of(Binary f, const std::string &text, kit::Round r) {
    return kit::binary_of_decimal(f, text.c_str(), r).low;
}

constexpr int fe_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

TEST(ParseShort, EveryShapeAgreesWithTheExactOracle) {
    std::mt19937_64 rng(20261226);
    int failures = 0;
    long checked = 0;
    for (int i = 0; i < 6000 && failures < 20; ++i) {
        const std::string text = random_text(rng);
        const parse_test::Mode &m = parse_test::modes[rng() % std::size(parse_test::modes)];
        const int fe = fe_modes[rng() % 4];
        for (Binary f : formats) {
            const uint64_t want = bits_of(f, oracle_text(text), m.round);
            std::fesetround(fe);
            const parse_test::Parsed got = parse_test::parse(f, text, m.opts | CVTAS_IN_WHOLE_TEXT);
            std::fesetround(FE_TONEAREST);
            ++checked;
            if (got.low != want || got.status != 0 || got.end != static_cast<long>(text.size())) {
                ADD_FAILURE() << "'" << text << "' " << parse_test::name_of(f) << " " << kit::round_name(m.round)
                              << " thread mode " << fe << ": bits 0x" << std::hex << got.low << " want 0x" << want
                              << std::dec << ", status " << got.status << ", end " << got.end;
                ++failures;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(ParseShort, SpoiledTextsStopWhereTheCharacterReaderStops) {
    static const char spoilers[] = " x._,e+-0\t";
    std::mt19937_64 rng(1226);
    int failures = 0;
    for (int i = 0; i < 6000 && failures < 20; ++i) {
        std::string text = random_text(rng);
        text.insert(rng() % (text.size() + 1), 1, spoilers[rng() % (sizeof spoilers - 1)]);
        if (text.size() > 11) text.erase(0, 1);
        const uint32_t opts = CVTAS_IN_EXTENDED | (rng() & 1 ? uint32_t{CVTAS_IN_WHOLE_TEXT} : 0u);
        const parse_test::Parsed ref = parse_test::parse(Binary::b128, text, opts);
        const std::string read = oracle_text(text.substr(0, static_cast<size_t>(ref.end)));
        const bool any_digit = read.find_first_of("0123456789") < read.find('e');   // in the significand
        for (Binary f : formats) {
            const parse_test::Parsed got = parse_test::parse(f, text, opts);
            bool ok = got.status == ref.status && got.end == ref.end;
            if (ok && ref.status == 0 && any_digit) ok = got.low == bits_of(f, read, kit::Round::nearest_even);
            if (!ok) {
                ADD_FAILURE() << "'" << text << "' " << parse_test::name_of(f) << ": status " << got.status
                              << " end " << got.end << " bits 0x" << std::hex << got.low << "; binary128 status "
                              << std::dec << ref.status << " end " << ref.end;
                ++failures;
            }
        }
    }
}

}  // namespace
