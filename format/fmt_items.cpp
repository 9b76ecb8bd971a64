// The element walk and the next descriptor of the formatted item loops.

#include "format/fmt_items.h"

#include "format/fmt_interp.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"

namespace kestle::fmt_items {
namespace {

// Splits the items of a transfer list into single elements and pairs them with edit descriptors
// from the format. start sets elem on the first element and returns the count, which the caller
// must keep in pending; next moves on by one element or complex part. next_descriptor uses up a
// repeat count before it fetches a new descriptor, and comes back without one while its
// expressions must wait.
constexpr uint8_t vfe_bits = isb::item_vfe_met | isb::item_vfe_defer;

// The interpreter waits for a descriptor's variable format expressions:
// the descriptor in the ISB is the one still under the current item.
bool vfe_deferred(const ISB &b) {
    if ((b.isb_item_flags & vfe_bits) != vfe_bits) return false;
    interp::decoded it;
    if (!interp::decode_item(b.isb_a_cur_item, it) || it.vfe == nullptr) return false;
    return it.base == b.isb_opcode && it.w == b.isb_w_copy && static_cast<uint16_t>(it.d) == b.isb_d &&
           static_cast<uint16_t>(it.e) == b.isb_e;
}

// Variable format expressions wait while the call's list runs out, so that
// compiled code can set them before the next call.
void look_ahead(ISB &b, int8_t next_type, bool more) {
    b.isb_item_flags &= static_cast<uint8_t>(~(isb::item_vfe_defer | isb::item_vfe_no_check));
    if (more) return;
    if (next_type == tc_end_call) b.isb_item_flags |= isb::item_vfe_defer;
    else if (next_type == tc_end_stmt) b.isb_item_flags |= isb::item_vfe_no_check;
}

int32_t interpret(LUB &u) {
    const int32_t r = for__interp_fmt(&u);
    // These results have been reported already; for__stmt_error would deliver them a second time.
    if (r == 0 || r == msg::recursive_io || r == msg::output_overflows_record) return r;   // delivered
    return for__stmt_error(&u, 1, r, r);
}

}  // namespace

int64_t element_walk::start(bool standard_semantics) {
    const int64_t es = item.elem_size;
    walked = dims.pass_class == pc_bounds || dims.pass_class == pc_bounds_elem_len;
    complex_item = second_half = false;
    elem = static_cast<char *>(item.addr);
    if (!counted()) {
        second_half = tc_is_complex(item.type);
        return second_half ? 2 : 1;
    }
    const int64_t count = es > 0 ? item.byte_len / es : (standard_semantics ? item.byte_len : 0);
    // An array without elements never starts the walk, so elem stays at the item's address.
    if (walked && count > 0) {
        dsc_start_walk(dims, index);
        complex_item = second_half = tc_is_complex(item.type);
        elem = static_cast<char *>(for__next_array_element(&dims, index));
    }
    return count;
}

void element_walk::next() {
    // A walked complex element takes two calls: the first moves elem by elem_size to the second
    // part, the next asks the walk for a new element.
    if (walked && second_half) {
        elem += item.elem_size;
        second_half = false;
    } else if (walked) {
        elem = static_cast<char *>(for__next_array_element(&dims, index));
        second_half = complex_item;
    } else {
        elem += item.elem_size;
        second_half = false;
    }
    --pending;
}

int32_t next_descriptor(LUB &u, ISB &b, int8_t next_type, bool more, bool *ready) {
    *ready = false;
    if (b.isb_repeat < 2) {
        look_ahead(b, next_type, more);
        if (const int32_t r = interpret(u)) return r;
        if (vfe_deferred(b)) {
            // The next call counts down before it uses the descriptor, so one is added back: 3
            // becomes 4 here and is 3 again then. A count of 0 stays, and that call fetches
            // afresh.
            if (b.isb_repeat != 0) ++b.isb_repeat;
            return 0;
        }
        *ready = true;
        return 0;
    }
    --b.isb_repeat;
    b.isb_w = b.isb_w_copy;
    b.isb_edit_flags &= static_cast<uint8_t>(~isb::edit_default_width);
    if (vfe_deferred(b)) {
        // Kept because the interpreter may change isb_repeat; a further wait restores the count
        // from before this call.
        const int64_t lowered = b.isb_repeat;
        look_ahead(b, next_type, more);
        if (const int32_t r = interpret(u)) return r;
        if (vfe_deferred(b)) {
            b.isb_repeat = lowered + 1;
            return 0;
        }
    }
    *ready = true;
    return 0;
}

}  // namespace kestle::fmt_items
