// Unformatted sequential READ through its entries, on units connected by
// hand as OPEN connects them: files written by the WRITE statement read
// back in every framing, and files built byte by byte for the record rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;
namespace cf = kestle::cf;

// Runs unformatted sequential READ statements and checks the data, the status and the unit's state
// after them. A test puts bytes into a temporary file, by hand or through WRITE, connects a LUB to
// it and passes item lists through the read helper, or calls the entries itself when a statement
// spans several calls. Statements on one unit share its position, so a READ starts where the one
// before it left the file. The two flags here make errors and the end of the file come back as a
// status: 0 for success, -1 for the end, a positive number for an error.
constexpr uint64_t iostat = cf::err_handled | cf::end_handled;

// The block lasts for this one call, so the list has to be closed with end(). A statement that
// goes on in for_read_seq_xmit needs a block that its caller keeps.
int32_t read(int32_t unit, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_read_seq(blk, unit, flags, items.items(), items.args());
}

int32_t write(int32_t unit, kit::Items &items) {
    kit::IoBlock blk;
    return for_write_seq(blk, unit, cf::err_handled, items.items(), items.args());
}

// Gives the four bytes of a length or an integer as they stand in a file. On a little-endian host
// word(3) is 03 00 00 00 and word(3, true) is 00 00 00 03. The explicit length 4 keeps the zero
// bytes, which would end a C string.
std::string word(int32_t v, bool big = false) {
    uint32_t w = static_cast<uint32_t>(v);
    if (big) w = __builtin_bswap32(w);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

// An unformatted sequential unit of the default layout on a file of these bytes.
LUB *variable_unit(kit::TempDir &dir, const std::string &bytes, int32_t unit = 10, bool big = false) {
    // The file is named after the unit, so units with different numbers in one directory get files
    // of their own.
    const std::string path = dir.file("u" + std::to_string(unit));
    kit::write_file(path, bytes);
    LUB *u = kit::connect_unit(unit, {.name = path, .formatted = false, .recl = 132, .rectype = 4,
                                      .big_endian = big, .recl_default = true});
    if (u != nullptr) u->lub_convert_active = big;   // as CONVERT='BIG_ENDIAN' connects it
    return u;
}

// The record type alone does not settle a framing: in the table below type 5 serves stream, binary
// and length-byte-blocked files, told apart by the stream flag and by layout 7.
struct Framing {
    const char *what;
    uint8_t rectype;
    int64_t layout;      // -1: the default of the form
    bool stream;
    int64_t recl;
    bool big_endian;
};

// The values of the three records every framing holds: a mixed record,
// an empty one, and one longer than a buffer of RECL 132.
struct Values {
    int32_t i = 0;
    double d = 0;
    double z[2] = {0, 0};
    char c[5] = {};
    std::string s = std::string(300, '\0');
};

Values written() {
    Values v;
    v.i = -123456;
    // 0.1 has no exact binary form, but the test may still compare it with EXPECT_EQ, because a
    // round trip has to return the same eight bytes.
    v.d = 0.1;
    v.z[0] = 1.5;
    v.z[1] = -2.25;
    memcpy(v.c, "abcde", 5);
    // The letters repeat after 26 bytes, which divides neither 132 nor 32, so losing or repeating
    // a piece of either length shifts the text and fails the comparison.
    for (size_t k = 0; k < v.s.size(); ++k) v.s[k] = static_cast<char>('A' + k % 26);
    return v;
}

// The list keeps the addresses of v's fields, so v must outlive it and a READ through the list
// fills v. The data come to 4 + 8 + 16 + 5 = 33 bytes, one more than the segmented case's RECL of
// 32.
kit::Items mixed(Values &v) {
    kit::Items it;
    it.ref(tc_int4, &v.i).ref(tc_real8, &v.d).ref(tc_complex8, v.z).chars(v.c, 5).end();
    return it;
}

TEST(UnformattedRead, EveryFramingReadsBackWhatWasWritten) {
    const Framing framings[] = {
        {"variable, subrecords", 4, -1, false, 132, false},
        {"variable, subrecords, big-endian", 4, -1, false, 132, true},
        {"variable", 2, 3, false, 132, false},
        {"fixed", 1, -1, false, 320, false},
        {"fixed, big-endian", 1, -1, false, 320, true},
        {"segmented", 3, -1, false, 32, false},
        {"stream", 5, -1, true, 132, false},
        {"stream, big-endian", 5, -1, true, 132, true},
        {"binary", 5, -1, false, 132, false},
        {"length-byte-blocked", 5, 7, false, 132, false},
    };
    kit::TempDir dir;
    int32_t unit = 10;
    for (const Framing &f : framings) {
        SCOPED_TRACE(f.what);
        const std::string path = dir.file(std::to_string(unit));
        // Fixed records carry no lengths of their own, so for type 1 the RECL counts as given and
        // not as a default. Its 320 bytes leave room for the longest record, which has 300.
        kit::Connection c{.name = path, .formatted = false, .recl = f.recl, .rectype = f.rectype,
                          .layout = f.layout, .stream = f.stream, .big_endian = f.big_endian,
                          .recl_default = f.rectype != 1};
        LUB *w = kit::connect_unit(unit, c);
        ASSERT_NE(w, nullptr);
        // A length-byte-blocked file has a 'K' byte ahead of its first record, so the unit must
        // know that it stands at the start of the file. The reading unit gets the same mark below.
        w->lub_at_file_start = 1;
        w->lub_convert_active = f.big_endian;
        Values out = written();
        kit::Items m = mixed(out), empty, longer;
        empty.end();
        longer.chars(out.s.data(), 300).end();
        ASSERT_EQ(write(unit, m), 0);
        ASSERT_EQ(write(unit, empty), 0);
        ASSERT_EQ(write(unit, longer), 0);
        // The writing unit has to finish before the second unit opens the same path, since the
        // reader sees what is in the file and not what the writer still holds in its buffer.
        ASSERT_EQ(for__finish_ufseq_write(w), 0);

        LUB *r = kit::connect_unit(unit + 1, c);
        ASSERT_NE(r, nullptr);
        r->lub_at_file_start = 1;
        r->lub_convert_active = f.big_endian;
        Values in;
        kit::Items mi = mixed(in), ei, li;
        ei.end();
        li.chars(in.s.data(), 300).end();
        ASSERT_EQ(read(unit + 1, mi), 0);
        // In a framing with records this READ has to step over the empty record; otherwise the
        // 300-byte list would meet that record and fail.
        ASSERT_EQ(read(unit + 1, ei), 0);
        ASSERT_EQ(read(unit + 1, li), 0);
        EXPECT_EQ(in.i, out.i);
        EXPECT_EQ(in.d, out.d);
        EXPECT_EQ(in.z[0], out.z[0]);
        EXPECT_EQ(in.z[1], out.z[1]);
        EXPECT_EQ(std::string(in.c, 5), "abcde");
        EXPECT_EQ(in.s, out.s);
        // The probe for the end asks for a byte, because in a stream a READ without items succeeds
        // even at the end of the file.
        int8_t more = 0;
        kit::Items one;
        one.ref(tc_int1, &more).end();
        EXPECT_EQ(read(unit + 1, one), -1) << "the end of the file";
        EXPECT_TRUE(kit::guard_intact(r));
        unit += 2;
    }
}

// A file of three records: the middle one is the list's.  Each framing
// by hand: READ (u) with no items passes over exactly one record.
struct EmptyReadCase {
    const char *what;
    uint8_t rectype;
    int64_t layout;
    int64_t blocksize;   // 0: the default
    std::string bytes;
};

TEST(UnformattedRead, AnEmptyListConsumesExactlyOneRecord) {
    // The subrecords case cuts these 40 bytes into 16, 16 and 8. A negative leading length says
    // that another subrecord follows, a negative trailing one that another came before: the first
    // piece is framed by -16 and 16, the middle one by -16 and -16, the last by 8 and -8.
    const std::string data(40, 'd');
    // A segment's length counts its two control bytes: 5 stands for "abc" and is followed by a
    // zero byte that makes the count even. Control 1 begins a record, 0 continues it, 2 ends it,
    // and 3 marks a record of one segment. In the blocks case 0x81 frames a full block of 128
    // bytes with more to come, 2 frames the last two bytes, and 0x82 ends the file. Literals are
    // split after a hex escape where a following letter such as 'b' would be read as part of it.
    const EmptyReadCase cases[] = {
        {"variable", 4, 11, 0, word(3) + "abc" + word(3) + word(1) + "x" + word(1)},
        {"subrecords", 4, 11, 0,
         word(-16) + data.substr(0, 16) + word(16) + word(-16) + data.substr(16, 16) + word(-16) + word(8) +
             data.substr(32) + word(-8) + word(1) + "x" + word(1)},
        {"a long record", 4, 11, 8, word(20) + data.substr(0, 20) + word(20) + word(1) + "x" + word(1)},
        {"segments", 3, -1, 0, "\x05\0\x01\0" "abc\0" "\x04\0\0\0" "de" "\x04\0\x02\0" "fg" "\x03\0\x03\0" "x\0"s},
        {"blocks", 5, 7, 0,
         "K\x81"s + std::string(128, 'b') + "\x81\x02" "bb\x02" "\x01x\x01\x82"},
    };
    kit::TempDir dir;
    int32_t unit = 10;
    for (const EmptyReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::to_string(unit));
        kit::write_file(path, c.bytes);
        LUB *u = kit::connect_unit(unit, {.name = path, .formatted = false, .recl = 132, .rectype = c.rectype,
                                          .layout = c.layout, .recl_default = true});
        ASSERT_NE(u, nullptr);
        u->lub_blocksize = c.blocksize;
        u->lub_at_file_start = c.layout == 7;
        const int64_t before = u->lub_recnum;
        kit::Items empty;
        empty.end();
        ASSERT_EQ(read(unit, empty), 0);
        // The number rises by one for the whole record, also when it lies in the file as three
        // subrecords or three segments.
        EXPECT_EQ(u->lub_recnum, before + 1);
        // Getting 'x' shows that the skip ended exactly where the next record begins; stopping
        // after the first piece of a divided record would leave the unit in front of more 'd' or
        // 'b' data.
        char x = 0;
        kit::Items one;
        one.chars(&x, 1).end();
        ASSERT_EQ(read(unit, one), 0);
        EXPECT_EQ(x, 'x');
        // In these framings an empty list needs a record to pass over, so at the end of the file
        // it reports the end, unlike an empty READ of a stream.
        EXPECT_EQ(read(unit, empty), -1);
        ++unit;
    }
}

