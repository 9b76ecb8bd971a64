// The cotangent of the three kinds, 1/tan (REAL(4) computed in REAL(8) and
// rounded once), and REAL(16) to an INTEGER(4) power: powq with the
// exponent, which every binary128 holds exactly, as its real power.

#include <quadmath.h>

#include <cmath>
#include <cstdint>

#include "kestle/math.h"
#include "support/export_alias.h"

float cotf(float x) { return static_cast<float>(1.0 / tan(static_cast<double>(x))); }
double cot(double x) { return 1.0 / tan(x); }
__float128 __cotq(__float128 x) { return 1 / tanq(x); }

__float128 __powiq(__float128 x, int32_t n) { return powq(x, static_cast<__float128>(n)); }

KESTLE_EXPORT_BOUND(cotf)
KESTLE_EXPORT_BOUND(cot)
KESTLE_EXPORT_BOUND(__cotq)
KESTLE_EXPORT_BOUND(__powiq)
