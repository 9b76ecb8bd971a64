// INDEX forward and backward through every entry: the stated cases, random
// texts over small alphabets against a brute-force search, periodic needles
// in long texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "kestle/intrinsics.h"

namespace {

int32_t len32(const std::string &s) { return static_cast<int32_t>(s.size()); }

// The entries' answers for one pair, as 1-based positions.
struct Answers {
    int64_t first, first_ssll, first_f90, first_offset_plus_1;
    int64_t last, last_f90;
};

Answers ask(const std::string &s, const std::string &sub) {
    const int32_t n = len32(s), m = len32(sub);
    return {for_index(s.data(), n, sub.data(), m),
            for_index_ssll(s.data(), sub.data(), n, m),
            for_f90_index(s.data(), n, sub.data(), m, 0),
            int64_t{for_string_index(s.data(), n, sub.data(), m)} + 1,
            for_index_back(s.data(), n, sub.data(), m),
            for_f90_index(s.data(), n, sub.data(), m, 1)};
}

// Brute force: 1-based first and last starts, 0 when none; an empty needle
// is found at 1 forward and at n + 1 backward.
int64_t brute_first(const std::string &s, const std::string &sub) {
    for (size_t j = 0; j + sub.size() <= s.size(); ++j)
        if (s.compare(j, sub.size(), sub) == 0) return static_cast<int64_t>(j + 1);
    return 0;
}
int64_t brute_last(const std::string &s, const std::string &sub) {
    for (size_t j = s.size() + 1; j-- > 0;)
        if (j + sub.size() <= s.size() && s.compare(j, sub.size(), sub) == 0) return static_cast<int64_t>(j + 1);
    return 0;
}

void expect_all(const std::string &s, const std::string &sub, int64_t first, int64_t last) {
    const Answers a = ask(s, sub);
    SCOPED_TRACE("INDEX('" + s.substr(0, 60) + "', '" + sub.substr(0, 60) + "')");
    EXPECT_EQ(a.first, first);
    EXPECT_EQ(a.first_ssll, first);
    EXPECT_EQ(a.first_f90, first);
    // for_string_index: 0 for an empty needle (not 1 - 1 by accident of the
    // position), -1 for none.
    EXPECT_EQ(a.first_offset_plus_1, sub.empty() ? 1 : first);
    EXPECT_EQ(a.last, last);
    EXPECT_EQ(a.last_f90, last);
}

TEST(CharIndex, StatedCases) {
    struct Case {
        const char *s, *sub;
        int64_t first, last;
    } const cases[] = {
        {"", "", 1, 1},        {"ABC", "", 1, 4},         {"", "A", 0, 0},        {"AB", "ABC", 0, 0},
        {"ABABAB", "AB", 1, 5}, {"AAAA", "AA", 1, 3},     {"XYZ", "Z", 3, 3},     {"XYZ", "Q", 0, 0},
        {"ABC", "ABC", 1, 1},  {"ABCABD", "ABD", 4, 4},   {"AABAAB", "AAB", 1, 4}, {"\xE9z\xE9", "\xE9", 1, 3},
    };
    for (const Case &c : cases) expect_all(c.s, c.sub, c.first, c.last);
    EXPECT_EQ(for_string_index("XYZ", 3, "Z", 1), 2);
    EXPECT_EQ(for_string_index("XYZ", 3, "Q", 1), -1);
    EXPECT_EQ(for_string_index("XYZ", 3, "", 0), 0);
    // Only the low 32 bits of for_index's string length count.
    EXPECT_EQ(for_index("XYZ", (int64_t{1} << 32) | 3, "Z", 1), 3);
}

TEST(CharIndex, RandomTextsAgreeWithBruteForce) {
    std::mt19937 rng(2024);
    for (const std::string alphabet : {"AB", "ABC", "AAAB"}) {
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        auto text = [&](size_t n) {
            std::string s(n, ' ');
            for (char &c : s) c = alphabet[pick(rng)];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            const std::string s = text(rng() % 40);
            const std::string sub = text(1 + rng() % 7);
            expect_all(s, sub, brute_first(s, sub), brute_last(s, sub));
            if (HasFailure()) return;
        }
    }
}

TEST(CharIndex, LongNeedlesAgreeWithBruteForce) {
    // Needles around the 255 positions the window skip looks at, taken from
    // the text (found) or changed in one byte (mostly not).
    std::mt19937 rng(77);
    for (const std::string alphabet : {"AB", "ABCD"}) {
        std::string s(3000, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        for (size_t m : {2, 3, 200, 255, 256, 257, 300, 600}) {
            for (int round = 0; round < 6; ++round) {
                std::string sub = s.substr(rng() % (s.size() - m), m);
                if (round % 2 == 1) sub[rng() % m] = alphabet[rng() % alphabet.size()];
                expect_all(s, sub, brute_first(s, sub), brute_last(s, sub));
            }
        }
    }
}

TEST(CharIndex, PeriodicNeedlesInLongTexts) {
    // A periodic needle found backward at its rightmost start.
    std::string s(5000, 'A');
    for (size_t j = 100; j + 6 <= s.size(); j += 97) s.replace(j, 6, "ABAABA");
    expect_all(s, "ABAABA", brute_first(s, "ABAABA"), brute_last(s, "ABAABA"));

    // A long needle that matches the text everywhere but in its last byte
    // (or first byte, for the backward search).
    const std::string as(100000, 'A');
    const std::string needle = std::string(999, 'A') + "B";
    expect_all(as, needle, 0, 0);
    expect_all(as, "B" + std::string(999, 'A'), 0, 0);
    expect_all(as + needle, needle, 100001, 100001);
    expect_all(needle + as, needle, 1, 1);
    expect_all("B" + std::string(999, 'A') + as, "B" + std::string(999, 'A'), 1, 1);

    // Needles of one repeated block, at every offset of a text built of it.
    const std::string block = "ABCABCABD";
    std::string t;
    for (int k = 0; k < 50; ++k) t += block.substr(0, 1 + k % block.size());
    for (size_t m = 1; m <= 24; ++m)
        for (size_t at = 0; at + m <= t.size(); at += 37) {
            const std::string sub = t.substr(at, m);
            expect_all(t, sub, brute_first(t, sub), brute_last(t, sub));
        }
}

}  // namespace
