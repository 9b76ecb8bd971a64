// Classification of REAL(4), REAL(8) and REAL(16) values and values of a
// given class, on the bits alone: nothing reads or changes the
// floating-point state, and a signaling NaN raises nothing.

#include <cstdint>
#include <cstring>

#include "kestle/ieee.h"

using namespace kestle::ieee;

namespace {

// True is stored with all bits set, so every yes/no answer here is -1 or 0. The comparisons in
// intrinsics/ieee_compare.cpp give 1 or 0 instead, so the two results should not be tested against
// each other's true value.
constexpr int32_t yes = -1;
constexpr int32_t no = 0;

// The fields every test needs.
struct fields {
    bool negative;
    bool exponent_zero;
    bool exponent_ones;
    bool fraction_nonzero;
    bool quiet;   // the leading fraction bit
};

// Splits the raw bits by the widths given. Bits must be unsigned and exactly 1 + exponent_bits +
// fraction_bits wide, because the sign test shifts everything else out and takes what is left.
template <class Bits, int exponent_bits, int fraction_bits>
fields fields_of_word(Bits b) {
    // For float, with 8 and 23, fraction_mask is 0x007FFFFF and exponent_mask is 0xFF << 23 =
    // 0x7F800000.
    constexpr Bits fraction_mask = (Bits{1} << fraction_bits) - 1;
    constexpr Bits exponent_mask = ((Bits{1} << exponent_bits) - 1) << fraction_bits;
    // The order of the initialisers must follow the order of the members of fields. As an example,
    // 0x7FA00000 has all exponent bits set, a fraction of 0x200000 and bit 22 clear, so it comes
    // out as a NaN that is not quiet.
    return {(b >> (exponent_bits + fraction_bits)) != 0, (b & exponent_mask) == 0,
            (b & exponent_mask) == exponent_mask, (b & fraction_mask) != 0,
            ((b >> (fraction_bits - 1)) & 1) != 0};
}

fields fields_of(const float *x) {
    // Copying the bytes into an integer keeps the value out of floating-point operations, which
    // could signal on a NaN, and respects the aliasing rules.
    uint32_t b;
    memcpy(&b, x, sizeof b);
    return fields_of_word<uint32_t, 8, 23>(b);
}
fields fields_of(const double *x) {
    uint64_t b;
    memcpy(&b, x, sizeof b);
    return fields_of_word<uint64_t, 11, 52>(b);
}
fields fields_of(const __float128 *x) {
    unsigned __int128 b;
    memcpy(&b, x, sizeof b);
    return fields_of_word<unsigned __int128, 15, 112>(b);
}

// Relies on each negative class code being one above its positive partner, so the sign is simply
// added: 0x80000001 has a zero exponent and a nonzero fraction, giving 6 + 1 = 7, the negative
// subnormal. NaNs have no such pair and ignore the sign.
int32_t class_of(const fields &f) {
    const int32_t s = f.negative ? 1 : 0;
    if (f.exponent_ones) return f.fraction_nonzero ? (f.quiet ? class_quiet_nan : class_signaling_nan) : class_positive_inf + s;
    if (f.exponent_zero) return (f.fraction_nonzero ? class_positive_subnormal : class_positive_zero) + s;
    return class_positive_normal + s;
}

template <class T>
int32_t fp_class(const T *x) {
    return class_of(fields_of(x));
}
template <class T>
int32_t is_nan(const T *x) {
    // An exponent of all ones alone would also match the infinities; the nonzero fraction tells a
    // NaN from them.
    const fields f = fields_of(x);
    return f.exponent_ones && f.fraction_nonzero ? yes : no;
}
template <class T>
int32_t is_negative(const T *x) {
    // Above the NaN codes the negative classes are the odd ones: 3, 5, 7 and 9. The first test is
    // needed because the quiet NaN is code 1, also odd. Negative zero, 9, counts as negative.
    const int32_t c = fp_class(x);
    return c > class_quiet_nan && (c & 1) != 0 ? yes : no;
}
template <class T>
int32_t is_normal(const T *x) {
    // Both zeros count as normal here, while subnormals, infinities and NaNs do not.
    const int32_t c = fp_class(x);
    return c == class_positive_normal || c == class_negative_normal || c == class_positive_zero ||
                   c == class_negative_zero
               ? yes
               : no;
}
template <class T>
int32_t is_finite(const T *x) {
    // Normals, subnormals and zeros hold the consecutive codes 4 to 9, so one range test covers
    // them. Renumbering the classes would break it.
    const int32_t c = fp_class(x);
    return c >= class_positive_normal && c <= class_negative_zero ? yes : no;
}
template <class T>
int32_t signbit(const T *x) {
    // Reads the sign bit without the class, so a NaN with its sign set answers yes here but no in
    // is_negative.
    return fields_of(x).negative ? yes : no;
}

// IEEE_VALUE's bit patterns by class code 0 to 9: the NaNs, the
// infinities, -1 and +1, the largest subnormals and the zeros.
constexpr uint32_t value_bits_4[] = {0x7FA00000, 0x7FC00000, 0x7F800000, 0xFF800000, 0x3F800000,
                                     0xBF800000, 0x007FFFFF, 0x807FFFFF, 0,          0x80000000};
constexpr uint64_t value_bits_8[] = {0x7FF4000000000000, 0x7FF8000000000000, 0x7FF0000000000000,
                                     0xFFF0000000000000, 0x3FF0000000000000, 0xBFF0000000000000,
                                     0x000FFFFFFFFFFFFF, 0x800FFFFFFFFFFFFF, 0,
                                     0x8000000000000000};
// The low half comes first so that the struct matches a REAL(16) in little-endian memory and can
// be copied out whole.
struct quad_bits {
    uint64_t low, high;
};
// The largest subnormal sets all 112 fraction bits: 64 in low and the 48 below the exponent in
// high.
constexpr quad_bits value_bits_16[] = {
    {0, 0x7FFF400000000000},  {0, 0x7FFF800000000000}, {0, 0x7FFF000000000000},
    {0, 0xFFFF000000000000},  {0, 0x3FFF000000000000}, {0, 0xBFFF000000000000},
    {~0ull, 0x0000FFFFFFFFFFFF}, {~0ull, 0x8000FFFFFFFFFFFF}, {0, 0},
    {0, 0x8000000000000000},
};

// The row of a class code; other codes give +0.
template <class Row, size_t n>
Row value_row(const Row (&table)[n], int32_t code) {
    // A row of zero bits reads as +0 in every kind. Code 10, IEEE_OTHER_VALUE, is one past the
    // last row and takes this path.
    return code >= 0 && static_cast<size_t>(code) < n ? table[code] : Row{};
}

}  // namespace

