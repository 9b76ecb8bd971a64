/*
 * Sets an environment variable to each listed text and checks whether for_check_env_name reads it
 * as 1 or 0. A first letter Y or T, in either case, means yes, as does an all-digit text whose
 * value modulo 2^32 is not zero. Texts over 260 characters read as no.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestle/core.h"

namespace {

struct Case {
    const char *label;
    std::string value;   // "<unset>" leaves the variable unset
    int expected;
};

TEST(CheckEnvName, ReadsYesAndNoValues) {
    const Case cases[] = {
        {"Y", "Y", 1},
        {"yes", "yes", 1},
        {"t", "t", 1},
        {"True", "True", 1},
        {"1", "1", 1},
        {"007", "007", 1},
        {"260 chars from Y", "Y" + std::string(259, 'x'), 1},
        {"4294967297 wraps to 1", "4294967297", 1},
        {"unset", "<unset>", 0},
        {"empty", "", 0},
        {"no", "no", 0},
        {"0", "0", 0},
        {"00", "00", 0},
        {"+1", "+1", 0},
        {"12a", "12a", 0},
        {"leading blank", " 1", 0},
        {"261 chars", "Y" + std::string(260, 'x'), 0},
        {"2^32 reads as 0", "4294967296", 0},
        {"false", "false", 0},
    };
    for (const Case &c : cases) {
        // Unset and empty are separate cases, and both must give 0.
        if (c.value == "<unset>") unsetenv("KESTLE_TEST_FLAG");
        else setenv("KESTLE_TEST_FLAG", c.value.c_str(), 1);
        EXPECT_EQ(for_check_env_name("KESTLE_TEST_FLAG"), c.expected) << c.label;
    }
    unsetenv("KESTLE_TEST_FLAG");
}

TEST(CheckEnvName, NullNameIsFalse) { EXPECT_EQ(for_check_env_name(nullptr), 0); }

}  // namespace
