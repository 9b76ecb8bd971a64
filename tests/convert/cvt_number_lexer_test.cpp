// The numeric-token lexer of list-directed and namelist input, fed as the
// readers feed it: one character at a time until the first refusal.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "kestle/cvt_lex.h"

namespace {

// Bits the lexer must leave alone.
constexpr cvt_lex_state caller_bits = 0xABC00000u;

// What one feed yields: taken is the number of accepted characters, and so the index of the
// refused one if there was one. complete is asked at that point: "1.5D-3 " gives 6 and true,
// "1E+-5" gives 3 and false.
struct Lexed {
    size_t taken;
    bool complete;
    cvt_lex_state state;
};

// Feeds s one character at a time until a refusal or the end, then asks whether the accepted part
// is a complete number. The state rules are checked here, so every test that goes through this
// function checks them too.
Lexed lex(std::string_view s, char decimal) {
    cvt_lex_state st = cvt_lex_start(decimal) | caller_bits;
    size_t i = 0;
    for (; i < s.size(); ++i) {
        // A reader asks about completeness after a refusal, so the refused character must leave
        // the state of the accepted prefix as it was.
        const cvt_lex_state before = st;
        if (!cvt__lex_number_char(&st, static_cast<unsigned char>(s[i]))) {
            EXPECT_EQ(st, before) << "'" << s << "': a refused character changed the state";
            break;
        }
    }
    // With the lexer's own bits masked off, the caller's bits and the rest of the start state must
    // be unchanged. The right side is not masked, so this also demands that a start state has none
    // of the own bits set.
    EXPECT_EQ(st & ~CVT_LEX_OWN_BITS, cvt_lex_start(decimal) | caller_bits) << "'" << s << "'";
    // The query takes a pointer to the state, so a copy is kept to show that asking changes
    // nothing.
    const cvt_lex_state copy = st;
    const bool complete = cvt__lex_number_complete(&st) == 1;
    EXPECT_EQ(st, copy);
    return {i, complete, st};
}

// No real count can equal npos, so it can stand for the full length in the table, which strlen
// supplies at the comparison.
constexpr size_t all = std::string_view::npos;

struct Case {
    const char *text;
    char decimal;
    size_t taken;   // all: every character accepted
    bool complete;
};

// complete judges the accepted prefix, not the whole text: "1x" stops after one character and is
// complete, while "0xp1" stops after "0x" and is not. The same text can end differently by decimal
// character: "3,25" is taken whole with ',' but stops at 1 with '.'.
TEST(NumberLexer, Tokens) {
    const Case cases[] = {
        {"1.5D-3", '.', all, true},
        {"1.5E+03", '.', all, true},
        {"2Q7", '.', all, true},
        {"1.5-3", '.', all, true},       // a sign starts the exponent
        {"1.5D-3 ", '.', 6, true},
        {"1.5E+03,", '.', 7, true},
        {"2q7/", '.', 3, true},
        {"1E", '.', all, true},
        {"1e+", '.', all, false},
        {"1E-", '.', all, false},
        {"E5", '.', 0, false},
        {"0x1A.8p-2", '.', all, true},
        {"0X1a", '.', all, false},       // a hexadecimal significand needs its P exponent
        {"0x1p", '.', all, false},
        {"0x.8p1", '.', all, true},
        {"0xp1", '.', 2, false},
        {"0x1e+1", '.', 4, false},       // 'e' is a digit there, and the sign refused
        {"0x1q", '.', 3, false},
        {"00x1", '.', 2, true},
        {"1x", '.', 1, true},
        {"+INF", '.', all, true},
        {"-Infinity", '.', all, true},
        {"infinity5", '.', 8, true},
        {"nan", '.', all, true},
        {"NaN(q_1)", '.', all, true},
        {"nan()", '.', all, true},
        {"nan(x)y", '.', 6, true},
        {"nan(a.b)", '.', 5, false},
        {"nan(a(", '.', 5, false},
        {"INFIN", '.', all, false},
        {"NAN(", '.', all, false},
        {"INFx", '.', 3, true},
        {"1inf", '.', 1, true},
        {".nan", '.', 1, false},
        {"3,25", ',', all, true},
        {"3,25", '.', 1, true},
        {"3.25", ',', 1, true},
        {"1.2.3", '.', 3, true},
        {"1E5.0", '.', 3, true},
        {"+-1", '.', 1, false},
        {"1E+-5", '.', 3, false},
        {"1-2-3", '.', 3, true},
        {".", '.', all, false},
        {"+", '.', all, false},
        {"-.", '.', all, false},
        {".-5", '.', 1, false},          // a sign belongs before the digits, not after a bare point
        {"0", '.', all, true},
        {".0", '.', all, true},
        {"-0", '.', all, true},
        {"0e", '.', all, true},
        {"5.", '.', all, true},
        {"1d0", '.', all, true},
        {"", '.', all, false},
    };
    for (const Case &c : cases) {
        const std::string row = std::string("'") + c.text + "' with '" + c.decimal + "'";
        const Lexed l = lex(c.text, c.decimal);
        EXPECT_EQ(l.taken, c.taken == all ? strlen(c.text) : c.taken) << row;
        EXPECT_EQ(l.complete, c.complete) << row;
    }
}

// The bit tells that a decimal character was accepted, not merely offered: in "1,5" with '.' the
// comma is refused and the bit stays clear.
TEST(NumberLexer, DecimalCharacterBit) {
    EXPECT_TRUE(lex("1.5", '.').state & CVT_LEX_DECIMAL_TAKEN);
    EXPECT_TRUE(lex("1,5", ',').state & CVT_LEX_DECIMAL_TAKEN);
    EXPECT_FALSE(lex("15e3", '.').state & CVT_LEX_DECIMAL_TAKEN);
    EXPECT_FALSE(lex("1,5", '.').state & CVT_LEX_DECIMAL_TAKEN);
}

// Only the low 8 bits of the character count.
TEST(NumberLexer, TakesTheLowByteOfTheCharacter) {
    // One state runs through all the calls, which spell "7.e+". It is complete after "7." and
    // after "7.e", but the sign then calls for exponent digits.
    cvt_lex_state s = cvt_lex_start('.');
    EXPECT_EQ(cvt__lex_number_char(&s, 0x100 | '7'), 1);
    EXPECT_EQ(cvt__lex_number_char(&s, 0x200 | '.'), 1);
    EXPECT_EQ(cvt__lex_number_complete(&s), 1);
    EXPECT_EQ(cvt__lex_number_char(&s, 0x300 | 'e'), 1);
    EXPECT_EQ(cvt__lex_number_complete(&s), 1);
    EXPECT_EQ(cvt__lex_number_char(&s, 0x100 | '+'), 1);
    EXPECT_EQ(cvt__lex_number_complete(&s), 0);
}

// The language of whole numbers, written out independently of the lexer.
std::regex number_language(char decimal) {
    // The backslash makes '.' match a point alone instead of any character; an escaped comma still
    // means a comma.
    const std::string d = std::string("\\") + decimal;
    const std::string sign = "[+-]?";
    // At least one digit is required on one side of the decimal character, so "5." and ".0" match
    // and "." does not.
    const std::string dec_sig = "(\\d+(" + d + "\\d*)?|" + d + "\\d+)";
    // An exponent letter may stand without digits, as in "1E", but a sign must be followed by one.
    // The second branch lets a sign alone open the exponent, as in "1.5-3".
    const std::string dec_exp = "([deq]([+-]\\d+|\\d*)|[+-]\\d+)";
    const std::string hex_sig = "([0-9a-f]+(" + d + "[0-9a-f]*)?|" + d + "[0-9a-f]+)";
    // The P exponent is not optional after a hexadecimal significand, so "0x1A.8p-2" matches and
    // "0X1a" does not.
    return std::regex(sign + "(" + dec_sig + dec_exp + "?" + "|0x" + hex_sig + "p[+-]?\\d+" +
                          "|inf(inity)?|nan(\\([a-z0-9_]*\\))?)",
                      std::regex::icase | std::regex::optimize);
}

// Compares whole strings: a refusal part way counts as no number even if the prefix was complete,
// as in "1x". ASSERT_EQ leaves just this function, so the callers' loops go on after a mismatch.
void expect_language(const std::string &s, char decimal, const std::regex &re) {
    const Lexed l = lex(s, decimal);
    const bool whole = l.taken == s.size() && l.complete;
    ASSERT_EQ(whole, std::regex_match(s, re)) << "'" << s << "' with '" << decimal << "'";
}

// Every string of up to four characters over the characters that matter.
TEST(NumberLexer, AcceptsExactlyTheNumbersOfShortStrings) {
    // Fifteen characters give 1 + 15 + 225 + 3375 + 50625 = 54241 strings for each decimal
    // character. Four places are enough for signed "inf" and "nan"; longer forms and parentheses
    // are left to the next test.
    const std::string alphabet = "01.,+-edqxpafin";
    for (const char decimal : {'.', ','}) {
        const std::regex re = number_language(decimal);
        std::string s;
        for (size_t len = 0; len <= 4; ++len) {
            // idx counts like an odometer with idx[0] as the fastest wheel. Length 0 checks the
            // empty string once and then leaves, since k equals len at once.
            std::vector<size_t> idx(len, 0);
            for (;;) {
                s.resize(len);
                for (size_t k = 0; k < len; ++k) s[k] = alphabet[idx[k]];
                expect_language(s, decimal, re);
                // A wheel that reaches the alphabet size goes back to 0 and carries: {14, 0}
                // becomes {0, 1}. When the carry runs past the last wheel, every string of this
                // length has been tried.
                size_t k = 0;
                while (k < len && ++idx[k] == alphabet.size()) idx[k++] = 0;
                if (k == len) break;
            }
        }
    }
}

// Longer strings built from the pieces of every form.
TEST(NumberLexer, AcceptsExactlyTheNumbersOfLongerStrings) {
    const char *const pieces[] = {"0", "1", "9", "07", ".", ",", "+", "-", "e", "D", "q", "0x", "x",
                                  "p", "a", "F", "inf", "inity", "Nan", "(", ")", "q_1", "t", "y", "_"};
    std::mt19937 rng(5);
    for (const char decimal : {'.', ','}) {
        const std::regex re = number_language(decimal);
        for (int i = 0; i < 20000; ++i) {
            std::string s;
            // Two to seven pieces are joined, enough for a full form such as "0x" "1" "." "9" "p"
            // "-" "1".
            const int n = 2 + static_cast<int>(rng() % 6);
            for (int k = 0; k < n; ++k) s += pieces[rng() % std::size(pieces)];
            expect_language(s, decimal, re);
        }
    }
}

}  // namespace
