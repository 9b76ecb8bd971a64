// The tables through which unformatted transfers pick the conversion of an
// item: its floating format by type code, then the routine by direction,
// format and the unit's convert kind.  VAX H and IEEE quad items are never
// converted, nor IEEE single items on Cray units; FDX converts as VAX F/D
// and FGX as VAX F/G.

#include "kestle/cvt_foreign.h"
#include "kestle/types/items.h"

const int32_t forfloat_to_cvtfloat[28] = {
    cvtfloat_vax_f,    // 25 REAL(4) in VAX F form
    cvtfloat_ieee_s,   // 26 REAL(4)
    cvtfloat_none,     // 27
    cvtfloat_ieee_s,   // 28 COMPLEX(4)
    cvtfloat_ieee_s,   // 29 COMPLEX(4)
    cvtfloat_none,     // 30
    cvtfloat_vax_f,    // 31 COMPLEX(4) in VAX F form
    cvtfloat_none,  cvtfloat_none, cvtfloat_none, cvtfloat_none,   // 32 to 35
    cvtfloat_none,  cvtfloat_none, cvtfloat_none, cvtfloat_none,   // 36 to 39
    cvtfloat_ieee_t,   // 40 COMPLEX(8)
    cvtfloat_none,     // 41
    cvtfloat_vax_d,    // 42 COMPLEX(8) in VAX D form
    cvtfloat_vax_g,    // 43 COMPLEX(8) in VAX G form
    cvtfloat_ieee_t,   // 44 COMPLEX(8)
    cvtfloat_vax_d,    // 45 REAL(8) in VAX D form
    cvtfloat_vax_g,    // 46 REAL(8) in VAX G form
    cvtfloat_vax_h,    // 47 REAL(16) in VAX H form
    cvtfloat_ieee_t,   // 48 REAL(8)
    cvtfloat_none,     // 49
    cvtfloat_ieee_x,   // 50 REAL(16)
    cvtfloat_vax_h,    // 51 COMPLEX(16) in VAX H form
    cvtfloat_ieee_x,   // 52 COMPLEX(16)
};

static_assert(tc_vax_f == 25 && tc_real8 == 48 && tc_complex16 == 52);

// clang-format off
const cvt_routine cvt_read_routine[cvtfloat_count][convert_kind_count] = {
    //             native                    VAX F/G                   VAX F/D                   IBM                           Cray                     FDX                       FGX
    /* VAX F  */ {cvt_ieee_single_to_vax_f, nullptr,                  nullptr,                  nullptr,                      nullptr,                 nullptr,                  nullptr},
    /* VAX D  */ {cvt_ieee_double_to_vax_d, nullptr,                  nullptr,                  nullptr,                      nullptr,                 nullptr,                  nullptr},
    /* VAX G  */ {cvt_ieee_double_to_vax_g, nullptr,                  nullptr,                  nullptr,                      nullptr,                 nullptr,                  nullptr},
    /* VAX H  */ {nullptr,                  nullptr,                  nullptr,                  nullptr,                      nullptr,                 nullptr,                  nullptr},
    /* IEEE S */ {nullptr,                  cvt_vax_f_to_ieee_single, cvt_vax_f_to_ieee_single, cvt_ibm_short_to_ieee_single, nullptr,                 cvt_vax_f_to_ieee_single, cvt_vax_f_to_ieee_single},
    /* IEEE T */ {nullptr,                  cvt_vax_g_to_ieee_double, cvt_vax_d_to_ieee_double, cvt_ibm_long_to_ieee_double,  cvt_cray_to_ieee_double, cvt_vax_d_to_ieee_double, cvt_vax_g_to_ieee_double},
    /* IEEE X */ {nullptr,                  nullptr,                  nullptr,                  nullptr,                      nullptr,                 nullptr,                  nullptr},
};

const cvt_routine cvt_write_routine[convert_kind_count][cvtfloat_count] = {
    //              VAX F                     VAX D                     VAX G                     VAX H    IEEE S                        IEEE T                        IEEE X
    /* native  */ {cvt_vax_f_to_ieee_single, cvt_vax_d_to_ieee_double, cvt_vax_g_to_ieee_double, nullptr, nullptr,                      nullptr,                      nullptr},
    /* VAX F/G */ {nullptr,                  nullptr,                  nullptr,                  nullptr, cvt_ieee_single_to_vax_f,     cvt_ieee_double_to_vax_g,     nullptr},
    /* VAX F/D */ {nullptr,                  nullptr,                  nullptr,                  nullptr, cvt_ieee_single_to_vax_f,     cvt_ieee_double_to_vax_d,     nullptr},
    /* IBM     */ {nullptr,                  nullptr,                  nullptr,                  nullptr, cvt_ieee_single_to_ibm_short, cvt_ieee_double_to_ibm_long,  nullptr},
    /* Cray    */ {nullptr,                  nullptr,                  nullptr,                  nullptr, nullptr,                      cvt_ieee_double_to_cray,      nullptr},
    /* FDX     */ {nullptr,                  nullptr,                  nullptr,                  nullptr, cvt_ieee_single_to_vax_f,     cvt_ieee_double_to_vax_d,     nullptr},
    /* FGX     */ {nullptr,                  nullptr,                  nullptr,                  nullptr, cvt_ieee_single_to_vax_f,     cvt_ieee_double_to_vax_g,     nullptr},
};
// clang-format on
