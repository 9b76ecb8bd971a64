// The open-file table: the formatted units connected to one file share one
// entry, found by the file's name.

#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/units.h"

for_file_bucket for__file_info_hash_table[kestle::file_table::buckets] = {};

namespace {

// Up to eight bytes as a little-endian number; missing bytes count as zero.
uint64_t little_endian(const char *p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && i < 8; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
}

// The hashed part of a long name skips up to eight leading bytes (its
// directories differ least there); short parts hash their own bytes only.
int bucket_of(const char *name, size_t n) {
    const size_t skip = n > 16 ? (n - 16 < 8 ? n - 16 : 8) : 0;
    const char *part = name + skip;
    const size_t len = n - skip;
    uint64_t h = little_endian(part, len);
    if (len > 8) h ^= little_endian(part + len - 8, 8);
    const auto folded = static_cast<int32_t>(static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32));
    return abs(folded % kestle::file_table::buckets);
}

int32_t new_entry(const char *name, size_t n, int bucket, for_file_entry **out) {
    void *mem = nullptr;
    int32_t r = for__get_vm(sizeof(for_file_entry), 0, &mem);
    if (r != 0) return r;
    void *copy = nullptr;
    r = for__get_vm(static_cast<int64_t>(n + 1), 0, &copy);
    if (r != 0) {
        for__free_vm(mem);
        return r;
    }
    memcpy(copy, name, n + 1);
    auto *e = static_cast<for_file_entry *>(mem);
    memset(e, 0, sizeof *e);
    e->name = static_cast<char *>(copy);
    e->bucket = bucket;
    e->units = 1;
    *out = e;
    return 0;
}

}  // namespace

int32_t for__add_to_lf_table(LUB *lub) {
    const char *name = lub->lub_a_file_name;
    if (name == nullptr) return 0;
    const size_t n = strlen(name);
    const int b = bucket_of(name, n);
    for_file_entry **link = &for__file_info_hash_table[b].head;
    for_file_entry *prev = nullptr;
    for (; *link != nullptr; prev = *link, link = &(*link)->next) {
        const int c = strcmp((*link)->name, name);
        if (c == 0) {
            lub->lub_a_file_entry = *link;
            ++(*link)->units;
            return 0;
        }
        if (c > 0) break;
    }
    for_file_entry *e = nullptr;
    const int32_t r = new_entry(name, n, b, &e);
    if (r != 0) return r;
    e->next = *link;
    e->prev = prev;
    if (e->next != nullptr) e->next->prev = e;
    *link = e;
    lub->lub_a_file_entry = e;
    return 0;
}

int32_t for__rm_from_lf_table(LUB *lub) {
    for_file_entry *e = lub->lub_a_file_entry;
    if (e == nullptr) return 0;
    // The unit no longer points at the entry, and the entry no longer at the
    // unit: a unit that leaves must not stay the holder of a pending record.
    lub->lub_a_file_entry = nullptr;
    if (e->holder == lub) {
        e->holder = nullptr;
        e->pending = 0;
    }
    if (--e->units > 0) return 0;
    if (e->prev != nullptr) e->prev->next = e->next;
    else for__file_info_hash_table[e->bucket].head = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    for__free_vm(e->name);
    for__free_vm(e);
    return 0;
}
