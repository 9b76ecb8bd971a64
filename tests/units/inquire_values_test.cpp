// INQUIRE's specifier values: how results are stored, and the answers for
// no unit, an unopened unit and connected units of each kind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "kestle/types/control_flags.h"
#include "kestle/types/stmt_kind.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"
#include "tests/units/inquire_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using namespace inquire_driver;
namespace cf = kestle::cf;
using InquireValues = open_driver::Fixture;

// SEQUENTIAL has ten characters: a three-character variable gets the first three, and a
// twelve-character one gets all ten and two blanks. ACCESS= is wanted at two widths, so two
// inquiries ask for it. The checks use raw, which keeps the trailing blanks that str drops.
TEST_F(InquireValues, CharacterResultsAreCutOrBlankPadded) {
    ASSERT_EQ(open_named(10, file("a.dat")), 0);
    Ask a;
    a.chars(kw_access, 3).chars(kw_form, 12);
    Ask b;
    b.chars(kw_access, 12);
    ASSERT_EQ(a.run(10), 0);
    ASSERT_EQ(b.run(10), 0);
    EXPECT_EQ(a.raw(kw_access), "SEQ");
    EXPECT_EQ(a.raw(kw_form), "FORMATTED   ");
    EXPECT_EQ(b.raw(kw_access), "SEQUENTIAL  ");
}

// Results are stored in the width of the variable's type code and nothing
// beside it is touched; true is 1 under the nonzero-true convention, else -1.
TEST_F(InquireValues, NumbersTakeTheWidthOfTheirTypeCode) {
    const std::string there = file("there");
    kit::write_file(there, "x");
    struct Case {
        const char *what;
        std::string name;
        uint64_t flags;
        int8_t expected;
    } const cases[] = {
        {"true", there, handled, -1},
        {"true, nonzero-true", there, handled | cf::nonzero_true, 1},
        {"false", file("missing"), handled | cf::nonzero_true, 0},
    };
    for (const Case &c : cases) {
        // The 0x55 bytes on each side are guards: a store wider than one byte would overwrite one
        // of them. The middle byte starts at 0x33, which is none of the expected values -1, 1 and
        // 0, so a missing store fails as well.
        int8_t exist[3] = {0x55, 0x33, 0x55};
        Ask a;
        a.file(c.name).keys().ref(kw::exist, tc_log1, &exist[1]);
        ASSERT_EQ(a.run(0, c.flags), 0) << c.what;
        EXPECT_EQ(exist[0], 0x55) << c.what;
        EXPECT_EQ(exist[1], c.expected) << c.what;
        EXPECT_EQ(exist[2], 0x55) << c.what;
    }
    ASSERT_EQ(open_named(300, file("b.dat")), 0);
    // Unit 300 is 0x012C and needs both bytes of the two-byte variable, so a store of one byte
    // could not give 300 here. The 0x1111 elements on each side catch a wider store.
    int16_t number[3] = {0x1111, 0, 0x1111};
    Ask n;
    n.keys().ref(kw::number, tc_int2, &number[1]);
    ASSERT_EQ(n.run(300), 0);
    EXPECT_EQ(number[0], 0x1111);
    EXPECT_EQ(number[1], 300);
    EXPECT_EQ(number[2], 0x1111);
}

// A numeric variable of a type no integer or logical has is an internal
// error naming this module, never a store of some width.
TEST_F(InquireValues, NumberOfANonIntegerTypeIsAnInternalError) {
    // The error ends the process, so it is raised in a child, and the test reads the child's exit
    // status 8 and its error output. Unit 77 is not open here, so even the plain false answer to
    // OPENED= has to pass the check on the type code.
    const kit::ChildResult r = kit::run_child([] {
        float x = 0;
        Ask a;
        a.keys().ref(kw::opened, tc_real4, &x);
        a.run(77);
    });
    EXPECT_EQ(r.status, 8) << describe(r);
    EXPECT_NE(r.err.find("internal consistency check failure, file for_common_inquire"), std::string::npos) << r.err;
}

