// Base opcodes of the data edit descriptors, as the format interpreter
// leaves them in isb_opcode for the item loops and the value converters.
// A bare descriptor (I, E, ...) is the form whose field shape the item loops
// take from the default-width tables.  The control items of a compiled
// format (groups, positioning, BN/BZ, kP, ...) have opcodes of their own,
// which belong to the format compiler.
#pragma once

#include <cstdint>

enum edit_opcode : int8_t {
    op_q        = 15,   // Q: characters left in the input record (nothing on output)
    op_a        = 19,
    op_d        = 20,
    op_e        = 21,
    op_f        = 22,
    op_g        = 23,
    op_i        = 24,
    op_l        = 25,
    op_o        = 26,
    op_z        = 27,
    op_literal  = 28,
    op_aw       = 29,
    op_dwd      = 30,
    op_ewd      = 31,
    op_ewde     = 32,
    op_fwd      = 33,
    op_gwd      = 34,
    op_gwde     = 35,   // also G0 and G0.d
    op_iw       = 36,
    op_iwm      = 37,
    op_lw       = 38,
    op_ow       = 39,
    op_owm      = 40,
    op_zw       = 41,
    op_zwm      = 42,
    op_b        = 43,
    op_bw       = 44,
    op_bwm      = 45,
    op_en       = 46,
    op_enwd     = 47,
    op_enwde    = 48,
    op_es       = 49,
    op_eswd     = 50,
    op_eswde    = 51,
    op_ex       = 120,
};
