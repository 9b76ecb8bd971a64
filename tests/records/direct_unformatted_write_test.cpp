// Unformatted direct WRITE and REWRITE through their entries, on units
// opened by OPEN, with the file bytes as the oracle.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/records/direct_units.h"

namespace {

using namespace std::string_literals;
using namespace direct_test;

TEST(DirectWrite, EmptyListWritesZeroRecordAndTheAssociatedVariableTakesTheNextNumber) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 2, .assoc = &next}), 0);
    kit::Items empty = nothing();
    // Record 3 starts at offset 16, so the file grows to 24 bytes; the two records skipped on the
    // way read as zeros too.
    ASSERT_EQ(write_rec(10, 3, empty), 0);
    EXPECT_EQ(next, 4);
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(path), std::string(24, '\0'));

    // An INTEGER(2) variable takes 2 bytes, its neighbours untouched.
    int16_t words[3] = {-1, -1, -1};
    ASSERT_EQ(open_unit(11, {.file = dir.file("e.dat"), .recl = 2, .assoc = &words[1], .assoc_type = tc_int2}), 0);
    ASSERT_EQ(write_rec(11, 6, empty), 0);
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(words[1], 7);
    EXPECT_EQ(words[2], -1);

    // A variable that is no integer or logical is not written: 48.
    float real = -1.0f;
    // The type is checked when the number is stored, so OPEN accepts the variable and the WRITE
    // reports it.
    ASSERT_EQ(open_unit(12, {.file = dir.file("f.dat"), .recl = 2, .assoc = &real, .assoc_type = tc_real4}), 0);
    EXPECT_EQ(write_rec(12, 1, empty), 48);
    EXPECT_EQ(real, -1.0f);
}

TEST(DirectWrite, ItemsFillTheRecordAtItsOffsetAndAShortListIsPaddedWithZeros) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    int64_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 2, .assoc = &next, .assoc_type = tc_int8}), 0);
    // One item of exactly RECL bytes, then a shorter list, then two lists
    // of one statement over an _xmit call.
    int64_t whole = 0x0807060504030201;
    int16_t part = 0x1234;
    kit::Items one, short_list;
    one.ref(tc_int8, &whole).end();
    short_list.ref(tc_int2, &part).end();
    // The records are written in the order 2, 4, 1 and record 3 never, so each must be placed by
    // its number and the gap must come out as zeros.
    ASSERT_EQ(write_rec(10, 2, one), 0);
    EXPECT_EQ(next, 3);
    ASSERT_EQ(write_rec(10, 4, short_list), 0);
    EXPECT_EQ(next, 5);
    int8_t a = 'a', b = 'b';
    kit::Items l1, l2;
    l1.ref(tc_int1, &a).more();
    l2.ref(tc_int1, &b).end();
    kit::IoBlock blk;
    // The first list leaves the statement open with more(), and the _xmit call adds its byte right
    // behind: "ab" and six zeros.
    ASSERT_EQ(for_write_dir(blk, 10, iostat, l1.items(), l1.args(), 1), 0);
    ASSERT_EQ(for_write_dir_xmit(blk, l2.items(), l2.args()), 0);
    // The variable follows the last record written, not the highest: it goes back from 5 to 2.
    EXPECT_EQ(next, 2);
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(path), "ab\0\0\0\0\0\0"s "\x01\x02\x03\x04\x05\x06\x07\x08"s + std::string(8, '\0') +
                                        "\x34\x12\0\0\0\0\0\0"s);
}

