// Reading direct-access records: by record number, beyond the end of the
// file, deleted, and served from the buffer of a buffered unit.

#include <gtest/gtest.h>

#include <string>

#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

// Nine records of 4 bytes: "1aaa", "2bbb", ...
std::string nine_records() {
    std::string s;
    // For k = 1 this gives "1" and three times "a". Record k starts at byte (k - 1) * 4, and the
    // file has 36 bytes.
    for (int k = 1; k <= 9; ++k) s += std::string(1, static_cast<char>('0' + k)) + std::string(3, static_cast<char>('a' + k - 1));
    return s;
}

// The record has no terminator, so its length comes from the LUB.
std::string record(const LUB *u) { return std::string(u->lub_a_next_rec, static_cast<size_t>(u->lub_recl)); }

TEST(DirectInput, RecordsByNumberAndBeyondTheEnd) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    kit::write_file(path, nine_records());
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 4, .buffer = 4, .rectype = 1,
                                    .direct = true});
    // The order jumps back and forth, so each read must find its place from lub_recnum and not
    // from where the last one stopped.
    for (int r : {3, 1, 9}) {
        u->lub_recnum = r;
        ASSERT_EQ(for__get_d(u), 0) << r;
        EXPECT_EQ(record(u), std::string(1, static_cast<char>('0' + r)) + std::string(3, static_cast<char>('a' + r - 1)));
        // The cursor has to start at the first byte of the record.
        EXPECT_EQ(u->lub_a_cur, u->lub_a_next_rec);
    }
    u->lub_recnum = 10;
    // Record 10 would start at byte 36, exactly where the file ends.
    EXPECT_EQ(for__get_d(u), 36);
}

TEST(DirectInput, ABufferedUnitServesTheNextRecordsFromItsBuffer) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    kit::write_file(path, nine_records());
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 4, .buffer = 16, .rectype = 1,
                                    .direct = true, .buffered = true});
    u->lub_recnum = 2;
    ASSERT_EQ(for__get_d(u), 0);
    // The 16-byte buffer holds four records, 2 to 5, so the end mark is 6, one past the last.
    EXPECT_EQ(u->lub_dcache_first, 2);
    EXPECT_EQ(u->lub_dcache_end, 6);
    // With its descriptor gone, any system call of the unit would fail.
    const int fd = u->lub_fd;
    u->lub_fd = -1;
    u->lub_recnum = 3;
    ASSERT_EQ(for__get_d(u), 0);
    EXPECT_EQ(record(u), "3ccc");
    u->lub_recnum = 6;
    EXPECT_EQ(for__get_d(u), 39) << "past the records the buffer holds";
    u->lub_fd = fd;
    // The same request succeeds once the descriptor is back, so the failed read left nothing
    // behind that passes for record 6.
    ASSERT_EQ(for__get_d(u), 0);
    EXPECT_EQ(record(u), "6fff");
}

TEST(DirectInput, DeletedRecordsOfARelativeFileDoNotExist) {
    kit::TempDir dir;
    const std::string path = dir.file("rel.dat");
    // The first byte of each 4-byte record is its mark: a blank for a live record, '@' for a
    // deleted one, zero for one never written. The zeros need their own string, because a literal
    // would end at the first of them.
    kit::write_file(path, std::string(" one") + "@two" + std::string(4, '\0') + " fou");
    LUB *u = kit::connect_unit(10, {.name = path, .recl = 4, .buffer = 16, .rectype = 1, .direct = true,
                                    .buffered = true});
    u->lub_endfile_record = 1;
    u->lub_organization = 2;
    const int32_t expected[] = {0, 36, 36, 0};
    for (int r = 1; r <= 4; ++r) {
        u->lub_recnum = r;
        EXPECT_EQ(for__get_d(u), expected[r - 1]) << "record " << r;
    }
    // Only the organization changes, and '@' becomes ordinary data.
    u->lub_organization = 1;
    u->lub_recnum = 2;
    EXPECT_EQ(for__get_d(u), 0) << "a sequential organization has no deleted records";
}

TEST(DirectInput, ARecordGoesStraightIntoATargetOfTheBuffersSize) {
    kit::TempDir dir;
    const std::string path = dir.file("d.dat");
    kit::write_file(path, nine_records());
    LUB *u = kit::connect_unit(10, {.name = path, .formatted = false, .recl = 4, .buffer = 4, .rectype = 1,
                                    .direct = true, .buffered = true});
    char item[4];
    // The target is as long as the buffer, so the record can skip the buffer.
    u->lub_a_direct_target = item;
    u->lub_direct_len = 4;
    u->lub_recnum = 5;
    ASSERT_EQ(for__get_d(u), 0);
    EXPECT_EQ(std::string(item, 4), "5eee");
    // This mark says the item already has its data, so nothing is left to copy.
    EXPECT_EQ(u->lub_rec_delivered, 1);
    EXPECT_EQ(u->lub_dcache_end, 0) << "the buffer holds none of it";
}

}  // namespace
