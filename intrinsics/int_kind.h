// What the integer intrinsics share: one description per integer kind, the
// loads and stores of arguments that compiled code may place at any byte
// address, and the shifts both families of bit entries give alike.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kestle/intrinsics.h"

namespace kestle::ints {

// INTEGER(1), (2) and (4) come back in a 32-bit result word, INTEGER(8) in a
// 64-bit one.
template <class S>
using result_t = std::conditional_t<(sizeof(S) < 8), int32_t, int64_t>;

template <class S>
inline constexpr int bits = static_cast<int>(sizeof(S) * CHAR_BIT);

// Arguments are read and written bytewise: an INTEGER(4) or (8) argument
// need not be aligned, and only its own bytes are touched.
template <class T>
inline T load(const T *p) {
    T v;
    memcpy(&v, static_cast<const void *>(p), sizeof v);
    return v;
}

template <class T>
inline void store(T *p, T v) {
    memcpy(static_cast<void *>(p), &v, sizeof v);
}

// The n bits of a value, zero-extended: every bit operation works on these
// in 64 bits, so no shift count ever reaches the width of the type shifted.
template <class S>
inline uint64_t bits_of(S v) {
    return static_cast<std::make_unsigned_t<S>>(v);
}

// The low n bits of a 64-bit word as a value of the kind, widened with its
// sign to the result word.
template <class S>
inline result_t<S> to_result(uint64_t v) {
    return static_cast<S>(static_cast<std::make_unsigned_t<S>>(v));
}

// ISHFT: a logical shift either way, zeros entering; 0 once |SHIFT| >= n.
template <class S>
inline result_t<S> ishft(const S *i, const S *shift) {
    const int64_t s = load(shift);
    if (s <= -bits<S> || s >= bits<S>) return 0;
    return to_result<S>(s >= 0 ? bits_of(load(i)) << s : bits_of(load(i)) >> -s);
}

// ISHFTC: the low SIZE bits rotated left by SHIFT modulo SIZE (a negative
// SHIFT turns right), the bits above them kept; I itself when SIZE is
// outside 1 to n.
template <class S>
inline result_t<S> ishftc(const S *i, const S *shift_at, const S *size_at) {
    const S v = load(i);
    const int64_t shift = load(shift_at), size = load(size_at);
    if (size < 1 || size > bits<S>) return v;
    const int width = static_cast<int>(size);
    const int s = static_cast<int>((shift % size + size) % size);
    if (s == 0) return v;
    const uint64_t x = bits_of(v);
    const uint64_t m = for_bit_mask[width];
    return to_result<S>((x & ~m) | (x & m) >> (width - s) | ((x & m) << s & m));
}

}  // namespace kestle::ints
