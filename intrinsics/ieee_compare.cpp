// The quiet and signaling IEEE comparisons of the three real kinds.  They
// differ only in the NaNs that raise invalid: a signaling NaN for the quiet
// forms, any NaN for the signaling ones.  The flag is set without a trap
// whatever the halting mode, and no other flag is raised.

#include <cstdint>

#include "intrinsics/ieee_arith.h"
#include "intrinsics/ieee_state.h"
#include "kestle/ieee.h"

namespace {

using namespace kestle::ieee_ops;

// Used as a template argument, so each entry point fixes its relation at compile time.
enum class rel { eq, ne, gt, ge, lt, le };

// Ordered operands only, so that the comparison itself raises nothing.
template <rel R, class T>
int32_t relation(T x, T y) {
    // R is constant in each instantiation, so a single case applies. A true relation converts to
    // 1, and zeros of opposite sign compare equal.
    switch (R) {
    case rel::eq: return x == y;
    case rel::ne: return x != y;
    case rel::gt: return x > y;
    case rel::ge: return x >= y;
    case rel::lt: return x < y;
    case rel::le: return x <= y;
    }
    // Reached by none of the six relations; it only gives the function a return after the switch.
    return 0;
}

// REAL(16) through the support library's relations, whose answer comes
// back as it is.
template <rel R>
int32_t relation(__float128 x, __float128 y) {
    // For two __float128 operands both templates fit, and this one is chosen because it is the
    // more specialized. Without it compare would silently use the built-in operators for REAL(16).
    switch (R) {
    case rel::eq: return __eqq(&x, &y);
    case rel::ne: return __neq(&x, &y);
    case rel::gt: return __gtq(&x, &y);
    case rel::ge: return __geq(&x, &y);
    case rel::lt: return __ltq(&x, &y);
    case rel::le: return __leq(&x, &y);
    }
    return 0;
}

// A NaN is signaling when its leading fraction bit is clear. The is_nan test must stay, since that
// bit is also clear in 1.0 and in the infinities. For float the mask is 1 << 22 = 0x00400000:
// 0x7FA00000 gives 0 and is signaling, 0x7FC00000 does not and is quiet.
template <class T>
bool is_signaling_nan(T x) {
    using L = layout<T>;
    return is_nan(x) && (bits_of(x) & (typename L::bits{1} << (L::fraction_bits - 1))) == 0;
}

// Handles NaNs completely before any relation is evaluated. That order matters: the processor's
// ordering comparisons may raise invalid even for a quiet NaN, which would spoil the quiet forms,
// and relation expects ordered operands.
template <rel R, bool signaling, class T>
int32_t compare(const T *xp, const T *yp) {
    const T x = *xp, y = *yp;
    if (is_nan(x) || is_nan(y)) {
        // The signaling forms set the flag for whichever NaN brought control here. The quiet forms
        // must look at both operands, since a quiet NaN in x may be paired with a signaling one in
        // y.
        if (signaling || is_signaling_nan(x) || is_signaling_nan(y))
            kestle::ieee::set_flag(kestle::ieee::flag_invalid, true);
        // With a NaN on either side the operands are unordered, so every relation is false except
        // ne. Comparing a NaN with itself therefore gives 0 for eq and 1 for ne, whether or not
        // the flag was set.
        return R == rel::ne ? 1 : 0;
    }
    // Both operands are ordered from here on, infinities included, so +Inf > 1.0 gives 1 in the
    // usual way.
    return relation<R>(x, y);
}

}  // namespace

