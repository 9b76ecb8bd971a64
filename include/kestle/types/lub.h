// The logical unit block (LUB): the record of one unit, the one definition
// for the whole library, and the unit table that finds it by number.
//
// Storage order matters beyond taste.  Every in-place reset of a unit clears
// the record from lub_a_aio_ctl to its end and puts back a fixed handful of
// fields, so what lies before lub_a_aio_ctl (the lock word) survives every
// reset.  The flag bytes are bytes on purpose: option stamping rebuilds one
// of them whole, and the statement layers test several bits of one byte.
//
// Fields of the other layers (OPEN, the record layer, formatted, list-directed
// and namelist I/O, user-defined I/O) lie among this table's own fields, next
// to the fields of their kind; their owners give them their meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kestle/types/control_flags.h"

struct aio_ctl;             // lock block of a unit opened for asynchronous transfer
struct io_block;
struct ISB;                 // formatted statement state (kestle/types/isb.h)
struct ldir_isb;            // list-directed statement state, owned by list-directed I/O
struct for_file_entry;      // open-file entry (kestle/types/file_entry.h)
struct udio_saved_state;    // unit state saved around a user-defined I/O child call

// A flag byte: the whole byte for stamping and resets, the named bits for
// everyone else.  Bits are allocated from bit 0 upward in declaration order.
#define KESTLE_FLAG_BYTE(raw_name, ...) \
    union {                             \
        uint8_t raw_name;               \
        struct {                        \
            __VA_ARGS__                 \
        };                              \
    }

struct LUB {
    // ---- survives every reset ------------------------------------------------
    uint32_t lub_lock;                  // lock word; 0 for units outside the direct slots

    // ---- identity, links, the holding statement --------------------------------
    aio_ctl *lub_a_aio_ctl;             // lock block; null unless ASYNCHRONOUS='YES'
    LUB *lub_a_aio_next;                // next LUB in its for__aio_lub_table bucket
    int64_t lub_aio_key;                // unit number under which that index finds it
    uint8_t lub_stmt_active;            // bit 0: a statement holds the unit
    uint64_t lub_owner;                 // holding thread; always 0 here
    LUB *lub_a_internal_next;           // next (older) record of the internal-unit list
    LUB *lub_a_hash_next;               // next record of the same for__lub_table chain
    uint64_t lub_reset_carry;           // carried over unchanged by every in-place reset

    // ---- record buffer pointers (record layer) ---------------------------------
    char *lub_a_buf;                    // record buffer; byte 5: pending carriage-control character
    char *lub_a_cur;                    // current position
    char *lub_a_rec_start;              // start of the current record (null: the buffer start)
    char *lub_a_buf_limit;              // limit of the current record
    char *lub_a_line_start;             // start of the current output line: the column origin
    char *lub_a_rec_end;                // highest written position; null: the current position
    char *lub_a_next_rec;               // next record already read ahead; null when none
    char *lub_a_data_end;               // end of the data read into the buffer
    char *lub_a_data_start;             // record-data start (after a length word or prefix)
    char *lub_a_direct_mark;            // end of the part already written straight to the file
    void *lub_a_direct_target;          // direct-read target: the single item of the record

    // ---- variables and statement state blocks ----------------------------------
    void *lub_a_assoc_var;              // ASSOCIATEVARIABLE
    void *lub_a_size_var;               // SIZE= variable of the running READ
    char *lub_a_internal_start;         // internal file: the variable's address
    ISB *lub_a_fmt_isb;                 // formatted ISB of the current statement
    ldir_isb *lub_a_ldir_isb;           // list-directed ISB of the current statement
    char *lub_a_ldir_out[2];            // output buffers of list-directed and namelist WRITE
    void *lub_a_nml_stack;              // namelist context stack
    char *lub_a_nml_prefix;             // namelist prefix buffer
    void *lub_a_nml_work_var;           // namelist WRITE: variable receiving the work buffer
    const char *lub_a_file_name;        // NUL-terminated name; "\"Unknown\"" after CLOSE
    io_block *lub_a_io_block;           // statement holding the unit (its second word points back)
    const char *lub_a_spec_name;        // conflicting OPEN specifier (messages 103, 104)
    for_file_entry *lub_a_file_entry;   // open-file entry; formatted units only
    char *lub_a_iomsg;                  // IOMSG= variable of the current statement
    udio_saved_state *lub_a_udio_saved; // saved-state stack of child calls; survives resets

