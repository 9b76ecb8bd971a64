// Unformatted sequential WRITE through its entries, on units connected by
// hand as OPEN connects them, with the file bytes as the oracle.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "records/wseq.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

// Units are connected by hand with the record type, record length and byte order a test needs, a
// list of items goes through for_write_seq, and the resulting file is compared byte for byte with
// a literal. Most layouts are chosen by rectype and layout in the connection, while conversion
// kind, block size and start-of-file state are set on the LUB before the first statement. A
// statement may be spread over several calls, which then share one IoBlock. The subrecord limit is
// shared by the process and is set back before results are checked.
kit::Connection unformatted(const std::string &path) {
    // OPEN's defaults of an unformatted sequential unit: variable records
    // with subrecords, RECL defaulted.
    return {.name = path, .formatted = false, .recl = 132, .rectype = 4, .recl_default = true};
}

// The IoBlock lives only for this call, so the helper suits lists that finish with end(); a list
// continued by for_write_seq_xmit needs a block of its caller's.
int32_t write(int32_t unit, kit::Items &items, uint64_t flags = kit::flags({kestle::cf::err_handled})) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, flags, items.items(), items.args());
}

TEST(UnformattedWrite, IntegerAndRealInOneRecordBothByteOrders) {
    kit::TempDir dir;
    for (const bool big : {false, true}) {
        const std::string path = dir.file(big ? "be.dat" : "le.dat");
        kit::Connection c = unformatted(path);
        c.big_endian = big;
        ASSERT_NE(kit::connect_unit(10, c), nullptr);
        int32_t i = 1;
        float x = 1.0f;
        kit::Items it;
        it.ref(tc_int4, &i).ref(tc_real4, &x).end();
        ASSERT_EQ(write(10, it), 0);
        // The payload is 4 + 4 = 8 bytes. On the big-endian unit the length words are reversed
        // along with the items, and 1.0f, which is 0x3f800000, appears as 3f 80 00 00 instead of
        // 00 00 80 3f.
        EXPECT_EQ(kit::read_file(path), big ? "\0\0\0\x08\0\0\0\x01\x3f\x80\0\0\0\0\0\x08"s
                                            : "\x08\0\0\0\x01\0\0\0\0\0\x80\x3f\x08\0\0\0"s);
        EXPECT_EQ(i, 1);
        EXPECT_EQ(x, 1.0f);
    }
}

TEST(UnformattedWrite, EmptyListAndListsOverXmitCalls) {
    kit::TempDir dir;
    const std::string path = dir.file("a.dat");
    ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
    kit::Items empty;
    // A list without items still makes a record: two length words of zero, 8 bytes in all.
    empty.end();
    ASSERT_EQ(write(10, empty), 0);
    // This block carries the open statement from call to call. The lists closed with more() leave
    // the record unfinished, and only the one closed with end() completes it, so the three bytes
    // share one pair of length words.
    kit::IoBlock blk;
    int8_t a = 1, b = 2, c = 3;
    kit::Items l1, l2, l3;
    l1.ref(tc_int1, &a).more();
    l2.ref(tc_int1, &b).more();
    l3.ref(tc_int1, &c).end();
    ASSERT_EQ(for_write_seq(blk, 10, kit::flags({kestle::cf::err_handled}), l1.items(), l1.args()), 0);
    ASSERT_EQ(for_write_seq_xmit(blk, l2.items(), l2.args()), 0);
    ASSERT_EQ(for_write_seq_xmit(blk, l3.items(), l3.args()), 0);
    EXPECT_EQ(kit::read_file(path), "\0\0\0\0\0\0\0\0"s "\x03\0\0\0\x01\x02\x03\x03\0\0\0"s);
}