TEST(DirectWrite, RecordNumberOutsideTheRangeWritesNothing) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .maxrec = 5}), 0);
    int32_t v = 1;
    kit::Items it;
    it.ref(tc_int4, &v).end();
    // 0 and 6 are the nearest numbers outside 1 to 5, and -1 covers a negative one. None of them
    // may touch the file, while 5 itself is allowed.
    EXPECT_EQ(write_rec(10, 0, it), 25);
    EXPECT_EQ(write_rec(10, 6, it), 25);
    EXPECT_EQ(write_rec(10, -1, it), 25);
    EXPECT_EQ(file_size(path), 0);
    EXPECT_EQ(write_rec(10, 5, it), 0);
    // Without MAXREC any positive number passes.
    ASSERT_EQ(open_unit(11, {.file = dir.file("e.dat"), .recl = 1}), 0);
    EXPECT_EQ(write_rec(11, 1000, it), 0);
    // 1000 records of 4 bytes: a single write far out sets the full length.
    EXPECT_EQ(file_size(dir.file("e.dat")), 4000);
}

TEST(DirectWrite, ListLongerThanTheRecordOverflowsExceptOnBinaryUnits) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat"), bin = dir.file("b.dat");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .assoc = &next}), 0);
    const char five[5] = {'1', '2', '3', '4', '5'};
    kit::Items it;
    it.chars(five, 5).end();
    // The list fails at its fifth byte. The four that fit are written all the same, but the
    // associated variable does not move.
    EXPECT_EQ(write_rec(10, 2, it), 66);
    EXPECT_EQ(next, 0);
    // The literal is split because \0 followed by the digit 1 would be read as the one octal
    // escape \01.
    EXPECT_EQ(kit::read_file(path), "\0\0\0\0" "1234"s);

    // RECL is 4 bytes here, so record 2 starts at offset 4. The fifth character opens record 3,
    // whose other 3 bytes are filled with zeros, and the next number is 4.
    ASSERT_EQ(open_unit(11, {.file = bin, .form = "BINARY", .recl = 4, .assoc = &next}), 0);
    EXPECT_EQ(write_rec(11, 2, it), 0);
    EXPECT_EQ(next, 4);
    // A reversed block goes on across the record's end element by element.
    int16_t halves[3] = {0x0102, 0x0304, 0x0506};
    ASSERT_EQ(open_unit(12, {.file = dir.file("c.dat"), .form = "BINARY", .recl = 3, .convert = "BIG_ENDIAN"}), 0);
    kit::Items block;
    block.run(tc_int2, halves, 6).end();
    EXPECT_EQ(write_rec(12, 1, block), 0);
    ASSERT_EQ(close_unit(11), 0);
    ASSERT_EQ(close_unit(12), 0);
    EXPECT_EQ(kit::read_file(bin), "\0\0\0\0" "1234" "5\0\0\0"s);
    EXPECT_EQ(kit::read_file(dir.file("c.dat")), "\x01\x02\x03\x04\x05\x06"s);
}

TEST(DirectWrite, BigEndianAndForeignUnitsConvertEachElementAndLeaveMemoryAlone) {
    kit::TempDir dir;
    const std::string be = dir.file("be.dat"), vax = dir.file("vax.dat");
    ASSERT_EQ(open_unit(10, {.file = be, .recl = 3, .convert = "BIG_ENDIAN"}), 0);
    int32_t one = 1;
    float z[2] = {1.0f, -2.0f};
    kit::Items it;
    it.ref(tc_int4, &one).ref(tc_complex4, z).end();
    ASSERT_EQ(write_rec(10, 1, it), 0);
    // The reversal must work on a copy: a WRITE may not change the caller's variables.
    EXPECT_EQ(one, 1);
    EXPECT_EQ(z[1], -2.0f);
    ASSERT_EQ(close_unit(10), 0);
    // 1 as an integer, then 1.0 (3F800000) and -2.0 (C0000000), each part of the complex value
    // reversed by itself.
    EXPECT_EQ(kit::read_file(be), "\0\0\0\x01" "\x3f\x80\0\0" "\xc0\0\0\0"s);

    // VAX G: 1.0 and -2.0 as 16-bit words, the exponent word first.
    ASSERT_EQ(open_unit(11, {.file = vax, .recl = 8, .convert = "VAXG"}), 0);
    double pairs[4] = {1.0, -2.0, -2.0, 1.0};
    kit::Items arr;
    // Two complex elements 16 bytes apart. The second holds the parts of the first in the other
    // order, so a mix-up of parts or elements shows in the file.
    arr.array(tc_complex8, pairs, {{1, 2, 16}}).end();
    ASSERT_EQ(write_rec(11, 1, arr), 0);
    EXPECT_EQ(pairs[1], -2.0);
    ASSERT_EQ(close_unit(11), 0);
    // The sign, exponent and top fraction bits make the word 0x4010 for 1.0 and 0xC020 for -2.0,
    // stored low byte first; the other three words are zero.
    const std::string g1 = "\x10\x40"s + std::string(6, '\0'), g2 = "\x20\xc0"s + std::string(6, '\0');
    EXPECT_EQ(kit::read_file(vax), g1 + g2 + g2 + g1);
}

