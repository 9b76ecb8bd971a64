// The item loop of formatted output: each call walks the format with the
// interpreter and pairs its data edit descriptors with the call's items,
// element by element, until the call's list (type code 2) or the statement
// (type code 1) ends.  Everything that must outlive a call lives in the ISB
// (the descriptor in hand and its repeat count) and in the unit.
//
// A descriptor's repeat count is counted down here.  A call that ends while
// a descriptor still has a use left, or whose last descriptor waits for
// its variable format expressions, leaves the repeat count one higher, so
// that the next call begins with that same descriptor.

#include "format/fmt_direct.h"
#include "format/fmt_internal.h"
#include "format/fmt_items.h"
#include "format/fmt_output.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_out;

// Type codes of derived-type values in formatted transfers.
constexpr int8_t tc_dt_value = 64;        // its components follow
constexpr int8_t tc_dt_components_end = 65;
constexpr int8_t tc_dt_value_needs_dt = 66;   // a component can only go through DT

class output_loop {
public:
    output_loop(LUB &u, const int8_t *items, const uint64_t *args) : u_(u), b_(*u.lub_a_fmt_isb) {
        w_.p = items;
        w_.a = args;
        w_.elem = nullptr;
        w_.pending = 1;
        w_.walked = w_.complex_item = w_.second_half = w_.empty_met = false;
    }

    int32_t run() {
        if (u_.lub_dt_skip && !skip_to_components_end()) return status_;
        for (;;) {
            if (!next_descriptor()) return status_;
            bool go_on;
            switch (b_.isb_opcode) {
            case op_slash: go_on = (status_ = end_record(u_, true)) == 0; break;
            case op_format_end: go_on = format_end(); break;
            case op_literal: go_on = literal(); break;
            case op_colon: go_on = colon(); break;
            case op_dollar: dollar(); go_on = true; break;
            default: go_on = transfer(); break;
            }
            if (!go_on) return status_;
        }
    }

private:
    enum class taken { element, none, stop };

    // The ways a step ends the call: status_ holds what the call returns.
    bool stop(int32_t status) {
        status_ = status;
        return false;
    }
    bool fail_with(int32_t msgnum) { return stop(fail(u_, msgnum)); }
    bool end_of_statement() { return stop(end_statement(u_, w_.empty_met)); }
    // The call ends while the descriptor in hand has a use left: the next
    // call begins with it.
    bool keep_descriptor() {
        b_.isb_repeat = b_.isb_repeat != 0 ? b_.isb_repeat + 1 : 2;
        return stop(0);
    }
    // A step that ended the call, seen from take().
    static taken halted(bool) { return taken::stop; }
    bool next_item_is(int8_t tc) const { return w_.p[0] == tc && w_.pending < 2; }

    bool decode() {
        const int32_t r = for__desc_ret_item(&w_.p, &w_.a, &w_.item, &w_.dims);
        if (r != 0) return fail_with(r);
        // An item without data would be met again and again.
        if (w_.item.type == tc_no_data) return fail_with(msg::invalid_argument);
        return true;
    }

    // The components of a derived-type value that an unfinished DT item
    // left behind in the last call, up to their closing item.
    bool skip_to_components_end() {
        for (;;) {
            if (w_.p[0] == tc_end_call) return stop(0);
            if (w_.p[0] == tc_end_stmt) break;
            if (!decode()) return false;
            if (w_.item.type == tc_dt_components_end) break;
        }
        u_.lub_dt_skip = 0;
        return true;
    }

    bool next_descriptor() {
        if (b_.isb_repeat < 2) {
            while (w_.p[0] == tc_dt_components_end)
                if (!decode()) return false;
        }
        bool ready = false;
        status_ = fmt_items::next_descriptor(u_, b_, w_.p[0], w_.more(), &ready);
        return ready;
    }

    bool format_end() {
        if (next_item_is(tc_end_stmt)) return end_of_statement();
        if (next_item_is(tc_end_call)) {
            b_.isb_repeat = 2;
            return stop(0);
        }
        if ((b_.isb_modes & isb::mode_data_seen) == 0) {
            // () in standard semantics takes items without elements.
            if (u_.lub_std_semantics && (b_.isb_item_flags & isb::item_empty_format) != 0 &&
                for__desc_zero_length_item(&w_.p, &w_.a, &w_.item, &w_.dims, w_.pending) == 1) {
                if (w_.p[0] == tc_end_stmt) return end_of_statement();
                if (next_item_is(tc_end_call)) {
                    b_.isb_repeat = 2;
                    return stop(0);
                }
            }
            return fail_with(msg::no_data_edit);
        }
        // A record begun by reversion that got nothing but items without
        // elements takes the next values itself (an internal file always
        // moves on to its next record).
        if (fmt_int::internal_file(u_)) {
            if ((status_ = end_record(u_, true)) != 0) return false;
        } else if (fmt_dir::direct_statement(u_)) {
            // A record that got nothing but items without elements is not
            // replaced by a new one.
            const bool untouched = u_.lub_zero_len_item != 0 && u_.lub_a_cur == u_.lub_a_line_start;
            u_.lub_zero_len_item = 0;
            if (!untouched && (status_ = end_record(u_, true)) != 0) return false;
        } else if (u_.lub_zero_len_item != 0 && !u_.lub_data_transferred && u_.lub_reversion_rec != 0) {
            u_.lub_zero_len_item = 0;
        } else {
            if ((status_ = end_record(u_, true)) != 0) return false;
            u_.lub_reversion_rec = 1;
            u_.lub_data_transferred = 0;
        }
        u_.lub_a_rec_end = u_.lub_a_cur;
        if (for__desc_test_item(&w_.p, &w_.a, w_.pending) == 1) {
            u_.lub_data_transferred = 0;
            u_.lub_final_suppressed = 1;
            return end_of_statement();
        }
        return true;
    }

