// DELETE, FIND and DEFINE FILE driven as compiled code calls them, on real
// direct-access files: the record overwritten or found, the record number
// and the associated variable, the range checks and the refusals.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/kit/child.h"
#include "tests/units/file_statements_driver.h"
#include "tests/units/inquire_driver.h"

namespace {

using namespace std::string_literals;
using pos::chars;
using pos::integer;
namespace cf = kestle::cf;
namespace fsd = fs_driver;
namespace kw = kestle::iq_kw;

// Five records of 4 bytes: "1111", "2222", ... "5555".
const std::string five_records = "11112222333344445555";

class DirectStatements : public fs_driver::Fixture {
protected:
    // A RELATIVE direct file of the five records on the unit.
    int32_t open_relative(int32_t unit, const std::string &name, int32_t *var, const char *form,
                          uint64_t flags = cf::err_handled, std::vector<pos::Spec> more = {}) {
        kit::write_file(file(name), five_records);
        more.push_back(chars(kw_status, "OLD"));
        more.push_back(chars(kw_form, form));
        more.push_back(chars(kw_organization, "RELATIVE"));
        // An unformatted RECL counts 4-byte units.
        return fsd::open_direct(unit, file(name), std::string(form) == "UNFORMATTED" ? 1 : 4, var, more, flags);
    }
};

int64_t nextrec(int32_t unit) {
    inquire_driver::Ask a;
    a.number(kw::nextrec);
    return a.run(unit) == 0 ? a.num(kw::nextrec) : -1;
}

// Only the record deleted changes; the unit goes to the record after it.
// Under the record-marker option each record has its marker byte more.
TEST_F(DirectStatements, DeleteOverwritesOneRecord) {
    struct Case {
        const char *name, *form;
        uint64_t flags;
        std::string record;
    } const cases[] = {
        {"formatted", "FORMATTED", cf::err_handled, "    "},
        {"unformatted", "UNFORMATTED", cf::err_handled, "\0\0\0\0"s},
        {"formatted, record-marker option", "FORMATTED", cf::err_handled | cf::endfile_record, "@    "},
        {"unformatted, record-marker option", "UNFORMATTED", cf::err_handled | cf::endfile_record, "@\0\0\0\0"s},
    };
    int32_t unit = 10;
    for (const Case &c : cases) {
        int32_t var = -7;
        const std::string name = std::to_string(unit);
        ASSERT_EQ(open_relative(unit, name, &var, c.form, c.flags), 0) << c.name;
        const size_t r = c.record.size();
        ASSERT_EQ(pos::lub_of(unit)->lub_recl, static_cast<int64_t>(r)) << c.name;
        std::string records;
        for (char k = '1'; k <= '5'; ++k) records += std::string(r, k);
        kit::write_file(file(name), records);
        EXPECT_EQ(fsd::delete_rec(unit, 3), 0) << c.name;
        EXPECT_EQ(kit::read_file(file(name)), records.substr(0, 2 * r) + c.record + records.substr(3 * r)) << c.name;
        EXPECT_EQ(var, 4) << c.name;
        EXPECT_EQ(pos::lub_of(unit)->lub_recnum, 4) << c.name;
        EXPECT_EQ(nextrec(unit), 4) << c.name;
        EXPECT_EQ(fsd::offset(unit), static_cast<int64_t>(3 * r)) << c.name;
        ++unit;
    }
}

TEST_F(DirectStatements, DeleteRefusesBeforeItWrites) {
    int32_t var = -7;
    // ACTION='READ' is refused before anything else, even a bad record number.
    ASSERT_EQ(open_relative(10, "ro", &var, "FORMATTED", cf::err_handled, {chars(kw_action, "READ")}), 0);
    EXPECT_EQ(fsd::delete_rec(10, 0), 47);
    // Not a relative file.
    kit::write_file(file("plain"), five_records);
    ASSERT_EQ(fsd::open_direct(11, file("plain"), 4, nullptr, {chars(kw_form, "FORMATTED"), chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(fsd::delete_rec(11, 3), 55);
    // The form without a record number is for keyed files only.
    EXPECT_EQ(fsd::delete_rec(11, 3, pos::iostat | cf::delete_no_recnum), 55);
    // Record numbers outside the file, MAXREC 5 and MAXREC 0.
    ASSERT_EQ(open_relative(12, "max5", &var, "FORMATTED", cf::err_handled, {integer(kw_maxrec, 5)}), 0);
    ASSERT_EQ(open_relative(13, "max0", &var, "FORMATTED"), 0);
    struct Case {
        int32_t unit;
        int64_t rec;
    } const cases[] = {
        {12, 0}, {12, 6}, {12, -1}, {13, 0},
        // (REC - 1) x 4 passes 2^63: without a bound it would wrap onto record 1.
        {13, (int64_t{1} << 62) + 1}, {13, INT64_MAX},
    };
    for (const Case &c : cases) EXPECT_EQ(fsd::delete_rec(c.unit, c.rec), 25) << c.unit << " REC=" << c.rec;
    EXPECT_EQ(var, -7);
    for (const char *name : {"ro", "plain", "max5", "max0"}) EXPECT_EQ(kit::read_file(file(name)), five_records) << name;
    // The unit was released after each refusal.
    EXPECT_EQ(fsd::delete_rec(13, 5), 0);
    EXPECT_EQ(var, 6);
}

// DEFINE FILE prepares the unit; FIND opens it as direct and unformatted
// with the record length in bytes (twice the 2-byte units) and positions it.
TEST_F(DirectStatements, DefineFileThenFind) {
    const kit::ChildResult r = kit::run_child(
        [] {
            int16_t var = -7;
            if (fsd::define_file(12, 10, 8, &var, tc_int2) != 0) _exit(1);
            if (pos::lub_of(12)->lub_connected) _exit(2);
            if (fsd::find(12, 3) != 0) _exit(3);
            const LUB *u = pos::lub_of(12);
            if (!u->lub_connected || !u->lub_access_direct || !u->lub_unformatted || u->lub_recl != 16) _exit(4);
            if (fsd::offset(12) != 32 || var != 3 || u->lub_recnum != 3) _exit(5);
            if (fsd::find(12, 11) != 25) _exit(6);
            if (fsd::find(12, 10) != 0 || fsd::offset(12) != 144 || var != 10) _exit(7);
            _exit(0);
        },
        in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(std::filesystem::exists(file("fort.12")));
}

TEST_F(DirectStatements, FindChecksTheRecordNumberAndTheAccess) {
    int32_t var = -7;
    ASSERT_EQ(open_relative(10, "max0", &var, "UNFORMATTED"), 0);
    EXPECT_EQ(fsd::find(10, 0), 25);
    EXPECT_EQ(fsd::find(10, (int64_t{1} << 62) + 1), 25);
    EXPECT_EQ(var, -7);
    EXPECT_EQ(fsd::find(10, 1000), 0);
    EXPECT_EQ(var, 1000);
    EXPECT_EQ(fsd::offset(10), 3996);
    EXPECT_EQ(kit::read_file(file("max0")), five_records) << "no data is read or written";
    // A sequential unit, and a unit neither opened nor defined.
    ASSERT_EQ(pos::open(11, file("seq")), 0);
    EXPECT_EQ(fsd::find(11, 1), 26);
    EXPECT_EQ(fsd::find(12, 1), 26);
    EXPECT_EQ(pos::lub_of(12)->lub_connected, 0);
}

TEST_F(DirectStatements, DefineFileRefusals) {
    int32_t var = 0;
    EXPECT_EQ(fsd::define_file(12, 10, 8, &var, tc_int4), 0);
    EXPECT_EQ(fsd::define_file(12, 10, 8, &var, tc_int4), 21);
    ASSERT_EQ(pos::open(13, file("open")), 0);
    EXPECT_EQ(fsd::define_file(13, 10, 8, &var, tc_int4), 34);
    // Checked in this order: open, defined, record count, record length.
    EXPECT_EQ(fsd::define_file(13, 0, 0, &var, tc_int4), 34);
    EXPECT_EQ(fsd::define_file(14, 0, 0, &var, tc_int4), 25);
    EXPECT_EQ(fsd::define_file(14, 10, 0, &var, tc_int4), 37);
    EXPECT_EQ(pos::lub_of(14)->lub_defined, 0);
    EXPECT_EQ(fsd::define_file(14, 10, 1, nullptr, 0), 0) << "released after each refusal";
}

// An acquisition failure names the statement's unit.
TEST_F(DirectStatements, AcquisitionFailuresNameTheUnit) {
    const kit::ChildResult r = kit::run_child([] { fsd::define_file(-200, 10, 8, nullptr, 0, 0); }, in_directory());
    EXPECT_EQ(r.status, 32) << describe(r);
    EXPECT_NE(r.err.find("unit -200, file unknown"), std::string::npos) << describe(r);
    for (const auto statement : {+[] { return fsd::delete_rec(-200, 1, 0); }, +[] { return fsd::find(-200, 1, 0); }}) {
        const kit::ChildResult d = kit::run_child([statement] { statement(); }, in_directory());
        EXPECT_EQ(d.status, 32) << describe(d);
        EXPECT_NE(d.err.find("unit -200, file unknown"), std::string::npos) << describe(d);
    }
    EXPECT_EQ(fsd::define_file(-200, 10, 8, nullptr, 0), 32);
}

// What INQUIRE tells of a unit DEFINE FILE prepared and nothing opened yet.
TEST_F(DirectStatements, InquireOfADefinedUnit) {
    ASSERT_EQ(fsd::define_file(12, 10, 8, nullptr, 0), 0);
    inquire_driver::Ask a;
    a.chars(kw::direct).chars(kw::keyed).chars(kw::unformatted).chars(kw::formatted).chars(kw::name);
    a.number(kw::opened).number(kw_recl);
    ASSERT_EQ(a.run(12), 0);
    EXPECT_EQ(a.str(kw::direct), "YES");
    EXPECT_EQ(a.str(kw::keyed), "NO");
    EXPECT_EQ(a.str(kw::unformatted), "YES");
    EXPECT_EQ(a.str(kw::formatted), "NO");
    EXPECT_EQ(a.raw(kw::name), std::string(24, ' '));
    EXPECT_EQ(a.num(kw::opened), 0);
    EXPECT_EQ(a.num(kw_recl), 16);
}

}  // namespace
