// The default connection of a unit that a statement finds unconnected,
// driven through the statement frame's test entry: "fort.%d" and the
// "FORT%d" variables, the preconnected units and their variables, the
// prompt option, INQUIRE's request for a preconnected unit, the values of
// DEFINE FILE and the formatted modes the unit holds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/records/frame_entry.h"

namespace {

namespace cf = kestle::cf;
namespace frame = kestle::frame;

constexpr uint64_t iostat = cf::err_handled;

// One statement with no items on the unit, through the given entry.
int32_t statement(const for_stmt_entry &entry, int32_t unit, uint64_t flags = iostat, int64_t recnum = 1) {
    frame_test::entry = &entry;
    kit::IoBlock blk;
    kit::Items items;
    items.end();
    if (entry.open_access == kestle::key::access_direct)
        return frame_test::statement(blk, unit, flags, items.items(), items.args(), recnum);
    return frame_test::statement(blk, unit, flags, items.items(), items.args());
}

LUB *unit_block(int32_t unit) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_inquire);
    for__release_lun(unit);
    return u;
}

// Any descriptor of the unit's own, beside the standard streams 0, 1 and 2.
constexpr int own_fd = 9;

// What a connection came to, on one line.
void print_connection(int32_t status, const LUB *u) {
    const int fd = !u->lub_connected ? -1 : u->lub_fd > 2 ? own_fd : u->lub_fd;
    printf("status %d connected %d formatted %d fd %d read %d write %d sequential %d preconnected %d name %s\n", status,
           int{u->lub_connected}, int{u->lub_formatted}, fd, int{u->lub_action_read},
           int{u->lub_action_write}, int{u->lub_access_sequential}, int{u->lub_preconnected},
           u->lub_connected ? u->lub_a_file_name : "-");
}

std::string connection(int32_t status, int connected, int formatted, int fd, int read, int write, int sequential,
                       int preconnected, const std::string &name) {
    char text[4200];
    snprintf(text, sizeof text,
             "status %d connected %d formatted %d fd %d read %d write %d sequential %d preconnected %d name %s\n",
             status, connected, formatted, fd, read, write, sequential, preconnected, name.c_str());
    return text;
}

kit::ChildOptions in_dir(const kit::TempDir &dir, kit::EnvList env) {
    kit::ChildOptions o = kit::with_env(std::move(env));
    o.cwd = dir.path();
    return o;
}

std::string here(const kit::TempDir &dir, const std::string &name) {
    return std::filesystem::canonical(dir.path()).string() + "/" + name;
}

TEST(DefaultOpen, AnyOtherUnitIsFortNOrItsVariable) {
    kit::TempDir dir;
    const std::string cwd_fort = here(dir, "fort.10");
    const struct Case {
        const char *what;
        std::optional<std::string> fort10;
        std::string file;
    } cases[] = {
        {"no variable", std::nullopt, cwd_fort},
        {"a relative name", "named.dat", here(dir, "named.dat")},
        {"a full name", here(dir, "full.dat"), here(dir, "full.dat")},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [] {
                // An unformatted sequential WRITE: the connection it asks for.
                const int32_t s = statement(frame::write_seq, 10);
                const LUB *u = unit_block(10);
                printf("%d %d %d %d %s\n", s, int{u->lub_unformatted}, int{u->lub_access_sequential},
                       int{u->lub_preconnected}, u->lub_a_file_name);
            },
            in_dir(dir, {{"FORT10", c.fort10}}));
        EXPECT_EQ(r.out, "0 1 1 0 " + c.file + "\n") << c.what << describe(r);
        EXPECT_TRUE(std::filesystem::exists(c.file)) << c.what;
    }
}

