// SCAN and VERIFY in both directions and their 0-based forms: the stated
// cases, empty operands, bytes above 127 in the set, and random strings
// against a brute-force walk.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "kestle/intrinsics.h"

namespace {

// Sends each string and set through ask, which makes eight calls on the same operands and gathers
// the answers in one Answers. The table test holds them against written-out numbers, while the
// random test goes through expect_brute, which works the numbers out with a plain walk. The 64-bit
// answers count from 1 and give 0 for nothing found; the 32-bit ones count from 0 and give -1.
int32_t len32(const std::string &s) { return static_cast<int32_t>(s.size()); }

// Filled by position from the braced list in ask, so the order here and the order of the calls
// there must change together.
struct Answers {
    int64_t scan, scan_back, scan_back_f90, verify, verify_back, verify_back_f90;
    int32_t search, verify0;
};

Answers ask(const std::string &s, const std::string &set) {
    const char *p = s.data(), *q = set.data();
    const int32_t n = len32(s), m = len32(set);
    // The last argument of for_f90_scan and for_f90_verify picks the direction: 0 walks forward, 1
    // backward, and the latter must match the separate _back routine.
    return {for_f90_scan(p, n, q, m, 0),   for_scan_back(p, n, q, m),   for_f90_scan(p, n, q, m, 1),
            for_f90_verify(p, n, q, m, 0), for_verify_back(p, n, q, m), for_f90_verify(p, n, q, m, 1),
            for_string_search(p, n, q, m), for_string_verify(p, n, q, m)};
}

// 1-based first and last positions whose membership is `member`, else 0.
int64_t brute(const std::string &s, const std::string &set, bool member, bool back) {
    int64_t found = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Skips bytes on the wrong side: those outside the set when looking for members (SCAN),
        // those inside it when looking for others (VERIFY).
        if ((set.find(s[i]) != std::string::npos) != member) continue;
        found = static_cast<int64_t>(i + 1);
        // A backward search never breaks, so later hits overwrite earlier ones. For 'FORTRAN' and
        // 'TR' the hits are 3, 4 and 5: forward stops at 3, backward ends with 5.
        if (!back) break;
    }
    return found;
}

void expect_brute(const std::string &s, const std::string &set) {
    const Answers a = ask(s, set);
    SCOPED_TRACE("'" + s + "' in '" + set + "'");
    EXPECT_EQ(a.scan, brute(s, set, true, false));
    EXPECT_EQ(a.scan_back, brute(s, set, true, true));
    EXPECT_EQ(a.scan_back_f90, a.scan_back);
    EXPECT_EQ(a.verify, brute(s, set, false, false));
    EXPECT_EQ(a.verify_back, brute(s, set, false, true));
    EXPECT_EQ(a.verify_back_f90, a.verify_back);
    EXPECT_EQ(a.search, a.scan - 1);
    EXPECT_EQ(a.verify0, s.empty() ? -1 : a.verify - 1);
}

TEST(CharScan, StatedCases) {
    struct Case {
        const char *s, *set;
        int64_t scan, scan_back, verify, verify_back;
        int32_t search, verify0;
    } const cases[] = {
        {"FORTRAN", "TR", 3, 5, 1, 7, 2, 0},
        {"AAAB", "A", 1, 3, 4, 4, 0, 3},
        {"AAA", "A", 1, 3, 0, 0, 0, -1},
        {"ABC", "", 0, 0, 1, 3, 0 - 1, 0},   // an empty set: SCAN finds nothing, VERIFY everything
        {"", "A", 0, 0, 0, 0, -1, -1},
        {"", "", 0, 0, 0, 0, -1, -1},
        {"a\xE9\xFF", "\xFF\xE9", 2, 3, 1, 1, 1, 0},
    };
    // The operands come from C strings, so no row can hold a zero byte; the set of 255 bytes below
    // has one.
    for (const Case &c : cases) {
        const Answers a = ask(c.s, c.set);
        SCOPED_TRACE(std::string("'") + c.s + "' in '" + c.set + "'");
        EXPECT_EQ(a.scan, c.scan);
        EXPECT_EQ(a.scan_back, c.scan_back);
        EXPECT_EQ(a.scan_back_f90, c.scan_back);
        EXPECT_EQ(a.verify, c.verify);
        EXPECT_EQ(a.verify_back, c.verify_back);
        EXPECT_EQ(a.verify_back_f90, c.verify_back);
        EXPECT_EQ(a.search, c.search);
        EXPECT_EQ(a.verify0, c.verify0);
    }
}

TEST(CharScan, RandomStringsAgreeWithBruteForce) {
    // A fixed seed, so that a failing round comes back on the next run of the same build.
    std::mt19937 rng(99);
    const std::string alphabet = "ab \x80\xFF";
    auto text = [&](size_t n) {
        std::string s(n, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    // Lengths 0 to 19 against sets of 0 to 3 bytes, so empty operands turn up too; the loop ends
    // at the first round that fails.
    for (int round = 0; round < 2000 && !HasFailure(); ++round) expect_brute(text(rng() % 20), text(rng() % 4));

    // A set of every byte but one: each character still costs one look-up.
    std::string all;
    for (int c = 0; c < 256; ++c)
        if (c != 'q') all += static_cast<char>(c);
    // Only 'q', at position 1001, is outside the set: VERIFY must pass 1000 bytes to reach it
    // going forward and 10 going backward.
    expect_brute(std::string(1000, 'z') + "q" + std::string(10, 'z'), all);
}

}  // namespace
