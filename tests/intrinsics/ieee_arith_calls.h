// The IEEE arithmetic operations of each kind under one set of names,
// called as compiled code calls them (operands by address, a REAL(16)
// result through the address passed first), and the special values of
// each kind built from their bits.
#pragma once

#include <quadmath.h>

#include <cstdint>

#include "kestle/ieee.h"
#include "tests/intrinsics/model_oracle.h"

namespace arithtest {

// Lets one templated test body serve float, double and __float128. Ops turns calls by value into
// the calling form of each kind, and Special supplies operands and expected results that are
// awkward to write as literals, such as signaling NaNs and the smallest subnormal. same_bits then
// compares a result with what was expected, and kind_name labels the kind in messages. Ops has no
// general definition, so using it with another type fails to compile.
template <class T>
struct Ops;

// The parameters are by-value copies, so the addresses handed on are those of locals that live
// until the call returns, and the callee cannot reach the caller's variables.
template <>
struct Ops<float> {
    static float next_after(float x, float y) { return __for_ieee_next_after_k4_(&x, &y); }
    static float fma(float a, float b, float c) { return __for_ieee_fma_k4_(&a, &b, &c); }
    static float max_num(float x, float y) { return __for_ieee_max_num_k4_(&x, &y); }
    static float min_num(float x, float y) { return __for_ieee_min_num_k4_(&x, &y); }
    static float max_mag(float x, float y) { return __for_ieee_max_num_mag_k4_(&x, &y); }
    static float min_mag(float x, float y) { return __for_ieee_min_num_mag_k4_(&x, &y); }
    static float rem(float x, float y) { return __for_ieee_rem_k4_(&x, &y); }
    static float rint(float x) { return __for_ieee_rint_k4_(&x); }
    // This overload passes a rounding mode as an integer code; the one above passes none, so the
    // choice is left to the routine.
    static float rint(float x, int32_t code) { return __for_ieee_rint_k4_rndmode_(&x, &code); }
    // The two digits are the kinds of the operands: REAL(4) with INTEGER(4) here, hence k84 and
    // k164 in the other two.
    static float scalb(float x, int32_t i) { return __for_ieee_scalb_k44_(&x, &i); }
    static float logb(float x) { return ieee_arithmetic_mp_for_ieee_logb_k4_(&x); }
    static float next_up(float x) { return ieee_arithmetic_mp_for_ieee_next_up_k4_(&x); }
    static float next_down(float x) { return ieee_arithmetic_mp_for_ieee_next_down_k4_(&x); }
    static float copy_sign(float x, float y) { return ieee_arithmetic_mp_for_ieee_copy_sign_k4_(&x, &y); }
    static int32_t unordered(float x, float y) { return ieee_arithmetic_mp_for_ieee_unordered_k4_(&x, &y); }
};

template <>
struct Ops<double> {
    static double next_after(double x, double y) { return __for_ieee_next_after_k8_(&x, &y); }
    static double fma(double a, double b, double c) { return __for_ieee_fma_k8_(&a, &b, &c); }
    static double max_num(double x, double y) { return __for_ieee_max_num_k8_(&x, &y); }
    static double min_num(double x, double y) { return __for_ieee_min_num_k8_(&x, &y); }
    static double max_mag(double x, double y) { return __for_ieee_max_num_mag_k8_(&x, &y); }
    static double min_mag(double x, double y) { return __for_ieee_min_num_mag_k8_(&x, &y); }
    static double rem(double x, double y) { return __for_ieee_rem_k8_(&x, &y); }
    static double rint(double x) { return __for_ieee_rint_k8_(&x); }
    static double rint(double x, int32_t code) { return __for_ieee_rint_k8_rndmode_(&x, &code); }
    static double scalb(double x, int32_t i) { return __for_ieee_scalb_k84_(&x, &i); }
    static double logb(double x) { return ieee_arithmetic_mp_for_ieee_logb_k8_(&x); }
    static double next_up(double x) { return ieee_arithmetic_mp_for_ieee_next_up_k8_(&x); }
    static double next_down(double x) { return ieee_arithmetic_mp_for_ieee_next_down_k8_(&x); }
    static double copy_sign(double x, double y) { return ieee_arithmetic_mp_for_ieee_copy_sign_k8_(&x, &y); }
    static int32_t unordered(double x, double y) { return ieee_arithmetic_mp_for_ieee_unordered_k8_(&x, &y); }
};

// r is left unset before each call because the routine fills it through its first argument. A
// wrapper that passed the operands first would have one of them overwritten and return garbage.
template <>
struct Ops<__float128> {
    using Q = __float128;
    static Q next_after(Q x, Q y) { Q r; __for_ieee_next_after_k16_(&r, &x, &y); return r; }
    static Q fma(Q a, Q b, Q c) { Q r; __for_ieee_fma_k16_(&r, &a, &b, &c); return r; }
    static Q max_num(Q x, Q y) { Q r; __for_ieee_max_num_k16_(&r, &x, &y); return r; }
    static Q min_num(Q x, Q y) { Q r; __for_ieee_min_num_k16_(&r, &x, &y); return r; }
    static Q max_mag(Q x, Q y) { Q r; __for_ieee_max_num_mag_k16_(&r, &x, &y); return r; }
    static Q min_mag(Q x, Q y) { Q r; __for_ieee_min_num_mag_k16_(&r, &x, &y); return r; }
    static Q rem(Q x, Q y) { Q r; __for_ieee_rem_k16_(&r, &x, &y); return r; }
    static Q rint(Q x) { Q r; __for_ieee_rint_k16_(&r, &x); return r; }
    static Q rint(Q x, int32_t code) { Q r; __for_ieee_rint_k16_rndmode_(&r, &x, &code); return r; }
    static Q scalb(Q x, int32_t i) { Q r; __for_ieee_scalb_k164_(&r, &x, &i); return r; }
    static Q logb(Q x) { Q r; ieee_arithmetic_mp_for_ieee_logb_k16_(&r, &x); return r; }
    static Q next_up(Q x) { Q r; ieee_arithmetic_mp_for_ieee_next_up_k16_(&r, &x); return r; }
    static Q next_down(Q x) { Q r; ieee_arithmetic_mp_for_ieee_next_down_k16_(&r, &x); return r; }
    static Q copy_sign(Q x, Q y) { Q r; ieee_arithmetic_mp_for_ieee_copy_sign_k16_(&r, &x, &y); return r; }
    // The answer is an integer, so it comes back directly and no result address is passed, unlike
    // the other operations of this kind.
    static int32_t unordered(Q x, Q y) { return ieee_arithmetic_mp_for_ieee_unordered_k16_(&x, &y); }
};

// The special values of a kind, from their bits: the sign bit, then the
// exponent field, then the fraction; the fraction's top bit is the quiet bit.
template <class T>
struct Special {
    using F = modeltest::Format<T>;
    static constexpr int total = static_cast<int>(sizeof(T) * 8);
    // One less than the precision, because the leading bit of a normal number is implied and not
    // stored: 24 - 1 = 23 for REAL(4).
    static constexpr int fraction_bits = F::p - 1;