TEST(UnformattedRead, AShortListLeavesTheRestAndALongListFailsKeepingWhatCame) {
    kit::TempDir dir;
    // Records of 8 bytes, then 4, then 4.
    LUB *u = variable_unit(dir, word(8) + word(1) + word(2) + word(8) + word(4) + word(3) + word(4) +
                                    word(4) + word(5) + word(4));
    ASSERT_NE(u, nullptr);
    int32_t a = 0, b = 0, c = 0;
    kit::Items first, two;
    first.ref(tc_int4, &a).end();
    two.ref(tc_int4, &b).ref(tc_int4, &c).end();
    // This takes the 1 and leaves the 2 unread. The rest of the record must be dropped, or the
    // next list would find 2 in b instead of 3.
    ASSERT_EQ(read(10, first), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(read(10, two), 67) << "a record of 4 bytes for 8";
    EXPECT_EQ(b, 3) << "the item before the failing one keeps its data";
    ASSERT_EQ(read(10, first), 0) << "the next READ starts at the next record";
    EXPECT_EQ(a, 5);
}

TEST(UnformattedRead, BigEndianElementsAreReversedCharactersNever) {
    kit::TempDir dir;
    // The data are 4 + 16 + 3 = 23 bytes. 3F F0 and six zeros is 1.0, C0 and seven zeros is -2.0.
    // The complex value has to be reversed as two parts of eight bytes; reversing all sixteen at
    // once would also swap its real and imaginary parts.
    const std::string data = "\x01\x02\x03\x04"s "\x3f\xf0\0\0\0\0\0\0"s "\xc0\0\0\0\0\0\0\0"s "abc";
    LUB *u = variable_unit(dir, word(23, true) + data + word(23, true), 10, true);
    ASSERT_NE(u, nullptr);
    int32_t i = 0;
    double z[2] = {};
    char c[3] = {};
    kit::Items it;
    it.ref(tc_int4, &i).ref(tc_complex8, z).chars(c, 3).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(z[0], 1.0);
    EXPECT_EQ(z[1], -2.0);
    EXPECT_EQ(std::string(c, 3), "abc");
}

TEST(UnformattedRead, BigEndianArraysWholeAndStrided) {
    kit::TempDir dir;
    std::string data;
    // The high byte goes first, so 1 becomes 00 01. Six elements of two bytes make the 12 that the
    // length words state.
    for (int16_t v = 1; v <= 6; ++v) data += static_cast<char>(v >> 8), data += static_cast<char>(v & 0xFF);
    const std::string rec = word(12, true) + data + word(12, true);
    LUB *u = variable_unit(dir, rec + rec, 10, true);
    ASSERT_NE(u, nullptr);
    int16_t whole[6] = {}, strided[12] = {};
    kit::Items w, s;
    // The third number is the distance in bytes between elements. With 2 the array is contiguous;
    // with 4 each int16_t is followed by an unused one, so element k lands at index 2 * k.
    w.array(tc_int2, whole, {{1, 6, 2}}).end();
    s.array(tc_int2, strided, {{1, 6, 4}}).end();
    const int64_t before = u->lub_recnum;
    ASSERT_EQ(read(10, w), 0);
    EXPECT_EQ(u->lub_recnum, before + 1) << "a record left for its one array counts once";
    ASSERT_EQ(read(10, s), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(whole[k], k + 1);
        EXPECT_EQ(strided[2 * k], k + 1);
        EXPECT_EQ(strided[2 * k + 1], 0) << "the gaps of a strided array stay";
    }
}

TEST(UnformattedRead, ListsOverXmitCallsReadOneRecord) {
    kit::TempDir dir;
    LUB *u = variable_unit(dir, word(3) + "abc" + word(3) + word(1) + "z" + word(1));
    ASSERT_NE(u, nullptr);
    char a = 0, b = 0, c = 0;
    kit::Items l1, l2, l3;
    // A list closed with more() leaves the statement open, and end() in the last list completes
    // it. The calls must share one block, which carries the statement from call to call;
    // afterwards its io_lub is null.
    l1.chars(&a, 1).more();
    l2.chars(&b, 1).more();
    l3.chars(&c, 1).end();
    kit::IoBlock blk;
    ASSERT_EQ(for_read_seq(blk, 10, iostat, l1.items(), l1.args()), 0);
    ASSERT_EQ(for_read_seq_xmit(blk, l2.items(), l2.args()), 0);
    ASSERT_EQ(for_read_seq_xmit(blk, l3.items(), l3.args()), 0);
    EXPECT_EQ(std::string({a, b, c}), "abc");
    EXPECT_EQ(blk.blk.io_lub, nullptr);

    // A first call of no items still reads the record.
    kit::Items nothing, last;
    nothing.more();
    last.chars(&a, 1).end();
    kit::IoBlock blk2;
    // If the record were taken up only with the first item, an empty opening call would be
    // ambiguous; here the list that follows still gets the 'z' of the second record.
    ASSERT_EQ(for_read_seq(blk2, 10, iostat, nothing.items(), nothing.args()), 0);
    ASSERT_EQ(for_read_seq_xmit(blk2, last.items(), last.args()), 0);
    EXPECT_EQ(a, 'z');
}

TEST(UnformattedRead, FixedRecordsOfOneItemGoStraightIntoIt) {
    kit::TempDir dir;
    const std::string path = dir.file("f.dat");
    kit::write_file(path, "\x01\0\0\0\x02\0\0\0" "\x03\0\0\0\x04\0\0\0"s);
    // A buffer of exactly RECL: the input layer reads the record into the item.
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 8, .buffer = 8, .rectype = 1,
                                    .big_endian = true});
    ASSERT_NE(u, nullptr);
    int32_t a[2] = {};
    kit::Items it;
    // The last argument is a length in bytes, so 8 covers both elements and equals the RECL: one
    // item takes the whole record.
    it.run(tc_int4, a, 8).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(u->lub_rec_delivered, 1);
    EXPECT_EQ(a[0], 0x01000000) << "reversed in place after it came";
    EXPECT_EQ(a[1], 0x02000000);
    int32_t x = 0;
    kit::Items one;
    one.ref(tc_int4, &x).end();
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(x, 0x03000000);
    // The number is that of the next record: it starts at 1 and two READs bring it to 3, although
    // the second took only four of its record's eight bytes.
    EXPECT_EQ(u->lub_recnum, 3);
}

