// The item loop of formatted input: each call walks the format with the
// interpreter and reads a field for each data edit descriptor into the next
// element of the call's items, until the call's list (type code 2) or the
// statement (type code 1) ends.  What outlives a call lives in the ISB (the
// descriptor in hand and its repeat count) and in the unit.
//
// A call that ends while the descriptor in hand still has a use left (the
// items ran out, an item had no elements, a colon or the format end must
// see the next call's items) leaves the repeat count one higher, or at 2,
// so that the next call begins with that same descriptor.

#include "format/fmt_direct.h"
#include "format/fmt_input.h"
#include "format/fmt_internal.h"
#include "format/fmt_items.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle;
using namespace kestle::fmt_in;

// Type codes of derived-type values in formatted transfers.
constexpr int8_t tc_dt_value = 64;            // its components follow
constexpr int8_t tc_dt_components_end = 65;   // a 2-byte item without argument words
constexpr int8_t tc_dt_value_needs_dt = 66;   // a component can only go through DT

class input_loop {
public:
    // The walk's item and dimensions are filled by the decoder before they
    // are read: nothing of them is cleared per call.
    input_loop(LUB &u, const int8_t *items, const uint64_t *args) : u_(u), b_(*u.lub_a_fmt_isb), p_(items), a_(args) {
        w_.elem = nullptr;
        w_.pending = 0;
        w_.walked = w_.complex_item = w_.second_half = false;
    }

    int32_t run() {
        if (u_.lub_dt_skip && !skip_to_components_end()) return status_;
        for (;;) {
            if (!next_descriptor()) return status_;
            bool go_on = true;
            switch (b_.isb_opcode) {
            case op_dollar: break;
            case op_colon: go_on = colon(); break;
            case op_slash: go_on = record_for(msg::success); break;
            case op_literal: literal(); break;
            case op_format_end: go_on = format_end(); break;
            default: go_on = transfer(); break;
            }
            if (!go_on) return status_;
        }
    }

private:
    enum class taken { element, none, stop };

    bool stop(int32_t status) {
        status_ = status;
        return false;
    }
    bool fail_with(int32_t msgnum) { return stop(fail(u_, msgnum)); }
    bool end_of_statement() { return stop(end_statement(u_)); }
    static taken halted(bool) { return taken::stop; }
    // The call ends; the next call begins with the descriptor in hand.
    bool keep_descriptor() {
        b_.isb_repeat = b_.isb_repeat != 0 ? b_.isb_repeat + 1 : 2;
        return stop(0);
    }
    // The call ends; the next call looks at the descriptor in hand again.
    bool wait_for_items() {
        b_.isb_repeat = 2;
        return stop(0);
    }
    bool element_pending() const { return w_.more(); }
    bool next_item_is(int8_t tc) const { return p_[0] == tc && !element_pending(); }

    // A closing item carries no words: it is passed over, never decoded.
    void pass_closing_items() {
        while (p_[0] == tc_dt_components_end) p_ += 2;
    }

    bool decode() {
        pass_closing_items();
        const int32_t r = for__desc_ret_item(&p_, &a_, &w_.item, &w_.dims);
        if (r != 0) return fail_with(r);
        // An item without data would be met again and again.
        if (w_.item.type == tc_no_data) return fail_with(msg::invalid_argument);
        return true;
    }

    // The components of a derived-type value that a DT item's child
    // procedure read in an earlier call, up to their closing item.
    bool skip_to_components_end() {
        while (p_[0] != tc_dt_components_end) {
            if (p_[0] == tc_end_call) return stop(0);
            if (p_[0] == tc_end_stmt) break;
            const int32_t r = for__desc_ret_item(&p_, &a_, &w_.item, &w_.dims);
            if (r != 0) return fail_with(r);
        }
        pass_closing_items();
        u_.lub_dt_skip = 0;
        return true;
    }

    // The format's end is next and so is the statement's: what the
    // interpreter would hand out ends the statement anyway.
    bool at_both_ends() const {
        const char *next = b_.isb_a_cur_item;
        return next_item_is(tc_end_stmt) && next != nullptr &&
               comp_fmt::category_of(static_cast<uint8_t>(*next)).base == op_format_end;
    }

    bool next_descriptor() {
        if (b_.isb_repeat < 2) {
            if (!element_pending()) pass_closing_items();
            if (at_both_ends()) return end_of_statement();
        }
        bool ready = false;
        status_ = fmt_items::next_descriptor(u_, b_, p_[0], element_pending(), &ready);
        return ready;
    }

    // The next record, at a slash, or at the format's reversion.
    bool record_for(int32_t) {
        const int32_t r = next_record(u_);
        return r == 0 || fail_with(r);
    }

    bool colon() {
        if (element_pending()) return true;
        if (p_[0] == tc_end_stmt) return end_of_statement();
        if (p_[0] == tc_end_call) return wait_for_items();
        // On direct records the colon looks at the next item only.
        if (fmt_dir::direct_statement(u_)) return true;
        switch (for__desc_test_item(&p_, &a_, w_.pending)) {
        case 1: return end_of_statement();
        case 2: return wait_for_items();
        default: return true;
        }
    }

