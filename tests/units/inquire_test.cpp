// The INQUIRE statement: by unit, by file and by directory, its errors, and
// the unit left free after it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kestle/types/control_flags.h"
#include "kestle/types/stmt_kind.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/inquire_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using namespace inquire_driver;
namespace cf = kestle::cf;
using Inquire = open_driver::Fixture;

// FILE= with EXIST= alone looks at the disk only; the directory codes find
// directories and hand back the resolved name.
TEST_F(Inquire, ExistenceOfFilesAndDirectories) {
    const std::string f = file("a.dat"), d = file("sub");
    kit::write_file(f, "x");
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    struct Case {
        const char *what;
        std::string name;
        uint8_t code;
        int64_t exist;
    } const cases[] = {
        {"a regular file", f, kw_file, -1},
        {"a directory as FILE=", d, kw_file, 0},
        {"a missing file", file("none"), kw_file, 0},
        {"a directory", d, kw::directory, -1},
        {"a file as directory", f, kw::directory, 0},
    };
    for (const Case &c : cases) {
        Ask a;
        a.text(c.code, c.name).number(kw::exist, tc_log8);
        if (c.code == kw::directory) a.chars(kw::directory_name, 200);
        ASSERT_EQ(a.run(0), 0) << c.what;
        EXPECT_EQ(a.num(kw::exist), c.exist) << c.what;
        if (c.code == kw::directory && c.exist != 0) {
            EXPECT_EQ(a.str(kw::directory_name), d);
        }
    }
    // A file that a unit holds is found on disk when EXIST= is all that is
    // asked: the statement's true value (1 here), not the unit's (-1).
    ASSERT_EQ(open_named(10, file("held")), 0);
    Ask held;
    held.file(file("held")).number(kw::exist, tc_log8);
    ASSERT_EQ(held.run(0, handled | cf::nonzero_true), 0);
    EXPECT_EQ(held.num(kw::exist), 1);
    Ask walked;
    walked.file(file("held")).number(kw::exist, tc_log8).number(kw::opened, tc_log8);
    ASSERT_EQ(walked.run(0, handled | cf::nonzero_true), 0);
    EXPECT_EQ(walked.num(kw::exist), -1);
    EXPECT_EQ(walked.num(kw::opened), -1);
}

TEST_F(Inquire, EmptyFileNameIsNoFile) {
    Ask a;
    a.file("").number(kw::exist, tc_log8).number(kw::named, tc_log8).number(kw::size).chars(kw::name);
    ASSERT_EQ(a.run(0), 0);
    EXPECT_EQ(a.num(kw::exist), 0);
    EXPECT_EQ(a.num(kw::named), 0);
    EXPECT_EQ(a.num(kw::size), -1);
    EXPECT_EQ(a.str(kw::name), "");
}

// The unit walk compares canonical names: a unit opened under another
// spelling of the path, or through a symbolic link, is found.
TEST_F(Inquire, ByFileFindsTheUnitUnderAnyNameOfItsFile) {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    kit::write_file(file("b.dat"), "b");
    ASSERT_EQ(symlink(file("b.dat").c_str(), file("link").c_str()), 0);
    ASSERT_EQ(open_named(10, "sub/../a.dat"), 0);
    ASSERT_EQ(open_unit(11, [](kit::Keys &k) { k.chars(kw_file, "link").chars(kw_status, "OLD"); }), 0);
    struct Case {
        const char *name;
        int64_t number;
    } const cases[] = {{"a.dat", 10}, {"b.dat", 11}, {"./sub/../b.dat", 11}};
    for (const Case &c : cases) {
        Ask a;
        a.file(c.name).number(kw::opened, tc_log8).number(kw::number).number(kw::exist, tc_log8);
        ASSERT_EQ(a.run(0), 0) << c.name;
        EXPECT_EQ(a.num(kw::opened), -1) << c.name;
        EXPECT_EQ(a.num(kw::number), c.number) << c.name;
        EXPECT_EQ(a.num(kw::exist), -1) << c.name;
    }
    // Every unit is free again.
    EXPECT_EQ(inquire_driver::write_text(10, "x"), 0);
    EXPECT_EQ(inquire_driver::write_text(11, "y"), 0);
}