TEST(UnformattedRead, SegmentsThatDoNotBeginARecordGive35) {
    // Control 0 marks a middle segment and 2 a last one. Neither may open a record, so even a READ
    // without items, which only has to skip, must look at the control bytes and fail.
    for (const std::string &control : {"\0\0"s, "\x02\0"s}) {
        kit::TempDir dir;
        const std::string path = dir.file("s.dat");
        kit::write_file(path, "\x05\0"s + control + "abc\0"s);
        ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 3}), nullptr);
        kit::Items empty;
        empty.end();
        EXPECT_EQ(read(10, empty), 35);
    }
}

TEST(UnformattedRead, ASegmentedRecordReadAcrossItsSegments) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    kit::write_file(path, "\x05\0\x01\0" "abc\0" "\x04\0\0\0" "de" "\x04\0\x02\0" "fg"s);
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 3}), nullptr);
    char all[7] = {}, more[8] = {};
    kit::Items it, over;
    it.chars(all, 7).end();
    over.chars(more, 8).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(std::string(all, 7), "abcdefg");
    // A second unit on the same file starts again at the first segment. The data are 3 + 2 + 2 = 7
    // bytes, so a list of 8 fails on its last byte, and the seven that came stay in the item.
    ASSERT_NE(kit::connect_unit(11, {.name = path, .formatted = false, .recl = 132, .rectype = 3}), nullptr);
    EXPECT_EQ(read(11, over), 67) << "past the last segment";
    EXPECT_EQ(std::string(more, 7), "abcdefg");
}

