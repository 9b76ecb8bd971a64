// Standard input read one line at a time: from a terminal, a READ takes
// exactly its line and leaves the next one to whoever reads next; from a
// redirected file, the descriptor's offset after the READ is just past the
// line's LF.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/child.h"
#include "tests/kit/units.h"

namespace {

constexpr int64_t layout_terminal = 1;

// Reads one record of unit 5 on standard input and prints it, then what
// the descriptor gives next (a terminal's next line, a file's offset).
void read_one_line(bool terminal) {
    LUB *u = kit::connect_unit(5, {.name = "stdin", .fd = 0, .rectype = 6, .layout = terminal ? layout_terminal : -1});
    const int32_t r = for__get_s(u, nullptr, nullptr);
    printf("status %d record [%.*s]\n", r, static_cast<int>(u->lub_a_buf_limit - u->lub_a_cur), u->lub_a_cur);
    if (terminal) {
        char next[64];
        const ssize_t n = read(0, next, sizeof next);
        printf("next [%.*s]\n", n > 0 ? static_cast<int>(n) : 0, next);
    } else {
        printf("offset %ld\n", static_cast<long>(lseek(0, 0, SEEK_CUR)));
    }
}

TEST(StandardInput, FromATerminalAReadTakesExactlyItsLine) {
    kit::ChildOptions o;
    o.stdin_terminal = true;
    o.stdin_text = "first line\nsecond\n";
    const kit::ChildResult r = kit::run_child([] { read_one_line(true); }, o);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "status 0 record [first line]\nnext [second\n]\n");
}

TEST(StandardInput, TheEndOfFileKeyEndsALineOrTheInput) {
    struct Case {
        const char *typed, *out;
    };
    // Read byte by byte, the key once hands over the characters typed, and
    // at the start of what is left it is the end of the input.
    const Case cases[] = {
        {"abc\x04\x04", "status 0 record [abc]\n"},
        {"\x04", "status 24 record []\n"},
    };
    for (const Case &c : cases) {
        kit::ChildOptions o;
        o.stdin_terminal = true;
        o.stdin_text = c.typed;
        const kit::ChildResult r = kit::run_child(
            [] {
                LUB *u = kit::connect_unit(5, {.name = "stdin", .fd = 0, .rectype = 6, .layout = layout_terminal});
                const int32_t s = for__get_s(u, nullptr, nullptr);
                const int n = s == 0 ? static_cast<int>(u->lub_a_buf_limit - u->lub_a_cur) : 0;
                printf("status %d record [%.*s]\n", s, n, u->lub_a_cur);
            },
            o);
        ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.out, c.out) << c.typed;
    }
}

TEST(StandardInput, FromAFileTheOffsetEndsJustPastTheLine) {
    kit::ChildOptions o;
    o.stdin_text = "first line\nsecond\nthird\n";
    const kit::ChildResult r = kit::run_child([] { read_one_line(false); }, o);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "status 0 record [first line]\noffset 11\n");
}

}  // namespace