TEST(UnformattedWrite, BigEndianItemsReverseEachElementAndLeaveMemoryAlone) {
    kit::TempDir dir;
    const std::string path = dir.file("be.dat");
    kit::Connection c = unformatted(path);
    c.big_endian = true;
    ASSERT_NE(kit::connect_unit(10, c), nullptr);
    int8_t i1 = 7;
    double r8 = 1.0;
    double z8[2] = {1.0, -2.0};
    __float128 q = 1;
    char text[3] = {'a', 'b', 'c'};
    int16_t arr[4] = {1, 2, 3, 4};
    kit::Items it;
    // The list mixes what must be reversed with what must not: the one-byte integer and the text
    // stay as they are, the complex value is reversed in two halves, and the run of 8 bytes as
    // four separate 2-byte elements.
    it.ref(tc_int1, &i1).ref(tc_real8, &r8).ref(tc_complex8, z8).ref(tc_real16, &q).chars(text, 3)
        .run(tc_int2, arr, 8).end();
    ASSERT_EQ(write(10, it), 0);
    const std::string data = "\x07"s "\x3f\xf0\0\0\0\0\0\0"s "\x3f\xf0\0\0\0\0\0\0"s "\xc0\0\0\0\0\0\0\0"s
                             "\x3f\xff"s + std::string(14, '\0') + "abc" "\0\x01\0\x02\0\x03\0\x04"s;
    // The items add up to 1 + 8 + 16 + 16 + 3 + 8 = 52 bytes, so one byte is enough for the length
    // and the other three are zero.
    const std::string word = "\0\0\0"s + static_cast<char>(data.size());
    EXPECT_EQ(kit::read_file(path), word + data + word);
    // Unchanged variables show that the reversal did not take place in the program's memory.
    EXPECT_EQ(r8, 1.0);
    EXPECT_EQ(arr[1], 2);
}

// One conversion to check. The kind goes into lub_convert, and big_endian sets the order of the
// length words, which the expected element bytes do not include.
struct ForeignCase {
    const char *what;
    uint8_t kind;
    bool big_endian;
    int8_t type;
    std::vector<uint8_t> value;   // memory form
    std::string file;             // the element as written
};

// Copies the value's bytes in host order, the form in which the statement finds an item in memory.
std::vector<uint8_t> bytes_of(double v) { std::vector<uint8_t> b(8); memcpy(b.data(), &v, 8); return b; }
std::vector<uint8_t> bytes_of(float v) { std::vector<uint8_t> b(4); memcpy(b.data(), &v, 4); return b; }

TEST(UnformattedWrite, ForeignFloatingFormats) {
    // The value 1.0 shows each format. IBM has 0x41 for 16 to the power 1 and the fraction 1/16;
    // Cray has the exponent 0x4001, biased by 0x4000, and the fraction 1/2; VAX F has 0x4080,
    // stored low byte first, again 1/2 times 2. The 4-byte real on the Cray unit keeps its memory
    // order although the length words are big-endian.
    const ForeignCase cases[] = {
        {"IBM REAL(4)", 3, true, tc_real4, bytes_of(1.0f), "\x41\x10\0\0"s},
        {"IBM INTEGER(4)", 3, true, tc_int4, {1, 0, 0, 0}, "\0\0\0\x01"s},
        {"Cray REAL(8)", 4, true, tc_real8, bytes_of(1.0), "\x40\x01\x80\0\0\0\0\0"s},
        {"Cray REAL(4) native", 4, true, tc_real4, bytes_of(1.0f), "\0\0\x80\x3f"s},
        {"VAX F REAL(4)", 2, false, tc_real4, bytes_of(1.0f), "\x80\x40\0\0"s},
    };
    kit::TempDir dir;
    int32_t unit = 10;
    for (const ForeignCase &fc : cases) {
        const std::string path = dir.file(std::to_string(unit) + ".dat");
        kit::Connection c = unformatted(path);
        c.big_endian = fc.big_endian;
        LUB *u = kit::connect_unit(unit, c);
        ASSERT_NE(u, nullptr);
        u->lub_convert = fc.kind;
        u->lub_convert_active = 1;
        // The item is passed from a copy, so that comparing the copy with the table afterwards
        // reveals a conversion done in place.
        std::vector<uint8_t> v = fc.value;
        kit::Items it;
        it.ref(fc.type, v.data()).end();
        ASSERT_EQ(write(unit, it), 0) << fc.what;
        const std::string n(1, static_cast<char>(fc.file.size()));
        const std::string word = fc.big_endian ? "\0\0\0"s + n : n + "\0\0\0"s;
        EXPECT_EQ(kit::read_file(path), word + fc.file + word) << fc.what;
        EXPECT_EQ(v, fc.value) << fc.what;
        // Each case gets a unit and a file of its own, so no conversion setting carries over from
        // the case before.
        ++unit;
    }
}

