// The run-time format compiler: character formats into compiled formats,
// their syntax errors with message 58, and the buffer they live in.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/format.h"
#include "tests/kit/child.h"
#include "tests/kit/format.h"

namespace {

using Listing = std::vector<std::string>;

// The listing of a format that must compile; the block is freed.
Listing compiled(const std::string &text) {
    kit::CharFormat f(text);
    char *out = nullptr;
    const int32_t r = for__format_compiler(f, &out, 0);
    EXPECT_EQ(r, 0) << text;
    // The early return keeps kit::listing and for__free_vm away from a null block; the caller's
    // comparison then fails too, because its expected listing is never empty.
    if (r != 0) return {};
    Listing l = kit::listing(out);
    // The listing holds its own strings, so the block can go before the return. A successful
    // compile hands the block to the caller, which must free it.
    for__free_vm(out);
    return l;
}

int32_t refused(const std::string &text, int32_t diagnose = 0) {
    kit::CharFormat f(text);
    // The start value is a non-null address on purpose: with null here, a compiler that stored
    // null on failure would look the same as one that stored nothing.
    char *out = reinterpret_cast<char *>(&f);   // must stay untouched
    const int32_t r = for__format_compiler(f, &out, diagnose);
    EXPECT_EQ(out, reinterpret_cast<char *>(&f)) << text << ": nothing is stored on failure";
    return r;
}

// The child tests compare the whole error output with one message, so a stack trace after it would
// break them.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// How an unlimited group start is listed: the group opcode 3 with the largest signed 64-bit number
// as its repeat count, which needs the wide form of the item.
const std::string unlimited = "3 r9223372036854775807 wide";

TEST(FormatCompiler, ItemLayouts) {
    kit::CharFormat f("(I5)");
    char *out = nullptr;
    ASSERT_EQ(for__format_compiler(f, &out, 0), 0);
    // The size is checked apart from the bytes, so that a change made to both the compiler and the
    // kit's builder still shows up here.
    const std::string expected = kit::Format().start().item(op_iwm, 1, 5, 1).end().bytes();
    EXPECT_EQ(expected.size(), 36u) << "three 12-byte items";
    EXPECT_EQ(kit::compiled_bytes(out), expected);
    for__free_vm(out);

    // These forms differ from the plain 12-byte item: a group start with a 64-bit count, a
    // negative scale factor in a wide item, and literals and DT items that carry text. The scale
    // -2 stands in the w operand.
    struct Case {
        const char *text;
        std::string bytes;
    } const cases[] = {
        {"(*(I5))", kit::Format().start().unlimited().item(op_iwm, 1, 5, 1).group_end().end().bytes()},
        {"(-2P,F8.2)", kit::Format().start().wide(op_scale, 0, -2).item(op_fwd, 1, 8, 2).end().bytes()},
        {"('abcde')", kit::Format().start().literal("abcde").end().bytes()},
        {"(DT'point'(10,-2))", kit::Format().start().dt(1, "point", "10,-2").end().bytes()},
    };
    for (const Case &c : cases) {
        kit::CharFormat g(c.text);
        ASSERT_EQ(for__format_compiler(g, &out, 0), 0) << c.text;
        EXPECT_EQ(kit::compiled_bytes(out), c.bytes) << c.text;
        for__free_vm(out);
    }
    EXPECT_EQ(kit::Format().unlimited().size(), 24u) << "the unlimited group is wide";
    // A literal's size grows with its text: the empty one takes 4 bytes, and five characters take
    // 12, which is 4 + 5 = 9 rounded up to a multiple of four.
    EXPECT_EQ(kit::Format().literal("abcde").size(), 12u);
    EXPECT_EQ(kit::Format().literal("").size(), 4u);
}

TEST(FormatCompiler, DataEditDescriptors) {
    // An item reads as its opcode, then repeat, width, digits and exponent. I, O, Z and B without
    // digits get d1. In F400.300 the digits are cut to 255 while the width stays 400. Blanks
    // inside numbers and lower case are accepted. A repeat of 4000000000 still fits 32 unsigned
    // bits; 4294967296 is 2 to the 32nd and makes the item wide.
    struct Case {
        const char *text;
        const char *item;
    } const cases[] = {
        {"(I5)", "37 r1 w5 d1"},       {"(2I5)", "37 r2 w5 d1"},       {"(I)", "24 r1 d1"},
        {"(I5.3)", "37 r1 w5 d3"},     {"(O5)", "40 r1 w5 d1"},        {"(Z5.2)", "42 r1 w5 d2"},
        {"(B)", "43 r1 d1"},           {"(B8)", "45 r1 w8 d1"},        {"(A)", "19 r1"},
        {"(A5)", "29 r1 w5"},          {"(L)", "25 r1"},               {"(L2)", "38 r1 w2"},
        {"(F5.2)", "33 r1 w5 d2"},     {"(D10.3)", "30 r1 w10 d3"},    {"(E)", "21 r1"},
        {"(E10.3)", "31 r1 w10 d3"},   {"(E10.3E2)", "32 r1 w10 d3 e2"}, {"(G10.3)", "34 r1 w10 d3"},
        {"(G0)", "35 r1"},             {"(G0.3)", "35 r1 d3"},         {"(G10.3E2)", "35 r1 w10 d3 e2"},
        {"(EN)", "46 r1"},             {"(EN10.3)", "47 r1 w10 d3"},   {"(EN10.3E2)", "48 r1 w10 d3 e2"},
        {"(ES10.3)", "50 r1 w10 d3"},  {"(ES10.3E3)", "51 r1 w10 d3 e3"}, {"(EX10.3)", "120 r1 w10 d3"},
        {"(EX10.3E2)", "120 r1 w10 d3 e2"}, {"(F400.300)", "33 r1 w400 d255"},
        {"(f 1 0 . 2)", "33 r1 w10 d2"}, {"(4000000000I5)", "37 r4000000000 w5 d1"},
        {"(4294967296I5)", "37 r4294967296 w5 d1 wide"},
    };
    // The items 1 and 2 around each descriptor are the format start and the format end.
    for (const Case &c : cases) EXPECT_EQ(compiled(c.text), (Listing{"1", c.item, "2"})) << c.text;
}

TEST(FormatCompiler, ControlItemsGroupsAndLiterals) {
    // Cases that are easy to break: a group count of 0 becomes 1, and "1 2X" is one count of 12. A
    // doubled quote ends one literal with the quote character and starts the next, so 'it''s'
    // gives two items. An empty quoted literal leaves no item, but 0H leaves an empty one, and H
    // without a count takes one character. Text after the closing parenthesis is ignored.
    struct Case {
        const char *text;
        Listing items;
    } const cases[] = {
        {"(1PE10.3)", {"1", "10 w1", "31 r1 w10 d3", "2"}},
        {"(+3P,P)", {"1", "10 w3", "10", "2"}},
        {"(BN,BZ,SP,SS,S)", {"1", "5", "6", "7", "8", "9", "2"}},
        {"(RU,RD,RZ,RN,RC,RP,DC,DP)", {"1", "108", "109", "110", "111", "112", "113", "114", "115", "2"}},
        {"(Q,$,:,\\)", {"1", "15", "16", "17", "16", "2"}},
        {"(T5,TL2,TR3)", {"1", "12 w5", "13 w2", "14 w3", "2"}},
        {"(1 2X,X)", {"1", "11 r12", "11 r1", "2"}},
        {"(I5/,3/,/)", {"1", "37 r1 w5 d1", "18", "18 r3", "18", "2"}},
        {"(I5:I3$)", {"1", "37 r1 w5 d1", "17", "37 r1 w3 d1", "16", "2"}},
        {"(2(I3,(X)))", {"1", "3 r2", "37 r1 w3 d1", "3 r1", "11 r1", "4", "4", "2"}},
        {"(0(I3))", {"1", "3 r1", "37 r1 w3 d1", "4", "2"}},
        {"(*(I5))", {"1", unlimited, "37 r1 w5 d1", "4", "2"}},
        {"(I5,*(X))", {"1", "37 r1 w5 d1", unlimited, "11 r1", "4", "2"}},
        {"(*(DT))", {"1", unlimited, "dt r1 '' ''", "4", "2"}},
        {"(I5) anything #$ after", {"1", "37 r1 w5 d1", "2"}},
        {"  \t(I5,)", {"1", "37 r1 w5 d1", "2"}},
        {"('it''s')", {"1", "'it''", "'s'", "2"}},
        {"('''',\"a\"\"\")", {"1", "'''", "'a\"'", "2"}},
        {"('',I5'x')", {"1", "37 r1 w5 d1", "'x'", "2"}},
        {"(3Habc,0H,H))", {"1", "'abc'", "''", "')'", "2"}},
        {"(DT'point'(10,-2))", {"1", "dt r1 'point' '10,-2'", "2"}},
        {"(2DT\"x\" ( 1 , +2 ) ,DT())", {"1", "dt r2 'x' '1 , +2 '", "dt r1 '' ''", "2"}},
        {"(DT)", {"1", "dt r1 '' ''", "2"}},
    };
    for (const Case &c : cases) EXPECT_EQ(compiled(c.text), c.items) << c.text;
}

TEST(FormatCompiler, EightLevelsAndNoMore) {
    Listing eight{"1"};
    // The format's own parentheses are the first level and have no group item, so eight levels
    // give seven group starts and seven group ends.
    for (int i = 0; i < 7; ++i) eight.push_back("3 r1");
    eight.push_back("37 r1 w5 d1");
    for (int i = 0; i < 7; ++i) eight.push_back("4");
    eight.push_back("2");
    EXPECT_EQ(compiled("((((((((I5))))))))"), eight);
    EXPECT_EQ(refused("(((((((((I5)))))))))"), 62);
}

TEST(FormatCompiler, Refusals) {
    // Nearly all refusals are the syntax error 62. The two with 181 are unlimited groups in a
    // format that has no data edit descriptor; the same *(X) after an I5 compiles, as the table of
    // control items shows.
    struct Case {
        const char *text;
        int32_t number;
    } const cases[] = {
        {"(F5)", 62},       {"(F10.3E2)", 62},  {"(EX10)", 62},     {"(T)", 62},       {"(5Hab)", 62},
        {"(*(X))", 181},    {"(*(BN))", 181}, {"(*(I5),A)", 62}, {"(*(I5*(I3)))", 62}, {"(**(I5))", 62},
        {"(*I5)", 62},      {"", 62},           {"   ", 62},        {"I5)", 62},       {"(I5", 62},
        {"(I5,'abc", 62},   {"(+I5)", 62},      {"(0I5)", 62},      {"(0X)", 62},      {"(I5#)", 62},
        {"(RX)", 62},       {"(A5.2)", 62},     {"(A5.2,I3)", 62},  {"(E10E2)", 62},   {"(E10.E2)", 62},
        {"(I5.)", 62},      {"(5'abc')", 62},   {"(I5 I3)", 62},    {"(3-I5)", 62},    {"(-(I5))", 62},
        {"(A'x')", 62},     {"(A'x',I5)", 62},  {"(I5.2.1)", 62},   {"(I5X)", 62},     {"(-X)", 62},
        {"(5BN)", 62},      {"(5DC)", 62},      {"(+P)", 62},       {"(I5P)", 62},     {"(2Q)", 62},
        {"(DT'abc)", 62},   {"(DT(1,))", 62},   {"(DT(a))", 62},    {"(DT 'x' y)", 62}, {"(0DT)", 62},
        {"(DT", 62},        {"(I5,\x80)", 62},  {"(I5,{)", 62},     {"(I5,\x01)", 62},
    };
    for (const Case &c : cases) EXPECT_EQ(refused(c.text), c.number) << c.text;
    // A text with a NUL inside the DT's character text.
    EXPECT_EQ(refused(std::string("(DT'a\0b')", 9)), 62);
}

// A failure after the buffer has grown past its first 512 bytes, and a
// success that grew it: the leak check of the sanitizer build watches both.
TEST(FormatCompiler, GrowingBuffer) {
    std::string text = "(";
    Listing items{"1"};
    for (int i = 1; i <= 100; ++i) {
        text += "I" + std::to_string(i) + ",";
        items.push_back("37 r1 w" + std::to_string(i) + " d1");
    }
    items.push_back("2");
    EXPECT_EQ(compiled(text + ")"), items);
    // F5 lacks its digits and fails as the last item, when the block has already been moved to a
    // larger size.
    EXPECT_EQ(refused(text + "F5)"), 62);
}

TEST(FormatCompiler, LongLiteralsSplit) {
    // One literal item holds at most 65535 characters, the largest 16-bit count, so 70000
    // characters become items of 65535 and 4465.
    const std::string text(70000, 'q');
    const Listing l = compiled("('" + text + "',I2)");
    // The start, two literals, I2 and the end. The check is fatal because the lines below index
    // the listing.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "'" + text.substr(0, 65535) + "'");
    EXPECT_EQ(l[2], "'" + text.substr(65535) + "'");
    EXPECT_EQ(l[3], "37 r1 w2 d1");
}

TEST(FormatCompiler, Message58) {
    // This tail has 102 characters, and the message shows only the first 80 of them.
    const std::string long_tail = "Q" + std::string(100, 'x') + ")";
    struct Case {
        std::string text;
        int32_t number;
        std::string shown;   // empty: no message
    } const cases[] = {
        {"(I5,5Q)", 62, "Q)"},
        {"(I5,5" + long_tail, 62, long_tail.substr(0, 80)},
        {"(I5,I3", 62, "3"},
        {"(A5.2)", 62, ")"},
        {"   ", 62, "-"},
        {"", 62, "-"},
        {"(A5.2,I3)", 62, ""},
        {"(*(X))", 181, ""},
    };
    for (const Case &c : cases) {
        // The message goes to the error output of the process, so each case runs in a child whose
        // output is captured; the returned number comes back through its standard output.
        const auto r = kit::run_child([&c] {
            kit::CharFormat f(c.text);
            char *out = nullptr;
            printf("%d\n", for__format_compiler(f, &out, 1));
        }, quiet());
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, std::to_string(c.number) + "\n") << c.text;
        // A dash stands for a message that has nothing after "near", since an empty string in the
        // table already means that no message is written at all.
        const std::string shown = c.shown == "-" ? "" : c.shown;
        EXPECT_EQ(r.err, c.shown.empty() ? "" : "viruvi: info (58): format syntax error at or near " + shown + "\n")
            << c.text;
    }
    const auto r = kit::run_child([] { refused("(I5,5Q)", 0); }, quiet());
    EXPECT_EQ(r.err, "") << "no message without the diagnose flag";
}

// The address space is limited so that the heap runs out in the middle of a
// literal: the compiler returns the allocator's 41 and keeps nothing.
TEST(FormatCompiler, AllocationFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the whole address space";
#else
    // The limit applies to a whole process and would starve the tests that follow, so only a child
    // sets it.
    const auto r = kit::run_child([] {
        // The text is built before the address space is measured, so its own 64 MiB are already
        // counted in the limit.
        const std::string text = "('" + std::string(size_t{64} << 20, 'a') + "')";
        kit::CharFormat f(text);
        long pages = 0;
        // The first number in statm is the total program size in pages.
        std::ifstream("/proc/self/statm") >> pages;
        // The room left is 32 MiB above the present size, counting 4096 bytes to a page. The
        // literal needs at least 64 MiB of output, so growing the buffer must fail on the way.
        const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{32} << 20);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        char *out = nullptr;
        printf("%d %d\n", for__format_compiler(f, &out, 0), out == nullptr);
    });
    EXPECT_EQ(r.out, "41 1\n") << describe(r);
#endif
}

}  // namespace
