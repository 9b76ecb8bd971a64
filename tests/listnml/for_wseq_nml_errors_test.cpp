// How namelist WRITE fails: the connection checks, a record too short for a
// name, specifier lists, malformed descriptors, derived types with
// user-defined I/O, the deferred conversion error, and a statement started
// by a child procedure.  Every error path gives back the prefix buffer and
// the work copy: the sanitizer build runs these cases without a leak.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/nml_unit.h"

namespace {

namespace cf = kestle::cf;
using nml_test::standard;

constexpr int32_t unit = 10;
constexpr uint64_t iostat = cf::err_handled;

using nml_test::blanks;
using nml_test::padded;

const int32_t one = 1;
const float half = 0.5f;

TEST(NamelistWriteErrors, ConnectionChecks) {
    kit::TempDir dir;
    struct Case {
        const char *what;
        kit::Connection connection;
        std::function<void(LUB &)> also;
        int32_t status;
    } const cases[] = {
        {"a unit connected for reading only: 47", {.name = dir.file("r")}, [](LUB &u) { u.lub_action_read = 1; }, 47},
        {"direct access: 259 with IOSTAT 31", {.name = dir.file("d"), .direct = true}, [](LUB &) {}, 31},
        {"direct access in the compatibility dialect too", {.name = dir.file("dd"), .direct = true},
         [](LUB &u) { u.lub_nuf_rules = 1; }, 31},
        {"a unit for unformatted transfers: 257 with IOSTAT 31", {.name = dir.file("u"), .formatted = false},
         [](LUB &) {}, 31},
        {"segmented records: 44", {.name = dir.file("s"), .rectype = 3}, [](LUB &) {}, 44},
    };
    for (const Case &c : cases) {
        LUB *u = kit::connect_unit(unit, c.connection);
        u->lub_line_width = 80;
        c.also(*u);
        kit::Group g("G");
        g.ref("N", tc_int4, &one).end();
        kit::IoBlock blk;
        char msg[100];
        kit::TransferKeys keys;
        keys.iomsg(msg, sizeof msg);
        EXPECT_EQ(nml_test::write(blk, unit, iostat | standard, g, keys), c.status) << c.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what << ": the unit is released";
    }
    // IOMSG= receives the text of the IOSTAT value, naming the unit and its file.
    kit::connect_unit(unit, {.name = dir.file("m"), .direct = true});
    kit::Group g("G");
    g.ref("N", tc_int4, &one).end();
    char msg[120];
    kit::IoBlock blk;
    kit::TransferKeys keys;
    keys.iomsg(msg, sizeof msg);
    nml_test::write(blk, unit, iostat | standard, g, keys);
    EXPECT_EQ(std::string(msg, sizeof msg),
              padded("mixed file access modes, unit 10, file " + dir.file("m"), sizeof msg));
}

TEST(NamelistWriteErrors, NamesThatNoRecordHolds) {
    kit::TempDir dir;
    // RECL=10: a blank, the marker and 12 characters do not fit.
    {
        lis_test::open_unit(unit, dir.file("g"), {.recl = 10, .options = standard});
        kit::Group g("ABCDEFGHIJKL");
        g.ref("N", tc_int4, &one).end();
        kit::IoBlock blk;
        EXPECT_EQ(nml_test::write(blk, unit, iostat | standard, g), 66);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
    }
    // An object's name, after the prefix buffer was taken.
    for (const uint64_t mode : {standard, uint64_t{0}}) {
        const std::string path = dir.file(mode != 0 ? "n" : "n77");
        LUB *u = lis_test::open_unit(unit, path, {.recl = 30, .options = mode});
        kit::Group g("G");
        g.ref("N", tc_int4, &one).ref(std::string(40, 'L'), tc_int4, &one).end();
        kit::IoBlock blk;
        EXPECT_EQ(nml_test::write(blk, unit, iostat | mode, g), 66) << mode;
        for__write_output(u, nullptr, 0);
        EXPECT_EQ(kit::read_file(path), std::string(mode != 0 ? " &G" : " $G") + "\n N       =           1,\n")
            << "the records before are written";
        EXPECT_TRUE(kit::guard_intact(u));
    }
}

TEST(NamelistWriteErrors, ASpecifierOutsideTheStatementsListEndsTheProgram) {
    kit::TempDir dir;
    const auto r = kit::run_child([&] {
        lis_test::open_unit(unit, dir.file("k"), {.options = standard});
        kit::Group g("G");
        g.ref("N", tc_int4, &one).end();
        kit::Keys keys;
        keys.chars(kw_access, "SEQUENTIAL").end();
        kit::IoBlock blk;
        for_write_seq_nml(blk, unit, iostat | standard | kit::flags({cf::has_key_list}), g.items(), g.args(),
                          keys.desc(), keys.args());
    });
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (8): internal consistency check failure, file for_wseq_nml, line 660"),
              std::string::npos)
        << describe(r);
}

