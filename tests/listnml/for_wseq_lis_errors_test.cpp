// How list-directed WRITE on external units fails: the connection checks,
// specifier values, the conversion error kept to the statement's end,
// record writes that fail, values the layout cannot place, derived-type
// items, and the child statement of a transfer to an internal file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <functional>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/lis_unit.h"

namespace {

namespace cf = kestle::cf;
using lis_test::standard;

constexpr int32_t unit = 10;
constexpr uint64_t iostat = cf::err_handled;

std::string blanks(size_t n) { return std::string(n, ' '); }
std::string padded(const std::string &text, size_t len) { return text + blanks(len - text.size()); }

TEST(ListWriteErrors, ConnectionChecks) {
    kit::TempDir dir;
    struct Case {
        const char *what;
        kit::Connection connection;
        std::function<void(LUB &)> also;
        int32_t status;
    } const cases[] = {
        {"a unit connected for reading only", {.name = dir.file("r")}, [](LUB &u) { u.lub_action_read = 1; }, 47},
        {"keyed access", {.name = dir.file("k")}, [](LUB &u) { u.lub_access_keyed = 1; }, 31},
        {"a unit for unformatted transfers: 257", {.name = dir.file("u"), .formatted = false}, [](LUB &) {}, 31},
        {"direct access: 259", {.name = dir.file("d"), .direct = true}, [](LUB &) {}, 31},
        {"direct access in the compatibility dialect", {.name = dir.file("dd"), .direct = true},
         [](LUB &u) { u.lub_nuf_rules = 1; }, 0},
        {"segmented records: 44", {.name = dir.file("s"), .rectype = 3}, [](LUB &) {}, 44},
        {"a field wider than a record of fixed length: 66", {.name = dir.file("w"), .recl = 11, .rectype = 6},
         [](LUB &u) { u.lub_line_width = 11; }, 66},
    };
    for (const Case &c : cases) {
        LUB *u = kit::connect_unit(unit, c.connection);
        u->lub_line_width = 80;
        c.also(*u);
        kit::IoBlock blk;
        kit::Items items;
        items.value<int32_t>(tc_int4, 1).end();
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items), c.status) << c.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what << ": the unit is released";
    }
}

TEST(ListWriteErrors, SpecifierValues) {
    kit::TempDir dir;
    lis_test::open_unit(unit, dir.file("v"), {.options = standard});
    char msg[80];
    kit::Items items;
    items.value<int32_t>(tc_int4, 1).end();
    {
        kit::IoBlock blk;
        kit::TransferKeys keys;
        keys.iomsg(msg, sizeof msg).delim("BOGUS");
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items, keys), 116);
        EXPECT_EQ(std::string(msg, sizeof msg),
                  padded("keyword value error in an I/O statement, unit 10, file " + dir.file("v"), sizeof msg));
    }
    {
        // POS= needs a unit connected for stream access: 110, with the IOSTAT value 31.
        kit::IoBlock blk;
        kit::TransferKeys keys;
        keys.pos(1);
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items, keys), 31);
    }
    // A delimited text longer than a fixed record: 97.
    lis_test::open_unit(unit, dir.file("recl"), {.recl = 10, .options = standard});
    const char twelve[] = "abcdefghijkl";
    kit::Items text;
    text.chars(twelve, 12).end();
    kit::IoBlock blk;
    kit::TransferKeys keys;
    keys.delim("QUOTE");
    EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, text, keys), 97);
}

// The imaginary part of -1.0E-5 in COMPLEX(8) parts of type code 44, 1PE23.16E3
// without leading blanks, needs 24 columns: message 63.
const double bad_pair[2] = {-1e-5, 1.0};

// 1, a text of 100 characters (a record of its own, then one line of it and
// the rest), the pair, 2.
void conversion_error_items(kit::Items &items, const std::string &text) {
    items.value<int32_t>(tc_int4, 1).chars(text.data(), 100).ref(tc_complex8b, bad_pair);
    items.value<int32_t>(tc_int4, 2).end();
}

TEST(ListWriteErrors, AConversionErrorOfAComplexPartEndsTheStatementAfterThePair) {
    kit::TempDir dir;
    const std::string text(100, 't');
    const std::string written = blanks(11) + "1 \n " + text.substr(0, 79) + "\n";
    {
        const std::string path = dir.file("a");
        lis_test::open_unit(unit, path, {.options = standard});
        kit::IoBlock blk;
        kit::Items items;
        conversion_error_items(items, text);
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items), 63);
        // The records before the pair's are in the file; the pair's is not.
        EXPECT_EQ(kit::read_file(path), written);
    }
    {
        // control_flags bit 25: the field of asterisks is written and the statement ends normally.
        const std::string path = dir.file("b");
        lis_test::open_unit(unit, path, {.options = standard});
        kit::IoBlock blk;
        kit::Items items;
        conversion_error_items(items, text);
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard | cf::ignore_output_conv, items), 0);
        const std::string file = kit::read_file(path);
        EXPECT_EQ(file.substr(0, written.size()), written);
        EXPECT_NE(file.find(" " + text.substr(79) + " (" + std::string(23, '*') + ",1."), std::string::npos) << file;
        EXPECT_EQ(file.substr(file.size() - 13), blanks(11) + "2\n");
    }
}

