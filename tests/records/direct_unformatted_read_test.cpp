// Unformatted direct READ through its entries, on units opened by OPEN:
// files built byte by byte, and files the direct WRITE wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/kit/temp_dir.h"
#include "tests/records/direct_units.h"

namespace {

using namespace std::string_literals;
using namespace direct_test;

// The explicit length keeps zero bytes, at which a plain C string would end.
std::string bytes(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

TEST(DirectRead, RecordsAtTheirOffsetsWholeShortAndOverXmitCalls) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    // Three records of RECL=2, 8 bytes each; the digits tell which record and which half a byte
    // came from.
    kit::write_file(path, "11112222" "33334444" "55556666");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 2, .assoc = &next}), 0);
    char whole[8] = {}, part[3] = {};
    kit::Items one, short_list;
    one.chars(whole, 8).end();
    short_list.chars(part, 3).end();
    ASSERT_EQ(read_rec(10, 2, one), 0);
    EXPECT_EQ(bytes(whole, 8), "33334444");
    EXPECT_EQ(next, 3);
    // A list shorter than the record is no error: 3 of the 8 bytes are taken, and the associated
    // variable still moves on to 4.
    ASSERT_EQ(read_rec(10, 3, short_list), 0);
    EXPECT_EQ(bytes(part, 3), "555");
    EXPECT_EQ(next, 4);
    // Two lists of one statement read on in the same record; a first
    // list of no items still reads it.
    char a[2] = {}, b[2] = {};
    kit::Items l1, l2, none;
    // more() leaves the statement open, so blk must live on unchanged until the _xmit call whose
    // list finishes with end().
    l1.chars(a, 2).more();
    l2.chars(b, 2).end();
    none.more();
    kit::IoBlock blk;
    ASSERT_EQ(for_read_dir(blk, 10, iostat, l1.items(), l1.args(), 1), 0);
    ASSERT_EQ(for_read_dir_xmit(blk, l2.items(), l2.args()), 0);
    EXPECT_EQ(bytes(a, 2) + bytes(b, 2), "1111");
    // Record 9 lies past the three in the file. The caller also asks for end-of-file handling
    // here, yet gets the error 36.
    EXPECT_EQ(for_read_dir(blk, 10, iostat_end, none.items(), none.args(), 9), 36);
    // The empty first list has to fetch record 3 and stay at its first byte, since l2 then takes
    // "55" from there.
    ASSERT_EQ(for_read_dir(blk, 10, iostat, none.items(), none.args(), 3), 0);
    ASSERT_EQ(for_read_dir_xmit(blk, l2.items(), l2.args()), 0);
    EXPECT_EQ(bytes(b, 2), "55");
    EXPECT_EQ(next, 4);
}

TEST(DirectRead, MissingRecordsAre36WhichEndDoesNotCatch) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    kit::write_file(path, std::string(36, 'r'));   // 9 records of RECL=1
    // MAXREC lies above the 9 records present, which separates a number that is not allowed (25)
    // from one that is allowed but has no data (36).
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .maxrec = 20}), 0);
    int32_t v = 0;
    kit::Items it;
    it.ref(tc_int4, &v).end();
    kit::Items empty = nothing();
    // Even a list without items looks for its record: 10 fails, while 9 passes below.
    EXPECT_EQ(read_rec(10, 10, empty), 36);
    EXPECT_EQ(read_rec(10, 12, it), 36);
    // 0 and 21 are the nearest numbers outside 1 to 20.
    EXPECT_EQ(read_rec(10, 0, it), 25);
    EXPECT_EQ(read_rec(10, 21, it), 25);
    EXPECT_EQ(read_rec(10, 9, empty), 0);
}

// A file cut short inside its last record: the missing bytes read as zero
// bytes, whether the record goes straight into one item or through the
// buffer after another record.
TEST(DirectRead, LastRecordHeldInPartReadsZerosForTheRest) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    // 12 bytes at 8 per record: record 2 starts at offset 8 and has only 4 of its bytes.
    kit::write_file(path, "AAAAAAAA" "BBBB");
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 2}), 0);
    char whole[8];
    kit::Items one;
    one.chars(whole, 8).end();
    // Record 1 goes first to fill the item with A's; if the second read stored just the 4 bytes
    // present, the old A's would remain in the other half.
    ASSERT_EQ(read_rec(10, 1, one), 0);
    ASSERT_EQ(read_rec(10, 2, one), 0);
    EXPECT_EQ(bytes(whole, 8), "BBBB\0\0\0\0"s);
    char h1[4], h2[4];
    kit::Items halves;
    halves.chars(h1, 4).chars(h2, 4).end();
    // The same preparation for the two-item list: A's from record 1 must not survive behind the
    // B's.
    ASSERT_EQ(read_rec(10, 1, halves), 0);
    ASSERT_EQ(read_rec(10, 2, halves), 0);
    EXPECT_EQ(bytes(h1, 4) + bytes(h2, 4), "BBBB\0\0\0\0"s);
}

