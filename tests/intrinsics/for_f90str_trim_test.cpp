// LEN, LEN_TRIM, TRIM, ADJUSTL, ADJUSTR and the trimmed C string, on
// lengths around the word sizes of the scans, into fresh results and in
// place.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestle/intrinsics.h"

namespace {

// Holds the trimming and adjusting routines against small models built on std::string searches,
// over a grid of blank and body lengths from shapes. Result areas start out full of '#', so a byte
// left unwritten or written too far shows in the comparison. ADJUSTL and ADJUSTR run both into a
// separate result and onto their own operand, and must give the same text either way.
int32_t len32(const std::string &s) { return static_cast<int32_t>(s.size()); }

// Strings of every shape up to 40 bytes: leading blanks, a body with an
// inner blank, trailing blanks, and all-blank ones.
std::vector<std::string> shapes() {
    std::vector<std::string> v;
    // Leads run 0 to 18 by 3 and trails 0 to 18 by 2, so the longest string has 18 + 9 + 18 = 45
    // bytes. A body of 0 gives the all-blank ones.
    for (size_t lead = 0; lead <= 18; lead += 3)
        for (size_t body : {0, 1, 2, 9})
            for (size_t trail = 0; trail <= 19; trail += 2) {
                std::string body_text = body == 0 ? "" : std::string(body, 'x');
                // Only the 9-byte body gets the inner blank, as 'x xxxxxxx'; a trim that stopped
                // at the first blank would cut it.
                if (body >= 3) body_text[1] = ' ';
                v.push_back(std::string(lead, ' ') + body_text + std::string(trail, ' '));
            }
    v.push_back("");
    return v;
}

size_t model_trimmed(const std::string &s) {
    const size_t k = s.find_last_not_of(' ');
    return k == std::string::npos ? 0 : k + 1;
}
size_t model_leading(const std::string &s) {
    const size_t k = s.find_first_not_of(' ');
    // An all-blank string counts as blank throughout, so the expected ADJUSTL text becomes nothing
    // followed by size() blanks.
    return k == std::string::npos ? s.size() : k;
}

TEST(CharTrim, LenAndLenTrim) {
    EXPECT_EQ(for_len_trim(std::string(20, ' ').data(), 20), 0);
    EXPECT_EQ(for_len_trim(("A" + std::string(16, ' ')).data(), 17), 1);
    EXPECT_EQ(for_length("ABC  ", 5), 5);
    EXPECT_EQ(for_length("", -3), 0);   // a negative length is an empty operand
    for (const std::string &s : shapes()) EXPECT_EQ(for_len_trim(s.data(), len32(s)), int64_t(model_trimmed(s))) << "'" << s << "'";
}

TEST(CharTrim, TrimCopiesOnlyTheKeptBytes) {
    for (const std::string &s : shapes()) {
        std::string result(s.size() + 4, '#');
        // The result length is passed as 0 and the kept bytes are still expected, so that argument
        // does not bound the copy: the caller's area must be large enough.
        const int64_t n = for_trim(result.data(), 0, s.data(), len32(s));
        const size_t kept = model_trimmed(s);
        ASSERT_EQ(n, int64_t(kept)) << "'" << s << "'";
        EXPECT_EQ(result, s.substr(0, kept) + std::string(result.size() - kept, '#')) << "'" << s << "'";
    }
    // In place the kept bytes stay where they are.
    std::string s = "AB  ";
    EXPECT_EQ(for_trim(s.data(), 4, s.data(), 4), 2);
    EXPECT_EQ(s, "AB  ");
}

TEST(CharTrim, AdjustIntoAResultAndInPlace) {
    for (const std::string &s : shapes()) {
        const size_t lead = model_leading(s), kept = model_trimmed(s);
        const std::string left = s.substr(lead) + std::string(lead, ' ');
        // For '  A B ' lead is 2 and kept is 5, which makes left 'A B   ' and right '   A B'.
        const std::string right = std::string(s.size() - kept, ' ') + s.substr(0, kept);
        std::string r(s.size(), '#');
        for_adjustl(r.data(), len32(r), s.data(), len32(s));
        EXPECT_EQ(r, left) << "'" << s << "'";
        // r still holds the ADJUSTL text here, so ADJUSTR has to overwrite its blanks as well as
        // its body.
        for_adjustr(r.data(), len32(r), s.data(), len32(s));
        EXPECT_EQ(r, right) << "'" << s << "'";
        std::string in_place = s;
        for_adjustl(in_place.data(), len32(s), in_place.data(), len32(s));
        EXPECT_EQ(in_place, left) << "'" << s << "'";
        in_place = s;
        for_adjustr(in_place.data(), len32(s), in_place.data(), len32(s));
        EXPECT_EQ(in_place, right) << "'" << s << "'";
    }
    // The fifth byte stays the terminator: only 4 is passed as the length, and EXPECT_STREQ needs
    // the null.
    char r[5] = "####";
    for_adjustl(r, 4, "  AB", 4);
    EXPECT_STREQ(r, "AB  ");
    for_adjustr(r, 4, "AB  ", 4);
    EXPECT_STREQ(r, "  AB");
    for_adjustl(nullptr, 0, nullptr, 0);   // zero-length operands touch nothing
    for_adjustr(nullptr, 0, nullptr, 0);
}

TEST(CharTrim, TrimmedCString) {
    struct Case {
        std::string s;
        const char *expected;
    } const cases[] = {
        {"  A B  ", "A B"}, {"ABC", "ABC"}, {"     ", ""}, {"", ""}, {std::string(17, ' ') + "x" + std::string(9, ' '), "x"},
    };
    for (const Case &c : cases) {
        // No result length is passed, so the area must hold the whole operand and a null; 'ABC'
        // uses all 4 bytes.
        std::string result(c.s.size() + 1, '#');
        for__trim(c.s.data(), len32(c.s), result.data());
        EXPECT_STREQ(result.c_str(), c.expected) << "'" << c.s << "'";
    }
}

}  // namespace
