// DELETE, FIND and DEFINE FILE with the unformatted direct READ and WRITE
// statements: a unit DEFINE FILE prepared opened by its first transfer, a
// deleted record refused to READ, the associated variable after each.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kestle/records.h"
#include "tests/kit/child.h"
#include "tests/units/file_statements_driver.h"

namespace {

using pos::chars;
namespace cf = kestle::cf;
namespace fsd = fs_driver;

int32_t write_rec(int32_t unit, int64_t rec, int32_t value) {
    kit::Items it;
    it.value<int32_t>(tc_int4, value).end();
    kit::IoBlock blk;
    return for_write_dir(blk, unit, pos::iostat, it.items(), it.args(), rec);
}

// The INTEGER(4) of the record, or the IOSTAT value as a negative number
// less 1000.
int64_t read_rec(int32_t unit, int64_t rec) {
    int32_t v = -1;
    kit::Items it;
    it.ref(tc_int4, &v).end();
    kit::IoBlock blk;
    const int32_t r = for_read_dir(blk, unit, pos::iostat, it.items(), it.args(), rec);
    return r == 0 ? v : -1000 - r;
}

using DirectTransfer = fs_driver::Fixture;

// The first WRITE opens the unit with DEFINE FILE's values: 4-byte records,
// the associated variable after each statement.
TEST_F(DirectTransfer, ADefinedUnitIsOpenedByItsFirstWrite) {
    const kit::ChildResult r = kit::run_child(
        [] {
            int32_t var = -7;
            if (fsd::define_file(12, 10, 2, &var, tc_int4) != 0) _exit(1);
            if (write_rec(12, 3, 42) != 0 || var != 4) _exit(2);
            if (write_rec(12, 1, 7) != 0 || var != 2) _exit(3);
            if (fsd::find(12, 3) != 0 || var != 3) _exit(4);
            if (read_rec(12, 3) != 42 || var != 4) _exit(5);
            if (write_rec(12, 11, 0) != 25) _exit(6);
            _exit(kit::read_file("fort.12") == std::string("\7\0\0\0\0\0\0\0\x2a\0\0\0", 12) ? 0 : 7);
        },
        in_directory());
    EXPECT_EQ(r.status, 0) << describe(r);
}

// Under the record-marker option a deleted record is refused, also when a
// buffered unit's last READ brought it into its buffer.
TEST_F(DirectTransfer, ADeletedRecordCannotBeRead) {
    for (const char *buffered : {"NO", "YES"}) {
        const std::string name = file(std::string("rel") + buffered);
        kit::Keys k;
        k.chars(kw_file, name).chars(kw_access, "DIRECT").value(kw_recl, tc_int8, 1)
            .chars(kw_form, "UNFORMATTED").chars(kw_organization, "RELATIVE").chars(kw_buffered, buffered)
            .chars(kw_status, "REPLACE").end();
        kit::IoBlock blk;
        ASSERT_EQ(for_open(blk, 10, cf::err_handled | cf::endfile_record, k.desc(), k.args()), 0) << buffered;
        for (int32_t rec = 1; rec <= 4; ++rec) ASSERT_EQ(write_rec(10, rec, 100 + rec), 0) << buffered;
        EXPECT_EQ(read_rec(10, 2), 102) << buffered;
        EXPECT_EQ(fsd::delete_rec(10, 3), 0) << buffered;
        EXPECT_EQ(read_rec(10, 3), -1036) << buffered;
        EXPECT_EQ(read_rec(10, 4), 104) << buffered;
        EXPECT_EQ(pos::close(10), 0) << buffered;
    }
}

}  // namespace
