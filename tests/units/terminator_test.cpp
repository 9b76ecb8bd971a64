// The record terminator option: FOR_FMT_TERMINATOR's grammar, what it does
// to a formatted unit, and its one parse per process.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"

namespace {

// CheckStreamRecortType of each unit under the value, in one child.
std::string terminators(const std::optional<std::string> &value, const std::vector<int32_t> &units) {
    // The option is parsed once per process, so each value needs a child of its own.
    const auto r = kit::run_child([&] {
        for (const int32_t u : units) printf("%d ", CheckStreamRecortType(u));
    }, kit::with_env({{"FOR_FMT_TERMINATOR", value}}));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, "") << "the option never reports anything";
    return r.out;
}

// The codes are 6 for LF, 7 for CR, 8 for CRLF and 0 for a unit the option does not reach. A list
// without a name means CR. In "LF;CRLF:7,10-12" the first part is the default, so 8 and 13 get 6
// while the listed units get 8.
TEST(Terminator, UnitListsAndDefaults) {
    struct Case {
        std::optional<std::string> value;
        std::vector<int32_t> units;
        const char *codes;
    } const cases[] = {
        {"CRLF", {10, 0, -129}, "8 8 8 "},
        {"CR", {1}, "7 "},
        {"LF", {1}, "6 "},
        {"20-29", {20, 25, 29, 19, 30}, "7 7 7 0 0 "},
        {"5", {5, 6}, "7 0 "},
        {"LF;CRLF:7,10-12", {7, 10, 11, 12, 8, 13}, "8 8 8 8 6 6 "},
        {"CR;CR:5", {5, 6}, "7 7 "},
        {"CRLF;5", {5, 6}, "7 8 "},
        {"LF:3", {3, 4}, "6 0 "},
        {std::nullopt, {1}, "0 "},
        {"", {1}, "0 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(terminators(c.value, c.units), c.codes) << (c.value ? *c.value : "(unset)");
}

TEST(Terminator, MalformedValuesAreIgnoredForTheWholeRun) {
    std::string ranges_65;
    // Builds "0,1,...,64", 65 entries that are each valid alone; the list as a whole must be
    // ignored.
    for (int i = 0; i < 65; ++i) ranges_65 += (i ? "," : "") + std::to_string(i);
    const std::string cases[] = {
        "crlf", "CR;", "5-", "CR:5-", "CRLF;", "LF;CR", "cr:5", "CR;LF;5", "1,,2", "2-1", "1-2-3",
        " CR", "CR ", "LF:", "CRLF:5,", ranges_65, "CR" + std::string(259, ';'),
    };
    for (const std::string &value : cases) {
        const auto r = kit::run_child([] {
            // Unit 5 is named in several of the values and unit 0 mostly only falls under a
            // default, so taking up just the readable part of a value would show in one of them.
            printf("%d %d ", CheckStreamRecortType(5), CheckStreamRecortType(0));
            setenv("FOR_FMT_TERMINATOR", "CRLF", 1);   // too late: parsed once
            // CRLF would give 8 here. The 0 shows that a refused value also counts as the one
            // parse.
            printf("%d", CheckStreamRecortType(5));
        }, kit::with_env({{"FOR_FMT_TERMINATOR", value}}));
        EXPECT_EQ(r.out, "0 0 0") << '"' << value << '"';
        EXPECT_EQ(r.err, "") << '"' << value << '"';
    }
}

TEST(Terminator, SetsRecordTypeAndCarriageOfTheUnitsItReaches) {
    const auto r = kit::run_child([] {
        for (const int32_t unit : {7, 11, 8}) {
            LUB *u = nullptr;
            if (for__acquire_lun(unit, &u, nullptr, sk_open) != 0) _exit(3);
            u->lub_rectype = 0;
            u->lub_carriage = 2;   // LIST, as a formatted unit starts
            // Both fields start with values the option must replace: units 7 and 11 are listed and
            // get 8, unit 8 gets the default 6, and the carriage becomes 3 for all three.
            const int32_t res = for__set_terminator_option(u);
            printf("%d %d %d; ", res, u->lub_rectype, u->lub_carriage);
            for__release_lun(unit);
        }
    }, kit::with_env({{"FOR_FMT_TERMINATOR", "LF;CRLF:7,10-12"}}));
    EXPECT_EQ(r.out, "0 8 3; 0 8 3; 0 6 3; ") << describe(r);

    const auto unlisted = kit::run_child([] {
        LUB *u = nullptr;
        for__acquire_lun(5, &u, nullptr, sk_open);
        // Unit 5 lies outside 20-29. Its starting values differ from the 7 and 3 that the option
        // would set, so a change would be seen.
        u->lub_rectype = 6;
        u->lub_carriage = 1;
        const int32_t res = for__set_terminator_option(u);
        printf("%d %d %d", res, u->lub_rectype, u->lub_carriage);
    }, kit::with_env({{"FOR_FMT_TERMINATOR", "20-29"}}));
    EXPECT_EQ(unlisted.out, "0 6 1") << "a unit the option does not reach keeps its record type and carriage";
}

}  // namespace
