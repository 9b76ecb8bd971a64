// control_flags: the 64-bit option word that compiled code passes to every
// statement entry.  Bits 32 to 63 count only when cf_upper_valid (bit 31) is
// set; read them through cf_upper() so that an invalid upper word reads as 0.
#pragma once

#include <cstdint>

namespace kestle::cf {

inline constexpr uint64_t bit(unsigned n) { return uint64_t{1} << n; }

inline constexpr uint64_t err_handled        = bit(0);   // ERR= or IOSTAT= present
inline constexpr uint64_t end_handled        = bit(1);   // END= present
inline constexpr uint64_t char_format        = bit(3);   // format is {length, text}
inline constexpr uint64_t delete_no_recnum   = bit(4);   // DELETE without REC=
inline constexpr uint64_t endfile_record     = bit(7);   // compatibility end-of-file record
inline constexpr unsigned convert_code_shift = 8;        // bits 8-15: CONVERT code
inline constexpr uint64_t convert_code_mask  = uint64_t{0xFF} << convert_code_shift;
inline constexpr uint64_t big_endian         = bit(16);
inline constexpr uint64_t standard_semantics = bit(18);
inline constexpr uint64_t advance_given      = bit(19);  // the first item is the ADVANCE= value
inline constexpr uint64_t size_given         = bit(20);  // then the SIZE= variable (formatted READ)
inline constexpr uint64_t eor_handled        = bit(21);  // EOR= present
inline constexpr uint64_t fmt_option_22      = bit(22);
inline constexpr uint64_t fmt_option_23      = bit(23);
inline constexpr uint64_t coerce_types       = bit(24);  // item types via coercion table
inline constexpr uint64_t ignore_output_conv = bit(25);  // message 63 is not an error
inline constexpr uint64_t unit_option_26     = bit(26);
inline constexpr uint64_t compat_dialect     = bit(27);
inline constexpr uint64_t unit_option_28     = bit(28);
inline constexpr uint64_t length_byte_blocked = bit(29);
inline constexpr uint64_t nonzero_true       = bit(30);  // logical truth: any non-zero value
inline constexpr uint64_t upper_valid        = bit(31);
inline constexpr uint64_t unit_option_32     = bit(32);
inline constexpr uint64_t unit_option_33     = bit(33);
inline constexpr uint64_t unit_option_34     = bit(34);
inline constexpr uint64_t unit_option_35     = bit(35);
inline constexpr uint64_t has_key_list       = bit(36);  // key_desc/key_args follow
inline constexpr uint64_t list_input_option  = bit(37);
inline constexpr uint64_t stop_reports_ieee  = bit(38);
inline constexpr uint64_t unit_option_39     = bit(39);
inline constexpr uint64_t converter_option_40 = bit(40); // passed to the value converters
inline constexpr uint64_t unit_option_41     = bit(41);
inline constexpr uint64_t unit_option_42     = bit(42);
inline constexpr uint64_t close_report_unconnected = bit(43);
inline constexpr uint64_t stmt_option_45     = bit(45);
inline constexpr uint64_t stmt_option_46     = bit(46);

// The effective word: the upper half reads as 0 unless bit 31 says it is valid.
inline constexpr uint64_t effective(uint64_t flags) {
    return (flags & upper_valid) ? flags : (flags & 0xFFFFFFFFu);
}

inline constexpr bool has(uint64_t flags, uint64_t b) { return (effective(flags) & b) != 0; }

}  // namespace kestle::cf
