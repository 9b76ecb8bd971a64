// The OPEN statement: the specifier list parsed, a NEWUNIT= number handed
// out, the unit acquired and stamped with the statement's options, then
// either a new connection made or a connected unit's OPEN applied.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

namespace oa = kestle::oa;
namespace cf = kestle::cf;
namespace msg = kestle::msg;

constexpr int64_t async_yes = 2;

struct open_stmt {
    io_block *blk;
    int32_t unit;
    uint64_t flags;
    open_arg_block block;
    int32_t parse;
    bool newunit;
    bool newunit_given_back;
};

bool has(uint64_t flags, uint64_t bit) { return (flags & bit) != 0; }

// A map number handed out to an OPEN that fails is free again, so failed
// OPENs never use the map up.
void give_back_newunit(open_stmt &s) {
    if (!s.newunit || s.newunit_given_back) return;
    for__release_newunit(s.unit);
    s.newunit_given_back = true;
}

// NEWUNIT=: the number replaces the unit argument.  0, 550 or 117.
int32_t take_newunit(open_stmt &s) {
    const int64_t type = s.block.slot[oa::newunit_type];
    int32_t n = 0;
    if (const int32_t r = for__get_free_newunit(&n, type); r != 0) return r;
    s.unit = n;
    s.newunit = true;
    if ((type == tc_int1 && n < -128) || (type == tc_int2 && n < -32768)) return msg::newunit_exhausted;
    if (s.block.slot[oa::file] == 0 && s.block.slot[oa::status] != kestle::key::status_scratch)
        return msg::newunit_needs_file;
    return 0;
}

int32_t stmt_kind_of(const open_stmt &s) {
    const bool async = s.parse == 0 && s.block.slot[oa::asynchronous] == async_yes;
    if (s.newunit) return async ? sk_open_newunit_async : sk_open_newunit;
    return async ? sk_open_async : sk_open;
}

// An error before the unit is held: fatal without IOSTAT=/ERR=, else the
// IOMSG= variable gets its text through a carrier unit.
int32_t unheld_error(open_stmt &s, int32_t number) {
    give_back_newunit(s);
    if (!has(s.flags, cf::err_handled)) {
        for__issue_diagnostic(number, 2, s.unit, "unknown");
        return number;
    }
    if (s.block.slot[oa::iomsg] == 0) return number;
    LUB *carrier = nullptr;
    if (for__create_lub(s.unit, &carrier) != 0) return number;
    carrier->lub_err_handled = 1;
    carrier->lub_a_iomsg = reinterpret_cast<char *>(static_cast<uintptr_t>(s.block.slot[oa::iomsg]));
    carrier->lub_iomsg_len = s.block.slot[oa::iomsg_len];
    const int32_t status = for__io_return(0, number, number, carrier);
    for__free_vm(carrier->lub_a_fmt_isb);
    for__free_vm(carrier);
    return status;
}

void stamp(const open_stmt &s, LUB &u) {
    u.lub_err_handled = has(s.flags, cf::err_handled);
    u.lub_end_handled = 0;
    u.lub_eor_handled = 0;
    u.lub_a_iomsg = reinterpret_cast<char *>(static_cast<uintptr_t>(s.block.slot[oa::iomsg]));
    u.lub_iomsg_len = s.block.slot[oa::iomsg_len];
    kestle::stamp_unit_options(u, kestle::cf::effective(s.flags));
}

// The checks of a held unit, in their order: 0 or the message.
int32_t held_checks(const open_stmt &s, const LUB &u) {
    if (u.lub_child_depth > 0) return msg::open_in_child;
    if (u.lub_defined) return msg::duplicate_file;
    return s.parse;
}

void end_statement(LUB &u) {
    u.lub_err_handled = 0;
    u.lub_a_iomsg = nullptr;
    u.lub_iomsg_len = 0;
}

// The number into the NEWUNIT= variable, by its type code.
int32_t store_newunit(const open_stmt &s) {
    void *var = reinterpret_cast<void *>(static_cast<uintptr_t>(s.block.slot[oa::newunit]));
    const int64_t n = s.unit;
    switch (s.block.slot[oa::newunit_type]) {
    case tc_int1: { const auto v = static_cast<int8_t>(n); std::memcpy(var, &v, 1); return 0; }
    case tc_int2: { const auto v = static_cast<int16_t>(n); std::memcpy(var, &v, 2); return 0; }
    case tc_int4: { const auto v = static_cast<int32_t>(n); std::memcpy(var, &v, 4); return 0; }
    case tc_int8: std::memcpy(var, &n, 8); return 0;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_open", 1);
        return msg::internal_check;
    }
}

// An error while the unit is held: the unit's disposition decides what
// stays (1: the unit as it was, 2: the half-built connection discarded).
int32_t held_error(open_stmt &s, int32_t disposition, int32_t number, LUB *lub) {
    give_back_newunit(s);
    return kestle::statement_error_return(disposition, number, lub);
}

}  // namespace

int32_t for_open(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc, const uint64_t *key_args) {
    open_stmt s{blk, unit, flags, {}, 0, false, false};
    s.parse = for__open_args(key_desc, key_args, &s.block);
    int32_t early = 0;
    if (s.block.slot[oa::newunit] != 0) early = take_newunit(s);
    const int32_t kind = stmt_kind_of(s);
    LUB *lub = nullptr;
    for (;;) {
        if (early != 0) return unheld_error(s, early);
        if (const int32_t r = for__acquire_lun(s.unit, &lub, blk, kind); r != 0) return unheld_error(s, r);
        stamp(s, *lub);
        if (const int32_t r = held_checks(s, *lub); r != 0) return held_error(s, 1, r, lub);
        if (lub->lub_prompt && (s.unit == kestle::unit::std_input || s.unit == kestle::unit::std_output) &&
            lub->lub_preconnected == 1)
            lub->lub_preconnected = 2;
        if (lub->lub_connected) {
            const int32_t r = for__reopen_file(&s.block, lub);
            if (r == 0) {
                const int32_t u = for__update_reopen_keywords(&s.block, lub);
                if (u != 0) return held_error(s, 1, u, lub);
                end_statement(*lub);
                const int32_t rel = for__release_lun(s.unit);
                return rel != 0 ? kestle::statement_error_return(0, rel, lub) : 0;
            }
            if (r != -1) return held_error(s, 1, r, lub);
            lub->lub_unit = s.unit;
            stamp(s, *lub);
            break;
        }
        if (s.block.slot[oa::asynchronous] == async_yes && lub->lub_a_aio_ctl == nullptr &&
            lub->lub_preconnected == 0) {
            // The lock layer creates the unit anew, with its lock block.
            if (const int32_t d = for__deallocate_lub(s.unit); d != 0) return held_error(s, 0, d, lub);
            continue;
        }
        break;
    }
    if (const int32_t r = for__open_proc(&s.block, lub); r != 0) {
        // The end of input at a file name prompt: OPEN has no END=, so
        // IOSTAT= or ERR= take it as an end-of-file condition (-1).
        if (r == msg::eof_during_read && has(s.flags, cf::err_handled)) lub->lub_end_handled = 1;
        return held_error(s, 2, r, lub);
    }
    end_statement(*lub);
    if (const int32_t rel = for__release_lun(s.unit); rel != 0) return held_error(s, 0, rel, lub);
    return s.newunit ? store_newunit(s) : 0;
}
