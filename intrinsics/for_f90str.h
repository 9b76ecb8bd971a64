// What the character intrinsics share: operand lengths, blank scans a word
// at a time, and byte moves that accept empty operands.  No scan reads a
// byte outside its operand: internal files and user strings have no guard
// bytes after them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestle::str {

using byte = unsigned char;

inline constexpr byte blank = ' ';
inline constexpr uint64_t blank_word = 0x2020202020202020;

// A negative length is an empty operand, as the language defines it.
inline size_t length(int64_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }

inline const byte *bytes(const char *p) { return reinterpret_cast<const byte *>(p); }

inline uint64_t load_word(const byte *p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

static_assert(std::endian::native == std::endian::little, "the word scans read the first byte lowest");

// The first byte of a nonzero word of byte differences, in string order.
inline size_t first_set_byte(uint64_t w) { return static_cast<size_t>(std::countr_zero(w)) / 8; }

// The index of the first non-blank byte, or n when there is none.
inline size_t first_nonblank(const byte *p, size_t n) {
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const uint64_t w = load_word(p + i) ^ blank_word;
        if (w != 0) return i + first_set_byte(w);
    }
    while (i < n && p[i] == blank) ++i;
    return i;
}

// The length without trailing blanks.
inline size_t trimmed_length(const byte *p, size_t n) {
    while (n >= 8 && load_word(p + n - 8) == blank_word) n -= 8;
    while (n > 0 && p[n - 1] == blank) --n;
    return n;
}

// The index of the first byte where a and b differ, or n.  Up to 16 bytes
// two words that may overlap cover the operands, with no loop to leave.
inline size_t first_difference(const byte *a, const byte *b, size_t n) {
    if (n >= 8 && n <= 16) {
        const uint64_t head = load_word(a) ^ load_word(b);
        if (head != 0) return first_set_byte(head);
        const uint64_t tail = load_word(a + n - 8) ^ load_word(b + n - 8);
        return tail != 0 ? n - 8 + first_set_byte(tail) : n;
    }
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const uint64_t w = load_word(a + i) ^ load_word(b + i);
        if (w != 0) return i + first_set_byte(w);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Moves and fills that take an empty operand, whose address may be null.
inline void move_bytes(void *to, const void *from, size_t n) {
    if (n != 0) memmove(to, from, n);
}
inline void fill_bytes(void *to, byte value, size_t n) {
    if (n != 0) memset(to, value, n);
}

}  // namespace kestle::str