TEST_F(InquireValues, ReclOfStreamAndUnformattedUnits) {
    ASSERT_EQ(open_unit(10, [&](kit::Keys &k) {
                  k.chars(kw_file, file("s")).chars(kw_access, "STREAM").chars(kw_form, "UNFORMATTED");
              }),
              0);
    ASSERT_EQ(open_unit(11, [&](kit::Keys &k) {
                  k.chars(kw_file, file("u")).chars(kw_form, "UNFORMATTED").value(kw_recl, tc_int4, 100);
              }),
              0);
    ASSERT_EQ(open_unit(12, [&](kit::Keys &k) {
                  k.chars(kw_file, file("d")).chars(kw_access, "DIRECT").value(kw_recl, tc_int4, 10);
              }),
              0);
    // The two RECL= codes differ on the stream unit: recl_87 answers -2 and kw_recl the largest
    // 64-bit value. On unit 11 they agree on 100.
    struct Case {
        int32_t unit;
        uint8_t code;
        int8_t type;
        int64_t expected;
    } const cases[] = {
        {10, kw::recl_87, tc_int8, -2},
        {10, kw_recl, tc_int8, INT64_MAX},
        {10, kw_recl, tc_int4, -1},   // the largest value cut to four bytes
        {11, kw_recl, tc_int4, 100},  // 4-byte units, as OPEN gave it
        {11, kw::recl_87, tc_int8, 100},
        {12, kw::recl_87, tc_int4, 10},
        {77, kw::recl_87, tc_int4, -1},  // not connected
    };
    for (const Case &c : cases) {
        int64_t v = 0;
        Ask a;
        a.keys().ref(c.code, c.type, &v);
        ASSERT_EQ(a.run(c.unit), 0) << c.unit;
        // A four-byte store fills only half of v, and the other half keeps the zero it started
        // with. On a little-endian machine the stream's -1 would then read as 4294967295; the cast
        // takes the low four bytes and extends their sign.
        if (c.type == tc_int4) v = static_cast<int32_t>(v);
        EXPECT_EQ(v, c.expected) << "unit " << c.unit << " code " << int(c.code) << " type " << int(c.type);
    }
}

// An unopened unit is a unit that is not connected: the statement's own
// standard-semantics and compatibility bits choose its answers.
TEST_F(InquireValues, UnopenedUnitAnswersWithoutCreatingAFile) {
    // The relative name fort.77 checked at the end refers to the temporary directory only after
    // this chdir, so a file in some other working directory cannot affect the result.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    struct Case {
        uint64_t flags;
        int64_t number;
        const char *access, *name;
    } const cases[] = {
        {handled, 77, "UNKNOWN", ""},
        {standard, -1, "UNDEFINED", ""},
        {handled | cf::compat_dialect, 77, "UNKNOWN", "UNKNOWN"},
    };
    // Only NUMBER=, ACCESS=, FORM= and NAME= change with the flags: standard semantics turns 77
    // into -1 and UNKNOWN into UNDEFINED, and the compatibility dialect turns the blank name into
    // UNKNOWN. The other answers are the same in all three rounds.
    for (const Case &c : cases) {
        Ask a;
        a.number(kw::opened, tc_log8).number(kw::number).chars(kw_access).chars(kw_buffered).chars(kw_pad)
            .chars(kw::name).chars(kw_form).chars(kw_action).number(kw::size).number(kw::nextrec)
            .chars(kw::read).chars(kw::write).chars(kw::readwrite).chars(kw_encoding).chars(kw_round);
        ASSERT_EQ(a.run(77, c.flags), 0);
        EXPECT_EQ(a.num(kw::opened), 0);
        EXPECT_EQ(a.num(kw::number), c.number);
        EXPECT_EQ(a.str(kw_access), c.access);
        EXPECT_EQ(a.str(kw_form), c.access);
        EXPECT_EQ(a.str(kw_buffered), "UNKNOWN");
        EXPECT_EQ(a.str(kw_pad), "YES");
        EXPECT_EQ(a.str(kw::name), c.name);
        EXPECT_EQ(a.str(kw_action), "UNDEFINED");
        EXPECT_EQ(a.num(kw::size), -1);
        EXPECT_EQ(a.num(kw::nextrec), 0);
        EXPECT_EQ(a.str(kw::read) + a.str(kw::write) + a.str(kw::readwrite), "UNKNOWNUNKNOWNUNKNOWN");
        EXPECT_EQ(a.str(kw_encoding), "UNKNOWN");
        EXPECT_EQ(a.str(kw_round), "UNDEFINED");
    }
    EXPECT_NE(access("fort.77", F_OK), 0);
}