    // ---- 64-bit numbers ----------------------------------------------------------
    int64_t lub_readahead;              // bytes read ahead and not yet consumed
    int64_t lub_recnum;                 // record number / record count; at-end marker below
    int64_t lub_pending_dpos[2];        // pending direct-access position of buffered output
    int64_t lub_pos_target;             // POS= target of a stream statement
    int64_t lub_file_pos;               // byte position in the file, from 0
    int64_t lub_buf_file_pos;           // file offset of the first byte in the record buffer
    int64_t lub_buffered_bytes;         // buffered-bytes count
    int64_t lub_pos_word3;              // a further position word of the record layer
    int64_t lub_maxrec;                 // MAXREC; records left for internal files
    int32_t lub_fd;                     // file descriptor
    int64_t lub_errno;                  // errno of the unit's last failed system call
    int64_t lub_buf_size;               // size of the record buffer
    int64_t lub_last_read;              // record layer bookkeeping (last-read count)
    int64_t lub_iomsg_len;              // length of the IOMSG= variable; 0: none
    int64_t lub_recl;                   // record length in bytes, framing included
    int64_t lub_recl_spec;              // RECL in the unit's own units, as OPEN gave it
    int64_t lub_recl_bytes;             // RECL in bytes
    int64_t lub_unit;                   // the unit number
    int64_t lub_lead_word_pos;          // file position of the current leading length word
    int64_t lub_layout;                 // unit layout code
    int64_t lub_blocksize;              // block size of transfers; 0 stands for 131,072
    int64_t lub_room_left;              // room left in the current subrecord or block
    int64_t lub_subrec_count;           // subrecords of the record being written
    int64_t lub_buffering_threshold;
    int64_t lub_line_width;             // list-directed line width
    int64_t lub_rec_left;               // record bytes left
    int64_t lub_direct_len;             // direct-read target length
    int64_t lub_direct_written;         // bytes of the current subrecord written directly
    int64_t lub_rec_stride;             // internal files: element length
    int64_t lub_internal_size;          // internal files: the variable's byte length
    int64_t lub_size_count;             // SIZE= count
    int64_t lub_pad_count;              // virtual pad count of padded input
    int64_t lub_dcache_first;           // direct-read cache range: first record
    int64_t lub_dcache_end;             //   and end record
    int64_t lub_last_type;              // type code of the last value of the output record
    int64_t lub_empty_item;             // list-directed empty-item mark
    int64_t lub_zero_len_item;          // the last {count, address} item had no elements
    int64_t lub_reversion_rec;          // format reversion began a record
    int64_t lub_final_suppressed;       // only elementless items remained at format end
    int64_t lub_nml_stack_cap;          // namelist context stack capacity
    int64_t lub_nml_stack_top;          //   and index of its top (-1 when empty)
    int64_t lub_nml_prefix_cap;         // namelist prefix buffer capacity
    int64_t lub_nml_carry;              // namelist WRITE: carry position after the last separator

    // ---- short numbers and codes -------------------------------------------------
    int16_t lub_file_name_len;          // 0 after CLOSE (the name is then a constant text)
    uint16_t lub_child_depth;           // active child data transfers of user-defined I/O
    uint8_t lub_rectype;                // record type code
    uint8_t lub_organization;           // 1 SEQUENTIAL, 2 RELATIVE, 3 INDEXED
    uint8_t lub_carriage;               // 1 FORTRAN, 2 LIST, 3 NONE
    int8_t lub_assoc_var_type;          // integer kind of the ASSOCIATEVARIABLE
    uint8_t lub_convert;                // convert kind
    uint8_t lub_delim, lub_delim_saved; // apostrophe, quotation mark or 0 for NONE
    uint8_t lub_stmt_kind;              // stmt_kind of the holding statement
    uint8_t lub_round, lub_round_saved;
    uint8_t lub_decimal, lub_decimal_saved;   // 1 POINT, 2 COMMA
    uint8_t lub_sign, lub_sign_saved;
    uint8_t lub_encoding;
    uint8_t lub_rec_overhead;           // framing bytes of one record that lub_recl includes
    int8_t lub_size_var_type;           // type code of the SIZE= variable
    uint8_t lub_block_ctl;              // block control byte of the length-byte-blocked layout
    uint8_t lub_elem_transferred;       // list-directed element-transferred mark