struct BlockCase {
    const char *what;
    std::string bytes;
    int64_t length;          // the record's data bytes; -1 when the READ fails
    int32_t status;
};

TEST(UnformattedRead, LengthByteBlocks) {
    const std::string b128(128, 'b');
    // The byte 0x80 frames a full block of 128 that ends its record, 0x81 a full block that
    // another follows, and two zero bytes a record without data. The byte 0x82 ends the file where
    // a record would begin. The blocks that fail with 605 lack the 'K' or have a trailing byte, 4,
    // that differs from the leading 3.
    const BlockCase cases[] = {
        {"one full block", "K\x80"s + b128 + "\x80\x82", 128, 0},
        {"a full block and one more", "K\x81"s + b128 + "\x81\x01z\x01\x82", 129, 0},
        {"a record without data", "K\0\0\x82"s, 0, 0},
        {"no header", "J\x03" "abc\x03\x82"s, -1, 605},
        {"a trailing byte unlike its leading one", "K\x03" "abc\x04\x82"s, -1, 605},
        {"the end-of-file byte", "K\x82"s, -1, -1},
    };
    kit::TempDir dir;
    int32_t unit = 10;
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::to_string(unit));
        kit::write_file(path, c.bytes);
        LUB *u = kit::connect_unit(unit, {.name = path, .formatted = false, .recl = 132, .rectype = 5,
                                          .layout = 7, .recl_default = true});
        ASSERT_NE(u, nullptr);
        u->lub_at_file_start = 1;
        std::string got(200, '\0');
        kit::Items it;
        // A record without data and the failing cases still get a list of one byte. After the
        // empty record has been read with the empty list, this one is used to look for the end of
        // the file.
        it.chars(got.data(), c.length > 0 ? c.length : 1).end();
        kit::Items empty;
        empty.end();
        EXPECT_EQ(read(unit, c.length == 0 ? empty : it), c.status);
        if (c.length > 0) {
            EXPECT_EQ(got.substr(0, 128), b128);
            if (c.length == 129) {
                EXPECT_EQ(got[128], 'z');
            }
        }
        if (c.status == 0) {
            EXPECT_EQ(read(unit, it), -1) << "613 after the record is the end of the file";
        }
        ++unit;
    }
    // A list longer than its record: 620, the items before it filled.
    const std::string path = dir.file("long");
    kit::write_file(path, "K\x02xy\x02\x01z\x01\x82"s);
    LUB *u = kit::connect_unit(unit, {.name = path, .formatted = false, .recl = 132, .rectype = 5, .layout = 7});
    ASSERT_NE(u, nullptr);
    u->lub_at_file_start = 1;
    char x = 0, y = 0, z = 0;
    kit::Items three;
    three.chars(&x, 1).chars(&y, 1).chars(&z, 1).end();
    // The first record has two bytes for three items. The failure must not disturb the framing, so
    // the next READ finds the second record and its 'z'.
    EXPECT_EQ(read(unit, three), 620);
    EXPECT_EQ(std::string({x, y}), "xy");
    kit::Items one;
    one.chars(&z, 1).end();
    ASSERT_EQ(read(unit, one), 0);
    EXPECT_EQ(z, 'z');
}

