// Reading sequential records: terminated lines with their read-ahead,
// variable records and their length words, segments, fixed-length records
// and the blocks of stream files; what the unit owes its file before it
// reads; and the read-ahead given back before a write.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/lub.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

// Feeds small files and pipes to for__get_s and compares the records it leaves between lub_a_cur
// and lub_a_buf_limit, along with the status that ends the reading. Two tables cover the record
// types and the corrupt length words; the single tests set LUB fields by hand to reach direct
// transfers, pending records and the switch between reading and writing. The buffer belongs to the
// unit and is reused, so a record is copied or compared before the next read. Status 24 stands for
// the end of the file.
struct Reading {
    std::vector<std::string> records;
    int32_t status = 0;   // of the read that ended the loop
};

// Records until the first read that fails.
Reading read_records(LUB *u, size_t most = 50) {
    Reading r;
    while (r.records.size() < most) {
        r.status = for__get_s(u, nullptr, nullptr);
        if (r.status != 0) break;
        r.records.emplace_back(u->lub_a_cur, static_cast<size_t>(u->lub_a_buf_limit - u->lub_a_cur));
        // Without this a stream block would still count as unread at the next call. The record was
        // copied above, so moving the position loses nothing.
        u->lub_a_cur = u->lub_a_buf_limit;   // consumed, as a statement consumes a stream block
    }
    return r;
}

std::string word(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
// Swaps the bytes of the bit pattern, so on a little-endian host 2 is stored as 00 00 00 02. The
// casts through unsigned keep negative lengths intact.
std::string big_word(int32_t v) { return word(static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)))); }
std::string variable(const std::string &data) {
    return word(static_cast<int32_t>(data.size())) + data + word(static_cast<int32_t>(data.size()));
}

// One file and what reading it to the end must give: the records in order, then the status of the
// first read that fails.
struct FileCase {
    const char *what;
    std::string bytes;
    uint8_t rectype;
    int64_t recl;
    int64_t buffer;
    bool formatted;
    std::vector<std::string> records;
    int32_t status;
};

// The endings differ by type. With records of 4 bytes, "abcdef" as fixed records gives "abcd" and
// then 39, while a stream block may be short, as "ij" is. A last line without LF is a record when
// formatted and gives 22 when unformatted. A segment's length counts its 2-byte control word: 5
// covers 03 00 and "abc", so a length of 0 is an error, and 255 does not fit the buffer and gives
// 22.
const FileCase file_cases[] = {
    {"a last line without LF is a record", "a\nb", 6, 80, 0, true, {"a", "b"}, 24},
    {"CR LF lines read as stream LF lose the CR", "a\r\nb\r\n", 6, 80, 0, true, {"a", "b"}, 24},
    {"only the CR right before the LF goes", "a\r\r\nb\rc\n", 6, 80, 0, true, {"a\r", "b\rc"}, 24},
    {"stream CRLF", "ab\r\ncd\r\n", 8, 80, 0, true, {"ab", "cd"}, 24},
    {"stream CR", "x\ry\r", 7, 80, 0, true, {"x", "y"}, 24},
    {"empty lines", "\n\n", 6, 80, 0, true, {"", ""}, 24},
    {"an empty file", "", 6, 80, 0, true, {}, 24},
    {"lines across the buffer's end", "abcdef\nghijkl\nmn", 6, 4, 8, true, {"abcdef", "ghijkl", "mn"}, 24},
    {"a line longer than the buffer", std::string(20, 'x') + "\ny\n", 6, 4, 8, true,
     {std::string(20, 'x'), "y"}, 24},
    {"ctrl-Z alone on a line ends the file", "ab\n\x1a\r\nc\n", 8, 80, 0, true, {"ab"}, 24},
    {"an unformatted line cut by the end of the file", "ab\ncd", 6, 80, 0, false, {"ab"}, 22},
    {"variable records", variable("abc") + variable(""), 2, 80, 0, false, {"abc", ""}, 24},
    {"variable records longer than the buffer", variable(std::string(50, 'v')) + variable("w"), 2, 8, 12, false,
     {std::string(50, 'v'), "w"}, 24},
    {"a file ending inside a length word", variable("a") + "\x03\0"s, 2, 80, 0, false, {"a"}, 39},
    {"a file ending before the trailing word", word(3) + "abc", 2, 80, 0, false, {}, 39},
    {"a record of ctrl-Z on the subrecord type", variable("\x1a"), 4, 80, 0, false, {}, 24},
    {"segments: the control word leads the data", "\x05\0\x03\0abc\0\x02\0\x03\0"s, 3, 80, 0, false,
     {"\x03\0abc"s, "\x03\0"s}, 24},
    {"a segment of ctrl-Z ends the file", "\x01\0\x1a"s, 3, 80, 0, false, {}, 24},
    {"a segment without its control word", "\x00\0"s, 3, 80, 0, false, {}, 39},
    {"a segment longer than the buffer", "\xff\0\x03\0"s + std::string(255, 's'), 3, 80, 0, false, {}, 22},
    {"fixed records", "abcdefgh", 1, 4, 0, false, {"abcd", "efgh"}, 24},
    {"a fixed record cut by the end of the file", "abcdef", 1, 4, 0, false, {"abcd"}, 39},
    {"stream blocks", "abcdefghij", 5, 4, 4, false, {"abcd", "efgh", "ij"}, 24},
};