// Unit 6 connects to standard output, formatted, whatever the statement
// needs, unless FORT6 names a file: then it is opened as the statement
// asks.  An empty FORT6 names no file: 43, and the unit stays unconnected
// for the next statement to try again.
TEST(DefaultOpen, Unit6) {
    kit::TempDir dir;
    const std::string file = dir.file("six");
    const struct Case {
        const char *what;
        std::optional<std::string> fort6;
        std::string out;
    } cases[] = {
        {"standard output", std::nullopt,
         // An unformatted WRITE then fails its own check: 256, IOSTAT 31.
         connection(31, 1, 1, 1, 0, 1, 1, 1, "stdout") + connection(31, 1, 1, 1, 0, 1, 1, 1, "stdout")},
        {"a file", file, connection(0, 1, 0, own_fd, 0, 0, 1, 2, file) + connection(0, 1, 0, own_fd, 0, 0, 1, 2, file)},
        {"an empty name", "", connection(43, 0, 0, -1, 0, 0, 0, 1, "-") + connection(43, 0, 0, -1, 0, 0, 0, 1, "-")},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [] {
                for__preconnected_units_create();
                for (int i = 0; i < 2; ++i) {
                    const int32_t s = statement(frame::write_seq, 6);
                    print_connection(s, unit_block(6));
                }
            },
            in_dir(dir, {{"FORT6", c.fort6}}));
        EXPECT_TRUE(r.exited && r.status == 0) << c.what << describe(r);
        EXPECT_EQ(r.out, c.out) << c.what << describe(r);
    }
}

// The units of READ, ACCEPT, TYPE and PRINT take their file from their
// variable, unless the prompt option (without the record-marker option)
// asks for names instead; otherwise they stand for the standard streams.
TEST(DefaultOpen, UnitsOfReadAcceptTypeAndPrint) {
    kit::TempDir dir;
    const std::string printed = dir.file("printed"), missing = dir.file("missing");
    const uint64_t prompt = cf::unit_option_28;
    const struct Case {
        const char *what;
        kit::EnvList env;
        const for_stmt_entry *entry;
        int32_t unit;
        uint64_t flags;
        std::string out;
    } cases[] = {
        {"PRINT with FOR_PRINT", {{"FOR_PRINT", printed}}, &frame::write_seq_lis, -1, 0,
         connection(0, 1, 1, own_fd, 0, 0, 1, 2, printed)},
        {"PRINT to standard output", {}, &frame::write_seq_lis, -1, 0, connection(0, 1, 1, 1, 0, 1, 1, 1, "stdout")},
        {"TYPE with FOR_TYPE", {{"FOR_TYPE", printed}}, &frame::write_seq_lis, -2, 0,
         connection(0, 1, 1, own_fd, 0, 0, 1, 2, printed)},
        {"READ from a missing FOR_READ", {{"FOR_READ", missing}}, &frame::read_seq_fmt, -4, 0,
         connection(29, 0, 0, -1, 0, 0, 0, 1, "-")},
        {"ACCEPT from a missing FOR_ACCEPT", {{"FOR_ACCEPT", missing}}, &frame::read_seq_fmt, -3, 0,
         connection(29, 0, 0, -1, 0, 0, 0, 1, "-")},
        {"READ under the prompt option", {{"FOR_READ", missing}}, &frame::read_seq_fmt, -4, prompt,
         connection(0, 1, 1, 0, 1, 0, 1, 1, "stdin")},
        {"READ under the prompt and record-marker options", {{"FOR_READ", missing}}, &frame::read_seq_fmt, -4,
         prompt | cf::endfile_record, connection(29, 0, 0, -1, 0, 0, 0, 1, "-")},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [&c] {
                for__preconnected_units_create();
                const int32_t s = statement(*c.entry, c.unit, iostat | c.flags);
                print_connection(s, unit_block(c.unit));
            },
            in_dir(dir, c.env));
        EXPECT_EQ(r.out, c.out) << c.what << describe(r);
    }
}