TEST(UnformattedRead, StreamEndOfFile) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    kit::write_file(path, "abcd");
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 5, .stream = true,
                                     .recl_default = true}),
              nullptr);
    char got[4] = {};
    int32_t i = 0;
    kit::Items all, empty, one;
    all.chars(got, 4).end();
    empty.end();
    one.ref(tc_int4, &i).end();
    ASSERT_EQ(read(10, all), 0);
    // A stream has no record to pass over, so an empty list asks for nothing and cannot run into
    // the end; the READ of an integer after it does.
    EXPECT_EQ(read(10, empty), 0) << "an empty READ at the end";
    EXPECT_EQ(read(10, one), -1);
}

TEST(UnformattedRead, StreamPositionsAndItemsLongerThanTheBuffer) {
    kit::TempDir dir;
    std::string bytes(1000, '\0');
    // Multiples of 7 taken modulo 256 repeat only after 256 bytes, so a read that is off by a few
    // bytes returns different data.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7);
    const std::string path = dir.file("s.dat");
    kit::write_file(path, bytes);
    ASSERT_NE(kit::connect_unit(10, {.name = path, .formatted = false, .recl = 64, .rectype = 5, .stream = true}),
              nullptr);
    std::string a(10, '\0'), b(700, '\0'), c(3, '\0');
    kit::Items ia, ib, ic;
    ia.chars(a.data(), 10).end();
    ib.chars(b.data(), 700).end();
    ic.chars(c.data(), 3).end();
    ASSERT_EQ(read(10, ia), 0);
    ASSERT_EQ(read(10, ib), 0);
    EXPECT_EQ(a, bytes.substr(0, 10));
    EXPECT_EQ(b, bytes.substr(10, 700));
    ASSERT_EQ(read(10, ic), 0) << "on where the last READ ended";
    EXPECT_EQ(c, bytes.substr(710, 3));
    // POS= counts from 1, so position 2 is bytes[1]. The first value also moves backwards, from
    // just after byte 713, which checks that the unit does not go on with what its buffer held.
    for (const int64_t pos : {int64_t{2}, int64_t{40}, int64_t{900}}) {
        kit::TransferKeys keys;
        keys.pos(pos);
        kit::IoBlock blk;
        ASSERT_EQ(for_read_seq(blk, 10, kit::flags({iostat, cf::has_key_list}), ic.items(), ic.args(), keys.desc(),
                               keys.args()),
                  0);
        EXPECT_EQ(c, bytes.substr(static_cast<size_t>(pos - 1), 3)) << pos;
    }
}