TEST(SequentialInput, RecordsOfEveryRecordType) {
    kit::TempDir dir;
    int unit = 10;
    for (const FileCase &c : file_cases) {
        const std::string path = dir.file(std::to_string(unit));
        kit::write_file(path, c.bytes);
        // The path above uses the number before it is incremented here, so file and unit agree and
        // no case meets another's data.
        LUB *u = kit::connect_unit(unit++, {.name = path, .formatted = c.formatted, .recl = c.recl,
                                            .buffer = c.buffer, .rectype = c.rectype});
        const Reading r = read_records(u);
        EXPECT_EQ(r.records, c.records) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(kit::guard_intact(u)) << c.what;
    }
}

TEST(SequentialInput, AnEndOfFileMarkCountsAsARecord) {
    kit::TempDir dir;
    const std::string path = dir.file("z.txt");
    kit::write_file(path, "a\n\x1a\nb\n");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 6});
    // Set beforehand so that the zero checked below must come from the reads.
    u->lub_no_record = 1;
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(for__get_s(u, nullptr, nullptr), 24);
    EXPECT_EQ(u->lub_recnum, 2) << "the mark advanced the record number";
    EXPECT_EQ(u->lub_no_record, 0);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0) << "reading goes on after the mark";
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "b");
}

TEST(SequentialInput, AVeryLongLineIsReadWhole) {
    kit::TempDir dir;
    const std::string path = dir.file("long.txt");
    std::string line(300000, ' ');
    // The letters repeat every 26 bytes, so a piece lost, repeated or misplaced while the buffer
    // grows would usually break the pattern.
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    kit::write_file(path, line + "\nend\n");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 6});
    const Reading r = read_records(u);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_TRUE(r.records[0] == line);
    EXPECT_EQ(r.records[1], "end");
    // The line and its LF take 300001 bytes and must fit at once. The upper bound catches growth
    // that overshoots by more than one doubling.
    EXPECT_GE(u->lub_buf_size, 300001);
    EXPECT_LT(u->lub_buf_size, 2 * 300001 + 1024) << "the buffer doubles, no more";
    EXPECT_EQ(u->lub_recl, u->lub_buf_size);
    EXPECT_TRUE(kit::guard_intact(u));
}

