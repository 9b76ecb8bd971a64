// The data-transfer statement frame: acquisition and its failure path,
// per-statement stamping, the default open, the connection checks, the
// error disposition rule and the end of the statement.  The specifier list
// is in io_frame_specifiers.cpp.

#include "records/io_frame.h"

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "records/direct.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;

constexpr uint8_t carriage_fortran = 1;

bool has(uint64_t flags, uint64_t bit) { return (flags & bit) != 0; }

// The unit of an IOMSG= given first in the specifier list, when acquisition
// failed: a unit block linked into no table carries the variable to the
// status return, and is freed after it.
int32_t deliver_through_carrier(const for_stmt &s, int32_t number) {
    LUB *carrier = nullptr;
    if (for__create_lub(s.unit, &carrier) != 0) return number;
    carrier->lub_err_handled = 1;
    carrier->lub_iomsg_len = static_cast<int64_t>(s.key_args[0]);
    carrier->lub_a_iomsg = reinterpret_cast<char *>(static_cast<uintptr_t>(s.key_args[1]));
    carrier->lub_child_error = 0;
    const int32_t status = for__stmt_error(carrier, 0, number, number);
    for__free_vm(carrier->lub_a_fmt_isb);   // an internal unit's block comes with it
    for__free_vm(carrier);
    return status;
}

bool iomsg_first(const for_stmt &s) {
    return kestle::frame::has_key_list(s.flags) && s.key_desc != nullptr && s.key_args != nullptr &&
           static_cast<int8_t>(s.key_desc[0]) == tc_char && s.key_desc[2] == kw_iomsg;
}

[[gnu::noinline]] int32_t acquisition_failed(const for_stmt &s, int32_t number) {
    if (!has(s.flags, cf::err_handled)) {
        for__issue_diagnostic(number, 2, s.unit, "unknown");
        return number;
    }
    return iomsg_first(s) ? deliver_through_carrier(s, number) : number;
}

int32_t iostat_of(int32_t number) {
    switch (number) {
    case msg::unformatted_on_formatted:
    case msg::formatted_on_unformatted:
    case msg::direct_on_keyed:
    case msg::sequential_on_direct:
        return msg::mixed_access_iostat;
    default:
        return number;
    }
}

// The message of a failed check, or 0.  Inlined at every call, so that a
// constant check folds to its own test.
[[gnu::always_inline]] inline int32_t check(for_stmt_check c, const LUB &u, const for_stmt &s,
                                            const for_stmt_entry &e) {
    const bool child = u.lub_child_depth > 0;
    switch (c) {
    case stmt_check_none:
        return 0;
    case stmt_check_readonly:
        return u.lub_action_read ? c : 0;
    case stmt_check_unformatted:
        return u.lub_formatted ? c : 0;
    case stmt_check_formatted:
        return !u.lub_formatted && s.unit != kestle::unit::internal && !child ? c : 0;
    case stmt_check_keyed:
    case stmt_check_keyed_mixed:
        return u.lub_access_keyed ? c : 0;
    case stmt_check_sequential: {
        const bool dialect =
            u.lub_nuf_rules && !((e.options & stmt_opt_dialect_cc) != 0 && u.lub_carriage == carriage_fortran);
        return u.lub_access_direct && !dialect && !child ? c : 0;
    }
    case stmt_check_direct:
        return u.lub_access_direct ? 0 : c;
    case stmt_check_child_rec:
        return child ? c : 0;
    case stmt_check_recnum:
        return s.recnum < 1 || (u.lub_maxrec != 0 && s.recnum > u.lub_maxrec) ? c : 0;
    case stmt_check_modes:
        return (u.lub_restore_modes & e.refused_modes) != 0 ? c : 0;
    }
    return 0;
}

// The known checks that the unit fails, as check-set bits, with the
// unknown bit always among them: every one is made, without branches.
template <for_stmt_check... C>
[[gnu::always_inline]] inline uint32_t failing(const LUB &u, const for_stmt &s, const for_stmt_entry &e) {
    return (stmt_check_unknown_bit | ... |
            (check(C, u, s, e) != 0 ? stmt_check_bit(C) : 0));
}

// A check failed: the first in the entry's order is the statement's error.
[[gnu::noinline]] int32_t checks_in_order(for_stmt *s, const for_stmt_entry *e) {
    for (const for_stmt_check c : e->checks) {
        if (c == stmt_check_none) break;
        if (const int32_t n = check(c, *s->lub, *s, *e)) return for__stmt_error(s->lub, 1, n, iostat_of(n));
    }
    return 0;
}