TEST(UnformattedWrite, StreamRecordsAndPositions) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    kit::Connection c{.name = path, .formatted = false, .recl = 132, .rectype = 5, .stream = true,
                      .recl_default = true};
    ASSERT_NE(kit::connect_unit(10, c), nullptr);
    int32_t i = 1;
    double d = 1.0;
    kit::Items it;
    it.ref(tc_int4, &i).ref(tc_real8, &d).end();
    ASSERT_EQ(write(10, it), 0);
    // A stream has no length words and no padding: the double starts at offset 4, right behind the
    // integer, and the file is 12 bytes long.
    EXPECT_EQ(kit::read_file(path), "\x01\0\0\0\0\0\0\0\0\0\xf0\x3f"s);
}

TEST(UnformattedWrite, LengthByteBlockedRecordsAndTheEndOfFileByte) {
    kit::TempDir dir;
    const std::string path = dir.file("b.dat");
    kit::Connection c{.name = path, .formatted = false, .recl = 132, .rectype = 5, .layout = 7,
                      .recl_default = true};
    LUB *u = kit::connect_unit(10, c);
    ASSERT_NE(u, nullptr);
    // With this set, the first record is preceded by the byte 'K', which appears only once in the
    // file.
    u->lub_at_file_start = 1;   // OPEN on an empty file
    std::string a(200, 'a'), b(128, 'b');
    kit::Items i1, i2, i3;
    i1.chars(a.data(), 200).end();
    i2.chars(b.data(), 128).end();
    i3.end();
    ASSERT_EQ(write(10, i1), 0);
    ASSERT_EQ(write(10, i2), 0);
    ASSERT_EQ(write(10, i3), 0);
    // This must follow the last record, as it appends the byte 0x82 that ends the file.
    ASSERT_EQ(for__finish_ufseq_write(u), 0);
    // A block holds at most 128 bytes between two equal control bytes. The 200 bytes split into
    // 128 marked 0x81, meaning that the record goes on, and 72 marked 0x48. A record of exactly
    // 128 bytes is marked 0x80 and needs no second block, and an empty record is just two zero
    // bytes.
    EXPECT_EQ(kit::read_file(path), "K\x81"s + std::string(128, 'a') + "\x81\x48" + std::string(72, 'a') + "\x48" +
                                        "\x80" + b + "\x80" + "\0\0"s + "\x82");
    EXPECT_EQ(u->lub_blocked_writing, 0);
}