    bool literal() {
        const int64_t n = b_.isb_w;
        if (!room_for(u_, n, 4)) return fail_with(msg::output_overflows_record);
        memcpy(u_.lub_a_cur, b_.isb_a_literal, static_cast<size_t>(n));
        u_.lub_a_cur += n;
        u_.lub_zero_len_item = 0;
        if (u_.lub_a_cur > u_.lub_a_rec_end) u_.lub_a_rec_end = u_.lub_a_cur;
        u_.lub_data_transferred = 1;
        return true;
    }

    bool colon() {
        if (w_.pending >= 2) return true;
        if (w_.p[0] == tc_end_stmt) return end_of_statement();
        if (w_.p[0] == tc_end_call) {
            b_.isb_repeat = 2;
            return stop(0);
        }
        switch (for__desc_test_item(&w_.p, &w_.a, w_.pending)) {
        case 1: return end_of_statement();
        case 2:
            b_.isb_repeat = 2;
            return stop(0);
        default: return true;
        }
    }

    // An internal file's records end where they end: $ changes nothing.
    void dollar() {
        if (fmt_int::internal_file(u_)) return;
        // A direct record's end is its length: $ can only change its
        // carriage control.
        if (fmt_dir::direct_statement(u_)) {
            u_.lub_cc_pending = 1;
            return;
        }
        if (u_.lub_nuf_rules) set_nonadvancing(u_, true);
        else u_.lub_cc_pending = 1;
    }

    // A derived-type value under DT goes to its child procedure; its
    // components, which follow it in the list, are passed over.
    bool to_child() {
        // The child of an internal file's statement sees unit -6.
        const int32_t internal = fmt_int::internal_file(u_) ? 1 : 0;
        if (const int32_t r = for__udio_fmt(&u_, &w_.item, 1, internal)) return stop(r);
        int64_t depth = 1;
        while (depth > 0) {
            if (w_.p[0] == tc_end_call) {
                u_.lub_dt_skip = 1;
                return stop(0);
            }
            if (w_.p[0] == tc_end_stmt) break;
            if (!decode()) return false;
            const int tc = w_.item.type;
            if (tc == tc_udio || tc == tc_dt_value || tc == tc_dt_value_needs_dt) ++depth;
            else if (tc == tc_dt_components_end) --depth;
        }
        return true;
    }

    // The element count of the item just decoded, and its first element.
    void start_item(int64_t &count) {
        const bool std_mode = u_.lub_std_semantics;
        count = w_.start(std_mode);
        const bool counted = w_.counted();
        if (!w_.walked && counted && count == 0) {
            // A run without elements: nothing in standard semantics, one
            // transfer at its address in the older semantics.
            if (std_mode) u_.lub_zero_len_item = 1;
            else count = 1;
        }
        if (count > 0 && (!counted || w_.walked || std_mode)) {
            u_.lub_zero_len_item = 0;
            u_.lub_data_transferred = 1;
        }
    }

    taken next_element() {
        w_.next();
        u_.lub_zero_len_item = 0;
        u_.lub_data_transferred = 1;
        return taken::element;
    }

    // The next element for the descriptor in hand; derived-type values
    // under DT go to their child procedure.
    taken take() {
        if (w_.pending >= 2) return next_element();
        const bool dt = b_.isb_opcode == op_dt;
        for (;;) {
            if (!decode()) return taken::stop;
            const int tc = w_.item.type;
            if (tc == tc_end_call) return halted(keep_descriptor());
            if (tc == tc_end_stmt) return halted(end_of_statement());
            if (tc == tc_dt_components_end) continue;
            if (dt) {
                if (tc != tc_dt_value && tc != tc_dt_value_needs_dt) return halted(fail_with(msg::format_mismatch));
                return to_child() ? taken::none : taken::stop;
            }
            // A derived-type value goes component by component.
            if (tc == tc_dt_value) continue;
            if (tc == tc_dt_value_needs_dt) return halted(fail_with(msg::dt_format_required));
            break;
        }
        if (w_.item.elem_size < 0) return halted(fail_with(msg::invalid_argument));
        int64_t count = 0;
        start_item(count);
        if (count == 0) {
            // The same descriptor serves the next item.
            w_.empty_met = true;
            b_.isb_repeat = b_.isb_repeat != 0 ? b_.isb_repeat + 1 : 2;
            return taken::none;
        }
        w_.pending = count;
        return taken::element;
    }

    bool transfer() {
        switch (take()) {
        case taken::stop: return false;
        case taken::none: return true;
        case taken::element: break;
        }
        // The item in hand stands for its element: nothing after this reads
        // its own address.
        w_.item.addr = w_.elem;
        return (status_ = write_field(u_, b_, w_.item)) == 0;
    }

    LUB &u_;
    ISB &b_;
    item_walk w_;
    int32_t status_ = 0;
};

}  // namespace

int32_t kestle::fmt_out::run_items(LUB &u, const int8_t *items, const uint64_t *args) {
    return output_loop(u, items, args).run();
}

int32_t for_write_seq_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    return output_loop(*lub, items, args).run();
}
