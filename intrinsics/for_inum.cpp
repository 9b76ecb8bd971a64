// INUM to QNUM: a character string read as a formatted READ reads it under
// Iw (the integers) or Gw.0Ee (the reals), w being the length without
// trailing blanks.  Each call builds the edit state of an input statement
// without a unit on its own stack and hands the text to the item converter;
// the field shape (e and the edit opcode) is the list-directed one of the
// result's type code.  A text the converter refuses ends the program.

#include <cstdint>
#include <cstring>

#include "intrinsics/for_f90str.h"
#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/intrinsics.h"
#include "kestle/listnml.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"

namespace {

constexpr int32_t invalid_integer = 545;   // "invalid INTEGER"
constexpr int32_t invalid_real = 547;      // "invalid REAL"

// Set in the edit modes of every such edit state; input conversion does not
// read it.  Blanks stay in BN mode (the BZ bit clear).
constexpr uint8_t intrinsic_modes = kestle::isb::mode_no_leading_blanks;

// The converter takes the low 32 bits of the width: a longer field cannot
// be handed to it whole.
constexpr size_t widest_field = INT32_MAX;

// The value of the text as the result type T of type code `tc`; `refused`
// is the message of a text the converter does not take.
template <class T>
T text_to_number(const char *text, int64_t len, type_code tc, int32_t refused) {
    T result;
    memset(&result, 0, sizeof result);
    ISB isb;
    memset(&isb, 0, sizeof isb);
    dsc_itm_info item;
    memset(&item, 0, sizeof item);

    const size_t w = len > 0 ? kestle::str::trimmed_length(kestle::str::bytes(text), static_cast<size_t>(len)) : 0;
    if (w == 0) return result;
    if (w > widest_field) {
        for__issue_diagnostic(refused, 0);
        return result;
    }

    const wfs_entry &row = for__wfs_table[tc];
    isb.isb_w = static_cast<int64_t>(w);
    isb.isb_e = static_cast<uint16_t>(static_cast<int8_t>(row.e));
    isb.isb_opcode = static_cast<int8_t>(row.opcode);
    isb.isb_modes = intrinsic_modes;

    item.addr = &result;
    item.byte_len = sizeof(T);
    item.elem_size = sizeof(T);
    item.type = tc;

    if (for__cvt_value(&isb, text, &item) != 0) for__issue_diagnostic(refused, 0);
    return result;
}

}  // namespace

int32_t for_inum(const char *text, int64_t len) {
    return text_to_number<int16_t>(text, len, tc_int2, invalid_integer);
}

int32_t for_jnum(const char *text, int64_t len) {
    return text_to_number<int32_t>(text, len, tc_int4, invalid_integer);
}

int64_t for_knum(const char *text, int64_t len) {
    return text_to_number<int64_t>(text, len, tc_int8, invalid_integer);
}

float for_rnum(const char *text, int64_t len) { return text_to_number<float>(text, len, tc_real4, invalid_real); }

double for_dnum(const char *text, int64_t len) { return text_to_number<double>(text, len, tc_real8, invalid_real); }

__float128 for_qnum(const char *text, int64_t len) {
    return text_to_number<__float128>(text, len, tc_real16, invalid_real);
}