TEST(UnformattedWrite, SegmentedFixedAndOverflowingRecords) {
    kit::TempDir dir;
    LUB *seg = kit::connect_unit(10, {.name = dir.file("seg"), .formatted = false, .recl = 132, .rectype = 3});
    LUB *fix = kit::connect_unit(11, {.name = dir.file("fix"), .formatted = false, .recl = 8, .rectype = 1});
    LUB *var = kit::connect_unit(12, {.name = dir.file("var"), .formatted = false, .recl = 10, .rectype = 2});
    ASSERT_TRUE(seg && fix && var);
    kit::Items abc;
    abc.chars("abc", 3).end();
    ASSERT_EQ(write(10, abc), 0);
    // The segment length 5 counts the 2 flag bytes and the 3 data bytes, but not the zero byte
    // that pads the segment to an even size. The flag value 3 combines 1 for the first segment and
    // 2 for the last.
    EXPECT_EQ(kit::read_file(dir.file("seg")), "\x05\0\x03\0" "abc\0"s);
    int64_t i8 = 0x0102030405060708;
    kit::Items one;
    one.ref(tc_int8, &i8).end();
    ASSERT_EQ(write(11, one), 0);
    // The 8-byte integer fills the fixed record exactly, so the file is the bare value in
    // little-endian order.
    EXPECT_EQ(kit::read_file(dir.file("fix")), "\x08\x07\x06\x05\x04\x03\x02\x01"s);
    std::string big(44, 'x');
    kit::Items over;
    over.chars(big.data(), 44).end();
    // The record is too long for this unit. The statement returns 66 and leaves the file empty
    // instead of writing a part of it.
    EXPECT_EQ(write(12, over), 66);
    EXPECT_EQ(kit::read_file(dir.file("var")), "");
}

TEST(UnformattedWrite, SubrecordsOfALongItemMatchTheirLimit) {
    kit::TempDir dir;
    const std::string path = dir.file("sub.dat");
    kit::Connection c = unformatted(path);
    LUB *u = kit::connect_unit(10, c);
    ASSERT_NE(u, nullptr);
    u->lub_blocksize = 512;
    kestle_seam_subrecord_limit(1000);
    std::string item(3000, 'z');
    kit::Items it;
    it.chars(item.data(), 3000).end();
    // The status is held until the limit is set back, since a failing ASSERT would return first
    // and leave later tests with the lowered limit.
    const int32_t r = write(10, it);
    kestle_seam_subrecord_limit(0);
    ASSERT_EQ(r, 0);
    auto w = [](int32_t v) { std::string s(4, '\0'); memcpy(s.data(), &v, 4); return s; };
    const std::string d(1000, 'z');
    // Each of the three subrecords has its own pair of words. The sign of the leading word tells
    // whether more follows, that of the trailing word whether something came before, so only the
    // middle one is negative on both sides.
    EXPECT_EQ(kit::read_file(path), w(-1000) + d + w(1000) + w(-1000) + d + w(-1000) + w(1000) + d + w(-1000));
}

TEST(UnformattedWrite, OneMiBInThreeItemsIsOneRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("m.dat");
    ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
    std::string a(300000, 'a'), b(500000, 'b'), cc(1048576 - 800000, 'c');
    kit::Items it;
    it.chars(a.data(), 300000).chars(b.data(), 500000).chars(cc.data(), static_cast<int64_t>(cc.size())).end();
    ASSERT_EQ(write(10, it), 0);
    // The three lengths add up to 1048576, which is 0x00100000 and therefore 00 00 10 00 in the
    // file. No single item has this length, so the word depends on the whole list.
    const std::string word = "\0\0\x10\0"s;
    EXPECT_EQ(kit::read_file(path), word + a + b + cc + word);
}

TEST(UnformattedWrite, ConnectionChecks) {
    kit::TempDir dir;
    // This connection does not ask for unformatted, which is what gives 31 below. The second unit
    // gets the same status for being a direct access unit.
    ASSERT_NE(kit::connect_unit(10, {.name = dir.file("f"), .recl = 132}), nullptr);
    kit::Connection d = unformatted(dir.file("d"));
    d.direct = true;
    d.rectype = 1;
    ASSERT_NE(kit::connect_unit(11, d), nullptr);
    LUB *ro = kit::connect_unit(12, unformatted(dir.file("r")));
    ASSERT_NE(ro, nullptr);
    ro->lub_action_read = 1;
    ro->lub_readonly = 1;
    // With an empty list the statuses can come only from the connection, never from an item.
    kit::Items e;
    e.end();
    EXPECT_EQ(write(10, e), 31);
    EXPECT_EQ(write(11, e), 31);
    EXPECT_EQ(write(12, e), 47);
}

