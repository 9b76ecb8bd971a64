// The format interpreter's parts: the decoding of one item, variable format
// expressions and positioning within the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestle/types/comp_fmt.h"

struct ISB;
struct LUB;

namespace kestle::interp {

// The name internal consistency failures give for this module.
inline constexpr char module_name[] = "for_intrp_fmt";

// One item as the interpreter uses it.
struct decoded {
    int8_t category;
    int8_t base;         // base opcode
    uint8_t flags;       // byte 1 of a regular item, else 0
    int64_t r;           // operand 1
    int64_t w;           // operand 2; the length of a literal
    uint64_t d;          // operand 3
    uint64_t e;          // operand 4
    size_t size;         // bytes of the whole item (text, VFE block and DT parts included)
    const char *vfe;     // the VFE block, or null
    const char *text;    // a literal's characters
    const char *dt_type;     // DT texts; null when a compiler DT item has no such part
    const char *dt_vlist;
};

// Decodes the item at p: false for an opcode of category 0.
bool decode_item(const char *p, decoded &out);

// The value of one variable format expression of the statement's VFE table.
int64_t get_vfe_value(void *const *table, comp_fmt::vfe_entry entry);

// Replaces the item's marked operands by their expressions' values and,
// unless the ISB's no-check bit is set, checks them: 0 or 68.
int32_t evaluate_vfe(const LUB &lub, const ISB &isb, decoded &item);

// X and TR by n, T to column n, TL by n (base opcodes 11 to 14): 0, or 66
// when an output record cannot be extended.
int32_t position(LUB &lub, int base, uint64_t n);

}  // namespace kestle::interp