TEST(UnformattedRead, CorruptLeadingWordsAreReadErrorsWithoutHugeBuffers) {
    // INT32_MIN is the harder of the two, as its sign announces a further subrecord and its
    // magnitude does not fit into an int32_t.
    for (const int32_t bad : {INT32_MAX, INT32_MIN}) {
        kit::TempDir dir;
        LUB *u = variable_unit(dir, word(bad) + std::string(96, 'x'));
        ASSERT_NE(u, nullptr);
        int32_t i = 0;
        kit::Items it;
        it.ref(tc_int4, &i).end();
        EXPECT_EQ(read(10, it), 39) << bad;
        // The claimed length must not set the size of the buffer: the file has only 100 bytes, and
        // the READ has to fail without reserving gigabytes.
        EXPECT_LE(u->lub_buf_size, 4096) << bad;
    }
}

// A child statement of user-defined I/O goes on in its parent's record:
// it reads no record and passes over nothing.
TEST(UnformattedRead, AChildStatementReadsInItsParentsRecord) {
    kit::TempDir dir;
    LUB *u = variable_unit(dir, word(4) + "abcd" + word(4) + word(1) + "z" + word(1));
    ASSERT_NE(u, nullptr);
    char a = 0, b = 0, c = 0;
    kit::Items parent, child, rest, one;
    parent.chars(&a, 1).more();
    child.chars(&b, 1).end();
    rest.chars(&c, 1).end();
    one.chars(&a, 1).end();
    kit::IoBlock pblk, cblk;
    ASSERT_EQ(for_read_seq(pblk, 10, iostat, parent.items(), parent.args()), 0);
    // The test sets the depth by hand, as it stands while a child procedure runs. With it, the
    // child's end() closes only the child's statement, and the parent's block goes on after 'b'.
    u->lub_child_depth = 1;
    ASSERT_EQ(for_read_seq(cblk, 10, iostat, child.items(), child.args()), 0);
    EXPECT_EQ(u->lub_stmt_active, 1) << "the parent still holds the unit";
    u->lub_child_depth = 0;
    ASSERT_EQ(for_read_seq_xmit(pblk, rest.items(), rest.args()), 0);
    EXPECT_EQ(std::string({a, b, c}), "abc");
    // The parent's last call drops the unread 'd' along with the trailing length, so this READ
    // starts at the second record.
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(a, 'z');
}

