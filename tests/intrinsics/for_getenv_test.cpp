// GET_ENVIRONMENT_VARIABLE, in children with an environment of the test's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/intrinsics.h"
#include "tests/kit/child.h"

namespace {

struct Case {
    const char *name;
    int8_t trim;        // TRIM_NAME as a LOGICAL(1): -1 absent
    int64_t length;     // of VALUE; -1: VALUE absent
    const char *expected;   // VALUE in quotes and the byte after it, STATUS, LENGTH, _err result
};

const Case cases[] = {
    {"HOME   ", -1, 6, "'/h    '# 0 2 0"},
    {"HOME   ", 1, 2, "'/h'# 0 2 0"},
    {"HOME   ", 0, 6, "'      '# 1 0 767"},     // looked up with its blanks
    {"HOME   ", 2, 6, "'      '# 1 0 767"},     // only the low bit of TRIM_NAME counts
    {"HOME", -1, -1, "- 0 2 0"},
    {"HOME", -1, 1, "'/'# -1 2 765"},
    {"HOME", -1, 0, "''# -1 2 765"},
    {"   ", -1, 3, "'   '# 1 0 767"},           // a blank name
    {"", -1, 3, "'   '# 1 0 767"},
    {"NOT_SET_ANYWHERE", -1, 3, "'   '# 1 0 767"},
    {"SPACED  ", 1, 8, "'plain   '# 0 5 0"},
    {"SPACED  ", 0, 8, "'spaced  '# 0 6 0"},   // the variable whose name ends in blanks
    {"EMPTY", -1, 2, "'  '# 0 0 0"},
};

TEST(Environment, GetEnvironmentVariable) {
    kit::ChildOptions o;
    o.env = {{"HOME", "/h"}, {"SPACED", "plain"}, {"SPACED  ", "spaced"}, {"EMPTY", ""}};
    const auto r = kit::run_child(
        [] {
            for (const Case &c : cases) {
                char area[16];
                memset(area, '#', sizeof area);
                char *value = c.length >= 0 ? area : nullptr;
                const int32_t trim = c.trim;   // the LOGICAL's first byte is its low byte
                const int32_t *trim_name = c.trim >= 0 ? &trim : nullptr;
                const int64_t name_len = static_cast<int64_t>(strlen(c.name));
                int32_t length = 99, status = 99;
                for_getenv(c.name, value, &length, &status, trim_name, name_len, c.length);
                const int32_t err = for_getenv_err(c.name, value, nullptr, nullptr, trim_name, name_len, c.length);
                if (c.length >= 0)
                    printf("'%s'%c %d %d %d\n", std::string(area, static_cast<size_t>(c.length)).c_str(),
                           area[c.length], status, length, err);
                else
                    printf("- %d %d %d\n", status, length, err);
            }
        },
        o);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    std::string expected;
    for (const Case &c : cases) expected += std::string(c.expected) + "\n";
    EXPECT_EQ(r.out, expected);
}

}  // namespace
