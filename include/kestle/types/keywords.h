// Keyword codes of key_desc items (byte 2 of a 4-byte specifier item).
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
    kw_user_open     = 57,
    kw_action        = 58,
    kw_delim         = 59,
    kw_pad           = 60,
    kw_position      = 61,
    kw_recl_bytes    = 65,
    kw_mode          = 67,
    kw_share         = 68,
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
