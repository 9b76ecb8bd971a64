// The IEEE and ISO_FORTRAN_ENV module constants and markers as compiled
// code reaches them (by symbol), the support inquiries, and every entry
// name of the IEEE state and classification procedures.

#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <vector>

#include "kestle/ieee.h"

namespace {

// Looks the module constants, markers and procedures up by name in the running program, as a
// linker would, and checks their values, sizes and presence. symbol() turns a name into an
// address, or null when the name is not exported, and words() copies integers from that address.
// The inquiries are the exception: they are called through the header's declarations, where -1
// means true. Nothing here changes the floating-point state, so all of it runs in the test
// process.
void *symbol(const char *name) {
    // A null file name gives a handle on the main program, through which dlsym also searches the
    // libraries loaded with it. The static opens it once, on the first call, and it stays open. A
    // name defined in the executable is found only if it is in the dynamic symbol table.
    static void *self = dlopen(nullptr, RTLD_NOW);
    return dlsym(self, name);
}

// Copies n 32-bit words from a symbol. A missing symbol gives an empty vector, so callers see a
// wrong size instead of a crash. The symbol's own size is not consulted, so n must not go past its
// storage.
std::vector<int32_t> words(const char *name, size_t n) {
    const auto *p = static_cast<const int32_t *>(symbol(name));
    if (p == nullptr) return {};
    return std::vector<int32_t>(p, p + n);
}

TEST(IeeeModuleData, ConstantsHaveTheirValues) {
    struct Scalar {
        const char *name;
        int32_t value;
    };
    // The exception codes and the feature codes are single bits and can be combined, 1 to 16 and 1
    // to 1024. The rounding and class codes are consecutive numbers. The denormal and subnormal
    // names are two spellings of one class and must share a value, 6 for positive and 7 for
    // negative.
    const Scalar scalars[] = {
        {"ieee_exceptions_mp_ieee_underflow_", 1},       {"ieee_exceptions_mp_ieee_overflow_", 2},
        {"ieee_exceptions_mp_ieee_divide_by_zero_", 4},  {"ieee_exceptions_mp_ieee_invalid_", 8},
        {"ieee_exceptions_mp_ieee_inexact_", 16},        {"ieee_arithmetic_mp_ieee_nearest_", 0},
        {"ieee_arithmetic_mp_ieee_down_", 1},            {"ieee_arithmetic_mp_ieee_up_", 2},
        {"ieee_arithmetic_mp_ieee_to_zero_", 3},         {"ieee_arithmetic_mp_ieee_other_", 4},
        {"ieee_arithmetic_mp_ieee_away_", 5},            {"ieee_arithmetic_mp_ieee_signaling_nan_", 0},
        {"ieee_arithmetic_mp_ieee_quiet_nan_", 1},       {"ieee_arithmetic_mp_ieee_positive_inf_", 2},
        {"ieee_arithmetic_mp_ieee_negative_inf_", 3},    {"ieee_arithmetic_mp_ieee_positive_normal_", 4},
        {"ieee_arithmetic_mp_ieee_negative_normal_", 5}, {"ieee_arithmetic_mp_ieee_positive_denormal_", 6},
        {"ieee_arithmetic_mp_ieee_positive_subnormal_", 6}, {"ieee_arithmetic_mp_ieee_negative_denormal_", 7},
        {"ieee_arithmetic_mp_ieee_negative_subnormal_", 7}, {"ieee_arithmetic_mp_ieee_positive_zero_", 8},
        {"ieee_arithmetic_mp_ieee_negative_zero_", 9},   {"ieee_arithmetic_mp_ieee_other_value_", 10},
        {"ieee_features_mp_ieee_datatype_", 1},          {"ieee_features_mp_ieee_denormal_", 2},
        {"ieee_features_mp_ieee_divide_", 4},            {"ieee_features_mp_ieee_halting_", 8},
        {"ieee_features_mp_ieee_inexact_flag_", 16},     {"ieee_features_mp_ieee_inf_", 32},
        {"ieee_features_mp_ieee_invalid_flag_", 64},     {"ieee_features_mp_ieee_nan_", 128},
        {"ieee_features_mp_ieee_rounding_", 256},        {"ieee_features_mp_ieee_sqrt_", 512},
        {"ieee_features_mp_ieee_underflow_flag_", 1024},
    };
    for (const Scalar &s : scalars) {
        // Each constant is a 4-byte value in an 8-byte slot, so two words are read: the first
        // holds the value and the second must be zero. For ieee_exceptions_mp_ieee_inexact_ that
        // is 16, 0.
        const std::vector<int32_t> w = words(s.name, 2);
        // This one is fatal because the lines below index the vector and need the address to
        // exist.
        ASSERT_EQ(w.size(), 2u) << s.name;
        EXPECT_EQ(w[0], s.value) << s.name;
        EXPECT_EQ(w[1], 0) << s.name << ": its 8-byte slot";
        Dl_info info{};
        void *entry = nullptr;
        // dladdr1 works back from the address to the symbol table entry and returns 0 when it
        // finds no match. The entry gives the size recorded for the symbol, which the value alone
        // cannot show.
        ASSERT_NE(dladdr1(symbol(s.name), &info, &entry, RTLD_DL_SYMENT), 0);
        EXPECT_EQ(static_cast<const ElfW(Sym) *>(entry)->st_size, 8u) << s.name;
    }
    // For arrays the elements lie next to each other, 4 bytes each, without the padding that the
    // scalars have.
    struct Array {
        const char *name;
        std::vector<int32_t> values;
    };
    // The order counts, as the vectors are compared element by element: ieee_all begins with the
    // three usual exceptions and then adds underflow and inexact, so its codes do not rise
    // steadily.
    const Array arrays[] = {
        {"ieee_exceptions_mp_ieee_usual_", {2, 4, 8}},
        {"ieee_exceptions_mp_ieee_all_", {2, 4, 8, 1, 16}},
        {"iso_fortran_env_mp_real_kinds_", {4, 8, 16}},
        {"iso_fortran_env_mp_integer_kinds_", {1, 2, 4, 8}},
        {"iso_fortran_env_mp_logical_kinds_", {1, 2, 4, 8}},
        {"iso_fortran_env_mp_character_kinds_", {1}},
    };
    // An array that is not exported fails here as well, since its empty vector cannot equal a list
    // with at least one value.
    for (const Array &a : arrays) EXPECT_EQ(words(a.name, a.values.size()), a.values) << a.name;
    // The header's declarations name the same storage.
    EXPECT_EQ(symbol("ieee_exceptions_mp_ieee_all_"), static_cast<const void *>(ieee_exceptions_mp_ieee_all_));
    // Reads a constant through its C++ declaration, so a name or type in the header that does not
    // fit the stored value would show here.
    EXPECT_EQ(ieee_features_mp_ieee_underflow_flag_, 1024);
}

// These names contain a dot, so no C++ identifier can spell them and a lookup by string is the way
// to reach them.
TEST(IeeeModuleData, MarkersReturn) {
    for (const char *name :
         {"iso_fortran_env._", "ieee_exceptions._", "ieee_arithmetic._", "ieee_features._", "iso_c_binding._"}) {
        void *p = symbol(name);
        // Fatal, because the next line would otherwise call through a null pointer.
        ASSERT_NE(p, nullptr) << name;
        // There is no result to compare; the check is that the call comes back. A marker that
        // crashed would take the whole test process with it.
        reinterpret_cast<void (*)()>(p)();
    }
}

// The answer has to be exactly -1, the value used for true here; another nonzero value would fail.
TEST(IeeeSupport, EveryInquiryButRoundingIsTrue) {
    const float x = 1.0f;
    // 8 is the invalid exception, the same code as ieee_exceptions_mp_ieee_invalid_ in the table
    // above.
    const int32_t flag = 8;
    EXPECT_EQ(ieee_exceptions_mp_for_ieee_support_flag_(&flag, &x), -1);
    EXPECT_EQ(ieee_exceptions_mp_for_ieee_support_flag_all_(&flag), -1);
    EXPECT_EQ(ieee_exceptions_mp_for_ieee_support_halting_(&flag), -1);
    // The inquiries fall into two shapes: those that take the address of a value of the kind asked
    // about, and the _all_ forms without an argument. Putting them in arrays of one pointer type
    // makes the compiler check every signature, and the two lists cover the same ten subjects.
    int32_t (*const with_x[])(const void *) = {
        ieee_arithmetic_mp_for_ieee_support_datatype_, ieee_arithmetic_mp_for_ieee_support_denormal_,
        ieee_arithmetic_mp_for_ieee_support_subnormal_, ieee_arithmetic_mp_for_ieee_support_divide_,
        ieee_arithmetic_mp_for_ieee_support_inf_,      ieee_arithmetic_mp_for_ieee_support_io_,
        ieee_arithmetic_mp_for_ieee_support_nan_,      ieee_arithmetic_mp_for_ieee_support_sqrt_,
        ieee_arithmetic_mp_for_ieee_support_standard_, ieee_arithmetic_mp_for_ieee_support_underflow_control_,
    };
    int32_t (*const all[])(void) = {
        ieee_arithmetic_mp_for_ieee_support_datatype_all_, ieee_arithmetic_mp_for_ieee_support_denormal_all_,
        ieee_arithmetic_mp_for_ieee_support_subnormal_all_, ieee_arithmetic_mp_for_ieee_support_divide_all_,
        ieee_arithmetic_mp_for_ieee_support_inf_all_,      ieee_arithmetic_mp_for_ieee_support_io_all_,
        ieee_arithmetic_mp_for_ieee_support_nan_all_,      ieee_arithmetic_mp_for_ieee_support_sqrt_all_,
        ieee_arithmetic_mp_for_ieee_support_standard_all_, ieee_arithmetic_mp_for_ieee_support_underflow_control_all_,
    };
    for (auto f : with_x) EXPECT_EQ(f(&x), -1);
    for (auto f : all) EXPECT_EQ(f(), -1);
}

// Checks presence only; no procedure in the list is called. A new entry belongs both in the list
// and in the count below.
TEST(IeeeNames, EveryEntryIsExported) {
    const char *const names[] = {
        "__for_ieee_get_flag_", "__for_ieee_set_flag_", "__for_ieee_get_halting_mode_",
        "__for_ieee_set_halting_mode_", "__for_ieee_get_status_", "__for_ieee_set_status_",
        "__for_ieee_store_env_", "__for_ieee_restore_env_", "__for_ieee_get_modes_", "__for_ieee_set_modes_",
        "__for_ieee_get_rounding_mode_", "__for_ieee_get_rounding_mode_radix_", "__for_ieee_set_rounding_mode_",
        "__for_ieee_set_rounding_mode_radix_", "ieee_dump_fp_status_info",
        "ieee_exceptions_mp_for_ieee_get_flag_k1_", "ieee_exceptions_mp_for_ieee_get_flag_k2_",
        "ieee_exceptions_mp_for_ieee_get_flag_k8_", "ieee_exceptions_mp_for_ieee_set_flag_k1_",
        "ieee_exceptions_mp_for_ieee_set_flag_k2_", "ieee_exceptions_mp_for_ieee_set_flag_k8_",
        "ieee_exceptions_mp_for_ieee_get_halting_mode_k1_", "ieee_exceptions_mp_for_ieee_get_halting_mode_k2_",
        "ieee_exceptions_mp_for_ieee_get_halting_mode_k8_", "ieee_exceptions_mp_for_ieee_set_halting_mode_k1_",
        "ieee_exceptions_mp_for_ieee_set_halting_mode_k2_", "ieee_exceptions_mp_for_ieee_set_halting_mode_k8_",
        "ieee_arithmetic_mp_for_ieee_get_underflow_mode_k1_", "ieee_arithmetic_mp_for_ieee_get_underflow_mode_k2_",
        "ieee_arithmetic_mp_for_ieee_get_underflow_mode_k4_", "ieee_arithmetic_mp_for_ieee_get_underflow_mode_k8_",
        "ieee_arithmetic_mp_for_ieee_set_underflow_mode_k1_", "ieee_arithmetic_mp_for_ieee_set_underflow_mode_k2_",
        "ieee_arithmetic_mp_for_ieee_set_underflow_mode_k4_", "ieee_arithmetic_mp_for_ieee_set_underflow_mode_k8_",
        "ieee_arithmetic_mp_for_ieee_round_eq_", "ieee_arithmetic_mp_for_ieee_round_neq_",
        "ieee_exceptions_mp_for_ieee_support_flag_", "ieee_exceptions_mp_for_ieee_support_flag_all_",
        "ieee_exceptions_mp_for_ieee_support_halting_", "ieee_arithmetic_mp_for_ieee_support_datatype_",
        "ieee_arithmetic_mp_for_ieee_support_datatype_all_", "ieee_arithmetic_mp_for_ieee_support_denormal_",
        "ieee_arithmetic_mp_for_ieee_support_denormal_all_", "ieee_arithmetic_mp_for_ieee_support_subnormal_",
        "ieee_arithmetic_mp_for_ieee_support_subnormal_all_", "ieee_arithmetic_mp_for_ieee_support_divide_",
        "ieee_arithmetic_mp_for_ieee_support_divide_all_", "ieee_arithmetic_mp_for_ieee_support_inf_",
        "ieee_arithmetic_mp_for_ieee_support_inf_all_", "ieee_arithmetic_mp_for_ieee_support_io_",
        "ieee_arithmetic_mp_for_ieee_support_io_all_", "ieee_arithmetic_mp_for_ieee_support_nan_",
        "ieee_arithmetic_mp_for_ieee_support_nan_all_", "ieee_arithmetic_mp_for_ieee_support_sqrt_",
        "ieee_arithmetic_mp_for_ieee_support_sqrt_all_", "ieee_arithmetic_mp_for_ieee_support_standard_",
        "ieee_arithmetic_mp_for_ieee_support_standard_all_", "ieee_arithmetic_mp_for_ieee_support_underflow_control_",
        "ieee_arithmetic_mp_for_ieee_support_underflow_control_all_",
        "ieee_arithmetic_mp_for_ieee_support_rounding_", "ieee_arithmetic_mp_for_ieee_support_rounding_all_",
        "for_fp_class_s_", "for_fp_class_t_", "for_fp_class_x_", "for_is_nan_s_", "for_is_nan_t_", "for_is_nan_x_",
        "ieee_arithmetic_mp_for_ieee_class_k4_", "ieee_arithmetic_mp_for_ieee_class_k8_",
        "ieee_arithmetic_mp_for_ieee_class_k16_", "ieee_arithmetic_mp_for_ieee_class_eq_",
        "ieee_arithmetic_mp_for_ieee_class_neq_", "ieee_arithmetic_mp_for_ieee_is_nan_k4_",
        "ieee_arithmetic_mp_for_ieee_is_nan_k8_", "ieee_arithmetic_mp_for_ieee_is_nan_k16_",
        "ieee_arithmetic_mp_for_ieee_is_negative_k4_", "ieee_arithmetic_mp_for_ieee_is_negative_k8_",
        "ieee_arithmetic_mp_for_ieee_is_negative_k16_", "ieee_arithmetic_mp_for_ieee_is_normal_k4_",
        "ieee_arithmetic_mp_for_ieee_is_normal_k8_", "ieee_arithmetic_mp_for_ieee_is_normal_k16_",
        "ieee_arithmetic_mp_for_ieee_is_finite_k4_", "ieee_arithmetic_mp_for_ieee_is_finite_k8_",
        "ieee_arithmetic_mp_for_ieee_is_finite_k16_", "ieee_arithmetic_mp_for_ieee_signbit_k4_",
        "ieee_arithmetic_mp_for_ieee_signbit_k8_", "ieee_arithmetic_mp_for_ieee_signbit_k16_",
        "ieee_arithmetic_mp_for_ieee_value_k4_", "ieee_arithmetic_mp_for_ieee_value_k8_",
        "ieee_arithmetic_mp_for_ieee_value_k16_",
    };
    // The sum follows the order of the list: 14 names that begin with __for_ieee_, the dump
    // procedure, 47 for flags, halting, underflow, rounding comparison and support, and 29 for
    // classification and values. It makes 91, so a name dropped by accident is noticed even though
    // the lookups that remain would all succeed.
    EXPECT_EQ(std::size(names), 14u + 1 + 47 + 29);
    // Not fatal, so that one run reports every name that cannot be found.
    for (const char *n : names) EXPECT_NE(symbol(n), nullptr) << n;
}

}  // namespace