TEST(DirectWrite, BufferedUnitHoldsConsecutiveRecordsAndWritesThemBeforeAnyOther) {
    // The setting has to be in place before the unit is opened.
    setenv("FORT_BUFFERED", "yes", 1);
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1}), 0);
    // Each call builds its own one-item list, which lives until the statement is complete.
    auto put = [](int64_t rec, const char *text) {
        kit::Items it;
        it.chars(text, 4).end();
        return write_rec(10, rec, it);
    };
    ASSERT_EQ(put(1, "aaaa"), 0);
    ASSERT_EQ(put(2, "bbbb"), 0);
    ASSERT_EQ(put(3, "cccc"), 0);
    // A size of 0 shows that the three records are held in memory and not yet written.
    EXPECT_EQ(file_size(path), 0);
    ASSERT_EQ(put(3, "CCCC"), 0);   // the held record replaced
    EXPECT_EQ(file_size(path), 0);
    // Record 7 does not follow record 3, so the held run goes out first. Record 7 is then held in
    // its turn, which is why the file shows just 12 bytes.
    ASSERT_EQ(put(7, "gggg"), 0);
    EXPECT_EQ(kit::read_file(path), "aaaabbbbCCCC");
    ASSERT_EQ(close_unit(10), 0);
    // CLOSE writes record 7 at offset 24; the 12 zeros are records 4 to 6.
    EXPECT_EQ(kit::read_file(path), "aaaabbbbCCCC"s + std::string(12, '\0') + "gggg");
}

// The last held record rebuilt by a statement that fails keeps what the
// earlier statement wrote.
TEST(DirectWrite, FailedRewriteOfTheLastHeldRecordLosesNothing) {
    setenv("FORT_BUFFERED", "yes", 1);
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .assoc = &next}), 0);
    kit::Items a, b;
    a.chars("aaaa", 4).end();
    b.chars("bbbb", 4).end();
    ASSERT_EQ(write_rec(10, 1, a), 0);
    ASSERT_EQ(write_rec(10, 2, b), 0);
    int32_t bad = 0;
    // One list fails on its first item, the other after "xx" has already been placed, so the
    // record must survive both an untouched and a half-built replacement.
    kit::Items fails, fails_later;
    fails.raw(70, pc_ref, {reinterpret_cast<uintptr_t>(&bad)}).end();
    fails_later.chars("xx", 2).raw(70, pc_ref, {reinterpret_cast<uintptr_t>(&bad)}).end();
    EXPECT_EQ(write_rec(10, 2, fails), 48);
    EXPECT_EQ(write_rec(10, 2, fails_later), 48);
    kit::IoBlock blk;
    // REWRITE takes no record number. It aims at the last record transferred, 2, which is still
    // held.
    EXPECT_EQ(for_rewrite(blk, 10, iostat, fails_later.items(), fails_later.args()), 48);
    // Still the value left by the good write of record 2: none of the three failures moves the
    // variable or the unit's own record number.
    EXPECT_EQ(next, 3);
    EXPECT_EQ(record_number(10), 3);
    // The held records go on as before.
    kit::Items c;
    c.chars("cccc", 4).end();
    // Record 3 follows on from the held run 1 and 2. The bytes after CLOSE show that "bbbb" was
    // kept.
    ASSERT_EQ(write_rec(10, 3, c), 0);
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(path), "aaaabbbbcccc");
}

