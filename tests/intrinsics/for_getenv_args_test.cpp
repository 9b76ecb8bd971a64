// NARGS, IARGC, GETARG, GET_COMMAND_ARGUMENT and GET_COMMAND of a program
// started with an argument vector passed through start-up.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "tests/kit/child.h"

namespace {

// Starts the run time as a main program called 'prog a bc' would, then runs
// the body; with no_argv, as one that passed no vector.
template <class Body>
kit::ChildResult started(Body body, bool no_argv = false) {
    // The body runs in a child process, so what start-up records for one test cannot reach the
    // next.
    return kit::run_child([body, no_argv] {
        static char prog[] = "prog", a[] = "a", bc[] = "bc";
        // Static, so the vector and its strings outlive this block even if the run time keeps
        // pointers into them.
        static char *argv[] = {prog, a, bc, nullptr};
        const int32_t argc = 3;
        if (no_argv) for_rtl_init_(nullptr, nullptr);
        else for_rtl_init_(&argc, argv);
        body();
    });
}

// n bytes of a result inside a '#'-filled area, and what follows it.
std::string area_text(const char *area, size_t n) { return "'" + std::string(area, n) + "'" + area[n]; }

// length may be at most 15, because area_text also prints area[length], the byte that must still
// be '#'.
void print_getarg(int32_t n, int32_t length) {
    char area[16];
    memset(area, '#', sizeof area);
    // 99 is a preset that no expected result uses for a stored status, so a status left unwritten
    // shows in the output.
    int32_t status = 99;
    for_getarg(&n, area, &status, length);
    printf("%s %d|", area_text(area, static_cast<size_t>(length)).c_str(), status);
}

TEST(CommandLine, CountsAndGetarg) {
    const auto r = started([] {
        // The first two count the program name and give 3; the other four leave it out and give 2.
        printf("%d %d %d %d %d %d|", for_nargs(), nargs_(), for_iargc(), iargc_(), iarg_(), numarg_());
        struct Case {
            int32_t n, length;
        } const cases[] = {{2, 5}, {1, 0}, {0, 2}, {0, 6}, {3, 4}, {-1, 4}};
        // STATUS is the argument's full length even when the text is cut: {0, 2} gives 'pr' and 4.
        // A number outside 0 to 2 gives blanks and -1.
        for (const Case &c : cases) print_getarg(c.n, c.length);
        // The INTEGER(2) form, and the form without STATUS.
        char area[8];
        memset(area, '#', sizeof area);
        const int16_t n2 = 2;
        // The second element must still be 99 afterwards, which shows that only two bytes of
        // STATUS are stored.
        int16_t status2[2] = {99, 99};
        for_getarg_i2(&n2, area, status2, 3);
        printf("%s %d %d|", area_text(area, 3).c_str(), status2[0], status2[1]);
        memset(area, '#', sizeof area);
        const int32_t n = 1;
        getarg_(&n, area, 3);
        // Both results share the area: bytes 0 to 2 become 'a  ', 4 and 5 become 'a ', and bytes
        // 3, 6 and 7 must remain '#'.
        for_getarg(&n, area + 4, nullptr, 2);
        printf("%s", std::string(area, 8).c_str());
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out,
              "3 3 2 2 2 2|'bc   '# 2|''# 1|'pr'# 4|'prog  '# 4|'    '# -1|'    '# -1|'bc '# 2 99|a  #a ##");
}

TEST(CommandLine, GetCommandArgument) {
    const auto r = started([] {
        struct Case {
            int32_t number;
            int64_t length;   // of VALUE; -1: VALUE absent
        } const cases[] = {{2, 1}, {2, 2}, {2, 4}, {0, 4}, {3, 4}, {-1, 2}, {1, -1}, {7, -1}};
        for (const Case &c : cases) {
            char area[16];
            memset(area, '#', sizeof area);
            char *value = c.length >= 0 ? area : nullptr;
            int32_t length = 99, status = 99;
            for_getcmd_arg(&c.number, value, &length, &status, c.length);
            // The same request with LENGTH and STATUS absent, to get the returned code. For {2, 1}
            // the line reads 'b', STATUS -1, LENGTH 2 and code 765, a cut value; for {3, 4} it
            // reads blanks, 1, 0 and 766, no such argument.
            const int32_t err = for_getcmd_arg_err(&c.number, value, nullptr, nullptr, c.length);
            printf("%s %d %d %d|", c.length >= 0 ? area_text(area, static_cast<size_t>(c.length)).c_str() : "-",
                   status, length, err);
        }
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out,
              "'b'# -1 2 765|'bc'# 0 2 0|'bc  '# 0 2 0|'prog'# 0 4 0|'    '# 1 0 766|'  '# 1 0 766|- 0 1 0|"
              "- 1 0 766|");
}

// A negative length stands for an absent COMMAND; otherwise it may be at most 23, since the byte
// after the result is printed too.
void print_get_command(int64_t length) {
    char area[24];
    memset(area, '#', sizeof area);
    char *command = length >= 0 ? area : nullptr;
    int32_t len = 99, status = 99;
    const int32_t err = for_get_command_err(command, &len, &status, length);
    printf("%s %d %d %d|", length >= 0 ? area_text(area, static_cast<size_t>(length)).c_str() : "-", status, len,
           err);
}

TEST(CommandLine, GetCommand) {
    const auto r = started([] {
        // The whole command, 'prog a bc', has 9 bytes: 12 pads it, 9 just fits, and 8 or less cuts
        // it with STATUS -1 while LENGTH stays 9. An absent COMMAND, -1, cannot be cut and gives
        // STATUS 0.
        for (const int64_t length : {7, 12, 9, 8, 4, 0, -1}) print_get_command(length);
        // Only STATUS, then nothing at all.
        int32_t status = 99;
        // The length is 0 here as well, but with a null COMMAND the expected STATUS is 0, not the
        // -1 that a present zero-length one gets.
        for_get_command(nullptr, nullptr, &status, 0);
        printf("%d %d", status, for_get_command_err(nullptr, nullptr, nullptr, 0));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out,
              "'prog a '# -1 9 765|'prog a bc   '# 0 9 0|'prog a bc'# 0 9 0|'prog a b'# -1 9 765|"
              "'prog'# -1 9 765|''# -1 9 765|- 0 9 0|0 0");
}

TEST(CommandLine, NoArgumentVector) {
    const auto r = started(
        [] {
            print_get_command(6);
            print_get_command(-1);
            print_getarg(0, 3);
            const int32_t zero = 0;
            int32_t length = 99;
            // Without a vector the count is 0, and for_iargc, being one less, gives -1. Even
            // argument 0 is then missing, hence 766.
            printf("%d %d|%d", for_nargs(), for_iargc(), for_getcmd_arg_err(&zero, nullptr, &length, nullptr, 0));
        },
        true);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "'      '# 1 0 766|- 1 0 766|'   '# -1|0 -1|766");
}

TEST(CommandLine, NullEntriesReadAsMissing) {
    const auto r = kit::run_child([] {
        static char prog[] = "prog";
        static char *argv[] = {prog, nullptr, nullptr};
        // The count says 2 while argv[1] is null, so argument 1 is within range yet has no text.
        // GET_COMMAND then reports the whole command missing, though the program name is there.
        const int32_t argc = 2;
        for_rtl_init_(&argc, argv);
        print_get_command(8);
        print_get_command(-1);
        print_getarg(1, 2);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "'        '# 1 0 766|- 1 0 766|'  '# -1|");
}

}  // namespace
