// Variable format expressions: the operands of an item that compiled code
// computes at run time, read through the statement's VFE table (the third
// word of its io_block) as the interpreter meets the item.

#include <cstring>

#include "format/fmt_interp.h"
#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace kestle::interp {
namespace {

namespace cf = kestle::comp_fmt;

constexpr int line_bad_entry = 1215;
constexpr int line_busy_slot = 1228;
constexpr int line_no_table = 1302;

void consistency_failure(int line) { for__issue_diagnostic(msg::internal_check, 2, module_name, line); }

template <class R>
R call(void *const *table, void *const slot) {
    R (*procedure)(void *const *);
    memcpy(&procedure, &slot, sizeof procedure);
    return procedure(table);
}

// The checks of values from expressions: the operands stored in items
// undergo none.
bool r_fits(int64_t v, int base) { return v >= ((base == op_x || base == op_tl || base == op_tr) ? 0 : 1); }
bool w_fits(int64_t v, int base) { return base == op_scale ? v >= -128 && v <= 127 : v >= 0; }

}  // namespace

int64_t get_vfe_value(void *const *table, cf::vfe_entry entry) {
    const bool int4 = entry.type == cf::vfe_type_int4;
    if (!int4 && entry.type != cf::vfe_type_int8) {
        consistency_failure(line_bad_entry);
        return 0;
    }
    if (entry.kind == cf::vfe_kind_variable) {
        const void *var = table[entry.slot];
        if (int4) {
            int32_t v;
            memcpy(&v, var, sizeof v);
            return v;
        }
        int64_t v;
        memcpy(&v, var, sizeof v);
        return v;
    }
    if (entry.kind == cf::vfe_kind_procedure) {
        if (table[entry.slot] != nullptr) {
            consistency_failure(line_busy_slot);
            return 0;
        }
        void *const procedure = table[entry.slot + 1];
        return int4 ? call<int32_t>(table, procedure) : call<int64_t>(table, procedure);
    }
    consistency_failure(line_bad_entry);
    return 0;
}

int32_t evaluate_vfe(const LUB &lub, const ISB &isb, decoded &item) {
    void *const *table = lub.lub_a_io_block != nullptr ? lub.lub_a_io_block->io_vfe_table : nullptr;
    if (table == nullptr) {
        consistency_failure(line_no_table);
        return msg::format_syntax;
    }
    cf::vfe_block block;
    memcpy(&block, item.vfe, sizeof block);
    const bool check = (isb.isb_item_flags & isb::item_vfe_no_check) == 0;
    bool fits = true;
    if (item.flags & cf::flag_vfe_r) {
        item.r = get_vfe_value(table, block.operand[0]);
        fits = fits && r_fits(item.r, item.base);
    }
    if (item.flags & cf::flag_vfe_w) {
        item.w = get_vfe_value(table, block.operand[1]);
        fits = fits && w_fits(item.w, item.base);
    }
    // d and e are compared as unsigned values, so that a negative one fails.
    if (item.flags & cf::flag_vfe_d) {
        item.d = static_cast<uint64_t>(get_vfe_value(table, block.operand[2]));
        fits = fits && item.d <= 32767;
    }
    if (item.flags & cf::flag_vfe_e) {
        item.e = static_cast<uint64_t>(get_vfe_value(table, block.operand[3]));
        fits = fits && item.e <= 255;
    }
    return check && !fits ? msg::vfe_value : 0;
}

}  // namespace kestle::interp
