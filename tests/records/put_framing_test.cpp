// Record framings of the unformatted sequential and direct writers, as the
// bytes they leave in the file.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

struct FramingCase {
    const char *what;
    uint8_t rectype;
    int64_t layout;              // -1: the unformatted sequential default (11)
    bool big_endian;
    int64_t subrecords_before;   // subrecords of the record already in the file
    std::string data;
    std::string record;          // the record as the file holds it
};

// The segmented count includes the two flag bytes and leaves out the pad: 3 + 2 = 5 for "abc", and
// a zero byte then makes the length even. Flag word 3 is first (1) plus last (2), as a lone
// segment is both. In the split row the trailing word is -3, its sign telling that another
// subrecord stands before this one. Data that begins with digits needs a literal of its own, or \0
// and 01 would join into one octal escape.
const FramingCase framing_cases[] = {
    {"variable with subrecords", 4, -1, false, 0, "0123456789", "\x0a\0\0\0"s "0123456789" "\x0a\0\0\0"s},
    {"big-endian", 4, -1, true, 0, "0123456789", "\0\0\0\x0a"s "0123456789" "\0\0\0\x0a"s},
    {"variable", 2, -1, false, 0, "abc", "\x03\0\0\0"s "abc" "\x03\0\0\0"s},
    {"code 4 outside the default layout", 4, 5, false, 0, "abc", "\x03\0\0\0"s "abc" "\x03\0\0\0"s},
    {"empty variable record", 4, -1, false, 0, "", "\0\0\0\0\0\0\0\0"s},
    {"last subrecord of a split record", 4, -1, false, 1, "abc", "\x03\0\0\0"s "abc" "\xfd\xff\xff\xff"s},
    {"segmented, padded", 3, -1, false, 0, "abc", "\x05\0\x03\0"s "abc" "\0"s},
    {"segmented, even", 3, -1, false, 0, "abcd", "\x06\0\x03\0"s "abcd"},
    {"fixed, zero-padded to RECL", 1, -1, false, 0, "abc", "abc\0\0\0\0\0"s},
    {"stream", 5, -1, false, 0, "abc", "abc"},
    {"stream LF", 6, -1, false, 0, "abc", "abc\n"},
    {"stream CR", 7, -1, false, 0, "abc", "abc\r"},
    {"stream CRLF", 8, -1, false, 0, "abc", "abc\r\n"},
};

TEST(UnformattedRecords, EveryRecordTypeHasItsFraming) {
    kit::TempDir dir;
    int unit = 10;
    for (const FramingCase &c : framing_cases) {
        const std::string path = dir.file(std::to_string(unit) + ".dat");
        LUB *u = kit::connect_unit(unit++, {.name = path, .formatted = false, .recl = 8, .buffer = 64,
                                            .rectype = c.rectype, .layout = c.layout, .big_endian = c.big_endian});
        ASSERT_NE(u, nullptr);
        // Two records: the writer leaves the buffer ready for the next one.
        for (int k = 0; k < 2; ++k) {
            // Set anew for the second record too, so that both get the same framing whatever the
            // put left in the count.
            u->lub_subrec_count = c.subrecords_before;
            kit::build_record(u, c.data);
            ASSERT_EQ(for__put_su(u), 0) << c.what;
            EXPECT_EQ(u->lub_a_cur, u->lub_a_buf) << c.what;
        }
        EXPECT_EQ(kit::read_file(path), c.record + c.record) << c.what;
        EXPECT_TRUE(kit::guard_intact(u)) << c.what;
    }
}

TEST(UnformattedRecords, ARecordThatOutgrowsItsBufferGrowsItOnlyWhenRECLWasDefaulted) {
    kit::TempDir dir;
    // The record fills the buffer: its trailing length word needs room.
    for (const bool defaulted : {true, false}) {
        const std::string path = dir.file(defaulted ? "grows.dat" : "fixed.dat");
        LUB *u = kit::connect_unit(defaulted ? 10 : 11, {.name = path, .formatted = false, .recl = 16, .buffer = 16,
                                                         .rectype = 4, .recl_default = defaulted});
        // Four bytes of length word and twelve of data make 16, the whole buffer; the trailing
        // word brings the record to 20. With a defaulted RECL the buffer grows past 16, otherwise
        // the put returns 66 and no byte reaches the file.
        kit::build_record(u, "0123456789AB");
        if (defaulted) {
            ASSERT_EQ(for__put_su(u), 0);
            EXPECT_EQ(kit::read_file(path), "\x0c\0\0\0"s "0123456789AB" "\x0c\0\0\0"s);
            EXPECT_GT(u->lub_buf_size, 16);
            EXPECT_TRUE(kit::guard_intact(u));
        } else {
            EXPECT_EQ(for__put_su(u), 66);
            EXPECT_EQ(kit::read_file(path), "");
        }
    }
}

