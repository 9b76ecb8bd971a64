// Edit opcodes: the first byte of every compiled-format item, and the base
// opcodes the format interpreter leaves in isb_opcode for the item loops and
// the value converters.  A bare data edit descriptor (I, E, ...) is the form
// whose field shape the item loops take from the default-width tables.  The
// compact opcodes (53 to 107) and the item layouts belong to
// kestle/types/comp_fmt.h.
#pragma once

#include <cstdint>

enum edit_opcode : int8_t {
    op_none         = 0,    // no item carries it
    op_format_start = 1,    // the outer left parenthesis
    op_format_end   = 2,    // the outer right parenthesis
    op_group_start  = 3,    // r repeats; the unlimited group *( has the largest r
    op_group_end    = 4,
    op_bn           = 5,
    op_bz           = 6,
    op_sp           = 7,
    op_ss           = 8,
    op_s            = 9,
    op_scale        = 10,   // kP, k in operand 2
    op_x            = 11,   // nX, n in operand 1
    op_t            = 12,   // Tn, TLn, TRn: n in operand 2
    op_tl           = 13,
    op_tr           = 14,
    op_q            = 15,   // Q: characters left in the input record (nothing on output)
    op_dollar       = 16,   // $ and backslash: the record stays open
    op_colon        = 17,
    op_slash        = 18,   // r records; 0 and 1 both mean one
    op_a            = 19,
    op_d            = 20,
    op_e            = 21,
    op_f            = 22,
    op_g            = 23,
    op_i            = 24,
    op_l            = 25,
    op_o            = 26,
    op_z            = 27,
    op_literal      = 28,
    op_aw           = 29,
    op_dwd          = 30,
    op_ewd          = 31,
    op_ewde         = 32,
    op_fwd          = 33,
    op_gwd          = 34,
    op_gwde         = 35,   // also G0 and G0.d
    op_iw           = 36,
    op_iwm          = 37,
    op_lw           = 38,
    op_ow           = 39,
    op_owm          = 40,
    op_zw           = 41,
    op_zwm          = 42,
    op_b            = 43,
    op_bw           = 44,
    op_bwm          = 45,
    op_en           = 46,
    op_enwd         = 47,
    op_enwde        = 48,
    op_es           = 49,
    op_eswd         = 50,
    op_eswde        = 51,
    op_ru           = 108,  // RU, RD, RZ, RN, RC, RP: ROUND modes 1 to 6
    op_rd           = 109,
    op_rz           = 110,
    op_rn           = 111,
    op_rc           = 112,
    op_rp           = 113,
    op_dc           = 114,
    op_dp           = 115,
    op_dt           = 116,  // DT in the compiler's layout; the base opcode of both DT layouts
    op_dt_runtime   = 119,  // DT in the run-time compiler's layout
    op_ex           = 120,
};
