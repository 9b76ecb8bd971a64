// The IEEE module procedures: the flag, halting and underflow procedures
// for the LOGICAL kinds other than the default, the rounding-code
// comparisons, and the support inquiries.

#include "intrinsics/ieee_state.h"
#include "kestle/ieee.h"

using namespace kestle::ieee;

namespace {

// Exports thin entry points over the shared IEEE state services, which do the work on the
// floating-point registers. Logicals coming in pass through logical, and those stored through a
// pointer go out through store_logical, so all kinds follow one rule for truth. The comparisons
// and support inquiries touch no floating-point state and return -1 or 0 directly. Since -1 has
// its low bit set, and that is the bit logical tests, these results can be passed back in as
// arguments.
constexpr int32_t yes = -1;
constexpr int32_t no = 0;

// L is deduced from the value pointer, and store_logical writes its full width: 8 bytes for the k8
// entry, 1 for k1. A code that matches no single entry of flag_table, such as 0 or 3, stores
// false.
template <class L>
void get_flag(const int32_t *flag, L *value) {
    store_logical(value, flag_signaling(*flag));
}
// Unlike get_flag, halting treats the code as a mask on the state word, so a combined code such as
// 3 stores true when either of its two traps is enabled.
template <class L>
void get_halting(const int32_t *flag, L *value) {
    store_logical(value, halting(*flag));
}

}  // namespace

void ieee_exceptions_mp_for_ieee_get_flag_k1_(const int32_t *flag, int8_t *value) { get_flag(flag, value); }
void ieee_exceptions_mp_for_ieee_get_flag_k2_(const int32_t *flag, int16_t *value) { get_flag(flag, value); }
void ieee_exceptions_mp_for_ieee_get_flag_k8_(const int32_t *flag, int64_t *value) { get_flag(flag, value); }
// Only the low bit of the first byte decides: 3 sets the flag, 2 clears it. An unknown flag code
// changes nothing.
void ieee_exceptions_mp_for_ieee_set_flag_k1_(const int32_t *flag, const int8_t *value) {
    set_flag(*flag, logical(value));
}
// The wider kinds are also judged by their first byte, so on this little-endian platform a 16-bit
// 256 counts as false.
void ieee_exceptions_mp_for_ieee_set_flag_k2_(const int32_t *flag, const int16_t *value) {
    set_flag(*flag, logical(value));
}
void ieee_exceptions_mp_for_ieee_set_flag_k8_(const int32_t *flag, const int64_t *value) {
    set_flag(*flag, logical(value));
}

void ieee_exceptions_mp_for_ieee_get_halting_mode_k1_(const int32_t *flag, int8_t *value) { get_halting(flag, value); }
void ieee_exceptions_mp_for_ieee_get_halting_mode_k2_(const int32_t *flag, int16_t *value) { get_halting(flag, value); }
void ieee_exceptions_mp_for_ieee_get_halting_mode_k8_(const int32_t *flag, int64_t *value) { get_halting(flag, value); }
// The change goes through install, which moves pending x87 flags into MXCSR before it unmasks
// their traps. Turning halting on therefore does not trap on an x87 flag raised earlier.
void ieee_exceptions_mp_for_ieee_set_halting_mode_k1_(const int32_t *flag, const int8_t *value) {
    set_halting(*flag, logical(value));
}
void ieee_exceptions_mp_for_ieee_set_halting_mode_k2_(const int32_t *flag, const int16_t *value) {
    set_halting(*flag, logical(value));
}
void ieee_exceptions_mp_for_ieee_set_halting_mode_k8_(const int32_t *flag, const int64_t *value) {
    set_halting(*flag, logical(value));
}

// Gradual is the inverse of the flush-to-zero bit in the state word: bit clear stores -1, bit set
// stores 0.
void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k1_(int8_t *gradual) { store_logical(gradual, underflow_gradual()); }
void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k2_(int16_t *gradual) { store_logical(gradual, underflow_gradual()); }
void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k4_(int32_t *gradual) { store_logical(gradual, underflow_gradual()); }
void ieee_arithmetic_mp_for_ieee_get_underflow_mode_k8_(int64_t *gradual) { store_logical(gradual, underflow_gradual()); }
// This reads the state word, changes its flush-to-zero bit and installs the result, so the enabled
// traps carry over.
void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k1_(const int8_t *gradual) { set_underflow_gradual(logical(gradual)); }
void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k2_(const int16_t *gradual) { set_underflow_gradual(logical(gradual)); }
void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k4_(const int32_t *gradual) { set_underflow_gradual(logical(gradual)); }
void ieee_arithmetic_mp_for_ieee_set_underflow_mode_k8_(const int64_t *gradual) { set_underflow_gradual(logical(gradual)); }

// Codes are compared as plain integers without a range check, so two equal codes outside the four
// standard modes still give -1.
int32_t ieee_arithmetic_mp_for_ieee_round_eq_(const int32_t *a, const int32_t *b) { return *a == *b ? yes : no; }
int32_t ieee_arithmetic_mp_for_ieee_round_neq_(const int32_t *a, const int32_t *b) { return *a != *b ? yes : no; }

// The parameters of the fixed inquiries from here on are unnamed and never read, so the answer
// depends on neither the flag code nor the kind of the argument.
int32_t ieee_exceptions_mp_for_ieee_support_flag_(const int32_t *, const void *) { return yes; }
int32_t ieee_exceptions_mp_for_ieee_support_flag_all_(const int32_t *) { return yes; }
int32_t ieee_exceptions_mp_for_ieee_support_halting_(const int32_t *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_datatype_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_datatype_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_denormal_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_denormal_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_subnormal_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_subnormal_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_divide_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_divide_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_inf_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_inf_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_io_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_io_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_nan_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_nan_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_sqrt_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_sqrt_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_standard_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_standard_all_(void) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_underflow_control_(const void *) { return yes; }
int32_t ieee_arithmetic_mp_for_ieee_support_underflow_control_all_(void) { return yes; }

// True for the codes of IEEE_NEAREST, IEEE_DOWN, IEEE_UP and IEEE_TO_ZERO.
int32_t ieee_arithmetic_mp_for_ieee_support_rounding_all_(const int32_t *code) {
    // Both ends are included, and the test relies on the four constants being consecutive.
    return *code >= round_nearest && *code <= round_to_zero ? yes : no;
}
// The second argument is ignored, so the answer rests on the code alone.
int32_t ieee_arithmetic_mp_for_ieee_support_rounding_(const int32_t *code, const void *) {
    return ieee_arithmetic_mp_for_ieee_support_rounding_all_(code);
}