TEST(SequentialInput, ALineArrivingInPiecesOnAPipeIsOneRecord) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = fds[0], .rectype = 6});
    ASSERT_FALSE(u->lub_seekable);
    // The first piece has no LF, so the reader must keep "ab" and wait for more. The second ends
    // that line and also brings "d", which has to survive as read-ahead until "e" and its LF
    // arrive.
    std::thread writer([w = fds[1]] {
        (void)!write(w, "ab", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!write(w, "c\nd", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!write(w, "e\n", 2);
        // Closing the write end is what gives the reader its end of file; otherwise the last read
        // would wait forever.
        close(w);
    });
    const Reading r = read_records(u);
    writer.join();
    EXPECT_EQ(r.records, (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(r.status, 24);
}

struct LengthCase {
    const char *what;
    std::string bytes;
    uint8_t rectype;
    bool pipe;   // not seekable: the length cannot be held against the file
    int64_t layout = 11;
};

// Length words the file cannot back: every one gives 39, and none sizes
// the buffer (the sanitizer build would also fail on a huge allocation).
const LengthCase corrupt_lengths[] = {
    {"the least 32-bit value", word(INT32_MIN) + "abcd", 2, false},
    {"the least 32-bit value on a pipe", word(INT32_MIN) + "abcd", 4, true},
    {"a huge length", word(0x7FFFFFF0) + "abcd", 2, false},
    {"a length past the end", word(10) + "abcde" + word(10), 2, false},
    // Not on the subrecord layout, where such a record is read piecewise.
    {"a huge length on a pipe", word(0x7FFFFFF0) + std::string(1000, 'p'), 2, true, 5},
    {"a subrecord longer than a subrecord may be", word(2147483640) + "abcd", 4, true},
    {"a huge negative subrecord", word(-2147483647) + "abcd", 4, false},
};

TEST(SequentialInput, CorruptLengthWordsAreReadErrors) {
    kit::TempDir dir;
    int unit = 10;
    for (const LengthCase &c : corrupt_lengths) {
        // The -1 remains for the file cases, which are reached through their path instead.
        int fds[2] = {-1, -1};
        std::string path = dir.file(std::to_string(unit));
        if (c.pipe) {
            // At most 1004 bytes go in before anyone reads, which a pipe holds without blocking.
            ASSERT_EQ(pipe(fds), 0);
            (void)!write(fds[1], c.bytes.data(), c.bytes.size());
            close(fds[1]);
        } else {
            kit::write_file(path, c.bytes);
        }
        LUB *u = kit::connect_unit(unit++, {.name = path, .fd = fds[0], .formatted = false, .rectype = c.rectype,
                                            .layout = c.layout});
        EXPECT_EQ(for__get_s(u, nullptr, nullptr), 39) << c.what;
        // The huge lengths are near 2 GiB, so a buffer below 65536 bytes shows that none of them
        // sized it.
        EXPECT_LT(u->lub_buf_size, 1 << 16) << c.what;
        EXPECT_TRUE(kit::guard_intact(u)) << c.what;
    }
}

TEST(SequentialInput, LengthWordsInTheUnitsByteOrder) {
    kit::TempDir dir;
    const std::string path = dir.file("big.dat");
    kit::write_file(path, big_word(2) + "hi" + big_word(2) + big_word(-100) + std::string(100, 'c') + big_word(100));
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .rectype = 4, .big_endian = true});
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "hi");
    EXPECT_EQ(u->lub_subrec_continued, 0);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(u->lub_a_buf_limit - u->lub_a_cur, 100);
    EXPECT_EQ(u->lub_subrec_continued, 1) << "a negative leading word: subrecords follow";
    // The count is still positive right after for__get_s, even for a continued record; the flag
    // above tells that more follows.
    EXPECT_EQ(u->lub_rec_left, 100);
}

TEST(SequentialInput, AFixedRecordGoesStraightIntoItsItem) {
    kit::TempDir dir;
    const std::string path = dir.file("fixed.dat");
    kit::write_file(path, "0123456789abcdefghij");
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 10, .buffer = 10, .rectype = 1});
    char item[10] = {};
    u->lub_a_direct_target = item;
    // The target is as long as the record, 10 bytes, so the data can bypass the buffer;
    // lub_rec_delivered then reports that it did.
    u->lub_direct_len = 10;
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(item, 10), "0123456789");
    EXPECT_EQ(u->lub_rec_delivered, 1);
    // Both are reset by hand here, so that the second record goes to the buffer. The stream read
    // in the next test clears its target itself.
    u->lub_a_direct_target = nullptr;
    u->lub_rec_delivered = 0;
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "abcdefghij");
}

TEST(SequentialInput, AStreamBlockGoesStraightIntoATarget) {
    kit::TempDir dir;
    const std::string path = dir.file("s.dat");
    kit::write_file(path, "abcdefghij");
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 4, .buffer = 4, .rectype = 5});
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    // The direct transfer has to begin at "e", which needs the first block to count as used up.
    u->lub_a_cur = u->lub_a_buf_limit;   // the block consumed
    char item[5] = {};
    u->lub_a_direct_target = item;
    u->lub_direct_len = 5;
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(item, 5), "efghi");
    EXPECT_EQ(u->lub_a_direct_target, nullptr);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "j");
    // 4 bytes of the first block and 5 taken directly come before "j".
    EXPECT_EQ(u->lub_buf_file_pos, 9) << "the block's file offset";
}