TEST(ListWriteErrors, AConversionErrorWithoutIostatIsReportedAndTheProgramGoesOn) {
    kit::TempDir dir;
    const std::string path = dir.file("c");
    const auto r = kit::run_child([&] {
        lis_test::open_unit(unit, path, {.options = standard});
        const std::string text(100, 't');
        kit::IoBlock blk;
        kit::Items items;
        conversion_error_items(items, text);
        printf("status %d\n", lis_test::write(blk, unit, standard, items));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "status 63\n");
    EXPECT_NE(r.err.find("viruvi: error (63): output conversion error, unit 10, file " + path), std::string::npos)
        << describe(r);
}

TEST(ListWriteErrors, ItemsWithoutAListDirectedValue) {
    kit::TempDir dir;
    lis_test::open_unit(unit, dir.file("i"), {.options = standard});
    int32_t object = 0;
    {
        // A derived type with user-defined I/O whose item names no child procedure: 48.
        kit::IoBlock blk;
        kit::Items items;
        items.udio(nullptr, &object).end();
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items), 48);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
    }
    {
        // A component-list marker has no field in the table: 48.
        kit::IoBlock blk;
        kit::Items items;
        items.dt_open(4, 4).value<int32_t>(tc_int4, 1).end();
        EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items), 48);
    }
    const auto r = kit::run_child([&] {
        lis_test::open_unit(unit, dir.file("j"), {.options = standard});
        kit::IoBlock blk;
        kit::Items items;
        items.udio(nullptr, &object).end();
        lis_test::write(blk, unit, standard, items);
    });
    EXPECT_TRUE(r.exited && r.status == 48) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (48): invalid argument to FORTRAN Run-Time Library"), std::string::npos)
        << describe(r);
}

// A unit whose descriptor refuses every write.
LUB *failing_unit(const std::string &path) {
    kit::write_file(path, "");
    return lis_test::open_unit(unit, path, {.buffer = 138, .options = standard, .fd = open(path.c_str(), O_RDONLY)});
}

TEST(ListWriteErrors, FailedRecordWritesAreReportedAtTheEndAndNothingOverrunsTheRecord) {
    kit::TempDir dir;
    LUB *u = failing_unit(dir.file("f"));
    const std::string text(1000, 'x');
    kit::IoBlock blk;
    kit::Items items;
    // Every line of the text is a record whose write fails.
    items.chars(text.data(), 1000);
    for (int32_t k = 0; k < 20; ++k) items.value<int32_t>(tc_int4, k);
    items.end();
    EXPECT_EQ(lis_test::write(blk, unit, iostat | standard, items), 38);
    EXPECT_TRUE(kit::guard_intact(u));
    EXPECT_EQ(for__static_threadstor_private.last_error.sys_errno, EBADF);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

TEST(ListWriteErrors, AFailureInAnEarlierItemListIsStillTheStatementsResult) {
    kit::TempDir dir;
    const std::string path = dir.file("e");
    LUB *u = failing_unit(path);
    const std::string text(100, 'x');
    kit::IoBlock blk;
    kit::Items first, last;
    first.chars(text.data(), 100).more();
    ASSERT_EQ(lis_test::write(blk, unit, iostat | standard, first), 0);
    // The file can be written from here on; the failure stays the statement's.
    const int good = open(path.c_str(), O_WRONLY);
    ASSERT_GE(dup2(good, u->lub_fd), 0);
    close(good);
    last.value<int32_t>(tc_int4, 1).end();
    EXPECT_EQ(for_write_seq_lis_xmit(blk, last.items(), last.args()), 38);
    EXPECT_EQ(kit::read_file(path), "") << "the statement's last record is not written";
}

// A child statement of a parent transfer to an internal file: unit -5 on
// the external entry is the parent's internal unit, seen as unit -6.
TEST(ListWriteErrors, AChildStatementContinuesItsParentsRecord) {
    kit::IoBlock parent;
    LUB *p = nullptr;
    ASSERT_EQ(for__acquire_lun(kestle::unit::internal, &p, parent, sk_write), 0);
    char record[40];
    memset(record, ' ', sizeof record);
    memcpy(record, "parent", 6);
    kestle::stamp_unit_options(*p, standard, false);
    p->lub_a_buf = p->lub_a_rec_start = p->lub_a_data_start = record;
    p->lub_a_cur = record + 6;
    p->lub_a_buf_limit = record + sizeof record;
    p->lub_recl = p->lub_line_width = p->lub_buf_size = sizeof record;
    p->lub_maxrec = 1;
    p->lub_child_depth = 1;

    kit::IoBlock blk;
    kit::Items items;
    const char ab[] = "ab";
    items.value<int32_t>(tc_int4, 7).chars(ab, 2).end();
    EXPECT_EQ(lis_test::write(blk, kestle::unit::internal, standard, items), 0);
    // No leading blank, no record written: the fields follow the parent's text.
    EXPECT_EQ(std::string(record, sizeof record), padded("parent" + blanks(11) + "7 ab", sizeof record));
    EXPECT_EQ(p->lub_a_cur, record + 21);

    // A value the rest of the parent's record cannot take: 66.
    const std::string twenty(20, 'z');
    kit::Items more;
    more.chars(twenty.data(), 20).end();
    EXPECT_EQ(lis_test::write(blk, kestle::unit::internal, iostat | standard, more), 66);
    p->lub_child_depth = 0;
    for__release_lun(kestle::unit::internal);
}

}  // namespace