TEST(UnformattedWrite, ALongSegmentedRecordIsSplitIntoSegments) {
    kit::TempDir dir;
    const std::string path = dir.file("seg");
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 8, .rectype = 3}), nullptr);
    kit::Items it;
    it.chars("abcdefghij", 10).end();
    ASSERT_EQ(write(10, it), 0);
    // A record length of 8 leaves 4 data bytes beside the 2-byte length and the 2-byte flags, so
    // ten characters split into 4, 4 and 2. The lengths are 6, 6 and 4 as they include the flags,
    // and the flags are 1 for the first segment, 0 for the middle one and 2 for the last.
    EXPECT_EQ(kit::read_file(path), "\x06\0\x01\0" "abcd" "\x06\0\0\0" "efgh" "\x04\0\x02\0" "ij"s);
}

// The last block of a record begun in an earlier buffer has its opening
// control byte patched in the file; a pipe keeps the record whole instead.
TEST(UnformattedWrite, ABlockOpenedInAnEarlierBufferIsPatched) {
    kit::TempDir dir;
    const std::string data(100, 'd');
    // The 100 bytes fit into a single block of at most 128, so both control bytes are 0x64. The
    // first one cannot be final until the end of the record is known, which is long after a buffer
    // of this size has been filled.
    const std::string expected = "\x64" + data + "\x64";
    const std::string path = dir.file("b.dat");
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 32, .rectype = 5, .layout = 7,
                                     .recl_default = true}),
              nullptr);
    kit::Items it;
    it.chars(data.data(), 100).end();
    ASSERT_EQ(write(10, it), 0);
    EXPECT_EQ(kit::read_file(path), expected);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LUB *p = kit::connect_unit(11, {.name = "pipe", .fd = fds[1], .formatted = false, .recl = 32, .rectype = 5,
                                    .layout = 7, .recl_default = true});
    ASSERT_EQ(write(11, it), 0);   // 102 bytes: the pipe holds them
    close(fds[1]);
    // The descriptor was closed by hand just before, so the unit must forget it or a later
    // reconnection would close that number again.
    p->lub_fd = -1;
    std::string got(200, '\0');
    // One read is enough here, because the whole record already lies in the pipe and is shorter
    // than the string.
    got.resize(static_cast<size_t>(read(fds[0], got.data(), got.size())));
    close(fds[0]);
    EXPECT_EQ(got, expected);
}

// A buffered unit holds short records; a long record after them goes out
// behind them and its leading word is patched at its own offset.
TEST(UnformattedWrite, ALongRecordAfterHeldRecords) {
    kit::TempDir dir;
    const std::string path = dir.file("h.dat");
    kit::Connection c = unformatted(path);
    c.buffered = true;
    c.buffer = 4096;
    LUB *u = kit::connect_unit(10, c);
    ASSERT_NE(u, nullptr);
    u->lub_blocksize = 512;
    int32_t i = 3;
    kit::Items small;
    small.ref(tc_int4, &i).end();
    ASSERT_EQ(write(10, small), 0);
    // An empty file proves that the short record is still in the buffer, the state the long record
    // has to cope with.
    EXPECT_EQ(kit::read_file(path), "");   // held
    std::string a(1000, 'a'), b(20, 'b');
    kit::Items big;
    // The middle item exceeds the block size of 512 while its neighbours do not. The length is 20
    // + 1000 + 20 = 1040, and the leading word belongs at offset 12, behind the 4 + 4 + 4 bytes of
    // the held record.
    big.chars(b.data(), 20).chars(a.data(), 1000).chars(b.data(), 20).end();
    ASSERT_EQ(write(10, big), 0);
    // Called without data so that whatever the unit still holds reaches the file before it is
    // read.
    ASSERT_EQ(for__write_output(u, nullptr, 0) >= 0, true);
    auto w = [](int32_t v) { std::string s(4, '\0'); memcpy(s.data(), &v, 4); return s; };
    EXPECT_EQ(kit::read_file(path), w(4) + w(3) + w(4) + w(1040) + b + a + b + w(1040));
}