TEST_F(InquireValues, ByFileWithoutAUnit) {
    const std::string there = file("there.dat");
    kit::write_file(there, "12345");
    // A null named_text means that NAME= must return the name asked about. Under the compatibility
    // dialect NAME= answers UNKNOWN, while NAMED= stays true.
    struct Case {
        std::string name;
        uint64_t flags;
        const char *named_text;
        int64_t size;
    } const cases[] = {
        {there, handled, nullptr, 5},
        {there, handled | cf::compat_dialect, "UNKNOWN", 5},
        {file("missing.dat"), handled, nullptr, -1},
    };
    for (const Case &c : cases) {
        Ask a;
        a.file(c.name).chars(kw_buffered).chars(kw_action).chars(kw::name, 200).number(kw::named, tc_log8)
            .number(kw::size).number(kw::opened, tc_log8).number(kw::number);
        ASSERT_EQ(a.run(0, c.flags), 0) << c.name;
        EXPECT_EQ(a.str(kw_buffered), "NO");
        EXPECT_EQ(a.str(kw_action), "UNDEFINED");
        EXPECT_EQ(a.str(kw::name), c.named_text != nullptr ? c.named_text : c.name);
        // NAMED= is true for the missing file too: it tells that a name was given, not that the
        // file exists. SIZE= is what differs, 5 for the file written above and -1 for the missing
        // one.
        EXPECT_EQ(a.num(kw::named), -1);
        EXPECT_EQ(a.num(kw::size), c.size);
        EXPECT_EQ(a.num(kw::opened), 0);
        EXPECT_EQ(a.num(kw::number), 0);
    }
}

TEST_F(InquireValues, SizeCountsOutputTheUnitStillHolds) {
    const std::string f = file("held.txt");
    // BUFFERED='YES' lets the WRITE leave its line in the unit's buffer, so the file on disk may
    // still be short when SIZE= is asked.
    ASSERT_EQ(open_unit(10, [&](kit::Keys &k) { k.chars(kw_file, f).chars(kw_buffered, "YES"); }), 0);
    ASSERT_EQ(inquire_driver::write_text(10, "hello"), 0);
    Ask a;
    a.number(kw::size);
    ASSERT_EQ(a.run(10), 0);
    EXPECT_EQ(a.num(kw::size), 7);   // " hello" and its line feed
    // The file has all seven bytes while the unit is still open, so the held line has been written
    // out by the time the inquiry returns its size.
    EXPECT_EQ(kit::read_file(f), " hello\n");
}

// The held output cannot be written: the statement fails with 38 and the
// unit's errno, rather than answering a size that misses the program's data.
TEST_F(InquireValues, SizeFailsWhenHeldOutputCannotBeWritten) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail with a no-space error. Buffering delays that error: the WRITE below
    // returns 0, and the INQUIRE is the first statement to meet it.
    ASSERT_EQ(open_unit(10, [&](kit::Keys &k) { k.chars(kw_file, "/dev/full").chars(kw_status, "OLD").chars(kw_buffered, "YES"); }), 0);
    ASSERT_EQ(inquire_driver::write_text(10, "lost"), 0);
    Ask a;
    a.number(kw::opened, tc_log8).number(kw::size).chars(kw_iomsg, 60);
    EXPECT_EQ(a.run(10), 38);
    // OPENED= is filled before SIZE= is reached, so it holds its answer although the statement
    // fails. SIZE= keeps the value its variable had before the statement.
    EXPECT_EQ(a.num(kw::opened), -1);
    EXPECT_EQ(a.num(kw::size), untouched);
    EXPECT_NE(a.str(kw_iomsg).find("error during write"), std::string::npos) << a.str(kw_iomsg);
    // The unit is free again.
    Ask b;
    b.number(kw::opened, tc_log8);
    EXPECT_EQ(b.run(10), 0);
}