// The steps of the frame, inlined into for__stmt_begin.

inline int32_t acquire(for_stmt &s, const for_stmt_entry &e) {
    LUB *lub = nullptr;
    int32_t r = for__acquire_lun(s.unit, &lub, s.blk, e.kind);
    // No unit and no message cannot go on either.
    if (r == 0 && lub == nullptr) r = msg::invalid_unit;
    s.lub = r == 0 ? lub : nullptr;
    return r == 0 ? 0 : acquisition_failed(s, r);
}

inline void stamp(const for_stmt &s, const for_stmt_entry &e) {
    LUB &u = *s.lub;
    const uint64_t f = s.flags;
    u.lub_err_handled = has(f, cf::err_handled);
    u.lub_end_handled = has(f, cf::end_handled);
    if ((e.options & stmt_opt_keep_cvt_flag) == 0) u.lub_quiet_cvt_error = has(f, cf::ignore_output_conv);
    u.lub_child_error = 0;
    if ((e.options & stmt_opt_clear_zero_len) != 0) u.lub_zero_len_item = 0;
    u.lub_a_iomsg = nullptr;
    u.lub_iomsg_len = 0;
    u.lub_pos_target = u.lub_file_pos;
    if (has(f, cf::upper_valid)) {
        if (has(f, cf::list_input_option)) u.lub_stamp37 = 1;
        u.lub_child_check = has(f, cf::stmt_option_45);
        u.lub_stamp46 = has(f, cf::stmt_option_46);
    }
}

inline int32_t default_open(const for_stmt &s, const for_stmt_entry &e) {
    LUB &u = *s.lub;
    if (u.lub_connected) return 0;
    if ((e.options & stmt_opt_no_internal_open) != 0 && u.lub_unit == kestle::unit::internal) return 0;
    kestle::stamp_unit_options(u, s.flags);
    const int32_t r = for__open_default(&u, e.open_access, e.open_status, e.open_form);
    return r == 0 ? 0 : for__stmt_error(&u, 2, r, r);
}

inline int32_t checks(for_stmt *s, const for_stmt_entry *e) {
    // The common case, every check passed, in one test.
    if ((failing<stmt_check_readonly, stmt_check_unformatted, stmt_check_formatted, stmt_check_keyed,
                 stmt_check_sequential, stmt_check_direct, stmt_check_child_rec, stmt_check_recnum, stmt_check_modes,
                 stmt_check_keyed_mixed>(*s->lub, *s, *e) &
         e->check_set) == 0)
        return 0;
    return checks_in_order(s, e);
}

}  // namespace

int32_t for__stmt_acquire(for_stmt *s, const for_stmt_entry *e) { return acquire(*s, *e); }

void for__stmt_stamp(for_stmt *s, const for_stmt_entry *e) { stamp(*s, *e); }

int32_t for__stmt_default_open(for_stmt *s, const for_stmt_entry *e) { return default_open(*s, *e); }

int32_t for__stmt_checks(for_stmt *s, const for_stmt_entry *e) { return checks(s, e); }

int32_t for__stmt_begin(for_stmt *s, const for_stmt_entry *e) {
    if (const int32_t r = acquire(*s, *e)) return r;
    stamp(*s, *e);
    if (kestle::frame::has_key_list(s->flags))
        if (const int32_t r = for__stmt_specifiers(s, e)) return r;
    if (const int32_t r = default_open(*s, *e)) return r;
    return checks(s, e);
}

int32_t for__stmt_error(LUB *lub, int32_t disposition, int32_t msgnum, int32_t iostat) {
    // A direct WRITE that fails while it rebuilds the last held record gives
    // that record back as an earlier statement wrote it, before anything
    // (a close at the program's end among them) can write the buffer out.
    if (lub != nullptr) kestle::direct::restore_last_held(*lub);
    return kestle::statement_error_return(disposition, msgnum, iostat, lub);
}

int32_t for__stmt_end(LUB *lub) {
    io_block *blk = lub->lub_a_io_block;
    lub->lub_err_handled = 0;
    lub->lub_end_handled = 0;
    lub->lub_end_condition = 0;
    lub->lub_pad_active = 0;
    // Releasing an internal unit frees it: nothing of it is touched after.
    const int32_t r = for__release_lun(static_cast<int32_t>(lub->lub_unit));
    if (r != 0) return for__stmt_error(lub, 0, r, r);
    if (blk != nullptr) blk->io_lub = nullptr;
    return 0;
}
