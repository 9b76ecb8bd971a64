// Every mathematical specific of the three real kinds and their complex
// kinds is exported by the library under its name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kestle/math.h"

namespace {

// Checks that each listed entry point can be found at run time and that its address lies in the
// library itself. The test first finds out which file holds for_d_sin_a, then looks up the names
// one after another through the dynamic linker and compares the file behind each address with that
// one. Lookup by text means that a name missing from the export table fails here at run time, with
// its name in the message, instead of stopping the link.
const char *const names[] = {
    "for_r_abs_a", "for_r_fabs_a", "for_r_acos_a", "for_r_acosd_a", "for_r_asin_a", "for_r_asind_a",
    "for_r_atan_a", "for_r_atand_a", "for_r_atan2_a", "for_r_atan2d_a", "for_r_atan2d_v", "for_r_acosh_a",
    "for_r_asinh_a", "for_r_atanh_a", "for_r_besj0_a", "for_r_besj1_a", "for_r_besjn_a", "for_r_besy0_a",
    "for_r_besy1_a", "for_r_besyn_a", "for_r_cbrt_a", "for_r_cos_a", "for_r_cosd_a", "for_r_cosh_a",
    "for_r_cotan_a", "for_r_cotand_a", "for_r_dim_a", "for_r_erf_a", "for_r_erfc_a", "for_r_exp_a",
    "for_r_exp10_a", "for_r_log_a", "for_r_log10_a", "for_r_mod_a", "for_r_pow_a", "for_r_pow_v", "for_r_ipow_a",
    "for_r_ipow_v", "for_r_sign_a", "for_r_sin_a", "for_r_sind_a", "for_r_sinh_a", "for_r_sqrt_a",
    "for_r_dsqrt_a", "for_r_tan_a", "for_r_tand_a", "for_r_tanh_a", "for_r_cabs_a", "for_r_creal_a",
    "for_r_creal_v", "for_r_cimag_a", "for_c_conjg_a", "for_c_cos_a", "for_c_cos_v", "for_c_exp_a",
    "for_c_exp_v", "for_c_exp10_a", "for_c_exp10_v", "for_c_log_a", "for_c_log10_a", "for_c_sin_a",
    "for_c_sqrt_a", "for_c_tan_a", "for_d_abs_a", "for_d_fabs_a", "for_d_acos_a", "for_d_acosd_a",
    "for_d_asin_a", "for_d_asind_a", "for_d_atan_a", "for_d_atand_a", "for_d_atan2_a", "for_d_atan2d_a",
    "for_d_atan2d_v", "for_d_acosh_a", "for_d_asinh_a", "for_d_atanh_a", "for_d_besj0_a", "for_d_besj1_a",
    "for_d_besjn_a", "for_d_besy0_a", "for_d_besy1_a", "for_d_besyn_a", "for_d_cbrt_a", "for_d_cos_a",
    "for_d_cosd_a", "for_d_cosh_a", "for_d_cotan_a", "for_d_cotand_a", "for_d_dim_a", "for_d_erf_a",
    "for_d_erfc_a", "for_d_exp_a", "for_d_exp10_a", "for_d_log_a", "for_d_log10_a", "for_d_mod_a", "for_d_pow_a",
    "for_d_pow_v", "for_d_ipow_a", "for_d_ipow_v", "for_d_prod_a", "for_d_sign_a", "for_d_sin_a", "for_d_sind_a",
    "for_d_sinh_a", "for_d_sqrt_a", "for_d_tan_a", "for_d_tand_a", "for_d_tanh_a", "for_d_cabs_a",
    "for_d_cdabs_a", "for_d_creal_a", "for_d_creal_v", "for_d_cdimag_a", "for_cd_conjg_a", "for_cd_cos_a",
    "for_cd_cos_v", "for_cd_exp_a", "for_cd_exp_v", "for_cd_exp10_a", "for_cd_exp10_v", "for_cd_log_a",
    "for_cd_log10_a", "for_cd_sin_a", "for_cd_sqrt_a", "for_cd_tan_a", "for_q_abs_a", "for_q_fabs_a",
    "for_q_acos_a", "for_q_acosd_a", "for_q_asin_a", "for_q_asind_a", "for_q_atan_a", "for_q_atand_a",
    "for_q_atan2_a", "for_q_atan2d_a", "for_q_acosh_a", "for_q_asinh_a", "for_q_atanh_a", "for_q_besj0_a",
    "for_q_besj1_a", "for_q_besjn_a", "for_q_besjn_av", "for_q_besy0_a", "for_q_besy1_a", "for_q_besyn_a",
    "for_q_besyn_av", "for_q_cbrt_a", "for_q_ceil_a", "for_q_floor_a", "for_q_cos_a", "for_q_cosd_a",
    "for_q_cosh_a", "for_q_cot_a", "for_q_cotan_a", "for_q_cotand_a", "for_q_dim_a", "for_q_erf_a",
    "for_q_erfc_a", "for_q_exp_a", "for_q_exp2_a", "for_q_exp10_a", "for_q_frexp_a", "for_q_gamma_a",
    "for_q_ldexp_a", "for_q_ldexp_av", "for_q_log_a", "for_q_log2_a", "for_q_log10_a", "for_q_mod_a",
    "for_q_fmod_a", "for_q_pow_a", "for_q_ipow_a", "for_q_ipow_av", "for_q_kpow_a", "for_q_kpow_av",
    "for_q_prod_a", "for_q_sign_a", "for_q_sin_a", "for_q_sind_a", "for_q_sinh_a", "for_q_sqrt_a", "for_q_tan_a",
    "for_q_tand_a", "for_q_tanh_a", "for_q_cqabs_a", "for_q_cqreal_a", "for_q_cqreal_v", "for_q_cqimag_a",
    "for_q_cqimag_v", "for_cq_abs_a", "for_cq_conjg_a", "for_cq_conjg_v", "for_cq_cos_a", "for_cq_cosh_a",
    "for_cq_exp_a", "for_cq_exp10_a", "for_cq_log_a", "for_cq_log10_a", "for_cq_sin_a", "for_cq_sinh_a",
    "for_cq_sqrt_a", "for_cq_tan_a", "for_cq_tanh_a", "for_cq_pow_a", "for_cq_ipow_av", "for_cq_kpow_av",
};

// Asks dladdr which loaded object contains the address. A null address, an address in no loaded
// object, or a missing file name gives an empty string, so a failed dlsym needs no check of its
// own in the caller.
std::string file_of(const void *address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

TEST(MathNames, EveryEntryIsExportedByTheLibrary) {
    const std::string library = file_of(reinterpret_cast<const void *>(&for_d_sin_a));
    // This must stop the test: with an empty library name, a symbol that was not found would
    // compare equal and pass.
    ASSERT_NE(library.find("libkestle"), std::string::npos) << library;
    // The terms are the REAL(4), REAL(8) and REAL(16) groups, each with its complex kind, 208
    // names in all. Adding or dropping a name means changing its group's term.
    EXPECT_EQ(std::size(names), 63u + 64u + 81u);
    // A null path gives a handle on the program and the libraries loaded with it, so the lookup
    // sees what a linked program would see.
    void *self = dlopen(nullptr, RTLD_NOW);
    // A name defined first by some other loaded object would resolve there, and its file would
    // differ from the library's.
    for (const char *n : names) EXPECT_EQ(file_of(dlsym(self, n)), library) << n;
}

}  // namespace
