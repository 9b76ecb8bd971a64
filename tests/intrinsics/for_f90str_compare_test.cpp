// Blank-padded comparisons: the relational operators (bytes unsigned)
// through for_cpstr and its six fixed forms, LLT to LGE and the difference
// routine (bytes signed); the stated cases, random pairs against a padded
// brute-force comparison, and a bad operation code in a child.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "kestle/intrinsics.h"
#include "tests/kit/child.h"

namespace {

int64_t len(const std::string &s) { return static_cast<int64_t>(s.size()); }
int32_t len32(const std::string &s) { return static_cast<int32_t>(s.size()); }

// The difference of the first unequal pair after padding with blanks, bytes
// read as unsigned or signed.
int padded_difference(const std::string &a, const std::string &b, bool signed_bytes) {
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char x = i < a.size() ? a[i] : ' ', y = i < b.size() ? b[i] : ' ';
        if (x == y) continue;
        return signed_bytes ? static_cast<signed char>(x) - static_cast<signed char>(y)
                            : static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
    return 0;
}

// {GT, LT, EQ, NE, GE, LE} from for_cpstr with each code and from the fixed
// forms, which must agree.
void expect_relations(const std::string &a, const std::string &b, int sign) {
    using Fixed = int32_t (*)(const char *, int64_t, const char *, int64_t);
    const Fixed fixed[] = {for_cpstr_gt, for_cpstr_lt, for_cpstr_eq, for_cpstr_ne, for_cpstr_ge, for_cpstr_le};
    const int32_t expected[] = {sign > 0, sign < 0, sign == 0, sign != 0, sign >= 0, sign <= 0};
    for (int code = 0; code < 6; ++code) {
        EXPECT_EQ(for_cpstr(a.data(), len(a), b.data(), len(b), code), expected[code]) << "'" << a << "' '" << b << "' " << code;
        EXPECT_EQ(fixed[code](a.data(), len(a), b.data(), len(b)), expected[code]) << "'" << a << "' '" << b << "' " << code;
    }
}

void expect_lexical(const std::string &a, const std::string &b, int difference) {
    const char *p = a.data(), *q = b.data();
    const int32_t na = len32(a), nb = len32(b);
    SCOPED_TRACE("'" + a + "' '" + b + "'");
    EXPECT_EQ(for_llt(p, na, q, nb), difference < 0 ? -1 : 0);
    EXPECT_EQ(for_lle(p, na, q, nb), difference <= 0 ? -1 : 0);
    EXPECT_EQ(for_lgt(p, na, q, nb), difference > 0 ? -1 : 0);
    EXPECT_EQ(for_lge(p, na, q, nb), difference >= 0 ? -1 : 0);
    EXPECT_EQ(for__strncmp(p, q, na, nb), difference);
}

TEST(CharCompare, StatedCases) {
    expect_relations("AB", "AB  ", 0);
    expect_relations("AB  ", "AB", 0);
    expect_relations("AB", "AB\t", 1);   // the tab orders below the blank that pads 'AB'
    expect_relations("AB\t", "AB", -1);
    expect_relations("\xE9", "z", 1);    // unsigned: 0xE9 above 'z'
    expect_relations("", "", 0);
    expect_relations("", "   ", 0);
    expect_relations("A", "", 1);

    expect_lexical("AB", "AB  ", 0);
    expect_lexical("\xE9", "A", static_cast<signed char>('\xE9') - 'A');   // signed: 0xE9 below 'A'
    expect_lexical("AB", "AB\t", ' ' - '\t');
    expect_lexical("ABC", "ABD", -1);
    expect_lexical("", "", 0);
    expect_lexical("A ", "A\x80", ' ' - static_cast<signed char>('\x80'));
}

TEST(CharCompare, RandomPairsAgreeWithPaddedComparison) {
    std::mt19937 rng(5);
    const std::string alphabet = " AB\t\x7F\x80\xE9";
    auto text = [&](size_t n) {
        std::string s(n, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        // Long common parts, so that the word-wise walk meets the first
        // difference at every byte of a word.
        const std::string common = text(rng() % 24);
        const std::string a = common + text(rng() % 12), b = common + text(rng() % 12);
        const int u = padded_difference(a, b, false);
        expect_relations(a, b, (u > 0) - (u < 0));
        expect_lexical(a, b, padded_difference(a, b, true));
    }
}

TEST(CharCompare, BadOperationCodeIsAnInternalError) {
    for (const int64_t code : {int64_t{6}, int64_t{-1}}) {
        const auto r = kit::run_child([code] { for_cpstr("A", 1, "B", 1, code); },
                                      kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
        EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
        EXPECT_EQ(r.err, "viruvi: severe (8): internal consistency check failure, file for_f90str, line 628\n");
    }
}

}  // namespace