    // exponent field e, fraction bits "high part" (the 64 bits below the
    // exponent for REAL(16)) and low part, sign.
    static T make(bool negative, uint64_t e, uint64_t fraction_high, uint64_t fraction_low = 0) {
        // The branch must be settled at compile time: for REAL(16) the shifts in the other one, by
        // 112 and 127, would be too large for a 64-bit word.
        if constexpr (total == 128) {
            // The upper half holds 1 sign bit, 15 exponent bits and 48 fraction bits. The parts
            // are joined without masking, so e and fraction_high must fit their fields or they
            // spill into the neighbor.
            const uint64_t high = (negative ? 1ull << 63 : 0) | (e << 48) | fraction_high;
            return modeltest::from_halves<T>(fraction_low, high);
        } else {
            // For REAL(4) minus infinity this is 1 << 31 | 255 << 23, or 0xFF800000.
            const uint64_t word = (negative ? 1ull << (total - 1) : 0) | (e << fraction_bits) | fraction_high;
            return modeltest::from_halves<T>(word, 0);
        }
    }
    static uint64_t quiet_bit() { return total == 128 ? 1ull << 47 : 1ull << (fraction_bits - 1); }
    // For REAL(16) this covers only the 48 fraction bits of the upper half; the lower 64 are
    // passed to make separately.
    static uint64_t all_fraction() { return total == 128 ? (1ull << 48) - 1 : (1ull << fraction_bits) - 1; }

    static T inf(bool negative = false) { return make(negative, F::exponent_max, 0); }
    // In REAL(4) this is 0x7FC00005. The low bits differ from those of signaling_nan, so the two
    // stay distinct even if the latter is quieted.
    static T quiet_nan(bool negative = false) { return make(negative, F::exponent_max, quiet_bit() | 5); }
    // The fraction must not be zero, since with the quiet bit clear an empty one would make this
    // an infinity; REAL(4) gives 0x7F800003.
    static T signaling_nan(bool negative = false) { return make(negative, F::exponent_max, 3); }
    static T huge(bool negative = false) {
        // The largest finite value: the exponent just below the one kept for infinities and NaNs,
        // with every fraction bit set, as in 0x7F7FFFFF for REAL(4). REAL(16) needs its lower half
        // filled as well.
        return make(negative, F::exponent_max - 1, all_fraction(), total == 128 ? ~0ull : 0);
    }
    static T min_subnormal(bool negative = false) {
        // The lowest fraction bit of a REAL(16) is in the lower half, so the 1 goes there; as
        // fraction_high it would land 64 places too high.
        return total == 128 ? make(negative, 0, 0, 1) : make(negative, 0, 1);
    }
    static T zero(bool negative = false) { return make(negative, 0, 0); }
};

template <class T>
bool same_bits(T a, T b) {
    // Unlike ==, this tells -0 from +0 and finds a NaN equal to one with the same sign and
    // payload.
    return modeltest::hex_bits(a) == modeltest::hex_bits(b);
}

template <class T>
const char *kind_name() {
    // Goes by size alone, so whatever is neither 4 nor 8 bytes long is called REAL(16).
    return sizeof(T) == 4 ? "REAL(4)" : sizeof(T) == 8 ? "REAL(8)" : "REAL(16)";
}

}  // namespace arithtest
