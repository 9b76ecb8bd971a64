// Message numbers and severities.  The texts live in the message table; the
// names here are for the numbers the library issues by name.  A later
// subsystem adds the numbers it issues to this list.
#pragma once

#include <cstdint>

enum severity : uint32_t {
    sev_plain   = 0,
    sev_info    = 1,
    sev_warning = 2,
    sev_error   = 3,
    sev_severe  = 4,   // ends the program when issued
};

namespace kestle::msg {

inline constexpr int success               = 0;
inline constexpr int not_fortran_specific  = 1;
inline constexpr int internal_check        = 8;    // "internal consistency check failure, file %s, line %d"
inline constexpr int eof_during_read       = 24;
inline constexpr int file_not_found        = 29;
inline constexpr int invalid_unit          = 32;
inline constexpr int recursive_io          = 40;
inline constexpr int insufficient_vm       = 41;
inline constexpr int invalid_argument      = 48;
inline constexpr int input_conversion      = 64;
inline constexpr int list_syntax           = 59;   // "list-directed I/O syntax error, unit %d, file %s"
inline constexpr int output_conversion     = 63;
inline constexpr int floating_invalid      = 65;
inline constexpr int keyboard_interrupt    = 69;
inline constexpr int integer_overflow      = 70;
inline constexpr int integer_divide_by_zero = 71;
inline constexpr int floating_underflow    = 74;
inline constexpr int process_killed        = 78;
inline constexpr int once_contention       = 152;  // never printed: the exit status of contention
inline constexpr int illegal_instruction   = 168;
inline constexpr int access_violation      = 174;
inline constexpr int bus_error             = 180;
inline constexpr int uninit_use            = 193;
inline constexpr int uninit_use_in         = 194;
inline constexpr int trap_count_inexact    = 296;
inline constexpr int trap_count_invalid    = 297;
inline constexpr int trap_count_overflow   = 298;
inline constexpr int trap_count_div0       = 299;
inline constexpr int trap_count_underflow  = 300;
inline constexpr int diag_buffer_overflow  = 399;
inline constexpr int carrier_plain         = 400;  // carriers of a caller-built text ("%s")
inline constexpr int carrier_info          = 401;
inline constexpr int carrier_warning       = 402;
inline constexpr int carrier_error         = 403;
inline constexpr int carrier_plain_tb      = 404;
inline constexpr int carrier_info_tb       = 405;
inline constexpr int carrier_warning_tb    = 406;
inline constexpr int carrier_error_tb      = 407;
inline constexpr int carrier_severe        = 408;
inline constexpr int header_plain          = 450;  // headers by severity: 450 + severity
inline constexpr int header_word           = 455;
inline constexpr int not_found             = 500;
inline constexpr int no_message_memory     = 501;
inline constexpr int no_message_buffer     = 503;
inline constexpr int newunit_exhausted     = 550;
inline constexpr int path_too_long         = 785;

// ---- units and the I/O status return ----
inline constexpr int too_many_records      = 27;   // "too many records in I/O statement, unit %d, file %s"
inline constexpr int close_error           = 28;   // "CLOSE error, unit %d, file %s"
inline constexpr int write_error           = 38;   // "error during write, unit %d, file %s"
inline constexpr int open_close_mismatch   = 46;
inline constexpr int fmt_recl_syntax       = 99;
inline constexpr int ufmt_recl_syntax      = 100;
inline constexpr int wrong_specifier       = 103;  // "incorrect %s specifier for connected file, ..."
inline constexpr int wrong_specifier_value = 104;
inline constexpr int blocksize_syntax      = 106;
inline constexpr int buffercount_syntax    = 107;
inline constexpr int udio_error            = 127;  // "User Defined I/O procedure returned error %d, message: '%.*s'"
inline constexpr int udio_iomsg_truncated  = 129;
inline constexpr int eor_during_read       = 268;
inline constexpr int unknown_file          = 513;  // "Unknown"
inline constexpr int close_unconnected     = 529;
inline constexpr int end_of_file           = 613;
inline constexpr int end_of_record         = 758;
inline constexpr int free_failed           = 762;  // "Error freeing internal data structure."

// ---- file names and the byte-order and terminator options of a connection ----
inline constexpr int file_name_error       = 43;   // the file name error of the open procedure (message 43)
inline constexpr int endian_syntax         = 96;   // "F_UFMTENDIAN environment variable was ignored:erroneous syntax"
inline constexpr int scratch_file_ignored  = 530;  // "FILE= specifier ignored when STATUS has value SCRATCH" (info)

// ---- opening a file and the attributes of a new connection ----
inline constexpr int access_denied         = 9;    // "permission to access file denied, unit %d, file %s"
inline constexpr int file_exists           = 10;   // "cannot overwrite existing file, unit %d, file %s"
inline constexpr int open_failure          = 30;   // "open failure, unit %d, file %s"
inline constexpr int inconsistent_recl     = 37;   // "inconsistent record length, unit %d, file %s"
inline constexpr int no_such_device        = 42;   // "no such device, unit %d, file %s"
inline constexpr int inconsistent_org      = 51;   // "inconsistent file organization, unit %d, file %s"
inline constexpr int cannot_stat           = 108;  // "cannot stat file, unit %d, file %s"
inline constexpr int recl_on_stream        = 112;  // "RECL= specifier may not be applied to stream access file, ..."
inline constexpr int threshold_syntax      = 119;  // "The FORT_BUFFERING_THRESHOLD environment variable has erroneous syntax"
inline constexpr int needs_seek            = 120;  // "operation requires seek ability, unit %d, file %s"
inline constexpr int file_locked           = 269;  // "Another process has this file locked for shared/exclusive use, ..."
inline constexpr int share_conflict        = 270;  // "A SHARE= lock request in an OPEN statement is incompatible with ..."
inline constexpr int segmented_recl        = 531;  // "SEGMENTED record length includes control bytes, must be greater than 4, ..."
inline constexpr int dialect_status        = 570;  // "illegal STATUS value"
inline constexpr int dialect_mode          = 571;  // "illegal MODE value"
inline constexpr int dialect_access        = 572;  // "illegal ACCESS value"
inline constexpr int dialect_blank         = 573;  // "illegal BLANK value"
inline constexpr int dialect_form          = 574;  // "illegal FORM value"
inline constexpr int dialect_recl_missing  = 577;  // "illegal record number"
inline constexpr int dialect_recl          = 581;  // "illegal RECL value"
inline constexpr int dialect_access_denied = 600;  // "access not allowed"
inline constexpr int dialect_file_exists   = 601;  // "file already exists"
inline constexpr int dialect_not_found     = 602;  // "file not found"
inline constexpr int too_many_files        = 603;  // "too many open files"
inline constexpr int dialect_position      = 748;  // "Illegal POSITION value"
inline constexpr int dialect_action        = 749;  // "Illegal ACTION value"
inline constexpr int dialect_delim_unformatted = 750;  // "DELIM= specifier not allowed for an UNFORMATTED file"
inline constexpr int dialect_delim         = 751;  // "Illegal DELIM value"
inline constexpr int dialect_pad_unformatted = 752;    // "PAD= specifier not allowed for an UNFORMATTED file"
inline constexpr int dialect_pad           = 753;  // "illegal PAD value"
inline constexpr int dialect_carriage      = 754;  // "illegal CARRIAGECONTROL value"
inline constexpr int recl_not_positive     = 769;  // "RECL value must be a positive number" (warning)

// ---- asynchronous transfer, WAIT and the file name prompt ----
inline constexpr int async_not_allowed     = 101;  // "Asynchronous data transfer statement is not allowed to this unit, ..."
inline constexpr int id_out_of_range       = 102;  // "ID value is out of range, unit %d, file %s"
inline constexpr int prompt_missing_name   = 523;  // "File name missing or blank - please enter file name"
inline constexpr int prompt_unit           = 524;  // "UNIT %d? "

// ---- the statement protocol: specifiers, items, the statement frame ----
inline constexpr int record_number_range   = 25;   // "record number outside range, unit %d, file %s"
inline constexpr int open_keyword_value    = 45;   // "keyword value error in OPEN statement, ..."
inline constexpr int write_readonly        = 47;   // "write to READONLY file, unit %d, file %s"
inline constexpr int stream_unopened       = 109;  // "... not allowed to an unopened unit, unit %d"
inline constexpr int stream_not_allowed    = 110;  // "stream data transfer statement is not allowed to this unit, ..."
inline constexpr int position_range        = 111;  // "position number is outside of the valid range, ..."
inline constexpr int unformatted_keyword   = 114;  // "A keyword was specified that is not allowed with unformatted I/O; ..."
inline constexpr int close_keyword_value   = 115;  // "keyword value error in a CLOSE statement, ..."
inline constexpr int io_keyword_value      = 116;  // "keyword value error in an I/O statement, ..."
inline constexpr int unformatted_on_formatted = 256;
inline constexpr int formatted_on_unformatted = 257;
inline constexpr int direct_on_keyed       = 258;
inline constexpr int sequential_on_direct  = 259;
inline constexpr int child_pos_rec         = 271;  // "a UDIO child routine may not use POS= or REC=, ..."
inline constexpr int direct_inconsistent   = 554;  // "direct I/O not consistent with OPEN options"
inline constexpr int pad_not_allowed       = 764;  // "PAD= specifier not allowed with 'f77rtl'" (info)
inline constexpr int mixed_access_iostat   = 31;   // the IOSTAT value of 110 and 256 to 259

// ---- edit-descriptor item conversion ----
inline constexpr int format_mismatch       = 61;   // "format/variable-type mismatch, unit %d, file %s"
inline constexpr int output_overflows_record = 66; // "output statement overflows record, unit %d, file %s"

// ---- compiled formats and the format interpreter ----
inline constexpr int format_syntax_at      = 58;   // "format syntax error at or near %.*s" (info)
inline constexpr int format_syntax         = 62;   // "syntax error in format, unit %d, file %s"
inline constexpr int vfe_value             = 68;   // "variable format expression value error, unit %d, file %s"
inline constexpr int unlimited_empty       = 181;  // "Unlimited-format-item is *(format-item-list). ..."

// ---- list-directed and namelist I/O ----
inline constexpr int mixed_file_access     = 31;   // "mixed file access modes, unit %d, file %s"
inline constexpr int inconsistent_rectype  = 44;   // "inconsistent record type, unit %d, file %s"
inline constexpr int too_much_data         = 67;   // the IOSTAT value of a WRITE to an internal file without records
inline constexpr int exceeds_recl          = 97;   // "write exceeds the record length of the file, unit %d, file %s"
inline constexpr int write_to_self         = 768;  // "Internal file write-to-self; undefined results" (warning)

// ---- namelist READ ----
inline constexpr int nml_syntax            = 17;   // "syntax error in NAMELIST input, unit %d, file %s"
inline constexpr int nml_too_many          = 18;   // "too many values for NAMELIST variable, unit %d, file %s"
inline constexpr int nml_bad_reference     = 19;   // "invalid reference to variable in NAMELIST input, unit %d, file %s"
inline constexpr int nml_position          = 514;  // ", line %s, position %d" (added to a namelist READ's message)

// ---- formatted output ----
inline constexpr int no_data_edit          = 105;  // "there is no data-edit-descriptor to match a data-item in the I/O list, ..."
inline constexpr int dt_format_required    = 125;  // "A derived type variable in this statement requires a DT format specifier ..."

// ---- the input record layer and formatted READ ----
inline constexpr int record_too_long       = 22;   // "input record too long, unit %d, file %s"
inline constexpr int nonexistent_record    = 36;   // "attempt to access non-existent record, unit %d, file %s"
inline constexpr int read_error            = 39;   // "error during read, unit %d, file %s"
inline constexpr int file_buffer_memory    = 98;   // "cannot allocate memory for the file buffer - out of memory, ..."
inline constexpr int read_after_nonadvancing_write = 126;
inline constexpr int size_not_integer      = 763;  // "SIZE specifier must be integer type"
inline constexpr int image_reads_star      = 781;  // "Only image 1 may read from unit '*'"
inline constexpr int eor_with_advance_yes  = 784;  // "EOR= must not be specified when the specifier ADVANCE='YES' also appears."

// Signals and floating-point traps.
inline constexpr int floating_overflow       = 72;
inline constexpr int floating_divide_by_zero = 73;
inline constexpr int floating_point_exception = 75;
inline constexpr int abort_trap              = 76;
inline constexpr int process_quit            = 79;
inline constexpr int bounds_trap             = 138;
inline constexpr int floating_inexact        = 140;
inline constexpr int floating_invalid_uninit = 182;

// ALLOCATE, DEALLOCATE and the derived-type services.
inline constexpr int already_allocated       = 151;  // "allocatable array is already allocated"
inline constexpr int not_allocated           = 153;  // "allocatable array or pointer is not allocated"
inline constexpr int cannot_deallocate       = 173;
inline constexpr int array_size_overflow     = 179;
inline constexpr int coarray_by_assignment   = 195;
inline constexpr int pointer_not_associated  = 122;  // "invalid attempt to assign into a pointer that is not associated"
inline constexpr int scalar_to_unallocated   = 123;  // "attempt to assign a scalar to an unallocated allocatable array"
inline constexpr int incompatible_types      = 189;  // "LHS and RHS of an assignment statement have incompatible types"
inline constexpr int source_not_allocated    = 190;  // "for allocate(source=), source needs to be allocated"
inline constexpr int array_not_allocated     = 585;  // "array not allocated" (dynamic COMMON)
inline constexpr int uninitialised_pointer   = 659;  // "Reference to uninitialised POINTER"
inline constexpr int no_array_temporary      = 718;  // "Cannot allocate array temporary - out of memory"
inline constexpr int shape_mismatch          = 747;  // "Shape mismatch: Dimension %d extents are %d and %d"
// Texts of the dynamic COMMON reports (severity 1, used as texts only).
inline constexpr int dyncom_allocation_failed = 506;
inline constexpr int dyncom_current_size     = 508;
inline constexpr int dyncom_declared_size    = 509;
inline constexpr int dyncom_error            = 515;  // "%sAllocate Dynamic Common Error - %s"
inline constexpr int dyncom_allocation_failure = 516;
inline constexpr int dyncom_inconsistent     = 517;

}  // namespace kestle::msg