TEST(NamelistWriteErrors, MalformedDescriptors) {
    kit::TempDir dir;
    const int32_t value = 5;
    struct Case {
        const char *what;
        std::function<kit::Group()> group;
    } const cases[] = {
        {"an object's name that is no character item",
         [&] {
             kit::Group g("G");
             g.raw(tc_int4, pc_ref, {reinterpret_cast<uintptr_t>(&value)}).end();
             return g;
         }},
        {"a derived type with user-defined I/O outside a component list",
         [&] {
             kit::Group g("G");
             g.udio("U", nullptr, &value).end();
             return g;
         }},
        {"a component list that the group's end cuts short",
         [&] {
             kit::Group g("G");
             g.derived("S", &value, 4).ref("A", tc_int4, &value);
             g.raw(tc_end_stmt, 0, {});
             return g;
         }},
        {"a component list of a zero-size object cut short",
         [&] {
             kit::Group g("G");
             g.derived("S", &value, 0).ref("A", tc_int4, &value);
             g.raw(tc_end_stmt, 0, {});
             return g;
         }},
        {"an item list that ends its call instead of the statement",
         [&] {
             kit::Group g("G");
             g.ref("N", tc_int4, &value).raw(tc_end_call, 0, {});
             return g;
         }},
    };
    for (const Case &c : cases) {
        kit::Group g = c.group();
        const std::string path = dir.file("m");
        lis_test::open_unit(unit, path, {.options = standard});
        kit::IoBlock blk;
        EXPECT_EQ(nml_test::write(blk, unit, iostat | standard, g), 48) << c.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what;
    }
    // A group whose first item is no name: 48 before anything is written.
    kit::Items items;
    items.value<int32_t>(tc_int4, 1).end();
    const std::string path = dir.file("first");
    LUB *u = lis_test::open_unit(unit, path, {.options = standard});
    kit::IoBlock blk;
    EXPECT_EQ(for_write_seq_nml(blk, unit, iostat | standard, items.items(), items.args()), 48);
    for__write_output(u, nullptr, 0);
    EXPECT_EQ(kit::read_file(path), "");
}

// struct S { INTEGER A; a component with user-defined I/O }.
struct S {
    int32_t a;
    int32_t u;
};

TEST(NamelistWriteErrors, AComponentWithUserDefinedIoWithoutItsChildProcedure) {
    kit::TempDir dir;
    const S s{1, 2};
    auto group = [&](char *file = nullptr, int64_t len = 0) {
        kit::Group g = file != nullptr ? kit::Group::internal(file, len, 2, "G") : kit::Group("G");
        g.derived("S", &s, sizeof s).ref("A", tc_int4, &s.a).udio("U", nullptr, &s.u).end_type().end();
        return g;
    };
    {
        const std::string path = dir.file("x");
        LUB *u = lis_test::open_unit(unit, path, {.options = standard});
        kit::IoBlock blk;
        const kit::Group g = group();
        EXPECT_EQ(nml_test::write(blk, unit, iostat | standard, g), 48);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
        EXPECT_EQ(u->lub_a_nml_prefix, nullptr) << "the prefix buffer is given back";
        for__write_output(u, nullptr, 0);
        // The object is named before its procedure is called.
        EXPECT_EQ(kit::read_file(path), " &G\n S%A       =           1,\n");
    }
    {
        // On an internal file the unit goes with the statement; the work copy
        // goes back over the variable first.
        char file[2][30];
        memset(file, 'x', sizeof file);
        kit::IoBlock blk;
        const kit::Group g = group(file[0], 30);
        EXPECT_EQ(nml_test::write_internal(blk, iostat | standard, g), 48);
        EXPECT_EQ(std::string(file[0], 60), padded("&G S%A=           1,S= ", 30) + std::string(30, 'x'));
    }
}

// The imaginary part -1.0E-5 of a COMPLEX(8) of type code 44 needs 24
// columns without leading blanks in its 1PE23.16E3 form: message 63.
const double bad_pair[2] = {1.0, -1e-5};