TEST_F(InquireValues, PositionAtStartEndAndAfterRewind) {
    const std::string app = file("app.txt");
    kit::write_file(app, "one\n");
    ASSERT_EQ(open_unit(10, [&](kit::Keys &k) { k.chars(kw_file, app).chars(kw_status, "OLD").chars(kw_position, "APPEND"); }), 0);
    ASSERT_EQ(open_named(11, file("plain.txt")), 0);
    ASSERT_EQ(open_unit(12, [&](kit::Keys &k) {
                  k.chars(kw_file, file("d")).chars(kw_access, "DIRECT").value(kw_recl, tc_int4, 8);
              }),
              0);
    auto position = [](int32_t unit) {
        Ask a;
        a.chars(kw_position);
        EXPECT_EQ(a.run(unit), 0);
        return a.str(kw_position);
    };
    EXPECT_EQ(position(10), "APPEND");
    EXPECT_EQ(position(11), "REWIND");
    ASSERT_EQ(inquire_driver::write_text(11, "x"), 0);
    EXPECT_EQ(position(11), "UNDEFINED");
    EXPECT_EQ(position(12), "UNDEFINED");
    // REWIND marks the unit when it takes it; the INQUIRE after it keeps
    // the mark (twice), any other statement clears it.
    LUB *u = nullptr;
    // Taking the unit with the statement kind sk_rewind is enough to set the mark; no REWIND
    // statement is run. Each acquire is paired with a release, since a unit still held would
    // refuse the next statement as recursive I/O.
    ASSERT_EQ(for__acquire_lun(12, &u, nullptr, sk_rewind), 0);
    for__release_lun(12);
    EXPECT_EQ(position(12), "REWIND");
    EXPECT_EQ(position(12), "REWIND");
    ASSERT_EQ(for__acquire_lun(12, &u, nullptr, sk_write), 0);
    for__release_lun(12);
    EXPECT_EQ(position(12), "UNDEFINED");
}

TEST_F(InquireValues, ScratchUnitHasANameButIsNotNamed) {
    ASSERT_EQ(open_unit(10, [](kit::Keys &k) { k.chars(kw_status, "SCRATCH"); }), 0);
    Ask a;
    a.chars(kw::name, 300).number(kw::named, tc_log8);
    ASSERT_EQ(a.run(10), 0);
    EXPECT_EQ(a.num(kw::named), 0);
    // The first "/fort" must also be the last slash, so the final part of the path begins with
    // fort and no directory before it does.
    EXPECT_EQ(a.str(kw::name).find("/fort"), a.str(kw::name).rfind('/'));
    struct stat st {};
    EXPECT_EQ(stat(a.str(kw::name).c_str(), &st), 0) << a.str(kw::name);
}