// INQUIRE asks for -1, -1, -1: a preconnected unit named by its variable
// is not opened; one standing for its stream is connected to it.
TEST(DefaultOpen, InquireOnlyConnectsAStandardStream) {
    kit::TempDir dir;
    const struct Case {
        const char *what;
        kit::EnvList env;
        int32_t unit;
        std::string out;
    } cases[] = {
        {"unit 6", {}, 6, connection(0, 1, 1, 1, 0, 1, 1, 1, "stdout")},
        {"unit 6 with FORT6", {{"FORT6", dir.file("x")}}, 6, connection(0, 0, 0, -1, 0, 0, 0, 2, "-")},
        {"unit 0", {}, 0, connection(0, 1, 1, 2, 0, 0, 1, 1, "stderr")},
        {"PRINT with FOR_PRINT", {{"FOR_PRINT", dir.file("x")}}, -1, connection(0, 0, 0, -1, 0, 0, 0, 2, "-")},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(
            [&c] {
                for__preconnected_units_create();
                LUB *u = nullptr;
                for__acquire_lun(c.unit, &u, nullptr, sk_inquire);
                const int32_t s = for__open_default(u, -1, -1, -1);
                for__release_lun(c.unit);
                print_connection(s, u);
            },
            in_dir(dir, c.env));
        EXPECT_EQ(r.out, c.out) << c.what << describe(r);
        EXPECT_FALSE(std::filesystem::exists(dir.file("x"))) << c.what;
    }
}

// A unit described by DEFINE FILE and then written without OPEN.
TEST(DefaultOpen, DefineFileValues) {
    kit::TempDir dir;
    const auto r = kit::run_child(
        [] {
            static int32_t next_record = 0;
            LUB *u = unit_block(20);
            u->lub_defined = 1;
            u->lub_recl_spec = 16;
            u->lub_maxrec = 5;
            u->lub_a_assoc_var = &next_record;
            u->lub_assoc_var_type = 3;
            const int32_t s = statement(frame::write_dir, 20, iostat, 2);
            printf("%d direct %d recl %lld maxrec %lld variable %d type %d\n", s, int{u->lub_access_direct},
                   static_cast<long long>(u->lub_recl_bytes), static_cast<long long>(u->lub_maxrec),
                   u->lub_a_assoc_var == &next_record, int{u->lub_assoc_var_type});
            printf("record 6: %d\n", statement(frame::write_dir, 20, iostat, 6));
        },
        in_dir(dir, {}));
    EXPECT_EQ(r.out, "0 direct 1 recl 16 maxrec 5 variable 1 type 3\nrecord 6: 25\n") << describe(r);
}

// The formatted modes the unit holds when it is opened stay with a
// formatted connection; an unformatted one has none.
TEST(DefaultOpen, FormattedModesOfTheUnit) {
    kit::TempDir dir;
    for (const bool formatted : {true, false}) {
        const auto r = kit::run_child(
            [formatted] {
                LUB *u = unit_block(21);
                u->lub_delim = '"';
                u->lub_round = 3;     // ZERO
                u->lub_decimal = 2;   // COMMA
                u->lub_sign = 2;      // PLUS
                const int32_t s = statement(formatted ? frame::write_seq_lis : frame::write_seq, 21);
                printf("%d delim %d round %d decimal %d sign %d\n", s, u->lub_delim, u->lub_round, u->lub_decimal,
                       u->lub_sign);
            },
            in_dir(dir, {}));
        EXPECT_EQ(r.out, formatted ? "0 delim 34 round 3 decimal 2 sign 2\n" : "0 delim 0 round 0 decimal 0 sign 0\n")
            << describe(r);
    }
}

TEST(DefaultOpen, NoOtherUnitIsPreconnected) {
    kit::TempDir dir;
    const auto r = kit::run_child(
        [] {
            LUB *u = unit_block(10);
            u->lub_preconnected = 1;
            statement(frame::write_seq, 10);
        },
        in_dir(dir, {{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("severe (8): internal consistency check failure, file for_open_default, line "),
              std::string::npos)
        << describe(r);
}

}  // namespace
