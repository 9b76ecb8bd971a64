// The exact values behind the numeric-model tests: a real of any kind as a
// GMP rational, and a rational rounded to a kind by the kit's oracle.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/kit/exact_oracle.h"

namespace modeltest {

template <class T>
struct Format;
template <>
struct Format<float> {
    static constexpr int p = 24, bias = 127, exponent_max = 255;
    static constexpr kit::Binary binary = kit::Binary::b32;
};
template <>
struct Format<double> {
    static constexpr int p = 53, bias = 1023, exponent_max = 2047;
    static constexpr kit::Binary binary = kit::Binary::b64;
};
template <>
struct Format<__float128> {
    static constexpr int p = 113, bias = 16383, exponent_max = 32767;
    static constexpr kit::Binary binary = kit::Binary::b128;
};

// The 16 bytes of any kind's value (zero-extended), as two halves.
template <class T>
void halves(T x, uint64_t &low, uint64_t &high) {
    uint64_t b[2] = {0, 0};
    memcpy(b, &x, sizeof x);
    low = b[0];
    high = b[1];
}

template <class T>
T from_halves(uint64_t low, uint64_t high) {
    const uint64_t b[2] = {low, high};
    T x;
    memcpy(&x, b, sizeof x);
    return x;
}

inline mpq_class power_of_two(long k) {
    mpz_class one = 1;
    mpz_class p;
    mpz_mul_2exp(p.get_mpz_t(), one.get_mpz_t(), static_cast<mp_bitcnt_t>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// The exact value of a finite x.
template <class T>
mpq_class exact(T x) {
    using F = Format<T>;
    uint64_t low, high;
    halves(x, low, high);
    const int total = static_cast<int>(sizeof(T) * 8);
    const int fraction_bits = F::p - 1;
    // The whole value as one integer of `total` bits.
    mpz_class all = (mpz_class(static_cast<unsigned long>(high)) << 64) + mpz_class(static_cast<unsigned long>(low));
    const bool negative = mpz_tstbit(all.get_mpz_t(), total - 1) != 0;
    mpz_class fraction = all & ((mpz_class(1) << fraction_bits) - 1);
    const long e = mpz_class(all >> fraction_bits).get_si() & F::exponent_max;
    mpz_class significand = e == 0 ? fraction : fraction + (mpz_class(1) << fraction_bits);
    mpq_class v = mpq_class(significand) * power_of_two((e == 0 ? 1 : e) - F::bias - fraction_bits);
    return negative ? mpq_class(-v) : v;
}

// The model exponent of a nonzero rational: 0.5 <= |v| / 2^e < 1.
inline long model_exponent(const mpq_class &v) {
    const mpq_class a = abs(v);
    long e = static_cast<long>(mpz_sizeinbase(a.get_num_mpz_t(), 2)) -
             static_cast<long>(mpz_sizeinbase(a.get_den_mpz_t(), 2));
    while (a >= power_of_two(e)) ++e;
    while (a < power_of_two(e - 1)) --e;
    return e;
}

// v rounded to kind T in a direction, by the kit's oracle (through a
// hexadecimal text, which every dyadic rational has exactly).
template <class T>
T rounded(const mpq_class &v, kit::Round mode) {
    const mpz_class den = v.get_den();
    const long k = static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2)) - 1;   // den = 2^k
    const mpz_class num = abs(v.get_num());
    const std::string text = std::string(v < 0 ? "-" : "") + "0x" + num.get_str(16) + "p-" + std::to_string(k);
    const kit::BinaryBits b = kit::binary_of_decimal(Format<T>::binary, text.c_str(), mode, 16);
    return from_halves<T>(b.low, b.high);
}

template <class T>
std::string hex_bits(T x) {
    uint64_t low, high;
    halves(x, low, high);
    char s[40];
    snprintf(s, sizeof s, "%016llx%016llx", static_cast<unsigned long long>(high),
             static_cast<unsigned long long>(low));
    return s;
}

}  // namespace modeltest