// A connected unit's answers in the library's own defaults, the ones that
// differ from other run times on purpose.
TEST_F(InquireValues, ConnectedUnitDefaults) {
    ASSERT_EQ(open_named(10, file("f.txt")), 0);
    ASSERT_EQ(open_unit(11, [&](kit::Keys &k) { k.chars(kw_file, file("u.bin")).chars(kw_form, "UNFORMATTED"); }),
              0);
    ASSERT_EQ(open_unit(12, [&](kit::Keys &k) {
                  k.chars(kw_file, file("s.bin")).chars(kw_form, "UNFORMATTED").chars(kw_access, "STREAM");
              }),
              0);
    // The record length follows the kind of unit: 132 for formatted, 510 for unformatted
    // sequential and -2 for a stream. POS= is 1 at the start of the stream and 0 for the two units
    // that are not streams. ROUND= and DELIM= are UNDEFINED on both unformatted units, and
    // SEQUENTIAL= answers YES for the stream as well.
    struct Case {
        int32_t unit;
        const char *round, *convert, *sequential, *delim;
        int64_t recl, pos;
    } const cases[] = {
        {10, "NEAREST", "NATIVE", "YES", "NONE", 132, 0},
        {11, "UNDEFINED", "NATIVE", "YES", "UNDEFINED", 510, 0},
        {12, "UNDEFINED", "NATIVE", "YES", "UNDEFINED", -2, 1},
    };
    for (const Case &c : cases) {
        Ask a;
        a.chars(kw_round).chars(kw_convert).chars(kw::sequential).chars(kw_delim).number(kw::recl_87)
            .number(kw_pos).chars(kw::read).chars(kw::write).chars(kw::readwrite).chars(kw_asynchronous)
            .number(kw::pending, tc_log8).chars(kw_share).chars(kw_mode);
        ASSERT_EQ(a.run(c.unit), 0) << c.unit;
        EXPECT_EQ(a.str(kw_round), c.round) << c.unit;
        EXPECT_EQ(a.str(kw_convert), c.convert) << c.unit;
        EXPECT_EQ(a.str(kw::sequential), c.sequential) << c.unit;
        EXPECT_EQ(a.str(kw_delim), c.delim) << c.unit;
        EXPECT_EQ(a.num(kw::recl_87), c.recl) << c.unit;
        EXPECT_EQ(a.num(kw_pos), c.pos) << c.unit;
        EXPECT_EQ(a.str(kw::read) + a.str(kw::write) + a.str(kw::readwrite), "YESYESYES") << c.unit;
        EXPECT_EQ(a.str(kw_asynchronous), "NO") << c.unit;
        EXPECT_EQ(a.num(kw::pending), 0) << c.unit;
        EXPECT_EQ(a.str(kw_share), "NODENY") << c.unit;
        EXPECT_EQ(a.str(kw_mode), "READWRITE") << c.unit;
    }
}

// A unit field outside its table stops the fill: what comes before it in
// the fixed order is filled, what comes after is left alone.
TEST_F(InquireValues, FieldOutsideItsTableStopsTheFill) {
    // The connection is built directly, because the test needs a unit whose record type is 9,
    // outside the table that turns it into a word.
    kit::Connection c;
    c.name = file("r.dat");
    c.rectype = 9;
    LUB *u = kit::connect_unit(10, c);
    ASSERT_NE(u, nullptr);
    Ask a;
    // The order of asking differs from the order of filling: ACCESS= is asked first but comes at
    // row 31, and OPENED= is asked near the end but comes at row 5. The row decides what is filled
    // before the failure.
    a.chars(kw_access).chars(kw_organization).chars(kw_recordtype).chars(kw::sequential).chars(kw_form)
        .number(kw::opened, tc_log8).chars(kw_iomsg, 60);
    EXPECT_EQ(a.run(10), 48);
    EXPECT_EQ(a.num(kw::opened), -1);          // row 5
    EXPECT_EQ(a.str(kw_organization), "UNKNOWN");   // row 17
    EXPECT_EQ(a.str(kw_recordtype), std::string(24, '?'));   // row 19 failed
    EXPECT_EQ(a.str(kw::sequential), std::string(24, '?'));  // row 20
    EXPECT_EQ(a.str(kw_access), std::string(24, '?'));       // row 31
    EXPECT_EQ(a.str(kw_iomsg), "invalid argument to FORTRAN Run-Time Library");
    // The failed statement must still let the unit go; a unit left active would refuse the next
    // statement on it.
    EXPECT_EQ(u->lub_stmt_active, 0);
}

}  // namespace
