// What the integer intrinsics share: one description per integer kind, and
// the loads and stores of arguments that compiled code may place at any byte
// address.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

}  // namespace kestle::ints
