// Long records of the default unformatted layout, read piecewise: straight
// into the items across subrecords, skipped, and refilled part by part.
// A block size of 8 bytes makes every record of more than 8 bytes long.

#include <gtest/gtest.h>

#include <string>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

// Builds unformatted files byte by byte and reads them through unit 10, whose small block makes
// longer records arrive in parts. for__get_s starts a record, for__get_su_fields moves its bytes
// into an item or, given a null item and length 0, passes over what is left, and
// for__get_more_fields refills the buffer. The position travels between these calls in the fields
// of the LUB, so a record has to be finished before the next for__get_s.
std::string word(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

// A record of two subrecords, "0123456789" and "abcde", then the record "z".
std::string two_subrecords() {
    // A negative leading word says that another subrecord follows, a negative trailing word that
    // one came before: hence -10 and 10 around the first part, 5 and -5 around the last.
    return word(-10) + "0123456789" + word(10) + word(5) + "abcde" + word(-5) + word(1) + "z" + word(1);
}

// The default buffer of 12 bytes holds one length word and a block of 8, so the first fill ends
// after "01234567".
LUB *long_record_unit(kit::TempDir &dir, const std::string &bytes, int64_t buffer = 12) {
    const std::string path = dir.file("long.dat");
    kit::write_file(path, bytes);
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 8, .buffer = buffer, .rectype = 4,
                                    .layout = 11});
    u->lub_blocksize = 8;
    return u;
}

std::string current(const LUB *u) { return std::string(u->lub_a_cur, u->lub_a_buf_limit); }

TEST(LongRecords, DataGoesStraightIntoTheItemAcrossSubrecords) {
    kit::TempDir dir;
    LUB *u = long_record_unit(dir, two_subrecords());
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(u->lub_long_record, 1);
    EXPECT_EQ(u->lub_rec_left, 10);
    EXPECT_EQ(u->lub_subrec_continued, 1);
    char item[15];
    ASSERT_EQ(for__get_su_fields(u, item, 15), 0);
    EXPECT_EQ(std::string(item, 15), "0123456789abcde");
    char more;
    EXPECT_EQ(for__get_su_fields(u, &more, 1), 67) << "more than the record holds";
    ASSERT_EQ(for__get_su_fields(u, nullptr, 0), 0) << "the rest of the record: its trailing word";
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(current(u), "z");
}

TEST(LongRecords, TheRestOfARecordIsSkipped) {
    kit::TempDir dir;
    LUB *u = long_record_unit(dir, two_subrecords());
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    char item[3];
    ASSERT_EQ(for__get_su_fields(u, item, 3), 0);
    EXPECT_EQ(std::string(item, 3), "012");
    // for__get_s left a plain 10 here; taking 3 bytes leaves 7, kept as -7.
    EXPECT_EQ(u->lub_rec_left, -7) << "negative while subrecords follow";
    ASSERT_EQ(for__get_su_fields(u, nullptr, 0), 0);
    EXPECT_EQ(u->lub_rec_left, 0);
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(current(u), "z");
}

TEST(LongRecords, TheBufferIsRefilledWithTheNextPart) {
    kit::TempDir dir;
    LUB *u = long_record_unit(dir, two_subrecords());
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    EXPECT_EQ(current(u), "01234567") << "what the first block holds of the record";
    // The item loop takes those bytes, then wants the rest of the subrecord.
    u->lub_a_cur = u->lub_a_buf_limit;
    // Of the subrecord's 10 bytes 8 are taken, so 2 remain, with the minus sign of a continued
    // record.
    u->lub_rec_left = -2;
    ASSERT_EQ(for__get_more_fields(u), 0);
    EXPECT_EQ(current(u), "89");
    EXPECT_EQ(u->lub_a_next_rec, u->lub_a_buf_limit + 4) << "past the trailing word";
}

TEST(LongRecords, ABadLeadingWordOfALaterSubrecordIsAReadError) {
    kit::TempDir dir;
    // INT32_MIN has no positive 32-bit counterpart; the other two lengths reach past the end of
    // the file.
    for (int32_t bad : {INT32_MIN, 2147483640, 1000}) {
        LUB *u = long_record_unit(dir, word(-10) + "0123456789" + word(10) + word(bad) + "abcde");
        ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
        char item[12];
        EXPECT_EQ(for__get_su_fields(u, item, 12), 39) << bad;
    }
}

TEST(LongRecords, AFileEndingInsideTheRecord) {
    kit::TempDir dir;
    LUB *u = long_record_unit(dir, word(-10) + "0123456789" + word(10) + word(5) + "ab");
    ASSERT_EQ(for__get_s(u, nullptr, nullptr), 0);
    char item[15];
    EXPECT_EQ(for__get_su_fields(u, item, 15), 39) << "past the file's end (the length checked against it)";
    LUB *v = long_record_unit(dir, word(-10) + "0123456789" + word(10));
    ASSERT_EQ(for__get_s(v, nullptr, nullptr), 0);
    ASSERT_EQ(for__get_su_fields(v, item, 10), 0);
    EXPECT_EQ(for__get_su_fields(v, item, 1), 39) << "the next subrecord's word never came";
    LUB *w = long_record_unit(dir, word(-10) + "0123456789");
    ASSERT_EQ(for__get_s(w, nullptr, nullptr), 0);
    // The 10 data bytes are delivered without their trailing word; its absence shows only when the
    // next call has to cross it.
    ASSERT_EQ(for__get_su_fields(w, item, 10), 0);
    EXPECT_EQ(for__get_su_fields(w, item, 1), 24) << "nothing at all came after the data";
}

}  // namespace