int32_t for_fp_class_s_(const float *x) { return fp_class(x); }
int32_t for_fp_class_t_(const double *x) { return fp_class(x); }
int32_t for_fp_class_x_(const __float128 *x) { return fp_class(x); }
int32_t for_is_nan_s_(const float *x) { return is_nan(x); }
int32_t for_is_nan_t_(const double *x) { return is_nan(x); }
int32_t for_is_nan_x_(const __float128 *x) { return is_nan(x); }

// The class is stored through result and the same pointer is handed back, so the caller must
// supply the storage.
int32_t *ieee_arithmetic_mp_for_ieee_class_k4_(int32_t *result, const float *x) {
    *result = fp_class(x);
    return result;
}
int32_t *ieee_arithmetic_mp_for_ieee_class_k8_(int32_t *result, const double *x) {
    *result = fp_class(x);
    return result;
}
int32_t *ieee_arithmetic_mp_for_ieee_class_k16_(int32_t *result, const __float128 *x) {
    *result = fp_class(x);
    return result;
}
// Class values are compared as plain codes, so two NaNs of the same class are equal here although
// the numbers themselves never compare equal.
int32_t ieee_arithmetic_mp_for_ieee_class_eq_(const int32_t *a, const int32_t *b) { return *a == *b ? yes : no; }
int32_t ieee_arithmetic_mp_for_ieee_class_neq_(const int32_t *a, const int32_t *b) { return *a != *b ? yes : no; }

int32_t ieee_arithmetic_mp_for_ieee_is_nan_k4_(const float *x) { return is_nan(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_nan_k8_(const double *x) { return is_nan(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_nan_k16_(const __float128 *x) { return is_nan(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_negative_k4_(const float *x) { return is_negative(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_negative_k8_(const double *x) { return is_negative(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_negative_k16_(const __float128 *x) { return is_negative(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_normal_k4_(const float *x) { return is_normal(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_normal_k8_(const double *x) { return is_normal(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_normal_k16_(const __float128 *x) { return is_normal(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_finite_k4_(const float *x) { return is_finite(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_finite_k8_(const double *x) { return is_finite(x); }
int32_t ieee_arithmetic_mp_for_ieee_is_finite_k16_(const __float128 *x) { return is_finite(x); }
int32_t ieee_arithmetic_mp_for_ieee_signbit_k4_(const float *x) { return signbit(x); }
int32_t ieee_arithmetic_mp_for_ieee_signbit_k8_(const double *x) { return signbit(x); }
int32_t ieee_arithmetic_mp_for_ieee_signbit_k16_(const __float128 *x) { return signbit(x); }

// The first argument serves only to select the kind and is not read. The pattern is copied rather
// than converted, so that code 0 keeps its leading fraction bit clear and stays signaling.
float ieee_arithmetic_mp_for_ieee_value_k4_(const float *, const int32_t *code) {
    const uint32_t b = value_row(value_bits_4, *code);
    float v;
    memcpy(&v, &b, sizeof v);
    return v;
}
double ieee_arithmetic_mp_for_ieee_value_k8_(const double *, const int32_t *code) {
    const uint64_t b = value_row(value_bits_8, *code);
    double v;
    memcpy(&v, &b, sizeof v);
    return v;
}
// Every code stores its 16 bytes, +0 for a code outside 0-9 as the other
// kinds give.
void ieee_arithmetic_mp_for_ieee_value_k16_(__float128 *result, const __float128 *, const int32_t *code) {
    const quad_bits b = value_row(value_bits_16, *code);
    memcpy(result, &b, sizeof b);
}
