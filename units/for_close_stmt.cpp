// The CLOSE statement: its specifier list decoded, the unit acquired and
// disconnected with the disposition asked for, then retired.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "units/spec_value.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;
using kestle::units::specifier_value;

}  // namespace

// The cursors p and a advance together inside for__key_desc_ret_item, one item a pass, and the
// loop ends through its returns. args is cleared first and IOMSG= is stored as soon as it is met,
// because for_close uses args even when this returns an error.
int32_t for__close_args(const uint8_t *key_desc, const uint64_t *key_args, close_args *args) {
    *args = {0, nullptr, 0};
    const uint8_t *p = key_desc;
    const uint64_t *a = key_args;
    dsc_itm_info item{};
    dsc_dims dims;
    for (;;) {
        int32_t kw = 0;
        if (const int32_t r = for__key_desc_ret_item(&p, &a, &item, &dims, &kw)) return r;
        if (item.type == tc_end_stmt) return 0;
        if (kw < kw_min || kw > kw_max) return msg::invalid_argument;
        if (kw == kw_iomsg) {
            args->iomsg = static_cast<char *>(item.addr);
            args->iomsg_len = item.byte_len;
            continue;
        }
        if (kw != kw_dispose || item.type == tc_no_data || item.type == tc_end_call) return msg::invalid_argument;
        const int32_t r = specifier_value(kw_dispose, item, args->disposition, kestle::key_kind::close);
        // A refused DISPOSE value may come before IOMSG= in the list. for__find_iomsg then goes on
        // from the current cursors to find that variable, so that the error text has somewhere to
        // go; the first error is still what is returned.
        if (r != 0) {
            if (args->iomsg == nullptr)
                for__find_iomsg(p, a, &item, &dims, &args->iomsg, &args->iomsg_len);
            return r;
        }
    }
}

namespace {

// The error return for a CLOSE that holds no unit. An unhandled error is reported and its number
// returned; with handling, a temporary LUB is made just to carry the IOMSG= variable into
// for__io_return. If there is no such variable, or the LUB cannot be made, the number goes back as
// it is.
int32_t unheld_error(int32_t unit, uint64_t flags, const close_args &args, int32_t number) {
    if (!cf::has(flags, cf::err_handled)) {
        for__issue_diagnostic(number, 2, unit, "unknown");
        return number;
    }
    LUB *carrier = nullptr;
    if (args.iomsg == nullptr || for__create_lub(unit, &carrier) != 0) return number;
    carrier->lub_err_handled = 1;
    carrier->lub_a_iomsg = args.iomsg;
    carrier->lub_iomsg_len = args.iomsg_len;
    const int32_t status = for__io_return(0, number, number, carrier);
    for__free_vm(carrier->lub_a_fmt_isb);
    for__free_vm(carrier);
    return status;
}

void report_unconnected(int32_t unit, uint64_t flags) {
    if (cf::has(flags, cf::close_report_unconnected)) for__issue_diagnostic(msg::close_unconnected, 1, unit);
}

}  // namespace

int32_t for_close(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc, const uint64_t *key_args) {
    close_args args{};
    // A decoding error waits in decoded until the unit is known: a CLOSE of an unconnected unit
    // can still return 0 with a bad specifier list, and a failed acquisition or a CLOSE inside a
    // child statement is reported first.
    const int32_t decoded = for__close_args(key_desc, key_args, &args);
    LUB *lub = nullptr;
    const int32_t acquired = for__acquire_lun(unit, &lub, blk, sk_close);
    // A NEWUNIT number is free again once its unit is gone; a unit that a
    // failed CLOSE leaves connected keeps its number.
    if (acquired != 0) for__release_newunit(unit);
    if (acquired == msg::invalid_unit) {
        report_unconnected(unit, flags);
        return 0;
    }
    if (acquired != 0) return unheld_error(unit, flags, args, acquired);
    lub->lub_err_handled = cf::has(flags, cf::err_handled);
    if (lub->lub_child_depth > 0) {
        lub->lub_a_iomsg = args.iomsg;
        lub->lub_iomsg_len = args.iomsg_len;
        return kestle::statement_error_return(1, msg::close_in_child, lub);
    }
    if (!lub->lub_connected) {
        report_unconnected(unit, flags);
        for__release_newunit(unit);
        if (const int32_t d = for__deallocate_lub(unit); d != 0) return kestle::statement_error_return(0, d, lub);
        return 0;
    }
    lub->lub_a_iomsg = args.iomsg;
    lub->lub_iomsg_len = args.iomsg_len;
    if (decoded != 0) return kestle::statement_error_return(1, decoded, lub);
    // The mark is up while for__close_proc runs and comes down on failure, since the unit is then
    // not retired.
    lub->lub_closing = 1;
    if (const int32_t r = for__close_proc(&args, lub); r != 0) {
        lub->lub_closing = 0;
        return kestle::statement_error_return(1, r, lub);
    }
    for__release_newunit(unit);
    if (lub->lub_a_aio_ctl == nullptr) {
        if (const int32_t d = for__deallocate_lub(unit); d != 0) return kestle::statement_error_return(1, d, lub);
    } else {
        for__aio_release_lun(unit, 1);
    }
    // The caller's block must not go on pointing at the retired unit; a null block is allowed.
    if (blk != nullptr) blk->io_lub = nullptr;
    return 0;
}
