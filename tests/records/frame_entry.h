// A data-transfer statement entry for the tests: the statement frame around
// an item loop that decodes every item and transfers nothing.  It is called
// exactly as compiled code calls a statement entry and its _xmit entry, with
// the constants of the entry it stands for (kestle::frame::write_seq unless
// a test chooses another); a direct-access entry's record number comes
// first among the variable arguments, as in the direct entries.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace frame_test {

inline const for_stmt_entry *entry = &kestle::frame::write_seq;

inline int32_t xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    const int8_t *p = items;
    const uint64_t *a = args;
    dsc_itm_info item{};
    dsc_dims dims;
    for (;;) {
        int32_t r = for__desc_ret_item(&p, &a, &item, &dims);
        // An item without data would be decoded again and again.
        if (r == 0 && item.type == tc_no_data) r = kestle::msg::invalid_argument;
        if (r != 0) return for__stmt_error(lub, 1, r, r);
        if (item.type == tc_end_call) return 0;
        if (item.type == tc_end_stmt) return for__stmt_end(lub);
    }
}

inline int32_t statement(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                         ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    if (entry->open_access == kestle::key::access_direct) s.recnum = va_arg(ap, int64_t);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_begin(&s, entry)) return r;
    return xmit(blk, items, args);
}

}  // namespace frame_test
