// The fields of a REAL(4), REAL(8) or REAL(16) value, one set of rules for
// the three kinds: the numeric-model and rounding specifics work on these.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestle::real {

template <class T>
struct traits;

template <>
struct traits<float> {
    using bits = uint32_t;
    static constexpr int precision = 24;   // p: significand bits, the leading one included
    static constexpr int exponent_bits = 8;
};
template <>
struct traits<double> {
    using bits = uint64_t;
    static constexpr int precision = 53;
    static constexpr int exponent_bits = 11;
};
template <>
struct traits<__float128> {
    using bits = unsigned __int128;
    static constexpr int precision = 113;
    static constexpr int exponent_bits = 15;
};

template <class T>
struct layout {
    using bits = typename traits<T>::bits;
    static constexpr int p = traits<T>::precision;
    static constexpr int fraction_bits = p - 1;
    static constexpr int exponent_max = (1 << traits<T>::exponent_bits) - 1;   // infinities and NaNs
    static constexpr int bias = exponent_max / 2;
    static constexpr bits fraction_mask = (bits{1} << fraction_bits) - 1;
    static constexpr bits sign_bit = bits{1} << (traits<T>::exponent_bits + fraction_bits);
    static constexpr bits magnitude_mask = sign_bit - 1;
};

template <class T>
typename traits<T>::bits bits_of(T x) {
    typename traits<T>::bits b;
    memcpy(&b, &x, sizeof b);
    return b;
}

template <class T>
T value_of(typename traits<T>::bits b) {
    T x;
    memcpy(&x, &b, sizeof x);
    return x;
}

template <class T>
int exponent_field(T x) {
    using L = layout<T>;
    return static_cast<int>((bits_of(x) & L::magnitude_mask) >> L::fraction_bits);
}

template <class T>
bool is_finite(T x) {
    return exponent_field(x) != layout<T>::exponent_max;
}

// The result of a numeric-model function whose argument is an infinity or
// a NaN: a NaN, as the standard has it (that NaN quieted, or a new one
// with invalid for an infinity).
template <class T>
T not_a_number(T x) {
    const bool nan = (bits_of(x) & layout<T>::fraction_mask) != 0;
    return nan ? x + x : x - x;
}

// The fraction field of a finite nonzero value, normalized: for a
// subnormal, the bits below its leading one moved up to the top of the
// field, as a multiplication by a power of two would leave them.
template <class T>
typename traits<T>::bits normal_fraction(T x) {
    using L = layout<T>;
    typename traits<T>::bits f = bits_of(x) & L::fraction_mask;
    if (exponent_field(x) != 0) return f;
    while ((f & (typename traits<T>::bits{1} << L::fraction_bits)) == 0) f <<= 1;
    return f & L::fraction_mask;
}

}  // namespace kestle::real
