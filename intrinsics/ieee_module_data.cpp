// The IEEE and ISO_FORTRAN_ENV module constants compiled code reads by
// symbol, and the modules' marker entries.  Written for the assembler: each
// scalar takes an 8-byte slot, arrays are packed 32-bit elements, the two
// constants of value 0 lie in zero-initialised storage, and the markers'
// names hold a period.

__asm__(R"(
    .pushsection .rodata
    .macro kestle_scalar name, value
    .globl \name
    .type \name, @object
    .size \name, 8
    .balign 8
\name:
    .long \value, 0
    .endm
    .macro kestle_array name, count, values:vararg
    .globl \name
    .type \name, @object
    .size \name, 4 * \count
    .balign 8
\name:
    .long \values
    .endm

    kestle_scalar ieee_exceptions_mp_ieee_underflow_, 1
    kestle_scalar ieee_exceptions_mp_ieee_overflow_, 2
    kestle_scalar ieee_exceptions_mp_ieee_divide_by_zero_, 4
    kestle_scalar ieee_exceptions_mp_ieee_invalid_, 8
    kestle_scalar ieee_exceptions_mp_ieee_inexact_, 16
    kestle_array ieee_exceptions_mp_ieee_usual_, 3, 2, 4, 8
    kestle_array ieee_exceptions_mp_ieee_all_, 5, 2, 4, 8, 1, 16

    kestle_scalar ieee_arithmetic_mp_ieee_down_, 1
    kestle_scalar ieee_arithmetic_mp_ieee_up_, 2
    kestle_scalar ieee_arithmetic_mp_ieee_to_zero_, 3
    kestle_scalar ieee_arithmetic_mp_ieee_other_, 4
    kestle_scalar ieee_arithmetic_mp_ieee_away_, 5

    kestle_scalar ieee_arithmetic_mp_ieee_quiet_nan_, 1
    kestle_scalar ieee_arithmetic_mp_ieee_positive_inf_, 2
    kestle_scalar ieee_arithmetic_mp_ieee_negative_inf_, 3
    kestle_scalar ieee_arithmetic_mp_ieee_positive_normal_, 4
    kestle_scalar ieee_arithmetic_mp_ieee_negative_normal_, 5
    kestle_scalar ieee_arithmetic_mp_ieee_positive_denormal_, 6
    kestle_scalar ieee_arithmetic_mp_ieee_positive_subnormal_, 6
    kestle_scalar ieee_arithmetic_mp_ieee_negative_denormal_, 7
    kestle_scalar ieee_arithmetic_mp_ieee_negative_subnormal_, 7
    kestle_scalar ieee_arithmetic_mp_ieee_positive_zero_, 8
    kestle_scalar ieee_arithmetic_mp_ieee_negative_zero_, 9
    kestle_scalar ieee_arithmetic_mp_ieee_other_value_, 10

    kestle_scalar ieee_features_mp_ieee_datatype_, 1
    kestle_scalar ieee_features_mp_ieee_denormal_, 2
    kestle_scalar ieee_features_mp_ieee_divide_, 4
    kestle_scalar ieee_features_mp_ieee_halting_, 8
    kestle_scalar ieee_features_mp_ieee_inexact_flag_, 16
    kestle_scalar ieee_features_mp_ieee_inf_, 32
    kestle_scalar ieee_features_mp_ieee_invalid_flag_, 64
    kestle_scalar ieee_features_mp_ieee_nan_, 128
    kestle_scalar ieee_features_mp_ieee_rounding_, 256
    kestle_scalar ieee_features_mp_ieee_sqrt_, 512
    kestle_scalar ieee_features_mp_ieee_underflow_flag_, 1024

    kestle_array iso_fortran_env_mp_real_kinds_, 3, 4, 8, 16
    kestle_array iso_fortran_env_mp_integer_kinds_, 4, 1, 2, 4, 8
    kestle_array iso_fortran_env_mp_logical_kinds_, 4, 1, 2, 4, 8
    kestle_array iso_fortran_env_mp_character_kinds_, 1, 1
    .purgem kestle_scalar
    .purgem kestle_array
    .popsection

    .pushsection .bss
    .globl ieee_arithmetic_mp_ieee_nearest_
    .type ieee_arithmetic_mp_ieee_nearest_, @object
    .size ieee_arithmetic_mp_ieee_nearest_, 8
    .balign 8
ieee_arithmetic_mp_ieee_nearest_:
    .zero 8
    .globl ieee_arithmetic_mp_ieee_signaling_nan_
    .type ieee_arithmetic_mp_ieee_signaling_nan_, @object
    .size ieee_arithmetic_mp_ieee_signaling_nan_, 8
ieee_arithmetic_mp_ieee_signaling_nan_:
    .zero 8
    .popsection

    .pushsection .text
    .macro kestle_marker name
    .globl \name
    .type \name, @function
\name:
    ret
    .size \name, . - \name
    .endm
    kestle_marker iso_fortran_env._
    kestle_marker ieee_exceptions._
    kestle_marker ieee_arithmetic._
    kestle_marker ieee_features._
    kestle_marker iso_c_binding._
    .purgem kestle_marker
    .popsection
)");