TEST(NamelistWriteErrors, AConversionErrorIsDeliveredAtTheEndOfTheGroup) {
    kit::TempDir dir;
    kit::Group g("G");
    g.ref("C", tc_complex8b, bad_pair).ref("N", tc_int4, &one).end();
    for (const uint64_t ignore : {uint64_t{0}, cf::ignore_output_conv}) {
        const std::string path = dir.file(ignore != 0 ? "i" : "d");
        LUB *u = lis_test::open_unit(unit, path, {.options = standard});
        kit::IoBlock blk;
        EXPECT_EQ(nml_test::write(blk, unit, iostat | standard | ignore, g), ignore != 0 ? 0 : 63);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
        for__write_output(u, nullptr, 0);
        // The whole group is written, the field that failed as asterisks.
        EXPECT_EQ(kit::read_file(path),
                  " &G\n C       = (1.000000000000000," + std::string(23, '*') + "),\n N       =           1\n /\n");
    }
    const auto r = kit::run_child([&] {
        lis_test::open_unit(unit, dir.file("c"), {.options = standard});
        kit::IoBlock blk;
        printf("status %d\n", nml_test::write(blk, unit, standard, g));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "status 63\n");
    EXPECT_NE(r.err.find("viruvi: error (63): output conversion error, unit 10, file " + dir.file("c")),
              std::string::npos)
        << describe(r);
}

struct T {
    int32_t a;
    float b;
};

// A namelist WRITE that a child procedure starts on the unit while its
// parent statement writes a derived-type object: the child goes on in the
// parent's record, and the parent's prefix is the unit's again afterwards.
TEST(NamelistWriteErrors, AChildStatementKeepsItsParentsPrefix) {
    kit::TempDir dir;
    const std::string path = dir.file("c");
    LUB *u = lis_test::open_unit(unit, path, {.options = standard});
    kit::build_record(u, " PARENT(2)%X = ");
    void *parent = nullptr;
    ASSERT_EQ(for__get_vm(64, 0, &parent), 0);
    strcpy(static_cast<char *>(parent), "PARENT(2)%");
    u->lub_a_nml_prefix = static_cast<char *>(parent);
    u->lub_nml_prefix_cap = 8;
    u->lub_child_depth = 1;

    const T t{3, 0.5f};
    kit::Group g("C");
    g.derived("T", &t, sizeof t).ref("A", tc_int4, &t.a).ref("B", tc_real4, &t.b).end_type().end();
    kit::IoBlock blk;
    EXPECT_EQ(nml_test::write(blk, unit, standard, g), 0);
    EXPECT_EQ(u->lub_a_nml_prefix, parent);
    EXPECT_EQ(u->lub_nml_prefix_cap, 8);
    EXPECT_STREQ(u->lub_a_nml_prefix, "PARENT(2)%");
    u->lub_child_depth = 0;
    for__write_output(u, nullptr, 0);
    EXPECT_EQ(kit::read_file(path),
              " PARENT(2)%X = \n&C\n T%A       =           3,\n T%B       =  0.5000000    \n /\n");
    u->lub_a_nml_prefix = nullptr;
    for__free_vm(parent);
}

// The same on an internal parent (unit -6): the group follows the parent's
// text in its record, and the objects begin the next.
TEST(NamelistWriteErrors, AChildStatementOnAnInternalParent) {
    kit::IoBlock parent;
    LUB *p = nullptr;
    ASSERT_EQ(for__acquire_lun(kestle::unit::internal, &p, parent, sk_write), 0);
    char file[2][40];
    memset(file, ' ', sizeof file);
    memcpy(file[0], "parent", 6);
    kestle::stamp_unit_options(*p, standard, false);
    p->lub_a_buf = p->lub_a_rec_start = p->lub_a_data_start = file[0];
    p->lub_a_cur = file[0] + 6;
    p->lub_a_buf_limit = file[0] + 40;
    p->lub_recl = p->lub_line_width = 40;
    p->lub_buf_size = sizeof file;
    p->lub_maxrec = 2;
    p->lub_child_depth = 1;

    kit::Group g("C");
    g.ref("N", tc_int4, &one).ref("X", tc_real4, &half).end();
    kit::IoBlock blk;
    EXPECT_EQ(nml_test::write(blk, kestle::unit::child_internal, standard, g), 0);
    EXPECT_EQ(std::string(file[0], 80), padded("parent&C ", 40) + padded("N=           1,X=  0.5000000     /", 40));
    p->lub_child_depth = 0;
    for__release_lun(kestle::unit::internal);
}

}  // namespace