    // Input into a literal (or H): the record's characters replace the
    // literal's in the format, blanks where the record has none.
    void literal() {
        char *text = const_cast<char *>(b_.isb_a_literal);
        for (int64_t k = 0; k < b_.isb_w; ++k) {
            if (u_.lub_a_cur < u_.lub_a_buf_limit) text[k] = *u_.lub_a_cur++;
            else text[k] = ' ';
        }
        if (u_.lub_size_active) u_.lub_size_count += b_.isb_w;
        recount_readahead(u_);
    }

    bool format_end() {
        if (next_item_is(tc_end_stmt)) return end_of_statement();
        if (next_item_is(tc_end_call)) return wait_for_items();
        if ((b_.isb_modes & isb::mode_data_seen) == 0) {
            // () in standard semantics takes items without elements.
            if (u_.lub_std_semantics && (b_.isb_item_flags & isb::item_empty_format) != 0 &&
                for__desc_zero_length_item(&p_, &a_, &w_.item, &w_.dims, w_.pending) == 1) {
                if (p_[0] == tc_end_stmt) return end_of_statement();
                if (next_item_is(tc_end_call)) return wait_for_items();
            }
            return fail_with(msg::no_data_edit);
        }
        switch (for__desc_test_item(&p_, &a_, w_.pending)) {
        case 1: return end_of_statement();
        case 2:
            if (!element_pending()) return wait_for_items();
            break;
        default: break;
        }
        // A child continues in its parent's record, except on an internal
        // file, whose records are windows of the variable.
        return (in_child(u_) && !fmt_int::internal_file(u_)) || record_for(msg::success);
    }

    // A derived-type value under DT goes to its child procedure; its
    // components, which follow it in the list, are passed over.
    bool to_child() {
        // The child of an internal file's statement sees unit -6.
        const int32_t internal = fmt_int::internal_file(u_) ? 1 : 0;
        if (const int32_t r = for__udio_fmt(&u_, &w_.item, 0, internal)) return stop(r);
        int64_t depth = 1;
        while (depth > 0) {
            const int8_t tc = p_[0];
            if (tc == tc_end_call) {
                u_.lub_dt_skip = 1;
                return stop(0);
            }
            if (tc == tc_end_stmt || tc == tc_dt_components_end) {
                --depth;
                if (tc == tc_end_stmt) break;
                p_ += 2;
                continue;
            }
            const int32_t r = for__desc_ret_item(&p_, &a_, &w_.item, &w_.dims);
            if (r != 0) return fail_with(r);
            if (tc == tc_udio || tc == tc_dt_value || tc == tc_dt_value_needs_dt) ++depth;
        }
        return true;
    }

    bool open_value() {
        for (;;) {
            if (!decode()) return false;
            const int tc = w_.item.type;
            if (tc != tc_dt_value && tc != tc_dt_value_needs_dt) return true;
        }
    }

    // The next element for the descriptor in hand.
    taken take() {
        if (w_.pending >= 2) {
            w_.next();
            return taken::element;
        }
        const bool dt = b_.isb_opcode == op_dt;
        for (;;) {
            if (!decode()) return taken::stop;
            const int tc = w_.item.type;
            if (tc == tc_end_call) return halted(keep_descriptor());
            if (tc == tc_end_stmt) return halted(end_of_statement());
            if (dt) {
                if (tc != tc_dt_value && tc != tc_dt_value_needs_dt) return halted(fail_with(msg::format_mismatch));
                return to_child() ? taken::none : taken::stop;
            }
            if (tc == tc_dt_value_needs_dt) return halted(fail_with(msg::dt_format_required));
            if (tc != tc_dt_value) break;
            // A derived-type value is read component by component: the
            // openings and closings of nested values before its first
            // component are dropped.
            if (!open_value()) return taken::stop;
            if (w_.item.type == tc_end_call) return halted(keep_descriptor());
            if (w_.item.type == tc_end_stmt) return halted(end_of_statement());
            break;
        }
        if (w_.item.elem_size < 0) return halted(fail_with(msg::invalid_argument));
        const int64_t count = w_.start(u_.lub_std_semantics);
        if (count <= 0) {
            // The same descriptor serves the next item.
            b_.isb_repeat = b_.isb_repeat != 0 ? b_.isb_repeat + 1 : 2;
            w_.pending = 0;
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
        if (b_.isb_opcode == op_q) return (status_ = characters_left(u_, w_.item.type, w_.elem)) == 0;
        // Options a namelist WRITE left for the converters never reach input.
        b_.isb_item_flags &= static_cast<uint8_t>(~isb::item_converter_option);
        bool ends = false;
        if ((status_ = read_field(u_, b_, w_.item, w_.elem, &ends)) != 0) return false;
        return !ends || end_of_statement();
    }

    LUB &u_;
    ISB &b_;
    const int8_t *p_;
    const uint64_t *a_;
    fmt_items::element_walk w_;
    int32_t status_ = 0;
};

}  // namespace

int32_t kestle::fmt_in::run_items(LUB &u, const int8_t *items, const uint64_t *args) {
    return input_loop(u, items, args).run();
}

int32_t for_read_seq_fmt_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    return input_loop(*lub, items, args).run();
}
