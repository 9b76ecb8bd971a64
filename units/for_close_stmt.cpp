// The CLOSE statement: its specifier list decoded, the unit acquired and
// disconnected with the disposition asked for, then retired.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;

constexpr int32_t close_in_child = 275;
constexpr int32_t kw_lowest = 2, kw_highest = 87;

// A numeric disposition of the item's own size.
int32_t integer_value(const dsc_itm_info &item, int64_t &v) {
    if (item.addr == nullptr) return msg::invalid_argument;
    switch (item.byte_len) {
    case 1: v = *static_cast<const int8_t *>(item.addr); return 0;
    case 2: { int16_t x; std::memcpy(&x, item.addr, 2); v = x; return 0; }
    case 4: { int32_t x; std::memcpy(&x, item.addr, 4); v = x; return 0; }
    default: break;
    }
    if (item.byte_len < 8) return msg::invalid_argument;
    std::memcpy(&v, item.addr, 8);
    return 0;
}

int32_t disposition_of(const dsc_itm_info &item, int64_t &v) {
    if (item.type != tc_char) return integer_value(item, v);
    const int64_t len = item.byte_len < INT32_MAX ? item.byte_len : INT32_MAX;
    return for__open_key(static_cast<const char *>(item.addr), static_cast<int32_t>(len), kw_dispose, &v,
                         kestle::key_kind::close);
}

}  // namespace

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
        if (kw < kw_lowest || kw > kw_highest) return msg::invalid_argument;
        if (kw == kw_iomsg) {
            args->iomsg = static_cast<char *>(item.addr);
            args->iomsg_len = item.byte_len;
            continue;
        }
        if (kw != kw_dispose || item.type == tc_no_data || item.type == tc_end_call) return msg::invalid_argument;
        if (const int32_t r = disposition_of(item, args->disposition); r != 0) {
            if (args->iomsg == nullptr)
                for__find_iomsg(p, a, &item, &dims, &args->iomsg, &args->iomsg_len);
            return r;
        }
    }
}

namespace {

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
        return kestle::statement_error_return(1, close_in_child, lub);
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
    if (blk != nullptr) blk->io_lub = nullptr;
    return 0;
}
