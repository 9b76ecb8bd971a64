// A model of the bit operations that works one bit at a time, independent
// of the masks and shifts the library uses; and the argument values both
// families of bit entries are swept over.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace bitmodel {

// Result kind of the bit entries: one-, two- and four-byte integers come back as int32_t,
// eight-byte ones as int64_t.
template <class S>
using R = std::conditional_t<(sizeof(S) < 8), int32_t, int64_t>;

template <class S>
constexpr int nbits = static_cast<int>(sizeof(S) * 8);

// A position outside 0 .. n-1 reads as a zero bit, which lets model_ishft fill vacated positions
// without a case of its own.
template <class S>
bool bit(S v, int64_t k) {
    return k >= 0 && k < nbits<S> && ((static_cast<uint64_t>(static_cast<std::make_unsigned_t<S>>(v)) >> k) & 1);
}

// Does not check k: callers must keep it within 0 .. n-1, since shifting a uint64_t by a negative
// count or by 64 or more is undefined.
template <class S>
S with_bit(S v, int64_t k, bool on) {
    uint64_t u = static_cast<std::make_unsigned_t<S>>(v);
    const uint64_t b = uint64_t{1} << k;
    u = on ? (u | b) : (u & ~b);
    return static_cast<S>(static_cast<std::make_unsigned_t<S>>(u));
}

template <class S>
S model_ibits(S v, int64_t pos, int64_t len) {
    const int n = nbits<S>;
    if (pos < 0 || len < 0 || pos + len > n) return v;
    S r = 0;
    for (int64_t k = 0; k < len; ++k) r = with_bit<S>(r, k, bit(v, pos + k));
    return r;
}

template <class S>
S model_ishft(S v, int64_t shift) {
    S r = 0;
    // Bit k comes from k - shift, so one loop serves both directions: for shift -2 bit 0 takes bit
    // 2, and the top two bits read past the end as zero, even for a negative v.
    for (int k = 0; k < nbits<S>; ++k) r = with_bit<S>(r, k, bit(v, k - shift));
    return r;
}

template <class S>
S model_ishftc(S v, int64_t shift, int64_t size) {
    if (size < 1 || size > nbits<S>) return v;
    S r = v;
    // Turns the shift into a left rotation of 0 .. size-1; % keeps the sign, so shift -1 with size
    // 4 gives (-1 + 4) % 4 = 3. Bits from size upward keep their value from r = v.
    const int64_t left = ((shift % size) + size) % size;
    for (int64_t k = 0; k < size; ++k) r = with_bit<S>(r, (k + left) % size, bit(v, k));
    return r;
}

template <class S>
S model_mvbits(S from, int64_t frompos, int64_t len, S to, int64_t topos) {
    const int n = nbits<S>;
    if (len < 1 || frompos < 0 || topos < 0 || frompos + len > n || topos + len > n) return to;
    for (int64_t k = 0; k < len; ++k) to = with_bit<S>(to, topos + k, bit(from, frompos + k));
    return to;
}

template <class S>
int model_count(S v, bool set) {
    int c = 0;
    for (int k = 0; k < nbits<S>; ++k) c += bit(v, k) == set;
    return c;
}

template <class S>
std::vector<S> sample_values() {
    std::vector<S> v = {0, 1, -1, 2, 6, 8, static_cast<S>(-16), std::numeric_limits<S>::min(),
                        std::numeric_limits<S>::max()};
    std::mt19937_64 rng(7 + sizeof(S));
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<S>(rng()));
    return v;
}

// Positions, lengths and shifts from -n-2 to 66, in the entry's kind.
template <class S>
std::vector<S> positions() {
    std::vector<S> p;
    for (int k = -nbits<S> - 2; k <= 66; ++k) p.push_back(static_cast<S>(k));
    return p;
}

}  // namespace bitmodel
