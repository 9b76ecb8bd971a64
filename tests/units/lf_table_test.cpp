// The open-file table: formatted units on one file share its entry.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/units.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

// Units 10 and 11 name one path and unit 12 another, so the shared entry's count must go from 2 to
// 1 as unit 10 leaves, while unit 12 has a separate entry with a count of 1.
TEST(OpenFileTable, UnitsOnOneFileShareItsEntry) {
    kit::TempDir dir;
    LUB *a = kit::connect_unit(10, {dir.file("one.txt")});
    LUB *b = kit::connect_unit(11, {dir.file("one.txt")});
    LUB *c = kit::connect_unit(12, {dir.file("two.txt")});
    for_file_entry *e = a->lub_a_file_entry;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(b->lub_a_file_entry, e);
    EXPECT_EQ(e->units, 2);
    EXPECT_STREQ(e->name, dir.file("one.txt").c_str());
    EXPECT_NE(e->name, a->lub_a_file_name) << "the entry keeps its own copy of the name";
    EXPECT_NE(c->lub_a_file_entry, e);
    EXPECT_EQ(c->lub_a_file_entry->units, 1);
    EXPECT_EQ(for__file_info_hash_table[e->bucket].head != nullptr, true);

    EXPECT_EQ(for__rm_from_lf_table(a), 0);
    EXPECT_EQ(e->units, 1);
    // Removal also clears the unit's own pointer, so the second call for the same unit finds no
    // entry and still returns 0.
    EXPECT_EQ(a->lub_a_file_entry, nullptr);
    EXPECT_EQ(for__rm_from_lf_table(a), 0) << "a unit without entry leaves nothing";
    // The bucket number is copied while unit 11 still holds the entry. Once the last unit has
    // left, e must not be read any more, so the search below compares names instead.
    const int bucket = e->bucket;
    EXPECT_EQ(for__rm_from_lf_table(b), 0);
    for (const for_file_entry *p = for__file_info_hash_table[bucket].head; p != nullptr; p = p->next)
        EXPECT_STRNE(p->name, dir.file("one.txt").c_str());
}

TEST(OpenFileTable, ALeavingHolderTakesItsPendingRecordWithIt) {
    kit::TempDir dir;
    LUB *a = kit::connect_unit(10, {dir.file("one.txt")});
    LUB *b = kit::connect_unit(11, {dir.file("one.txt")});
    for_file_entry *e = a->lub_a_file_entry;
    // The record is faked by hand. Unit 11 stays on the file so that e outlives the removal of
    // unit 10 and can still be read.
    e->holder = a;
    e->pending = 1;
    for__rm_from_lf_table(a);
    EXPECT_EQ(e->holder, nullptr);
    EXPECT_EQ(e->pending, 0);
    EXPECT_EQ(b->lub_a_file_entry, e);
}

TEST(OpenFileTable, BucketsKeepTheirNamesAscending) {
    kit::TempDir dir;
    // Enough names that several share buckets.
    for (int i = 0; i < 600; ++i) kit::connect_unit(100 + i, {dir.file("f" + std::to_string(i))});
    int shared = 0;
    for (const for_file_bucket &b : for__file_info_hash_table) {
        for (const for_file_entry *p = b.head; p != nullptr; p = p->next) {
            // The distance of a bucket from the table's start is its index, which the entry must
            // carry.
            EXPECT_EQ(p->bucket, &b - for__file_info_hash_table);
            if (p->next == nullptr) continue;
            // This counts neighbouring pairs: a bucket with three names adds two.
            ++shared;
            EXPECT_LT(strcmp(p->name, p->next->name), 0);
            EXPECT_EQ(p->next->prev, p);
        }
    }
    // Without one shared bucket the order checks above would not run at all.
    EXPECT_GT(shared, 0);
}

}  // namespace