TEST(SequentialInput, AnEmptyItemListSkipsTheRecordAndItsSubrecords) {
    kit::TempDir dir;
    const std::string path = dir.file("sub.dat");
    // Three subrecords: the first has only a negative leading word, the middle one is negative on
    // both sides, and the last has only a negative trailing word.
    const std::string record1 = word(-3) + "abc" + word(3) + word(-2) + "de" + word(-2) + word(1) + "f" + word(-1);
    kit::write_file(path, record1 + variable("next"));
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 8, .buffer = 12, .rectype = 4,
                                    .layout = 11});
    const int8_t end_only[] = {tc_end_stmt, 0};
    // With nothing to store, this one call must pass all three subrecords; stopping after the
    // first would make the next read return "de".
    ASSERT_EQ(for__get_s(u, end_only, nullptr), 0);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "next");
}

TEST(SequentialInput, ARecordForOneWholeItemWaitsForIt) {
    kit::TempDir dir;
    const std::string path = dir.file("wait.dat");
    kit::write_file(path, variable("whole") + variable("x"));
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .rectype = 2});
    char item[5];
    const int8_t items[] = {tc_char, pc_bounds, tc_end_stmt, 0};
    const uint64_t args[] = {1, reinterpret_cast<uintptr_t>(item), 1, 5, 1};
    // The 5-byte record matches the 5-byte item, so the call only marks it as pending. The next
    // call must return "whole"; an "x" would mean that the record had been skipped.
    ASSERT_EQ(for__get_s(u, items, args), 0);
    EXPECT_EQ(u->lub_rec_pending, 1);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0) << "the pending record is read by the item loop";
    EXPECT_EQ(std::string(u->lub_a_cur, u->lub_a_buf_limit), "whole");
}

TEST(SequentialInput, HeldOutputReachesTheFileBeforeReading) {
    kit::TempDir dir;
    const std::string path = dir.file("held.txt");
    LUB *u = kit::connect_unit(10, {.name = path, .recl = 10, .buffer = 100, .rectype = 6, .buffered = true});
    kit::build_record(u, "kept");
    ASSERT_EQ(for__put_sf(u), 0);
    ASSERT_EQ(kit::read_file(path), "") << "the record waits in the buffer";
    // The held line is written first, which puts the position at the end of the file, so the read
    // finds nothing.
    EXPECT_EQ(for__get_s(u, nullptr, nullptr), 24);
    EXPECT_EQ(kit::read_file(path), "kept\n");
}

TEST(SequentialInput, AnOwedLineFeedIsWrittenBeforeReading) {
    kit::TempDir dir;
    const std::string path = dir.file("cc.txt");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 6, .carriage = 1});
    kit::build_record(u, " A");
    ASSERT_EQ(for__put_sf(u), 0);
    ASSERT_EQ(kit::read_file(path), "A\r");
    // The blank in " A" is carriage control and is not written. The line went out with CR alone,
    // and its LF is owed until the next operation, here a read.
    EXPECT_EQ(for__get_s(u, nullptr, nullptr), 24);
    EXPECT_EQ(kit::read_file(path), "A\r\n");
    EXPECT_EQ(u->lub_a_file_entry->line_flags[0], 0);
}

TEST(SequentialInput, AWriteAfterAReadLandsWhereReadingStopped) {
    // What a WRITE does first on a unit that read ahead: the read-ahead goes
    // back to the file, and the new record follows the last record read.
    kit::TempDir dir;
    const std::string path = dir.file("rw.txt");
    kit::write_file(path, "one\ntwo\nthree\n");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 6});
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    ASSERT_EQ(for__flush_readahead(u, 0), 0);
    EXPECT_EQ(u->lub_file_pos, 4);
    // for__get_s left these two around the line it read; a writer needs the whole record area from
    // the start of the buffer.
    u->lub_a_cur = u->lub_a_buf;
    u->lub_a_buf_limit = u->lub_a_buf + u->lub_recl;
    kit::build_record(u, "TWO");
    ASSERT_EQ(for__put_sf(u), 0);
    // The new line is as long as the old one and nothing asks for truncation, so "three" stays.
    EXPECT_EQ(kit::read_file(path), "one\nTWO\nthree\n");
}

}  // namespace
