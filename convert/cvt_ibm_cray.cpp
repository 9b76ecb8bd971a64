// Conversions between IEEE single and double and the IBM hexadecimal short
// and long and the Cray 64-bit formats.  Every one of them rounds to
// nearest-even under an option word of 0.

#include "convert/cvt_foreign_engine.h"

KESTLE_FOREIGN_CONVERSION(cvt_ibm_short_to_ieee_single, CVT_IBM_SHORT_TO_IEEE_SINGLE, ibm_short, ieee_single)
KESTLE_FOREIGN_CONVERSION(cvt_ibm_long_to_ieee_double, CVT_IBM_LONG_TO_IEEE_DOUBLE, ibm_long, ieee_double)
KESTLE_FOREIGN_CONVERSION(cvt_cray_to_ieee_single, CVT_CRAY_TO_IEEE_SINGLE, cray_64, ieee_single)
KESTLE_FOREIGN_CONVERSION(cvt_cray_to_ieee_double, CVT_CRAY_TO_IEEE_DOUBLE, cray_64, ieee_double)

KESTLE_FOREIGN_CONVERSION(cvt_ieee_single_to_ibm_short, CVT_IEEE_SINGLE_TO_IBM_SHORT, ieee_single, ibm_short)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_double_to_ibm_long, CVT_IEEE_DOUBLE_TO_IBM_LONG, ieee_double, ibm_long)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_single_to_cray, CVT_IEEE_SINGLE_TO_CRAY, ieee_single, cray_64)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_double_to_cray, CVT_IEEE_DOUBLE_TO_CRAY, ieee_double, cray_64)