    // ---- flag bytes ----------------------------------------------------------------
    // Compile-time options; option stamping rebuilds this byte whole.
    KESTLE_FLAG_BYTE(lub_fb_options,
        uint8_t lub_endfile_record : 1;   // control_flags bit 7
        uint8_t lub_std_semantics : 1;    // bit 18
        uint8_t lub_opt26 : 1;            // bit 26
        uint8_t lub_nuf_rules : 1;        // bit 27: the compatibility dialect's rules
        uint8_t lub_nuf_msgs : 1;         // bit 27: the dialect's message numbers
        uint8_t lub_nuf_format : 1;       // bit 29: the dialect's list-directed layout
        uint8_t lub_nuf_blocked : 1;      // bit 29: length-byte-blocked unformatted layout
        uint8_t lub_nonzero_true : 1;     // bit 30: true is 1, any non-zero value is true
    );
    // Options replaced by stamping (bits 0 and 1) and buffering choices.
    KESTLE_FLAG_BYTE(lub_fb_options2,
        uint8_t lub_prompt : 1;           // bit 28: ask for a missing file name
        uint8_t lub_nuf_rules3 : 1;       // bit 27, third copy
        uint8_t lub_console : 1;          // the file is the console device
        uint8_t lub_virtual_recl : 1;     // the record buffer grows on demand
        uint8_t lub_write_buffered : 1;   // buffered: finished records may wait in the buffer
        uint8_t lub_buffered : 1;         // requested buffering: the file position follows the buffer's
        uint8_t lub_threshold_given : 1;
        uint8_t lub_buffer_bypassed : 1;
    );
    // Upper-word options, taken only when control_flags bit 31 is set.
    KESTLE_FLAG_BYTE(lub_fb_upper,
        uint8_t lub_minus_zero : 1;       // bit 32: a negative zero keeps its sign
        uint8_t lub_opt33 : 1;            // bit 33
        uint8_t lub_cc_option : 2;        // bits 34, 35: carriage-control option
        uint8_t lub_g_zero_f : 1;         // bit 39: namelist G editing writes zero in F form
        uint8_t lub_opt41 : 1;            // bit 41
        uint8_t lub_no_wrap : 1;          // bit 42 (stamping sets it, never clears it)
        uint8_t lub_opt46 : 1;            // bit 46
    );
    KESTLE_FLAG_BYTE(lub_fb_connection,
        uint8_t lub_preconnected : 2;     // 0 ordinary, 1 standard, 2 named by "FORT%d"
        uint8_t lub_connected : 1;
        uint8_t lub_action_read : 1;      // connected for reading only
        uint8_t lub_action_write : 1;     // connected for writing only
        uint8_t lub_readonly : 1;         // the file was opened read-only
        uint8_t lub_old_file : 1;
        uint8_t lub_defined : 1;          // DEFINE FILE was done on the unit
    );
    KESTLE_FLAG_BYTE(lub_fb_share,
        uint8_t lub_share_locked : 1;     // holds a SHARE= record lock
        uint8_t lub_share_mode : 4;       // kestle::share_* bits
        uint8_t lub_lock_request : 1;
        uint8_t lub_scratch : 1;          // STATUS='SCRATCH'
        uint8_t lub_dispose_delete : 1;
    );
    KESTLE_FLAG_BYTE(lub_fb_dispose,
        uint8_t lub_dispose_print : 1;
        uint8_t lub_dispose_submit : 1;
        uint8_t lub_closing : 1;          // being closed, then retired
        uint8_t lub_reset : 1;            // a preconnected unit reset in place
        uint8_t lub_deleted : 1;          // retired: lookups treat it as absent
        uint8_t lub_owned : 1;            // a thread holds the unit
        uint8_t lub_iomsg_recorded : 1;
        uint8_t lub_child_iomsg : 1;      // IOMSG= holds a child procedure's text
    );
    KESTLE_FLAG_BYTE(lub_fb_form,
        uint8_t lub_formatted : 1;
        uint8_t lub_unformatted : 1;
        uint8_t lub_unformatted_compat : 1;   // unformatted in the compatibility dialect
        uint8_t lub_binary : 1;           // FORM='BINARY'
        uint8_t lub_recl_default : 1;     // OPEN gave no RECL=
        uint8_t lub_recl_units4 : 1;      // RECL counts 4-byte units
        uint8_t lub_big_endian : 1;
        uint8_t lub_convert_active : 1;
    );
    KESTLE_FLAG_BYTE(lub_fb_access,
        uint8_t lub_access_sequential : 1;    // SEQUENTIAL, APPEND and STREAM
        uint8_t lub_access_append : 1;
        uint8_t lub_access_stream : 1;
        uint8_t lub_access_direct : 1;
        uint8_t lub_access_keyed : 1;
        uint8_t lub_blank_null : 1;       // BLANK=NULL
        uint8_t lub_blank_null_saved : 1;
        uint8_t lub_access_spare : 1;
    );
    // The handled-condition flags, with the seekable bit as bit 3 of their byte.
    KESTLE_FLAG_BYTE(lub_fb_conditions,
        uint8_t lub_err_handled : 1;      // ERR= or IOSTAT=
        uint8_t lub_end_handled : 1;      // END=
        uint8_t lub_eor_handled : 1;      // EOR=
        uint8_t lub_seekable : 1;         // a regular positionable file
        uint8_t lub_end_condition : 1;    // a handled end condition was delivered
        uint8_t lub_past_eof : 1;         // the unit stands after an end-of-file
        uint8_t lub_endfile_written : 1;  // ENDFILE ended the file
        uint8_t lub_quiet_cvt_error : 1;  // message 63 returns without a diagnostic
    );
    KESTLE_FLAG_BYTE(lub_fb_record,
        uint8_t lub_read_ahead : 1;       // the buffer holds data read ahead
        uint8_t lub_in_record : 1;        // the reader is inside an unformatted record
        uint8_t lub_in_record2 : 1;
        uint8_t lub_output_pending : 1;   // held records: the buffer up to the record start is not yet written
        uint8_t lub_truncate_after_write : 1;   // the file is cut after the next record written
        uint8_t lub_cc_pending : 1;       // dollar seen: the record ends without its terminator, and a
                                          //   FORTRAN record's carriage control needs its fix-up
        uint8_t lub_rec_partial : 1;      // part of the record is already in the file
        uint8_t lub_ufseq_open : 1;       // an unformatted sequential record is unfinished
    );
    KESTLE_FLAG_BYTE(lub_fb_input,
        uint8_t lub_pad_yes : 1;          // PAD=YES
        uint8_t lub_pad_yes_saved : 1;
        uint8_t lub_pad_active : 1;       // PAD mode of the current READ record (input-pad bit)
        uint8_t lub_eor_pending : 1;
        uint8_t lub_size_active : 1;
        uint8_t lub_parent_size : 1;
        uint8_t lub_dt_skip : 1;          // derived-type components still to be skipped
        uint8_t lub_coerce_types : 1;     // control_flags bit 24
    );
    // Per-statement flags: acquisition clears bits 1 and 2 every time and
    // bit 0 unless the statement is INQUIRE, WAIT or EOF.
    KESTLE_FLAG_BYTE(lub_fb_statement,
        uint8_t lub_after_rewind : 1;     // set by REWIND
        uint8_t lub_list_input : 1;       // list-directed READ is running
        uint8_t lub_nml_position : 1;     // namelist READ position for messages
        uint8_t lub_stamp37 : 1;          // per-statement stamps of control_flags bits 37,
        uint8_t lub_child_check : 1;      //   45 (child results are checked)
        uint8_t lub_stamp46 : 1;          //   and 46
        uint8_t lub_child_error : 1;      // a child procedure reported an error
        uint8_t lub_statement_spare : 1;
    );
    // Modes that release restores from their saved values.
    KESTLE_FLAG_BYTE(lub_fb_restore,
        uint8_t lub_restore_modes : 6;    // kestle::restore_* bits
        uint8_t lub_data_transferred : 1;
        uint8_t lub_prompt_mark : 1;      // the pending record ends without a line feed
    );
    KESTLE_FLAG_BYTE(lub_fb_output,
        uint8_t lub_no_record : 1;        // no record yet
        uint8_t lub_rec_pending : 1;      // no item has reached the record yet
        uint8_t lub_rec_delivered : 1;    // the record is written straight from its item
        uint8_t lub_long_record : 1;
        uint8_t lub_subrec_continued : 1;
        uint8_t lub_lead_word_final : 1;
        uint8_t lub_at_file_start : 1;
        uint8_t lub_blocked_writing : 1;  // layout 7 owes its end-of-file byte
    );
    KESTLE_FLAG_BYTE(lub_fb_misc,
        uint8_t lub_rec_scanned : 1;      // the list-directed scanner took a character
        uint8_t lub_handle_valid : 1;     // the descriptor may be handed out
        uint8_t lub_misc_spare : 6;
    );
    // What OPEN learnt of the connection that later statements decide by.
    KESTLE_FLAG_BYTE(lub_fb_open,
        uint8_t lub_std_stream : 1;       // the process's standard stream: CLOSE leaves it open
        uint8_t lub_shared : 1;           // SHARED, or SHARE='DENYNONE'
        uint8_t lub_open_spare : 6;
    );
};

