// Conversions between IEEE single and double and the VAX F, D, G and H
// formats.  Into VAX, an option word of 0 rounds half away from zero, the
// rounding native to those formats; out of VAX, to nearest-even.

#include "convert/cvt_foreign_engine.h"

KESTLE_FOREIGN_CONVERSION(cvt_vax_f_to_ieee_single, CVT_VAX_F_TO_IEEE_SINGLE, vax_f, ieee_single)
KESTLE_FOREIGN_CONVERSION(cvt_vax_d_to_ieee_double, CVT_VAX_D_TO_IEEE_DOUBLE, vax_d, ieee_double)
KESTLE_FOREIGN_CONVERSION(cvt_vax_g_to_ieee_double, CVT_VAX_G_TO_IEEE_DOUBLE, vax_g, ieee_double)
KESTLE_FOREIGN_CONVERSION(cvt_vax_h_to_ieee_double, CVT_VAX_H_TO_IEEE_DOUBLE, vax_h, ieee_double)

KESTLE_FOREIGN_CONVERSION(cvt_ieee_single_to_vax_f, CVT_IEEE_SINGLE_TO_VAX_F, ieee_single, vax_f)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_double_to_vax_d, CVT_IEEE_DOUBLE_TO_VAX_D, ieee_double, vax_d)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_double_to_vax_g, CVT_IEEE_DOUBLE_TO_VAX_G, ieee_double, vax_g)
KESTLE_FOREIGN_CONVERSION(cvt_ieee_double_to_vax_h, CVT_IEEE_DOUBLE_TO_VAX_H, ieee_double, vax_h)