TEST(UnformattedRead, AnItemWithUserDefinedIoGoesToItsChildProcedure) {
    kit::TempDir dir;
    LUB *u = variable_unit(dir, word(4) + "abcd" + word(4));
    ASSERT_NE(u, nullptr);
    int32_t dt = 0;
    kit::Items it;
    it.udio(nullptr, &dt).end();
    // The child procedure calls are not built yet: the dispatch refuses the item.
    EXPECT_EQ(read(10, it), 48);
    // A refused item also ends the statement; a unit still marked active would be left held by a
    // READ that has already returned.
    EXPECT_EQ(u->lub_stmt_active, 0);
}

// A record longer than the block size goes from the file straight into
// its one array: the unit's buffer does not grow to hold it.
TEST(UnformattedRead, ALongRecordGoesStraightIntoItsArray) {
    kit::TempDir dir;
    std::vector<int64_t> a(524288);
    // Multiplying by an odd number modulo 2 to the 64th gives a different value for each k, so a
    // block stored in the wrong place cannot compare equal.
    for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<int64_t>(k * 0x9E3779B97F4A7C15ull);
    const std::string data(reinterpret_cast<const char *>(a.data()), a.size() * 8);
    // 524288 elements of 8 bytes are the 4194304 bytes stated by the length words. The short
    // record after them shows that the direct transfer also consumed the trailing length.
    LUB *u = variable_unit(dir, word(4194304) + data + word(4194304) + word(1) + "z" + word(1));
    ASSERT_NE(u, nullptr);
    const int64_t buffer = u->lub_buf_size;
    std::vector<int64_t> got(a.size());
    char z = 0;
    kit::Items it, one;
    it.run(tc_int8, got.data(), 4194304).end();
    one.chars(&z, 1).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(got, a);
    EXPECT_EQ(u->lub_buf_size, buffer);
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(z, 'z');
}