#undef KESTLE_FLAG_BYTE

// The layout that the resets, the stamping and the other layers rely on.
static_assert(offsetof(LUB, lub_lock) == 0);
static_assert(offsetof(LUB, lub_a_aio_ctl) == 8, "resets clear from here on");
static_assert(offsetof(LUB, lub_a_aio_next) == 16);
static_assert(offsetof(LUB, lub_aio_key) == 24);
static_assert(offsetof(LUB, lub_stmt_active) == 32);
static_assert(offsetof(LUB, lub_owner) == 40);
static_assert(offsetof(LUB, lub_a_internal_next) == 48);
static_assert(offsetof(LUB, lub_a_hash_next) == 56);
static_assert(offsetof(LUB, lub_reset_carry) == 64);
static_assert(offsetof(LUB, lub_a_buf) == 72);
static_assert(offsetof(LUB, lub_a_cur) == 80);
static_assert(offsetof(LUB, lub_a_rec_start) == 88);
static_assert(offsetof(LUB, lub_a_buf_limit) == 96);
static_assert(offsetof(LUB, lub_a_line_start) == 104);
static_assert(offsetof(LUB, lub_a_rec_end) == 112);
static_assert(offsetof(LUB, lub_a_next_rec) == 120);
static_assert(offsetof(LUB, lub_a_data_end) == 128);
static_assert(offsetof(LUB, lub_a_assoc_var) == 160);
static_assert(offsetof(LUB, lub_a_fmt_isb) == 184);
static_assert(offsetof(LUB, lub_a_ldir_isb) == 192);
static_assert(offsetof(LUB, lub_a_file_name) == 240);
static_assert(offsetof(LUB, lub_a_io_block) == 248);
static_assert(offsetof(LUB, lub_a_spec_name) == 256);
static_assert(offsetof(LUB, lub_a_file_entry) == 264);
static_assert(offsetof(LUB, lub_a_iomsg) == 272);
static_assert(offsetof(LUB, lub_a_udio_saved) == 280);
static_assert(offsetof(LUB, lub_readahead) == 288);
static_assert(offsetof(LUB, lub_recnum) == 296);
static_assert(offsetof(LUB, lub_pending_dpos) == 304);
static_assert(offsetof(LUB, lub_pos_target) == 320);
static_assert(offsetof(LUB, lub_file_pos) == 328);
static_assert(offsetof(LUB, lub_buf_file_pos) == 336);
static_assert(offsetof(LUB, lub_maxrec) == 360);
static_assert(offsetof(LUB, lub_fd) == 368);
static_assert(offsetof(LUB, lub_errno) == 376);
static_assert(offsetof(LUB, lub_buf_size) == 384);
static_assert(offsetof(LUB, lub_last_read) == 392);
static_assert(offsetof(LUB, lub_iomsg_len) == 400);
static_assert(offsetof(LUB, lub_recl) == 408);
static_assert(offsetof(LUB, lub_recl_spec) == 416);
static_assert(offsetof(LUB, lub_recl_bytes) == 424);
static_assert(offsetof(LUB, lub_unit) == 432);
static_assert(offsetof(LUB, lub_lead_word_pos) == 440);
static_assert(offsetof(LUB, lub_layout) == 448);
static_assert(offsetof(LUB, lub_blocksize) == 456);
static_assert(offsetof(LUB, lub_room_left) == 464);
static_assert(offsetof(LUB, lub_subrec_count) == 472);
static_assert(offsetof(LUB, lub_buffering_threshold) == 480);
static_assert(offsetof(LUB, lub_line_width) == 488);
static_assert(offsetof(LUB, lub_file_name_len) == 640);
static_assert(offsetof(LUB, lub_child_depth) == 642);
static_assert(offsetof(LUB, lub_rectype) == 644);
static_assert(offsetof(LUB, lub_organization) == 645);
static_assert(offsetof(LUB, lub_carriage) == 646);
static_assert(offsetof(LUB, lub_assoc_var_type) == 647);
static_assert(offsetof(LUB, lub_convert) == 648);
static_assert(offsetof(LUB, lub_delim) == 649 && offsetof(LUB, lub_delim_saved) == 650);
static_assert(offsetof(LUB, lub_stmt_kind) == 651);
static_assert(offsetof(LUB, lub_round) == 652 && offsetof(LUB, lub_round_saved) == 653);
static_assert(offsetof(LUB, lub_decimal) == 654 && offsetof(LUB, lub_decimal_saved) == 655);
static_assert(offsetof(LUB, lub_sign) == 656 && offsetof(LUB, lub_sign_saved) == 657);
static_assert(offsetof(LUB, lub_encoding) == 658);
static_assert(offsetof(LUB, lub_rec_overhead) == 659);
static_assert(offsetof(LUB, lub_fb_options) == 663, "flag bytes follow the codes");
static_assert(offsetof(LUB, lub_fb_conditions) == 671);
static_assert(offsetof(LUB, lub_fb_misc) == 677);
static_assert(offsetof(LUB, lub_fb_open) == 678);
static_assert(sizeof(LUB) == 680);