TEST(DirectRead, ListLongerThanTheRecordIs67ExceptOnBinaryUnits) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    kit::write_file(path, "1234" "5678" "9abc");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .assoc = &next}), 0);
    char five[5] = {};
    kit::Items it;
    it.chars(five, 5).end();
    // The error comes after the part that fits has been stored, so the first 4 characters are
    // already in place.
    EXPECT_EQ(read_rec(10, 1, it), 67);
    EXPECT_EQ(bytes(five, 4), "1234");
    ASSERT_EQ(close_unit(10), 0);

    // On this BINARY unit RECL counts bytes. Five characters from record 1 run one byte into
    // record 2, so the next number is 3 and not 2.
    ASSERT_EQ(open_unit(11, {.file = path, .form = "BINARY", .recl = 4, .assoc = &next}), 0);
    ASSERT_EQ(read_rec(11, 1, it), 0);
    EXPECT_EQ(bytes(five, 5), "12345");
    EXPECT_EQ(next, 3);
    // A reversed element split by the record's end is reversed whole.
    int32_t words[2] = {};
    kit::Items pair;
    pair.run(tc_int4, words, 8).end();
    // Record 2 starts at offset 3, at the character 4. The 8 bytes 456789ab cover records 2 to 4,
    // which makes the next number 5; the first element takes offsets 3 to 6 and so crosses from
    // record 2 into record 3.
    ASSERT_EQ(open_unit(12, {.file = path, .form = "BINARY", .recl = 3, .convert = "BIG_ENDIAN", .assoc = &next}), 0);
    ASSERT_EQ(read_rec(12, 2, pair), 0);
    EXPECT_EQ(words[0], 0x34353637);
    EXPECT_EQ(words[1], 0x38396162);
    EXPECT_EQ(next, 5);
}

TEST(DirectRead, BigEndianAndForeignUnitsGiveBackWhatWasWritten) {
    kit::TempDir dir;
    const std::string be = dir.file("be.dat"), vax = dir.file("vax.dat");
    // 4 + 4 + 4 + 8 = 20 bytes, exactly RECL=5. The complex value is stored as two separate 4-byte
    // reals; reversing its 8 bytes as one would swap the parts.
    kit::write_file(be, "\0\0\0\x01" "\x3f\x80\0\0" "\xc0\0\0\0" "\x3f\xf0\0\0\0\0\0\0"s);
    ASSERT_EQ(open_unit(10, {.file = be, .recl = 5, .convert = "BIG_ENDIAN"}), 0);
    int32_t one = 0;
    float z[2] = {};
    double d = 0;
    kit::Items it;
    it.ref(tc_int4, &one).ref(tc_complex4, z).ref(tc_real8, &d).end();
    ASSERT_EQ(read_rec(10, 1, it), 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], -2.0f);
    EXPECT_EQ(d, 1.0);
    // One item of a whole record goes straight into the item and is
    // reversed there.
    ASSERT_EQ(open_unit(11, {.file = be, .recl = 1, .convert = "BIG_ENDIAN"}), 0);
    kit::Items sole;
    sole.ref(tc_int4, &one).end();
    // Cleared because the first read already left 1 here, which would hide a read that stores
    // nothing.
    one = 0;
    ASSERT_EQ(read_rec(11, 1, sole), 0);
    EXPECT_EQ(one, 1);

    // The 16-bit exponent words 0x4010 (1.0) and 0xC020 (-2.0), each stored low byte first.
    const std::string g1 = "\x10\x40"s + std::string(6, '\0'), g2 = "\x20\xc0"s + std::string(6, '\0');
    kit::write_file(vax, g1 + g2 + g2 + g1);
    ASSERT_EQ(open_unit(12, {.file = vax, .recl = 8, .convert = "VAXG"}), 0);
    double pairs[4] = {};
    kit::Items arr;
    arr.array(tc_complex8, pairs, {{1, 2, 16}}).end();
    ASSERT_EQ(read_rec(12, 1, arr), 0);
    EXPECT_EQ(pairs[0], 1.0);
    EXPECT_EQ(pairs[1], -2.0);
    EXPECT_EQ(pairs[2], -2.0);
    EXPECT_EQ(pairs[3], 1.0);
}

