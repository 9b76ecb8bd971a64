// I/O item descriptors as compiled code builds them, and the decoded forms
// the item loops pass around.
//
// A dsc_itm string is a byte string of 2-byte items {type code, passing
// class}; its argument block (dsc_itm_args) is an array of 8-byte words that
// the items consume in order.  A key_desc string has 4-byte items {type code,
// passing class, keyword code, unused} and ends with a 2-byte end item.
#pragma once

#include <cstddef>
#include <cstdint>

// Type codes (byte 0 of an item).
enum type_code : int8_t {
    tc_end_stmt   = 1,   // end of the statement's list
    tc_end_call   = 2,   // end of this call's list; the statement stays open
    tc_int1       = 5,  tc_uint1 = 6,
    tc_int2       = 7,  tc_uint2 = 8,
    tc_int4       = 9,  tc_uint4 = 10,
    tc_int8       = 11, tc_uint8 = 12,
    tc_log4       = 13,
    tc_log1       = 14, tc_log2 = 15, tc_log4b = 16, tc_log8 = 17,
    tc_vax_f      = 25,  // REAL(4) in VAX F form
    tc_real4      = 26,  // REAL(4), IEEE single
    tc_complex4   = 28,  tc_complex4b = 29,   // COMPLEX(4), IEEE single parts
    tc_complex_vax_f = 31,
    tc_complex8   = 40,  tc_complex8b = 44,   // COMPLEX(8), IEEE double parts
    tc_complex_vax_d = 42,
    tc_complex_vax_g = 43,
    tc_vax_d      = 45,  // REAL(8) in VAX D form
    tc_vax_g      = 46,  // REAL(8) in VAX G form
    tc_vax_h      = 47,
    tc_real8      = 48,  // REAL(8), IEEE double
    tc_real16     = 50,  // REAL(16), IEEE quad
    tc_vax_h_complex = 51,
    tc_complex16  = 52,  // COMPLEX(16), IEEE quad parts
    tc_char       = 56,
    tc_char_57    = 57,
    tc_dt_open    = 60,  // open a derived-type component list
    tc_dt_close   = 61,  // close a derived-type component list
    tc_udio       = 63,  // derived type with user-defined I/O
    tc_no_data    = 68,
};

inline constexpr int tc_max = 68;   // codes above are invalid

// Passing classes (byte 1 of an item) and the argument words each consumes.
enum passing_class : int8_t {
    pc_value          = 1,   // the value inline, as many words as the item table says
    pc_ref            = 3,   // {address}
    pc_len_ref        = 4,   // {length, address}: a scalar with its length
    pc_run            = 5,   // {byte length, address}: contiguous elements
    pc_run_elem_len   = 6,   // {byte length, address, element length}
    pc_bounds         = 7,   // {rank, base, {lower, upper, stride}...}
    pc_bounds_elem_len = 8,  // {rank, base, element length, {lower, upper, stride}...}
    pc_ref_10         = 10,  // {address}, as class 3
    pc_udio_ref       = 11,  // {child procedure, address}
    pc_udio_dope      = 12,  // {child procedure, dope vector address}
};

inline constexpr int pc_min = 1, pc_max = 12;

// The decoded item.
struct dsc_itm_info {
    void *addr;            // address of the value
    int64_t byte_len;      // the item's whole extent in bytes
    int32_t type;          // type code
    int64_t elem_size;     // one element, one complex part, one character element
    void *descriptor;      // the item's dope vector (passing class 12) or null
};

static_assert(offsetof(dsc_itm_info, addr) == 0);
static_assert(offsetof(dsc_itm_info, byte_len) == 8);
static_assert(offsetof(dsc_itm_info, type) == 16);
static_assert(offsetof(dsc_itm_info, elem_size) == 24);
static_assert(offsetof(dsc_itm_info, descriptor) == 32);
static_assert(sizeof(dsc_itm_info) == 40);

inline constexpr int dsc_max_rank = 31;

// The dimension record of an explicit-bounds array item.
struct dsc_dim {
    int64_t upper;
    int64_t lower;
    int64_t stride;        // in bytes
};

struct dsc_dims {
    int32_t pass_class;    // passing class of the last decoded item
    int32_t rank;
    void *base;
    dsc_dim dim[dsc_max_rank];
};

static_assert(offsetof(dsc_dims, rank) == 4);
static_assert(offsetof(dsc_dims, base) == 8);
static_assert(offsetof(dsc_dims, dim) == 16);
static_assert(sizeof(dsc_dim) == 24);

// One entry of the item table, indexed by type code: the element size (or a
// special size below) and the number of inline argument words.
struct dsc_itm_entry {
    int8_t size;
    uint8_t inline_words;
};

inline constexpr int8_t dsc_size_marker = 0;      // no data (end markers, 68)
inline constexpr int8_t dsc_size_given = -1;      // the length comes with the item
inline constexpr int8_t dsc_size_given2 = -2;
inline constexpr int8_t dsc_size_invalid = -3;
inline constexpr int8_t dsc_size_dt_list = -4;    // derived-type component list marker

static_assert(sizeof(dsc_itm_entry) == 2);

// True for the complex codes, whose element size is that of one part.
inline constexpr bool tc_is_complex(int tc) { return (tc >= 28 && tc <= 44) || tc == 52; }

inline constexpr int dsc_itm_table_size = 80;   // indexed by type code; 0 to 68 in use

// The length of one whole element: both parts of a complex value.
inline constexpr int64_t dsc_elem_bytes(const dsc_itm_info &item) {
    return tc_is_complex(item.type) ? item.elem_size * 2 : item.elem_size;
}

// The words of a dope vector that the item decoders touch: base address,
// element length, corank, flags, rank, a reserved word, then {extent, byte
// stride, lower bound} per dimension.  Decoding a passing class 12 item
// clears dope_flag_io_pending in its descriptor; the user-defined I/O
// dispatch sets it again after the child procedure returns.
inline constexpr int dope_word_flags = 3;
inline constexpr uint64_t dope_flag_io_pending = 0x40;
