// The stand-in field shapes of fmt_tables_seam.h; they go when the
// formatted output loop's tables come.

#include "format/fmt_tables_seam.h"

#include "kestle/types/edit_opcode.h"

namespace kestle::fmt_in::widths {
namespace {

enum class size_class { none, small, word, dword, single, dbl, wide, chars };

size_class class_of(int32_t tc) {
    switch (tc) {
    case 5: case 6: case 7: case 8: case 14: case 15: return size_class::small;
    case 9: case 10: case 13: case 16: return size_class::word;
    case 11: case 12: case 17: return size_class::dword;
    case 25: case 26: case 27: case 28: case 29: case 30: case 31: return size_class::single;
    case 40: case 42: case 43: case 44: case 45: case 46: case 48: return size_class::dbl;
    case 41: case 47: case 49: case 50: case 51: case 52: return size_class::wide;
    case 56: case 57: return size_class::chars;
    default: return size_class::none;
    }
}

bool real_to_integer_op(int32_t op) {
    switch (op) {
    case op_i: case op_l: case op_iw: case op_iwm: case op_lw: return true;
    default: return false;
    }
}

bool integer_to_real_op(int32_t op) {
    switch (op) {
    case op_d: case op_e: case op_f: case op_dwd: case op_ewd: case op_ewde: case op_fwd: case op_en: case op_enwd:
    case op_enwde: case op_es: case op_eswd: case op_eswde: case op_ex:
        return true;
    default: return false;
    }
}

}  // namespace

int64_t i_width(int32_t tc) {
    switch (class_of(tc)) {
    case size_class::small: return 7;
    case size_class::word: return 12;
    case size_class::dword: return 23;
    default: return 0;
    }
}

int64_t oz_width(int32_t tc) {
    switch (class_of(tc)) {
    case size_class::single: return 12;
    case size_class::dbl: return 23;
    case size_class::wide: return 44;
    case size_class::chars: return -1;
    default: return i_width(tc);
    }
}

int64_t b_width(int32_t tc) {
    switch (class_of(tc)) {
    case size_class::small: return 17;
    case size_class::word: case size_class::single: return 33;
    case size_class::dword: case size_class::dbl: return 65;
    case size_class::wide: return 129;
    case size_class::chars: return -1;
    default: return 0;
    }
}

real_shape real_field(int32_t tc) {
    if (tc >= 25 && tc <= 31) return {15, 7, 2};
    // Code 41 must be caught before the 40 to 48 range below, which would give it 25, 16, 2
    // instead of 42, 33, 3.
    if (tc == 41 || tc == 49) return {42, 33, 3};
    if (tc >= 40 && tc <= 48) return {25, 16, 2};
    if (tc >= 50 && tc <= 52) return {42, 33, 3};
    return {0, 0, 0};
}

int32_t coerced(int32_t op, int32_t tc) {
    // The two opcode sets have no member in common, so at most one of the blocks applies. op_f
    // turns code 11 into 48, while code 7 is in neither list and comes back unchanged.
    if (integer_to_real_op(op)) {
        if (tc == 9 || tc == 10 || tc == 16) return 26;
        if (tc == 11 || tc == 12 || tc == 17) return 48;
    }
    if (real_to_integer_op(op)) {
        if (tc == 25 || tc == 26) return 9;
        if (tc == 45 || tc == 46 || tc == 48) return 11;
    }
    return tc;
}

}  // namespace kestle::fmt_in::widths