TEST(DirectRead, RelativeRecordsNeverWrittenOrDeletedAre36) {
    kit::TempDir dir;
    const std::string path = dir.file("r.dat");
    // Each record is a marker byte and 4 data bytes. Record 1 has a zero marker, record 2 a blank
    // (0x20) and the value 7, record 3 an @. Only the blank marks a readable record, so record 3
    // gives 36 although it has data.
    kit::write_file(path, std::string(5, '\0') + "\x20\x07\0\0\0"s + "@\x01\x02\x03\x04"s);
    const uint64_t bit7 = iostat_end | cf::endfile_record;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .organization = "RELATIVE", .flags = iostat | cf::endfile_record}),
              0);
    int32_t v = 0;
    kit::Items it;
    it.ref(tc_int4, &v).end();
    EXPECT_EQ(read_rec(10, 1, it, bit7), 36);
    EXPECT_EQ(read_rec(10, 3, it, bit7), 36);
    ASSERT_EQ(read_rec(10, 2, it, bit7), 0);
    EXPECT_EQ(v, 7);
}

TEST(DirectRead, HeldRecordsGoOutBeforeTheRecordIsRead) {
    // Set before the OPEN, and it stays set for whatever runs later in this process.
    setenv("FORT_BUFFERED", "yes", 1);
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1}), 0);
    kit::Items a, b, c;
    a.chars("aaaa", 4).end();
    b.chars("bbbb", 4).end();
    c.chars("cccc", 4).end();
    char got[4];
    kit::Items in;
    in.chars(got, 4).end();
    ASSERT_EQ(write_rec(10, 1, a), 0);
    ASSERT_EQ(write_rec(10, 2, b), 0);
    // Nothing is on disk yet, so the read below can find record 2 only if the held records are
    // written out first.
    EXPECT_EQ(file_size(path), 0);
    ASSERT_EQ(read_rec(10, 2, in), 0);
    EXPECT_EQ(bytes(got, 4), "bbbb");
    // The records a read brought along are not served from the buffer
    // once a WRITE has built over them, even one that failed.
    ASSERT_EQ(read_rec(10, 1, in), 0);
    int32_t bad = 0;
    kit::Items fails;
    // The item with type code 70 makes the statement fail, but only after "xx" has gone into the
    // buffer.
    fails.chars("xx", 2).raw(70, pc_ref, {reinterpret_cast<uintptr_t>(&bad)}).end();
    EXPECT_EQ(write_rec(10, 2, fails), 48);
    // The buffer now holds remains of the failed WRITE, so record 1 must be fetched from the file
    // again.
    ASSERT_EQ(read_rec(10, 1, in), 0);
    EXPECT_EQ(bytes(got, 4), "aaaa");
    ASSERT_EQ(write_rec(10, 1, c), 0);
    ASSERT_EQ(read_rec(10, 1, in), 0);
    EXPECT_EQ(bytes(got, 4), "cccc");
}

TEST(DirectRead, ConnectionChecksComeInTheirOrder) {
    kit::TempDir dir;
    kit::write_file(dir.file("s.dat"), "");
    kit::write_file(dir.file("f.dat"), "abcd");
    kit::write_file(dir.file("d.dat"), "abcd");
    ASSERT_EQ(open_unit(10, {.file = dir.file("s.dat"), .access = "SEQUENTIAL"}), 0);
    ASSERT_EQ(open_unit(11, {.file = dir.file("f.dat"), .form = "FORMATTED", .recl = 4}), 0);
    ASSERT_EQ(open_unit(12, {.file = dir.file("d.dat"), .recl = 1}), 0);
    ASSERT_EQ(open_unit(13, {.file = dir.file("k.dat"), .access = "KEYED", .recl = 1}), 0);
    kit::Items empty = nothing();
    // Two different refusals share the code 31, so a change that swaps them would not show here;
    // the messages tell them apart.
    EXPECT_EQ(read_rec(13, 1, empty), 31);   // message 258
    EXPECT_EQ(read_rec(10, 1, empty), 554);
    EXPECT_EQ(read_rec(11, 1, empty), 31);   // message 256
    kit::TransferKeys blank;
    // BLANK= belongs to formatted transfers. Unit 12 is otherwise fit for the read, which leaves
    // the specifier as the reason for 114.
    blank.blank("ZERO");
    EXPECT_EQ(read_rec(12, 1, empty, blank), 114);
}

}  // namespace