// Three gigabytes of one item: two subrecords at the real limit.  The item
// is untouched anonymous memory, so it costs no storage.
TEST(UnformattedWrite, SweepAnItemLongerThanOneSubrecord) {
    const char *sweep = std::getenv("KESTLE_SWEEP");
    if (sweep == nullptr || std::string(sweep) != "large") GTEST_SKIP() << "set KESTLE_SWEEP=large to write 3 GB";
    kit::TempDir dir;
    const std::string path = dir.file("big.dat");
    ASSERT_NE(kit::connect_unit(10, unformatted(path)), nullptr);
    const int64_t n = 3000000000;
    void *item = mmap(nullptr, static_cast<size_t>(n), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(item, MAP_FAILED);
    kit::Items it;
    it.chars(item, n).end();
    ASSERT_EQ(write(10, it), 0);
    munmap(item, static_cast<size_t>(n));
    const int fd = open(path.c_str(), O_RDONLY);
    auto at = [&](int64_t off) {
        int32_t v = 0;
        EXPECT_EQ(pread(fd, &v, 4, off), 4);
        return v;
    };
    // The first subrecord takes 2147483639 bytes; with its two length words that is 2147483647,
    // the largest 32-bit signed value. The remaining 852516361 bytes form the second one, whose
    // leading word is positive because nothing follows and whose trailing word is negative.
    const int64_t first = 2147483639, second = n - first;
    EXPECT_EQ(at(0), -first);
    EXPECT_EQ(at(4 + first), first);
    EXPECT_EQ(at(8 + first), second);
    EXPECT_EQ(at(12 + first + second), -second);
    struct stat st {};
    fstat(fd, &st);
    // Two subrecords add four words of 4 bytes to the item.
    EXPECT_EQ(st.st_size, 16 + n);
    close(fd);
}

// An array at least the block size long goes straight to the file; on a
// big-endian unit through a bounded scratch of reversed elements.
TEST(UnformattedWrite, ALongArrayGoesStraightInEitherByteOrder) {
    kit::TempDir dir;
    std::vector<int32_t> a(1000);
    // The factor gives the elements differing bytes, such as 0x01020304 for k = 1, so a wrong or
    // missing reversal shows. Larger products are cut to their low 32 bits.
    for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<int32_t>(k * 0x01020304u);
    for (const bool big : {false, true}) {
        const std::string path = dir.file(big ? "be" : "le");
        kit::Connection c = unformatted(path);
        c.big_endian = big;
        LUB *u = kit::connect_unit(big ? 11 : 10, c);
        ASSERT_NE(u, nullptr);
        u->lub_blocksize = 512;
        int16_t h = 0x0102;
        kit::Items it;
        // The short integers on both sides check that the long array keeps its place between items
        // of another element size. The record has 2 + 4000 + 2 = 4004 bytes.
        it.ref(tc_int2, &h).run(tc_int4, a.data(), 4000).ref(tc_int2, &h).end();
        ASSERT_EQ(write(big ? 11 : 10, it), 0);
        std::string data = big ? "\x01\x02"s : "\x02\x01"s;
        for (int32_t v : a) {
            uint32_t w = static_cast<uint32_t>(v);
            if (big) w = __builtin_bswap32(w);
            data.append(reinterpret_cast<const char *>(&w), 4);
        }
        data += big ? "\x01\x02"s : "\x02\x01"s;
        auto word = [&](int32_t v) {
            uint32_t w = static_cast<uint32_t>(v);
            if (big) w = __builtin_bswap32(w);
            return std::string(reinterpret_cast<const char *>(&w), 4);
        };
        EXPECT_EQ(kit::read_file(path), word(4004) + data + word(4004));
        EXPECT_EQ(a[1], 0x01020304);
        EXPECT_TRUE(kit::guard_intact(u));
    }
}

}  // namespace
