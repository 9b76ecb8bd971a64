// What OPEN and CLOSE give the unformatted sequential WRITE: the record
// type and RECL of RECORDTYPE= and RECL=, the byte order of the statement's
// options at a default open, and the length-byte-blocked layout with its
// header and the end-of-file byte that CLOSE writes.  The file bytes are
// the oracle.

#include <gtest/gtest.h>

#include <string>

#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/open_close_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using namespace std::string_literals;
using open_driver::Fixture;
namespace cf = kestle::cf;
using oc_driver::close_with;

struct Spec {
    uint8_t kw;
    std::string text;
    int64_t value = 0;
};

int32_t open_with(int32_t unit, const std::string &path, const std::vector<Spec> &specs,
                  uint64_t flags = cf::err_handled) {
    kit::Keys k;
    k.chars(kw_file, path).chars(kw_form, "UNFORMATTED");
    for (const Spec &s : specs) {
        if (!s.text.empty()) k.chars(s.kw, s.text);
        else k.value(s.kw, tc_int4, s.value);
    }
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, flags, k.desc(), k.args());
}

// WRITE (unit) text
int32_t write_bytes(int32_t unit, const std::string &bytes, uint64_t flags = cf::err_handled) {
    kit::Items it;
    it.chars(bytes.data(), static_cast<int64_t>(bytes.size())).end();
    kit::IoBlock blk;
    return for_write_seq(blk, unit, flags, it.items(), it.args());
}

std::string word(uint32_t n) { return std::string(reinterpret_cast<const char *>(&n), 4); }

using OpenForWrite = Fixture;

TEST_F(OpenForWrite, RecordTypeAndReclShapeTheRecords) {
    const std::string var = file("var"), fix = file("fix"), big = file("big");
    // RECL counts 4-byte words: 10 of them hold 40 data bytes.
    ASSERT_EQ(open_with(10, var, {{kw_recordtype, "VARIABLE"}, {kw_recl, {}, 10}}), 0);
    EXPECT_EQ(write_bytes(10, std::string(40, 'v')), 0);
    EXPECT_EQ(write_bytes(10, std::string(41, 'w')), 66);
    ASSERT_EQ(close_with(10), 0);
    EXPECT_EQ(kit::read_file(var), word(40) + std::string(40, 'v') + word(40));

    ASSERT_EQ(open_with(11, fix, {{kw_recordtype, "FIXED"}, {kw_recl, {}, 2}}), 0);
    EXPECT_EQ(write_bytes(11, "12345678"), 0);
    EXPECT_EQ(write_bytes(11, "abc"), 0);
    ASSERT_EQ(close_with(11), 0);
    EXPECT_EQ(kit::read_file(fix), "12345678abc\0\0\0\0\0"s);

    // A small block: a long record goes past the buffer and keeps its shape.
    ASSERT_EQ(open_with(12, big, {{kw_blocksize, {}, 512}}), 0);
    const std::string data(3000, 'b');
    EXPECT_EQ(write_bytes(12, data), 0);
    ASSERT_EQ(close_with(12), 0);
    EXPECT_EQ(kit::read_file(big), word(3000) + data + word(3000));
}

TEST_F(OpenForWrite, TheStatementsByteOrderReachesADefaultOpenAndAnOpen) {
    const std::string a = file("a"), b = file("b");
    setenv("FORT20", a.c_str(), 1);
    const uint64_t big_endian = cf::err_handled | cf::big_endian;
    EXPECT_EQ(write_bytes(20, "xy", big_endian), 0);
    ASSERT_EQ(close_with(20), 0);
    EXPECT_EQ(kit::read_file(a), "\0\0\0\x02xy\0\0\0\x02"s);

    ASSERT_EQ(open_with(21, b, {}, big_endian), 0);
    EXPECT_EQ(write_bytes(21, "xyz"), 0);
    ASSERT_EQ(close_with(21), 0);
    EXPECT_EQ(kit::read_file(b), "\0\0\0\x03xyz\0\0\0\x03"s);

    // CONVERT= on a connected unit takes effect for the records that follow.
    const std::string c = file("c");
    ASSERT_EQ(open_with(22, c, {}), 0);
    EXPECT_EQ(write_bytes(22, "l"), 0);
    ASSERT_EQ(open_with(22, c, {{kw_convert, "BIG_ENDIAN"}}), 0);
    EXPECT_EQ(write_bytes(22, "b"), 0);
    ASSERT_EQ(close_with(22), 0);
    EXPECT_EQ(kit::read_file(c), "\x01\0\0\0l\x01\0\0\0" "\0\0\0\x01" "b\0\0\0\x01"s);
}

// The blocked-layout option makes length-byte blocks: a header on an empty
// file, and CLOSE ends the file with its end-of-file byte.  Appending steps
// back over that byte and writes it again at the next CLOSE.
TEST_F(OpenForWrite, LengthByteBlockedFilesGetTheirHeaderAndEndOfFileByte) {
    const std::string path = file("k");
    const uint64_t blocked = cf::err_handled | cf::length_byte_blocked;
    ASSERT_EQ(open_with(10, path, {}, blocked), 0);
    EXPECT_EQ(write_bytes(10, "abc"), 0);
    ASSERT_EQ(close_with(10), 0);
    EXPECT_EQ(kit::read_file(path), "K\x03" "abc\x03\x82"s);

    ASSERT_EQ(open_with(10, path, {{kw_status, "OLD"}, {kw_position, "APPEND"}}, blocked), 0);
    EXPECT_EQ(write_bytes(10, "de"), 0);
    ASSERT_EQ(close_with(10), 0);
    EXPECT_EQ(kit::read_file(path), "K\x03" "abc\x03\x02" "de\x02\x82"s);

    // A file that got no record keeps no end-of-file byte of its own.
    const std::string empty = file("e");
    ASSERT_EQ(open_with(11, empty, {}, blocked), 0);
    ASSERT_EQ(close_with(11), 0);
    EXPECT_EQ(kit::read_file(empty), "");
}

}  // namespace