// The quiet entries pass false for signaling; the kind follows from the pointer type, which also
// decides the relation overload used.
int32_t __for_ieee_quiet_eq_k4_(const float *x, const float *y) { return compare<rel::eq, false>(x, y); }
int32_t __for_ieee_quiet_eq_k8_(const double *x, const double *y) { return compare<rel::eq, false>(x, y); }
int32_t __for_ieee_quiet_eq_k16_(const __float128 *x, const __float128 *y) { return compare<rel::eq, false>(x, y); }
// For ordered operands ne is the opposite of eq, and it stays so for NaNs only because compare
// answers 1 for it there.
int32_t __for_ieee_quiet_ne_k4_(const float *x, const float *y) { return compare<rel::ne, false>(x, y); }
int32_t __for_ieee_quiet_ne_k8_(const double *x, const double *y) { return compare<rel::ne, false>(x, y); }
int32_t __for_ieee_quiet_ne_k16_(const __float128 *x, const __float128 *y) { return compare<rel::ne, false>(x, y); }
// The ordering relations are not each other's opposites once a NaN is involved: gt and le both
// give 0, so neither can be computed by negating the other.
int32_t __for_ieee_quiet_gt_k4_(const float *x, const float *y) { return compare<rel::gt, false>(x, y); }
int32_t __for_ieee_quiet_gt_k8_(const double *x, const double *y) { return compare<rel::gt, false>(x, y); }
int32_t __for_ieee_quiet_gt_k16_(const __float128 *x, const __float128 *y) { return compare<rel::gt, false>(x, y); }
int32_t __for_ieee_quiet_ge_k4_(const float *x, const float *y) { return compare<rel::ge, false>(x, y); }
int32_t __for_ieee_quiet_ge_k8_(const double *x, const double *y) { return compare<rel::ge, false>(x, y); }
int32_t __for_ieee_quiet_ge_k16_(const __float128 *x, const __float128 *y) { return compare<rel::ge, false>(x, y); }
int32_t __for_ieee_quiet_lt_k4_(const float *x, const float *y) { return compare<rel::lt, false>(x, y); }
int32_t __for_ieee_quiet_lt_k8_(const double *x, const double *y) { return compare<rel::lt, false>(x, y); }
int32_t __for_ieee_quiet_lt_k16_(const __float128 *x, const __float128 *y) { return compare<rel::lt, false>(x, y); }
int32_t __for_ieee_quiet_le_k4_(const float *x, const float *y) { return compare<rel::le, false>(x, y); }
int32_t __for_ieee_quiet_le_k8_(const double *x, const double *y) { return compare<rel::le, false>(x, y); }
int32_t __for_ieee_quiet_le_k16_(const __float128 *x, const __float128 *y) { return compare<rel::le, false>(x, y); }

// The signaling entries differ only in passing true, so their results equal the quiet ones for the
// same operands and just the invalid flag can differ. A quiet NaN against 1.0 gives 0 from both eq
// forms, but sets invalid only here.
int32_t __for_ieee_signaling_eq_k4_(const float *x, const float *y) { return compare<rel::eq, true>(x, y); }
int32_t __for_ieee_signaling_eq_k8_(const double *x, const double *y) { return compare<rel::eq, true>(x, y); }
int32_t __for_ieee_signaling_eq_k16_(const __float128 *x, const __float128 *y) { return compare<rel::eq, true>(x, y); }
// The result 1 for a NaN operand does not spare the flag: invalid is set first and the answer
// returned afterwards.
int32_t __for_ieee_signaling_ne_k4_(const float *x, const float *y) { return compare<rel::ne, true>(x, y); }
int32_t __for_ieee_signaling_ne_k8_(const double *x, const double *y) { return compare<rel::ne, true>(x, y); }
int32_t __for_ieee_signaling_ne_k16_(const __float128 *x, const __float128 *y) { return compare<rel::ne, true>(x, y); }
int32_t __for_ieee_signaling_gt_k4_(const float *x, const float *y) { return compare<rel::gt, true>(x, y); }
int32_t __for_ieee_signaling_gt_k8_(const double *x, const double *y) { return compare<rel::gt, true>(x, y); }
int32_t __for_ieee_signaling_gt_k16_(const __float128 *x, const __float128 *y) { return compare<rel::gt, true>(x, y); }
int32_t __for_ieee_signaling_ge_k4_(const float *x, const float *y) { return compare<rel::ge, true>(x, y); }
int32_t __for_ieee_signaling_ge_k8_(const double *x, const double *y) { return compare<rel::ge, true>(x, y); }
int32_t __for_ieee_signaling_ge_k16_(const __float128 *x, const __float128 *y) { return compare<rel::ge, true>(x, y); }
int32_t __for_ieee_signaling_lt_k4_(const float *x, const float *y) { return compare<rel::lt, true>(x, y); }
int32_t __for_ieee_signaling_lt_k8_(const double *x, const double *y) { return compare<rel::lt, true>(x, y); }
int32_t __for_ieee_signaling_lt_k16_(const __float128 *x, const __float128 *y) { return compare<rel::lt, true>(x, y); }
int32_t __for_ieee_signaling_le_k4_(const float *x, const float *y) { return compare<rel::le, true>(x, y); }
int32_t __for_ieee_signaling_le_k8_(const double *x, const double *y) { return compare<rel::le, true>(x, y); }
// A REAL(16) NaN is settled in compare as for the other kinds, so the support library's relation
// sees only ordered values.
int32_t __for_ieee_signaling_le_k16_(const __float128 *x, const __float128 *y) { return compare<rel::le, true>(x, y); }
