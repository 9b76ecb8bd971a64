// Character assignment and concatenation (overlapping operands, the stack
// and heap temporaries, a temporary that cannot be had), CHAR, ICHAR and
// SELECTED_CHAR_KIND.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/kit/child.h"

namespace {

int64_t len(const std::string &s) { return static_cast<int64_t>(s.size()); }

TEST(CharAssign, PadTruncateAndOverlap) {
    struct Case {
        size_t dlen;
        int32_t nul_pad;
        std::string expected;
    } const cases[] = {
        {5, 0, "ABC  "}, {5, 1, std::string("ABC\0\0", 5)}, {3, 0, "ABC"}, {2, 0, "AB"}, {1, 1, "A"}, {0, 0, ""},
    };
    for (const Case &c : cases) {
        std::string dst(c.dlen, '#');
        for_cpystr(dst.data(), len(dst), "ABC", 3, c.nul_pad);
        EXPECT_EQ(dst, c.expected) << c.dlen << " " << c.nul_pad;
    }
    // S(3:7) = S(1:5) and S(1:5) = S(3:7) on one string.
    std::string s = "ABCDEFG";
    for_cpystr(s.data() + 2, 5, s.data(), 5, 0);
    EXPECT_EQ(s, "ABABCDE");
    s = "ABCDEFG";
    for_cpystr(s.data(), 5, s.data() + 2, 5, 0);
    EXPECT_EQ(s, "CDEFGFG");
    // A shorter overlapping source is padded after it is moved.
    s = "ABCDEFG";
    for_cpystr(s.data() + 1, 6, s.data(), 3, 0);
    EXPECT_EQ(s, "AABC   ");
}

void concat(std::vector<for_concat_piece> pieces, char *dst, int64_t dlen) {
    for_concat(pieces.data(), static_cast<int64_t>(pieces.size()), dst, dlen);
}

TEST(CharConcat, TruncatePadAndOverlap) {
    struct Case {
        size_t dlen;
        std::string expected;
    } const cases[] = {{6, "ABCD  "}, {4, "ABCD"}, {3, "ABC"}, {1, "A"}, {0, ""}};
    for (const Case &c : cases) {
        std::string dst(c.dlen, '#');
        concat({{"AB", 2}, {"CD", 2}}, dst.data(), len(dst));
        EXPECT_EQ(dst, c.expected);
    }
    // Empty and negative-length pieces add nothing.
    std::string dst(5, '#');
    concat({{nullptr, 0}, {"AB", 2}, {"X", -1}, {"C", 1}}, dst.data(), 5);
    EXPECT_EQ(dst, "ABC  ");

    // S(1:6) = S(3:4) // S(1:2) on 'ABCDEF'.
    std::string s = "ABCDEF";
    concat({{s.data() + 2, 2}, {s.data(), 2}}, s.data(), 6);
    EXPECT_EQ(s, "CDAB  ");
}

TEST(CharConcat, PieceLengthsAroundTheBlockSizes) {
    // Every length from 0 to 70 as first and as second piece, into
    // destinations shorter, equal and longer than the two together.
    std::string source(140, ' ');
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('!' + i % 90);
    for (size_t la = 0; la <= 70; ++la)
        for (size_t lb : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{33}, size_t{64}, size_t{65}, la}) {
            const std::string a = source.substr(0, la), b = source.substr(70, lb);
            for (size_t n : {la + lb, la + lb + 3, la / 2 + lb, la + lb / 2, size_t{1}}) {
                std::string dst(n + 2, '#');
                concat({{a.data(), len(a)}, {b.data(), len(b)}}, dst.data(), static_cast<int64_t>(n));
                std::string expected = (a + b).substr(0, n);
                expected += std::string(n - expected.size(), ' ') + "##";
                ASSERT_EQ(dst, expected) << la << " " << lb << " " << n;
            }
        }
}

TEST(CharConcat, LongOverlapUsesAHeapTemporaryAndGivesItBack) {
    std::string s(300, ' ');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
    const std::string expected = s.substr(150) + s.substr(0, 150);
    const for_concat_piece pieces[] = {{s.data() + 150, 150}, {s.data(), 150}};
    for_concat(pieces, 2, s.data(), 300);
    EXPECT_EQ(s, expected);
    // The first heap call of a thread keeps its thread's marker word: count
    // from the second one on.
    const size_t before = mallinfo2().uordblks;
    for_concat(pieces, 2, s.data(), 300);
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_EQ(s, expected.substr(150) + expected.substr(0, 150));
}

TEST(CharConcat, TemporaryThatCannotBeHadIsMessage41) {
    // A destination far larger than any heap block: nothing of it is touched
    // before the temporary is asked for.
    const auto r = kit::run_child(
        [] {
            char dst[8] = "ABCDEFG";
            const for_concat_piece piece{dst, 4};
            for_concat(&piece, 1, dst, int64_t{1} << 62);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 41) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (41): insufficient virtual memory\n"), std::string::npos) << r.err;
}

TEST(CharConversions, CharIcharAndSelectedCharKind) {
    char c = '#';
    const int32_t code = 65, high = 0x1E9;
    EXPECT_EQ(for_char(&c, 1, &code), 65);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(for_char(&c, 1, &high), 0x1E9);
    EXPECT_EQ(static_cast<unsigned char>(c), 0xE9);
    EXPECT_EQ(for_ichar("\xE9"), 233);
    EXPECT_EQ(for_ichar("A"), 65);
    EXPECT_EQ(for_ichar("\xFF"), 255);

    struct Case {
        std::string name;
        int32_t kind;
    } const cases[] = {
        {"ascii", 1},     {"ASCII", 1},    {"Default  ", 1}, {"default", 1},  {"ASCII    ", 1},
        {"ISO_10646", -1}, {"ASC", -1},    {"DEFAULTX", -1}, {"ASCIIX", -1},  {"  ASCII", -1},
        {"DEFAU", -1},    {"", -1},        {"defaultdefault", -1},
    };
    for (const Case &k : cases) EXPECT_EQ(for__selected_char_kind(k.name.data(), static_cast<int32_t>(k.name.size())), k.kind) << k.name;
    EXPECT_EQ(for__selected_char_kind(nullptr, 5), -1);
}

}  // namespace
