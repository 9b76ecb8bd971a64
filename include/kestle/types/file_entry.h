// The open-file table: one entry per file name, shared by every formatted
// unit connected to that file, so that a record one unit leaves pending is
// written before another statement works on the same file.
#pragma once

#include <cstddef>
#include <cstdint>

struct LUB;

struct for_file_entry {
    for_file_entry *next;       // next entry of the bucket (names ascending by strcmp)
    for_file_entry *prev;       // previous entry; null for the first
    char *name;                 // the entry's own NUL-terminated copy of the name
    LUB *holder;                // the unit whose formatted record is pending on the file
    uint64_t reserved;
    int32_t bucket;             // index of the entry's bucket
    int32_t units;              // units whose lub_a_file_entry points here
    uint8_t line_flags[2];      // an output line of the file is open: its line feed is owed
    uint8_t pending;            // the holder's record is pending
    uint8_t read_flag;          // non-advancing READ flag of formatted sequential I/O
    uint8_t output_flag;        // flag of the formatted record writer
};

static_assert(offsetof(for_file_entry, next) == 0);
static_assert(offsetof(for_file_entry, prev) == 8);
static_assert(offsetof(for_file_entry, name) == 16);
static_assert(offsetof(for_file_entry, holder) == 24);
static_assert(offsetof(for_file_entry, bucket) == 40);
static_assert(offsetof(for_file_entry, units) == 44);
static_assert(offsetof(for_file_entry, line_flags) == 48);
static_assert(offsetof(for_file_entry, pending) == 50);
static_assert(offsetof(for_file_entry, read_flag) == 51);
static_assert(offsetof(for_file_entry, output_flag) == 52);

// One bucket of for__file_info_hash_table.
struct for_file_bucket {
    for_file_entry *head;
    uint32_t lock;              // zeroed at start-up, not otherwise used
};

static_assert(offsetof(for_file_bucket, lock) == 8);
static_assert(sizeof(for_file_bucket) == 16);

namespace kestle::file_table {
inline constexpr int buckets = 521;
}