// A relative name and its directory together longer than a path may be:
// answered as no file, and 785 delivered on a carrier of its own.
TEST_F(Inquire, NameTooLongForTheResolver) {
    const std::string name(4090, 'n');
    char msg[80];
    std::memset(msg, '?', sizeof msg);
    Ask a;
    a.file(name).number(kw::exist, tc_log8).number(kw::opened, tc_log8).chars(kw_access);
    a.keys().chars_at(kw_iomsg, msg, sizeof msg);
    EXPECT_EQ(a.run(0), 785);
    EXPECT_EQ(a.num(kw::exist), 0);
    EXPECT_EQ(a.num(kw::opened), 0);
    EXPECT_EQ(a.raw(kw_access), std::string(24, '?')) << "the fill stops after the first ten";
    EXPECT_EQ(std::string(msg, 26), "File-path is longer than Z");
    // Unit 0, which the resolver's own unit number names, is untouched.
    LUB *u = nullptr;
    EXPECT_EQ(for__acquire_lun(0, &u, nullptr, sk_write), 0);
    for__release_lun(0);

    // A warning: unhandled, it is printed and returned.
    const kit::ChildResult r = kit::run_child([&] {
        Ask b;
        b.file(name).number(kw::exist, tc_log8);
        const int32_t s = b.run(0, 0);
        printf("%d %lld\n", s, static_cast<long long>(b.num(kw::exist)));
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "785 0\n");
    EXPECT_NE(r.err.find("warning (785): File-path is longer than"), std::string::npos) << r.err;
}

TEST_F(Inquire, RefusedUnitNumberIsNoUnit) {
    struct Case {
        uint64_t flags;
        int64_t number;
    } const cases[] = {{handled, 0}, {standard, -1}};
    for (const Case &c : cases) {
        Ask a;
        a.number(kw::exist, tc_log8).number(kw::opened, tc_log8).number(kw::number);
        EXPECT_EQ(a.run(-200, c.flags), 0);
        EXPECT_EQ(a.num(kw::exist), 0);
        EXPECT_EQ(a.num(kw::opened), 0);
        EXPECT_EQ(a.num(kw::number), c.number);
    }
}

// A preconnected unit never used is connected by the inquiry; once closed
// it stays closed.
TEST_F(Inquire, StandardOutputConnectedByTheInquiry) {
    const kit::ChildResult r = kit::run_child([] {
        for__preconnected_units_create();   // as start-up does
        Ask a;
        a.number(kw::opened, tc_log8).chars(kw_form);
        const int32_t s1 = a.run(6);
        ASSERT_EQ(inquire_driver::close_unit(6), 0);
        Ask b;
        b.number(kw::opened, tc_log8);
        const int32_t s2 = b.run(6);
        fprintf(stderr, "%d %lld %s %d %lld\n", s1, static_cast<long long>(a.num(kw::opened)),
                a.str(kw_form).c_str(), s2, static_cast<long long>(b.num(kw::opened)));
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.err, "0 -1 FORMATTED 0 0\n");
}

TEST_F(Inquire, InternalUnitsAreAlwaysAnError) {
    const kit::ChildResult r = kit::run_child([] {
        Ask a;
        a.number(kw::opened, tc_log8);
        const int32_t s = a.run(kestle::unit::internal, 0);
        printf("%d %d\n", s, for__static_threadstor_private.internal_units == nullptr);
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "91 1\n");
    EXPECT_NE(r.err.find("viruvi: info (91): INQUIRE of internal unit-number is always an error (NOTE: unit does "
                         "not identify a file)"),
              std::string::npos)
        << r.err;

    // Inside a child transfer on an internal file, unit -6 is the parent's file.
    kit::IoBlock parent_blk;
    LUB *parent = nullptr;
    ASSERT_EQ(for__acquire_lun(kestle::unit::internal, &parent, parent_blk, sk_write), 0);
    parent->lub_child_depth = 1;
    Ask child;
    child.number(kw::opened, tc_log8);
    EXPECT_EQ(child.run(kestle::unit::child_internal), 90);
    EXPECT_EQ(for__static_threadstor_private.internal_units, parent);
    // The child statement borrowed the parent's unit under its own block;
    // the parent takes it back as the child-call layer hands it back.
    parent->lub_a_io_block = parent_blk;
    parent_blk.blk.io_lub = parent;
    parent->lub_child_depth = 0;
    for__release_lun(kestle::unit::internal);
}

TEST_F(Inquire, BadKeywordCodeFillsIomsg) {
    char msg[60];
    std::memset(msg, '?', sizeof msg);
    kit::Keys k;
    k.chars_at(kw_iomsg, msg, sizeof msg);
    k.raw(tc_int4, pc_ref, 99, {0});
    k.end();
    kit::IoBlock blk;
    EXPECT_EQ(for_inquire(blk, 10, handled, k.desc(), k.args()), 48);
    const std::string text = "invalid argument to FORTRAN Run-Time Library";
    EXPECT_EQ(std::string(msg, sizeof msg), text + std::string(sizeof msg - text.size(), ' '));
    // An ID= of an odd length is refused the same way; unhandled it is fatal.
    const kit::ChildResult r = kit::run_child([] {
        int8_t id[3] = {};
        kit::Keys bad;
        bad.raw(tc_char, pc_len_ref, kw::id, {3, reinterpret_cast<uintptr_t>(id)}).end();
        kit::IoBlock b;
        for_inquire(b, 10, 0, bad.desc(), bad.args());
    });
    EXPECT_EQ(r.status, 48) << describe(r);
    EXPECT_NE(r.err.find("severe (48): invalid argument to FORTRAN Run-Time Library"), std::string::npos) << r.err;
}

// A second statement on the unit inquired is not refused as recursive I/O.
TEST_F(Inquire, UnitIsFreeAfterEveryInquiry) {
    ASSERT_EQ(open_named(10, file("a.txt")), 0);
    Ask by_unit;
    by_unit.number(kw::opened, tc_log8).number(kw::size);
    ASSERT_EQ(by_unit.run(10), 0);
    EXPECT_EQ(inquire_driver::write_text(10, "one"), 0);
    Ask by_file;
    by_file.file(file("a.txt")).number(kw::number).number(kw::size);
    ASSERT_EQ(by_file.run(0), 0);
    EXPECT_EQ(by_file.num(kw::number), 10);
    EXPECT_EQ(by_file.num(kw::size), 5);
    EXPECT_EQ(inquire_driver::write_text(10, "two"), 0);
    Ask unopened;
    unopened.number(kw::opened, tc_log8);
    ASSERT_EQ(unopened.run(20), 0);
    EXPECT_EQ(open_named(20, file("b.txt")), 0);
}

// PENDING= with ID= reads the unit's request slot; an ID the unit has no
// slot for is 102.  Such a unit lives in the lock layer's own index.
TEST_F(Inquire, AsynchronousUnitPendingAndByFile) {
    ASSERT_EQ(open_unit(10, [&](kit::Keys &k) { k.chars(kw_file, file("a")).chars(kw_asynchronous, "YES"); }), 0);
    Ask plain;
    plain.number(kw::pending, tc_log8).chars(kw_asynchronous);
    ASSERT_EQ(plain.run(10), 0);
    EXPECT_EQ(plain.num(kw::pending), 0);
    EXPECT_EQ(plain.str(kw_asynchronous), "YES");
    Ask a;
    a.number(kw::opened, tc_log8).number(kw::pending, tc_log8).chars(kw_iomsg, 80);
    a.keys().value(kw::id, tc_int4, 5);
    EXPECT_EQ(a.run(10), 102);
    EXPECT_EQ(a.num(kw::opened), -1);
    EXPECT_EQ(a.num(kw::pending), untouched);
    EXPECT_EQ(a.str(kw_iomsg).rfind("ID value is out of range, unit 10", 0), 0u) << a.str(kw_iomsg);
    Ask after;
    after.number(kw::opened, tc_log8);
    EXPECT_EQ(after.run(10), 0);
    // By file, the unit is found in the lock layer's index, and let go again.
    Ask by_file;
    by_file.file(file("a")).number(kw::number).chars(kw_asynchronous);
    ASSERT_EQ(by_file.run(0), 0);
    EXPECT_EQ(by_file.num(kw::number), 10);
    EXPECT_EQ(by_file.str(kw_asynchronous), "YES");
    Ask again;
    again.number(kw::opened, tc_log8);
    EXPECT_EQ(again.run(10), 0);
}

}  // namespace