namespace kestle {

// lub_share_mode bits: the SHARE= kind.
inline constexpr uint8_t share_denynone = 1, share_denyrd = 2, share_denyrw = 4, share_denywr = 8;

// lub_restore_modes bits, in the order of the modes a statement may change.
inline constexpr uint8_t restore_blank = 1, restore_decimal = 2, restore_delim = 4,
                         restore_pad = 8, restore_round = 16, restore_sign = 32;

// lub_recnum of a unit positioned at its end without a record count.
inline constexpr int64_t recnum_at_end = -2147483648LL;

// The constant file name of a closed unit (the quotes are part of the text).
inline constexpr char closed_file_name[] = "\"Unknown\"";

// Special unit numbers.
namespace unit {
inline constexpr int32_t child_internal = -6;   // child statement on an internal file
inline constexpr int32_t internal = -5;         // internal file
inline constexpr int32_t read = -4, accept = -3, type = -2, print = -1;
inline constexpr int32_t std_error = 0, std_input = 5, std_output = 6;
inline constexpr int32_t newunit_map_first = -7, newunit_map_last = -128;
inline constexpr int32_t newunit_counter_first = -129, newunit_lowest = -32767;
inline constexpr int32_t newunit_none = -32769;  // stored with message 550
}  // namespace unit

// The conversion options of a statement's control_flags: the big-endian bit
// always takes bit 16; bit 16, or a CONVERT code other than 0 and 255 (the
// codes of "no choice"), sets the convert-active bit and names the convert
// kind, which otherwise keep their values.
inline void stamp_convert_options(LUB &u, uint64_t flags) {
    namespace cf = kestle::cf;
    const bool big = (flags & cf::big_endian) != 0;
    const auto code = static_cast<uint8_t>((flags & cf::convert_code_mask) >> cf::convert_code_shift);
    u.lub_big_endian = big ? 1 : 0;
    if (big || (code != 0 && code != 0xFF)) {
        u.lub_convert_active = 1;
        u.lub_convert = code;
    }
}

// Option stamping: the compile-time options of a statement's control_flags
// copied into the unit before it is connected.  Everything not named here
// stays as it was.  An internal file takes no conversion options.
inline void stamp_unit_options(LUB &u, uint64_t flags, bool with_convert = true) {
    namespace cf = kestle::cf;
    if (with_convert) stamp_convert_options(u, flags);
    auto b = [flags](uint64_t bit) -> uint8_t { return (flags & bit) != 0 ? 1 : 0; };
    LUB o{};
    o.lub_endfile_record = b(cf::endfile_record);
    o.lub_std_semantics = b(cf::standard_semantics);
    o.lub_opt26 = b(cf::unit_option_26);
    o.lub_nuf_rules = o.lub_nuf_msgs = b(cf::compat_dialect);
    o.lub_nuf_format = o.lub_nuf_blocked = b(cf::length_byte_blocked);
    o.lub_nonzero_true = b(cf::nonzero_true);
    u.lub_fb_options = o.lub_fb_options;
    u.lub_prompt = b(cf::unit_option_28);
    u.lub_nuf_rules3 = b(cf::compat_dialect);
    // Without bit 31 the upper word is not valid: its copies are cleared,
    // except bit 42's, which stamping only ever sets.
    const bool upper = (flags & cf::upper_valid) != 0;
    auto ub = [&](uint64_t bit) -> uint8_t { return upper ? b(bit) : 0; };
    u.lub_minus_zero = ub(cf::unit_option_32);
    u.lub_opt33 = ub(cf::unit_option_33);
    u.lub_cc_option = static_cast<uint8_t>(ub(cf::unit_option_34) | (ub(cf::unit_option_35) << 1));
    u.lub_g_zero_f = ub(cf::unit_option_39);
    u.lub_opt41 = ub(cf::unit_option_41);
    if (ub(cf::unit_option_42)) u.lub_no_wrap = 1;
    u.lub_opt46 = ub(cf::stmt_option_46);
}

// An in-place reset: every field from lub_a_aio_ctl on is cleared except
// those a reset must carry: the lock word before it, the lock-index link and
// key (the record stays in that index), the holder, the table chain link,
// the carried word, the saved-state stack, the unit number and, on request,
// the statement block.  The caller sets lub_preconnected and lub_reset.
inline void reset_lub_in_place(LUB &u, bool keep_io_block) {
    LUB kept{};
    kept.lub_a_aio_next = u.lub_a_aio_next;
    kept.lub_aio_key = u.lub_aio_key;
    kept.lub_owner = u.lub_owner;
    kept.lub_a_hash_next = u.lub_a_hash_next;
    kept.lub_reset_carry = u.lub_reset_carry;
    kept.lub_a_udio_saved = u.lub_a_udio_saved;
    kept.lub_unit = u.lub_unit;
    kept.lub_owned = u.lub_owned;
    if (keep_io_block) kept.lub_a_io_block = u.lub_a_io_block;
    kept.lub_lock = u.lub_lock;
    memcpy(static_cast<void *>(&u), &kept, sizeof u);
}

}  // namespace kestle