// Under a buffering threshold every record is read piecewise: with the
// buffer used up, an item of the threshold or more comes straight from the
// file, a smaller one through a refilled buffer.
TEST(UnformattedRead, ABufferingThresholdSendsLargeItemsAroundTheBuffer) {
    kit::TempDir dir;
    std::string data = "abcd";
    for (char c = 'e'; data.size() < 44; c = c == 'z' ? 'e' : static_cast<char>(c + 1)) data += c;
    const std::string path = dir.file("t.dat");
    kit::write_file(path, word(44) + data + word(44) + word(1) + "z" + word(1));
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .buffer = 12, .rectype = 4,
                                    .buffered = true, .recl_default = true});
    ASSERT_NE(u, nullptr);
    u->lub_threshold_given = 1;
    u->lub_buffering_threshold = 16;
    std::string got(44, '\0');
    char z = 0;
    kit::Items it, one;
    // The leading length and the first item take 4 + 8 = 12 bytes, as many as the buffer holds.
    // The item of 20 reaches the threshold of 16 and goes around the buffer; those of 4 and 12
    // stay below it. Together 8 + 20 + 4 + 12 make the 44 bytes of the record.
    it.chars(got.data(), 8).chars(got.data() + 8, 20).chars(got.data() + 28, 4).chars(got.data() + 32, 12).end();
    one.chars(&z, 1).end();
    ASSERT_EQ(read(10, it), 0);
    EXPECT_EQ(got, data);
    EXPECT_EQ(u->lub_buffer_bypassed, 1);
    ASSERT_EQ(read(10, one), 0);
    EXPECT_EQ(z, 'z');
}

// A length-byte-blocked unit that wrote owes its end-of-file byte before it reads.
TEST(UnformattedRead, ABlockedUnitThatWroteEndsItsFileBeforeReading) {
    kit::TempDir dir;
    const std::string path = dir.file("b.dat");
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 132, .rectype = 5, .layout = 7,
                                    .recl_default = true});
    ASSERT_NE(u, nullptr);
    u->lub_at_file_start = 1;
    kit::Items abc;
    abc.chars("abc", 3).end();
    ASSERT_EQ(write(10, abc), 0);
    char c = 0;
    kit::Items one;
    one.chars(&c, 1).end();
    // The READ has to add the byte 0x82 after the block just written and then report the end; the
    // file's bytes, checked next, show it in place.
    EXPECT_EQ(read(10, one), -1) << "at the end of what it wrote";
    EXPECT_EQ(kit::read_file(path), "K\x03" "abc\x03\x82"s);
}

}  // namespace