TEST(UnformattedRecords, ASegmentTooLongForItsLengthFieldIsSplit) {
    kit::TempDir dir;
    const std::string path = dir.file("seg.dat");
    const int64_t data = 70001;   // one segment of 65532 bytes, then the odd rest
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = data + 4, .rectype = 3});
    std::string text(data, 'x');
    // The letters repeat after 26 bytes, and the second segment starts at 65532 % 26 = 12, on an
    // m, so a small shift of the data shows in the comparison.
    for (int64_t i = 0; i < data; ++i) text[i] = static_cast<char>('a' + i % 26);
    kit::build_record(u, text);
    ASSERT_EQ(for__put_su(u), 0);
    // 65532 data bytes plus two flag bytes are 65534, or 0xfffe; flag 1 marks the first segment
    // and 2 the last. The odd 4469 bytes get a pad that the length leaves out.
    const std::string first = "\xfe\xff\x01\x00"s + text.substr(0, 65532);
    const std::string last = "\x77\x11\x02\x00"s + text.substr(65532) + "\0"s;   // 4469 + 2 = 0x1177
    EXPECT_TRUE(kit::read_file(path) == first + last);
}

TEST(DirectRecords, EachLandsAtItsRecordNumber) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 8, .rectype = 1, .direct = true});
    // Record n starts at (n - 1) * 8, so this one goes to offset 16. Record 1 fills offsets 0 to 7
    // afterwards, and the gap left for record 2 reads as zeros.
    u->lub_recnum = 3;
    kit::build_record(u, "ab");
    ASSERT_EQ(for__put_d(u), 0);
    u->lub_recnum = 1;
    kit::build_record(u, "cdefghij");
    ASSERT_EQ(for__put_d(u), 0);
    EXPECT_EQ(kit::read_file(path), "cdefghij" + std::string(8, '\0') + "ab\0\0\0\0\0\0"s);
    // The position follows the record just written, not the end of the file at 24.
    EXPECT_EQ(u->lub_file_pos, 8);
}

TEST(DirectRecords, FormattedRecordsAreBlankPaddedWithTheirLineEnd) {
    // In a direct record the line end counts inside RECL 6: LIST leaves five places for text, the
    // dialect's CR LF leaves four. The record written is number 2, so six zero bytes precede it in
    // the file.
    struct Case {
        uint8_t carriage;
        bool dialect;
        std::string record;
    } const cases[] = {
        {3, false, "xy    "},
        {2, false, "xy   \n"},
        {2, true, "xy  \r\n"},
    };
    kit::TempDir dir;
    int unit = 10;
    for (const Case &c : cases) {
        const std::string path = dir.file(std::to_string(unit));
        LUB *u = kit::connect_unit(unit++, {.name = path, .recl = 6, .rectype = 1, .carriage = c.carriage,
                                            .direct = true});
        u->lub_nuf_rules = c.dialect;
        u->lub_recnum = 2;
        kit::build_record(u, "xy");
        ASSERT_EQ(for__put_d(u), 0);
        EXPECT_EQ(kit::read_file(path), std::string(6, '\0') + c.record) << int(c.carriage) << c.dialect;
    }
}

TEST(DirectRecords, ABufferedUnitWritesConsecutiveRecordsInOnePiece) {
    kit::TempDir dir;
    const std::string path = dir.file("b.dat");
    // The buffer holds three records of four bytes. Numbers 5 and 6 stay in memory; 7 fills the
    // buffer, and the three go out together at offset (5 - 1) * 4 = 16.
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 4, .buffer = 12, .rectype = 1,
                                    .direct = true, .buffered = true});
    u->lub_recnum = 5;
    for (const char *text : {"a", "b"}) {
        kit::build_record(u, text);
        ASSERT_EQ(for__put_d(u), 0);
        ++u->lub_recnum;
        EXPECT_EQ(kit::read_file(path), "");
    }
    kit::build_record(u, "c");
    ASSERT_EQ(for__put_d(u), 0);
    const std::string three = "a\0\0\0b\0\0\0c\0\0\0"s;
    EXPECT_EQ(kit::read_file(path), std::string(16, '\0') + three);
    ++u->lub_recnum;
    kit::build_record(u, "d");
    ASSERT_EQ(for__put_d(u), 0);
    // A call with no data writes out what is buffered: it returns 0 after sending record 8, then 1
    // when the buffer is empty.
    EXPECT_EQ(for__write_output(u, nullptr, 0), 0);
    EXPECT_EQ(kit::read_file(path), std::string(16, '\0') + three + "d\0\0\0"s);
    EXPECT_EQ(for__write_output(u, nullptr, 0), 1) << "nothing left to flush";
}

TEST(DirectRecords, AFailedSeekIsAWriteError) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    LUB *u = kit::connect_unit(10, {.name = "pipe", .fd = p[1], .formatted = false, .recl = 4, .rectype = 1,
                                    .direct = true});
    kit::build_record(u, "a");
    // A direct put must seek to its record, which a pipe refuses; the unit keeps the system's
    // errno beside the returned 38.
    EXPECT_EQ(for__put_d(u), 38);
    EXPECT_EQ(u->lub_errno, ESPIPE);
    close(p[0]);
}

}  // namespace
