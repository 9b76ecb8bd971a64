// Keyword codes of key_desc items (byte 2 of a 4-byte specifier item), and
// the value codes that the value tables give character specifiers.  Value
// codes start at 1: 0 means that the specifier was not given.
#pragma once

#include <cstdint>

enum keyword_code : uint8_t {
    kw_access        = 2,
    kw_assoc_var     = 4,
    kw_assoc_var_type = 5,
    kw_blank         = 6,
    kw_carriage      = 8,
    kw_default_file  = 10,
    kw_dispose       = 12,   // also STATUS= of CLOSE
    kw_file          = 13,
    kw_form          = 15,
    kw_organization  = 18,
    kw_readonly      = 20,
    kw_recl          = 21,
    kw_recordtype    = 23,
    kw_shared        = 25,
    kw_status        = 26,
    kw_file2         = 43,   // a second code for FILE=
    kw_maxrec        = 49,
    kw_blocksize     = 50,
    kw_buffercount   = 51,
    kw_convert       = 52,
    kw_kept_54       = 54,   // integer specifiers kept for the opening procedure,
    kw_kept_55       = 55,   //   which does not interpret them
    kw_kept_56       = 56,
    kw_user_open     = 57,
    kw_action        = 58,
    kw_delim         = 59,
    kw_pad           = 60,
    kw_position      = 61,
    kw_recl_bytes    = 65,
    kw_flagged_66    = 66,   // an integer kept with a presence flag, not interpreted
    kw_mode          = 67,
    kw_share         = 68,
    kw_kept_text_69  = 69,   // a text kept and not interpreted
    kw_buffered      = 71,
    kw_noshared      = 72,
    kw_asynchronous  = 75,
    kw_iomsg         = 78,
    kw_pos           = 79,
    kw_round         = 81,
    kw_decimal       = 82,
    kw_sign          = 83,
    kw_encoding      = 84,
    kw_newunit       = 86,
};

inline constexpr int kw_min = 2, kw_max = 87;

// Value codes of the key_ tables that the statements compare.
namespace kestle::key {
inline constexpr int64_t access_sequential = 1, access_direct = 2, access_append = 3, access_keyed = 4,
                         access_stream = 5;
inline constexpr int64_t status_old = 1, status_new = 2, status_scratch = 3, status_unknown = 4,
                         status_replace = 5;
inline constexpr int64_t form_formatted = 1, form_unformatted = 2, form_binary = 4;
inline constexpr int64_t blank_zero = 1, blank_null = 2;
inline constexpr int64_t decimal_point = 1, decimal_comma = 2;
inline constexpr int64_t delim_apostrophe = 1, delim_none = 2, delim_quote = 3;
inline constexpr int64_t pad_no = 1, pad_yes = 2;
inline constexpr int64_t convert_native = 9;
}  // namespace kestle::key

// The kind of statement that looks a value up: it picks the message of a
// text that is not in the table.
namespace kestle::key_kind {
inline constexpr int32_t open = 1;    // 45
inline constexpr int32_t close = 2;   // 115
inline constexpr int32_t other = 3;   // 116
}  // namespace kestle::key_kind
