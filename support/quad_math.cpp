// The math library's REAL(16) and COMPLEX(16) functions, each one call of
// the libquadmath function of its stem: same arguments, same result, same
// flags and errno.

#include <quadmath.h>

#include "kestle/support.h"
#include "support/export_alias.h"

// Gives libquadmath functions a second, exported name by handing the arguments over unchanged and
// returning what comes back, so there is no state and no order of calls. Each macro covers one
// argument shape and defines the function together with its export line. The functions whose shape
// fits no macro are written out by hand, each with its own export line after it.
#define KESTLE_QUAD_1(ours, theirs) \
    __float128 ours(__float128 x) { return theirs(x); } KESTLE_EXPORT_BOUND(ours)
#define KESTLE_QUAD_2(ours, theirs) \
    __float128 ours(__float128 x, __float128 y) { return theirs(x, y); } KESTLE_EXPORT_BOUND(ours)
// The integer comes first here and last in KESTLE_QUAD_SCALE.
#define KESTLE_QUAD_N(ours, theirs) \
    __float128 ours(int n, __float128 x) { return theirs(n, x); } KESTLE_EXPORT_BOUND(ours)
#define KESTLE_QUAD_SCALE(ours, theirs) \
    __float128 ours(__float128 x, int n) { return theirs(x, n); } KESTLE_EXPORT_BOUND(ours)
#define KESTLE_COMPLEX_1(ours, theirs) \
    __complex128 ours(__complex128 z) { return theirs(z); } KESTLE_EXPORT_BOUND(ours)

// The two names of a row can differ: __gammaq is tgammaq, the gamma function and not its
// logarithm. __nintq and __roundq share roundq, which takes halves away from zero (2.5 gives 3),
// while __rintq follows the rounding mode (2.5 gives 2 in round-to-nearest).
KESTLE_QUAD_1(__acosq, acosq)
KESTLE_QUAD_1(__acoshq, acoshq)
KESTLE_QUAD_1(__asinq, asinq)
KESTLE_QUAD_1(__asinhq, asinhq)
KESTLE_QUAD_1(__atanq, atanq)
KESTLE_QUAD_1(__atanhq, atanhq)
KESTLE_QUAD_1(__cbrtq, cbrtq)
KESTLE_QUAD_1(__ceilq, ceilq)
KESTLE_QUAD_1(__cosq, cosq)
KESTLE_QUAD_1(__coshq, coshq)
KESTLE_QUAD_1(__erfq, erfq)
KESTLE_QUAD_1(__erfcq, erfcq)
KESTLE_QUAD_1(__expq, expq)
KESTLE_QUAD_1(__exp2q, exp2q)
KESTLE_QUAD_1(__fabsq, fabsq)
KESTLE_QUAD_1(__floorq, floorq)
KESTLE_QUAD_1(__gammaq, tgammaq)
KESTLE_QUAD_1(__j0q, j0q)
KESTLE_QUAD_1(__j1q, j1q)
KESTLE_QUAD_1(__logq, logq)
KESTLE_QUAD_1(__log10q, log10q)
KESTLE_QUAD_1(__log2q, log2q)
KESTLE_QUAD_1(__nintq, roundq)
KESTLE_QUAD_1(__rintq, rintq)
KESTLE_QUAD_1(__roundq, roundq)
KESTLE_QUAD_1(__sinq, sinq)
KESTLE_QUAD_1(__sinhq, sinhq)
KESTLE_QUAD_1(__sqrtq, sqrtq)
KESTLE_QUAD_1(__tanq, tanq)
KESTLE_QUAD_1(__tanhq, tanhq)
KESTLE_QUAD_1(__truncq, truncq)
KESTLE_QUAD_1(__y0q, y0q)
KESTLE_QUAD_1(__y1q, y1q)

KESTLE_QUAD_2(__atan2q, atan2q)
KESTLE_QUAD_2(__fmodq, fmodq)
KESTLE_QUAD_2(__nextafterq, nextafterq)
KESTLE_QUAD_2(__powq, powq)
KESTLE_QUAD_2(__remainderq, remainderq)

KESTLE_QUAD_N(__jnq, jnq)
KESTLE_QUAD_N(__ynq, ynq)
KESTLE_QUAD_SCALE(__ldexpq, ldexpq)
KESTLE_QUAD_SCALE(__scalbnq, scalbnq)

__float128 __frexpq(__float128 x, int *exponent) { return frexpq(x, exponent); }
// The exponent goes out through the pointer: 8 returns 0.5 and stores 4.
KESTLE_EXPORT_BOUND(__frexpq)
long long __llrintq(__float128 x) { return llrintq(x); }
// This rounds in the current mode, as __rintq does, not as __nintq.
KESTLE_EXPORT_BOUND(__llrintq)

__float128 __cabsq(__complex128 z) { return cabsq(z); }
// The result is real, so KESTLE_COMPLEX_1 does not fit.
KESTLE_EXPORT_BOUND(__cabsq)
KESTLE_COMPLEX_1(__ccosq, ccosq)
KESTLE_COMPLEX_1(__ccoshq, ccoshq)
KESTLE_COMPLEX_1(__cexpq, cexpq)
KESTLE_COMPLEX_1(__clogq, clogq)
KESTLE_COMPLEX_1(__clog10q, clog10q)
KESTLE_COMPLEX_1(__csinq, csinq)
KESTLE_COMPLEX_1(__csinhq, csinhq)
KESTLE_COMPLEX_1(__csqrtq, csqrtq)
KESTLE_COMPLEX_1(__ctanq, ctanq)
KESTLE_COMPLEX_1(__ctanhq, ctanhq)
__complex128 __cpowq(__complex128 z, __complex128 w) { return cpowq(z, w); }
KESTLE_EXPORT_BOUND(__cpowq)