TEST(DirectWrite, RelativeRecordsBeginWithAMarkerBlank) {
    kit::TempDir dir;
    const std::string path = dir.file("r.dat");
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .organization = "RELATIVE", .flags = iostat | cf::endfile_record}),
              0);
    int32_t seven = 7;
    kit::Items it;
    it.ref(tc_int4, &seven).end();
    const uint64_t flags = iostat | cf::endfile_record;
    // Writing record 2 first leaves record 1 as five zero bytes. Its marker is therefore zero and
    // not a blank, which the read tests expect to be reported as 36.
    ASSERT_EQ(write_rec(10, 2, it, flags), 0);
    // RECL=1 gives the 4 data bytes; the marker makes each record one byte longer.
    ASSERT_EQ(close_unit(10), 0);
    // Two records of 1 + 4 bytes: the second has the blank 0x20, then 7 with its low byte first.
    EXPECT_EQ(kit::read_file(path), std::string(5, '\0') + "\x20\x07\0\0\0"s);
}

TEST(DirectWrite, ConnectionChecksComeInTheirOrder) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {.file = dir.file("s.dat"), .access = "SEQUENTIAL"}), 0);
    ASSERT_EQ(open_unit(11, {.file = dir.file("f.dat"), .form = "FORMATTED"}), 0);
    // The file is created beforehand because the unit is opened for reading only.
    kit::write_file(dir.file("ro.dat"), "");
    ASSERT_EQ(open_unit(12, {.file = dir.file("ro.dat"), .action = "READ"}), 0);
    ASSERT_EQ(open_unit(13, {.file = dir.file("d.dat")}), 0);
    ASSERT_EQ(open_unit(14, {.file = dir.file("k.dat"), .access = "KEYED"}), 0);
    kit::Items empty = nothing();
    // Keyed and formatted units both give 31 with different messages, so the code alone does not
    // tell which check refused.
    EXPECT_EQ(write_rec(14, 1, empty), 31);   // message 258
    EXPECT_EQ(write_rec(10, 1, empty), 554);
    EXPECT_EQ(write_rec(11, 1, empty), 31);   // message 256
    EXPECT_EQ(write_rec(12, 1, empty), 47);
    kit::TransferKeys delim;
    // DELIM= belongs to formatted output. Unit 13 passes the other checks, so 114 comes from the
    // specifier, and the empty file shows that it is refused before anything is written.
    delim.delim("QUOTE");
    EXPECT_EQ(write_rec(13, 1, empty, delim), 114);
    EXPECT_EQ(file_size(dir.file("d.dat")), 0);
}

TEST(DirectWrite, WithoutIostatAnErrorEndsTheProgramWithItsMessage) {
    kit::TempDir dir;
    // Run in a child because the error ends the whole process, which would take the test program
    // with it.
    const kit::ChildResult r = kit::run_child([&] {
        open_unit(10, {.file = dir.file("d.dat"), .recl = 1});
        const char five[5] = {'1', '2', '3', '4', '5'};
        kit::Items it;
        it.chars(five, 5).end();
        // Flags of 0 leave out iostat, so the overflow is not returned to the caller.
        write_rec(10, 1, it, 0);
    });
    EXPECT_TRUE(r.exited) << describe(r);
    // The exit status is the error number itself.
    EXPECT_EQ(r.status, 66) << describe(r);
    EXPECT_NE(r.err.find("(66): output statement overflows record, unit 10"), std::string::npos) << describe(r);
}

// ---- REWRITE ---------------------------------------------------------------------

