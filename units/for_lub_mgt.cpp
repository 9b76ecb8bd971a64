// The unit table and the making and freeing of unit blocks.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "units/unit_table.h"

lub_slot for__lub_table[kestle::table::slots] = {};
int32_t for__l_exit_hand_decl = 0;

// The new unit is zeroed and linked nowhere: the caller puts it in the table or a list, or frees
// it. On failure *out is null and nothing stays allocated.
int32_t for__create_lub(int32_t unit, LUB **out) {
    void *mem = nullptr;
    int32_t r = for__get_vm(sizeof(LUB), 0, &mem);
    if (r != 0) {
        *out = nullptr;
        return r;
    }
    memset(mem, 0, sizeof(LUB));
    auto *u = static_cast<LUB *>(mem);
    u->lub_unit = unit;
    u->lub_owner = 0;
    if (!kestle::units::is_direct(unit)) u->lub_lock = 0;
    if (unit == kestle::unit::internal) {
        void *block = nullptr;
        r = for__get_vm(kestle::isb::block_size, 0, &block);
        if (r != 0) {
            for__free_vm(u);
            *out = nullptr;
            return r;
        }
        memset(block, 0, kestle::isb::block_size);
        auto *isb = static_cast<ISB *>(block);
        isb->isb_a_lub = u;
        // An internal statement is formatted or list-directed, never both:
        // one block serves as either ISB.
        u->lub_a_fmt_isb = isb;
        u->lub_a_ldir_isb = static_cast<ldir_isb *>(block);
    }
    *out = u;
    return 0;
}

namespace kestle::units {

void free_fmt_isb(LUB &u) {
    ISB *fmt = u.lub_a_fmt_isb;
    if (fmt == nullptr) return;
    // The owned format is reached through the ISB, so it has to be freed first.
    for__free_vm(const_cast<char *>(isb::owned_format(*fmt)));
    for__free_vm(fmt);
    u.lub_a_fmt_isb = nullptr;
    // An internal unit has one block behind both pointers; clearing the second keeps it from
    // dangling. A separate list-directed ISB is left alone.
    if (static_cast<void *>(u.lub_a_ldir_isb) == static_cast<void *>(fmt)) u.lub_a_ldir_isb = nullptr;
}

// Frees the LUB alone, so free_fmt_isb has to run before it or the ISB is lost.
void free_lub(LUB *u) {
    if (for__free_vm(u) != 0) for__issue_diagnostic(msg::free_failed, 0);
}

}  // namespace kestle::units