// ---- the OPEN and CLOSE statements ----
namespace kestle::msg {
inline constexpr int duplicate_file        = 21;   // "duplicate file specifications, unit %d, file %s"
inline constexpr int newunit_needs_file    = 117;  // "If NEWUNIT appears in OPEN statement either FILE or STATUS ..."
inline constexpr int open_in_child         = 274;  // "OPEN operation is forbidden while in child IO"
inline constexpr int close_in_child        = 275;  // "CLOSE operation is forbidden while in child IO"
}  // namespace kestle::msg

// ---- date and time, command line, environment, command execution ----
namespace kestle::msg {
inline constexpr int invalid_command       = 124;  // "Invalid command supplied to EXECUTE_COMMAND_LINE"
inline constexpr int date_too_short        = 175;  // "DATE argument to DATE_AND_TIME is too short (LEN=%d), ..."
inline constexpr int time_too_short        = 176;
inline constexpr int zone_too_short        = 177;
inline constexpr int destination_too_small = 765;  // "Destination string too small for result"
inline constexpr int empty_arg             = 766;  // "Empty arg in retrieved command"
inline constexpr int env_not_defined       = 767;  // "Environment variable is not defined"
}  // namespace kestle::msg

// ---- the positioning statements: BACKSPACE, REWIND, UNLOCK ----
namespace kestle::msg {
inline constexpr int rewind_error          = 20;   // "REWIND error, unit %d, file %s"
inline constexpr int backspace_error       = 23;   // "BACKSPACE error, unit %d, file %s"
inline constexpr int segmented_format      = 35;   // "segmented record format error, unit %d, file %s"
inline constexpr int backspace_ufmt_stream = 113;  // "BACKSPACE statement may not be applied to unformatted stream ..."
inline constexpr int needs_disk_iostat     = 264;  // the IOSTAT value of 23 on a file that cannot be positioned
inline constexpr int needs_sequential_iostat = 265;  // the IOSTAT value of 23 on a file not sequential
inline constexpr int backspace_in_child    = 276;  // "BACKSPACE operation is forbidden while in child IO"
inline constexpr int rewind_in_child       = 278;  // "REWIND operation is forbidden while in child IO"
}  // namespace kestle::msg