// ---- the unit table ----------------------------------------------------------

// One slot of for__lub_table.
struct lub_slot {
    uint32_t lock;      // lock word, zeroed at start-up, not otherwise used
    LUB *head;          // direct slot: the unit's LUB; bucket: head of its chain
    uint32_t busy;
    uint64_t holder;    // always 0
};

static_assert(offsetof(lub_slot, lock) == 0);
static_assert(offsetof(lub_slot, head) == 8);
static_assert(offsetof(lub_slot, busy) == 16);
static_assert(offsetof(lub_slot, holder) == 24);
static_assert(sizeof(lub_slot) == 32);

namespace kestle::table {
inline constexpr int direct_slots = 106;       // units -6 to 99, slot = unit + 6
inline constexpr int buckets = 521;            // slots 106 to 626
inline constexpr int slots = direct_slots + buckets;
inline constexpr int aio_buckets = 128;

// The lookup key: unit + 6 above -7, the unit itself otherwise, as unsigned.
inline constexpr uint32_t key(int32_t unit) {
    return unit > -7 ? static_cast<uint32_t>(unit) + 6u : static_cast<uint32_t>(unit);
}
// The slot of a key: a direct slot up to 105, else its hash bucket.
inline constexpr int slot_of_key(uint32_t k) {
    return k < static_cast<uint32_t>(direct_slots) ? static_cast<int>(k)
                                                   : direct_slots + static_cast<int>(k % buckets);
}
inline constexpr int slot_of(int32_t unit) { return slot_of_key(key(unit)); }

static_assert(slot_of(99) == 105 && slot_of(100) == 212 && slot_of(-7) == 216);
static_assert(slot_of(621) == 212 && slot_of(-532) == 212);
}  // namespace kestle::table