TEST(DirectRewrite, ReplacesTheRecordTheLastStatementTransferred) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    // Seven records of 4 bytes, each filled with its own number.
    kit::write_file(path, "1111222233334444555566667777");
    int32_t next = 0;
    ASSERT_EQ(open_unit(10, {.file = path, .recl = 1, .assoc = &next}), 0);
    kit::Items x;
    x.chars("xxxx", 4).end();
    ASSERT_EQ(rewrite(10, x), 0);   // before any transfer: record 1
    EXPECT_EQ(next, 2);
    char got[4];
    kit::Items in;
    in.chars(got, 4).end();
    // A READ also sets the record that REWRITE replaces, here the last one, 7.
    ASSERT_EQ(read_rec(10, 7, in), 0);
    kit::Items y;
    // Two bytes for a 4-byte record: the rest becomes zeros and does not keep the old 7s.
    y.chars("yy", 2).end();
    ASSERT_EQ(rewrite(10, y), 0);
    EXPECT_EQ(next, 8);
    kit::Items z;
    z.chars("zzzz", 4).end();
    ASSERT_EQ(write_rec(10, 4, z), 0);
    kit::IoBlock blk;
    kit::Items l1, l2;
    // The two lists together replace "zzzz" in record 4, the last one written. The second must go
    // on behind the first and not start the record again.
    l1.chars("Z", 1).more();
    l2.chars("W", 1).end();
    ASSERT_EQ(for_rewrite(blk, 10, iostat, l1.items(), l1.args()), 0);
    ASSERT_EQ(for_rewrite_xmit(blk, l2.items(), l2.args()), 0);
    // The number after record 4, although record 7 was rewritten earlier.
    EXPECT_EQ(next, 5);
    ASSERT_EQ(close_unit(10), 0);
    // Records 2, 3, 5 and 6 were never a target and keep their contents.
    EXPECT_EQ(kit::read_file(path), "xxxx22223333" "ZW\0\0"s "5555" "6666" "yy\0\0"s);
}

TEST(DirectRewrite, KeyedUnitRewritesItsFixedRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("k.dat");
    kit::write_file(path, "11112222");
    ASSERT_EQ(open_unit(10, {.file = path, .access = "KEYED", .recl = 1}), 0);
    kit::Items x;
    x.chars("xy", 2).end();
    // With no transfer before it, the statement takes record 1; record 2 must stay as it was.
    ASSERT_EQ(rewrite(10, x), 0);
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(kit::read_file(path), "xy\0\0" "2222"s);
}

TEST(DirectRewrite, RefusesUnitsItCannotRewrite) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {.file = dir.file("s.dat"), .access = "SEQUENTIAL"}), 0);
    ASSERT_EQ(open_unit(11, {.file = dir.file("a.dat"), .access = "APPEND"}), 0);
    ASSERT_EQ(open_unit(12, {.file = dir.file("t.dat"), .access = "STREAM"}), 0);
    ASSERT_EQ(open_unit(13, {.file = dir.file("f.dat"), .form = "FORMATTED"}), 0);
    kit::write_file(dir.file("ro.dat"), "abcd");
    ASSERT_EQ(open_unit(14, {.file = dir.file("ro.dat"), .recl = 1, .action = "READ"}), 0);
    kit::Items empty = nothing();
    // Sequential, append and stream units are refused for their access, the formatted one for its
    // form, all with 31.
    EXPECT_EQ(rewrite(10, empty), 31);
    EXPECT_EQ(rewrite(11, empty), 31);
    EXPECT_EQ(rewrite(12, empty), 31);
    EXPECT_EQ(rewrite(13, empty), 31);   // message 256
    // This unit has the right access and form, so READ-only access is what remains to refuse it.
    EXPECT_EQ(rewrite(14, empty), 47);
    EXPECT_EQ(kit::read_file(dir.file("ro.dat")), "abcd");
}

TEST(DirectRewrite, OnAUnitNeverOpenedGives53AndCreatesNoFile) {
    kit::TempDir dir;
    kit::ChildOptions o;
    // The child works in the empty directory, so a file created by default for unit 21 would land
    // there and be seen by the last check.
    o.cwd = dir.path();
    const kit::ChildResult r = kit::run_child([] {
        kit::Items empty = nothing();
        // The child passes its result on through the exit status: 1 for a wrong code, otherwise 0.
        if (rewrite(21, empty) != 53) std::exit(1);
    }, o);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
