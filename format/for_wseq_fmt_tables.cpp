// The field shapes of edit descriptors that give no width, by item type
// code, and the type coercions of the coerce-types option, by edit opcode.
// A zero entry is a type code the descriptor of the table does not take.

#include "kestle/format.h"

// By type code, 0 to 68.  L: the width follows from the item's length.
#define L fmt_width_by_length
const int8_t for__i_fmt_table[fmt_width_table_size] = {
       0,    0,    0,    0,    0,    7,    7,    7,    7,   12,   //  0 -  9
      12,   23,   23,   12,    7,    7,   12,   23,    0,    0,   // 10 - 19
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 20 - 29
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 30 - 39
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 40 - 49
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 50 - 59
       0,    0,    0,    0,    0,    0,    0,    0,    0,   // 60 - 68
};

const int8_t for__oz_fmt_table[fmt_width_table_size] = {
       0,    0,    0,    0,    0,    7,    7,    7,    7,   12,   //  0 -  9
      12,   23,   23,   12,    7,    7,   12,   23,    0,    0,   // 10 - 19
       0,    0,    0,    0,    0,   12,   12,   12,   12,   12,   // 20 - 29
      12,   12,    0,    0,    0,    0,    0,    0,    0,    0,   // 30 - 39
      23,   44,   23,   23,   23,   23,   23,   44,   23,   44,   // 40 - 49
      44,   44,   44,    0,    0,    0,    L,    L,    0,    0,   // 50 - 59
       0,    0,    0,    0,    0,    0,    0,    0,    0,   // 60 - 68
};

const int16_t for__b_fmt_table[fmt_width_table_size] = {
       0,    0,    0,    0,    0,   17,   17,   17,   17,   33,   //  0 -  9
      33,   65,   65,   33,   17,   17,   33,   65,    0,    0,   // 10 - 19
       0,    0,    0,    0,    0,   33,   33,   33,   33,   33,   // 20 - 29
      33,   33,    0,    0,    0,    0,    0,    0,    0,    0,   // 30 - 39
      65,  129,   65,   65,   65,   65,   65,  129,   65,  129,   // 40 - 49
     129,  129,  129,    0,    0,    0,    L,    L,    0,    0,   // 50 - 59
       0,    0,    0,    0,    0,    0,    0,    0,    0,   // 60 - 68
};
#undef L

// {w, minimal-width base, d, e}: single, double, the two extended forms, quad.
#define Z {0, 0, 0, 0}
#define R4 {15, 41, 7, 2}
#define R8 {25, 311, 16, 2}
#define RX {42, 311, 33, 3}
#define RQ {42, 4935, 33, 3}
const fedg_shape for__fedg_fmt_table[fmt_width_table_size] = {
       Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,   //  0 -  9
       Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,   // 10 - 19
       Z,    Z,    Z,    Z,    Z,   R4,   R4,   R4,   R4,   R4,   // 20 - 29
      R4,   R4,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,   // 30 - 39
      R8,   RX,   R8,   R8,   R8,   R8,   R8,   R8,   R8,   RX,   // 40 - 49
      RQ,   RQ,   RQ,    Z,    Z,    Z,    Z,    Z,    Z,    Z,   // 50 - 59
       Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,    Z,   // 60 - 68
};
#undef Z
#undef R4
#undef R8
#undef RX
#undef RQ

namespace {

// An integer or logical item under a real descriptor is written as the real
// of its size; a real item under I or L as the integer of its size.
constexpr uint8_t integer_to_real[fmt_width_table_size] = {
       0,    0,    0,    0,    0,    0,    0,    0,    0,   26,   //  0 -  9
      26,   48,   48,    0,    0,    0,   26,   48,    0,    0,   // 10 - 19
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 20 - 29
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 30 - 39
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 40 - 49
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 50 - 59
       0,    0,    0,    0,    0,    0,    0,    0,    0,   // 60 - 68
};
constexpr uint8_t real_to_integer[fmt_width_table_size] = {
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   //  0 -  9
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 10 - 19
       0,    0,    0,    0,    0,    9,    9,    0,    0,    0,   // 20 - 29
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 30 - 39
       0,    0,    0,    0,    0,   11,   11,    0,   11,    0,   // 40 - 49
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 50 - 59
       0,    0,    0,    0,    0,    0,    0,    0,    0,   // 60 - 68
};

}  // namespace

// By edit opcode: D, E, F, EN, ES, EX and their forms with a width, and the
// compact forms of these, take the integer-to-real table; I, L, Iw, Iw.m,
// Lw and their compact forms the real-to-integer table.
#define N nullptr
#define IR integer_to_real
#define RI real_to_integer
const uint8_t *const for__coerce_data_types[fmt_opcode_table_size] = {
      N,   N,   N,   N,   N,   N,   N,   N,   N,   N,   //  0 -  9
      N,   N,   N,   N,   N,   N,   N,   N,   N,   N,   // 10 - 19
     IR,  IR,  IR,   N,  RI,  RI,   N,   N,   N,   N,   // 20 - 29
     IR,  IR,  IR,  IR,   N,   N,  RI,  RI,  RI,   N,   // 30 - 39
      N,   N,   N,   N,   N,   N,  IR,  IR,  IR,  IR,   // 40 - 49
     IR,  IR,   N,   N,   N,   N,   N,   N,   N,   N,   // 50 - 59
      N,   N,   N,   N,   N,   N,   N,   N,   N,   N,   // 60 - 69
      N,   N,   N,  IR,  IR,  IR,   N,  RI,  RI,   N,   // 70 - 79
      N,   N,  IR,  IR,  IR,   N,  RI,  RI,  RI,   N,   // 80 - 89
      N,   N,   N,   N,   N,   N,  IR,  IR,  IR,  IR,   // 90 - 99
      N,   N,   N,   N,   N,   N,   N,   N,   N,   N,   // 100 - 109
      N,   N,   N,   N,   N,   N,   N,   N,   N,   N,   // 110 - 119
     IR,   N,   N,   N,   N,   N,   N,   N,   // 120 - 127
};
#undef N
#undef IR
#undef RI
