// The format interpreter: walks a compiled format on behalf of a formatted
// statement.  Each call starts at the ISB's current item, carries out the
// items that need neither an I/O item nor a record transfer (groups and their
// repeats, BN/BZ, SP/SS/S, kP, RU..RP, DC/DP, X, T, TL, TR), and stops at the
// first item the statement acts on: a data edit descriptor, a literal, Q, /,
// :, $, DT, or the format end.  Everything it knows lives in the ISB, so a
// statement may stop after any item and resume in its next call.

#include "format/fmt_interp.h"
#include "records/io_frame.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace kestle::interp {
namespace {

namespace cf = kestle::comp_fmt;

constexpr int line_bad_opcode = 470;
constexpr int32_t go_on = -1;   // the item is done; the next one follows in the same call

// The offsets the ISB keeps: group bodies in 16 bits, the reversion point
// signed.  A format whose groups lie beyond them is refused, not misread.
constexpr ptrdiff_t body_offset_max = UINT16_MAX;
constexpr ptrdiff_t reversion_offset_max = INT16_MAX;

void keep(ISB &b, const decoded &it) {
    b.isb_opcode = it.base;
    b.isb_repeat = it.r;
    b.isb_w = b.isb_w_copy = it.w;
    b.isb_d = static_cast<uint16_t>(it.d);
    b.isb_e = static_cast<uint16_t>(it.e);
    if (it.base == op_literal) b.isb_a_literal = it.text;
    if (it.base == op_dt) {
        b.isb_a_dt_type = it.dt_type;
        b.isb_a_dt_vlist = it.dt_vlist;
    }
}

int unlimited_level(const ISB &b) { return b.isb_unlimited & isb::unlimited_level_mask; }

// Format reversion: the next call resumes at the last outermost group start
// (or the format start), which runs again with its full repeat count.
int32_t format_end(ISB &b) {
    if (b.isb_a_fmt_start == nullptr || b.isb_reversion < 0) return msg::format_syntax;
    b.isb_a_cur_item = b.isb_a_fmt_start + b.isb_reversion;
    b.isb_depth = 0;
    b.isb_unlimited = 0;
    return 0;
}

// A pass of the unlimited group that handed out nothing to take an I/O item
// would be repeated 2^63 times: it ends as the format end instead, so that
// the item loop ends the statement, or reports that no data edit
// descriptor matches the items left.
int32_t unlimited_pass_ended_empty(ISB &b) {
    b.isb_opcode = op_format_end;
    b.isb_repeat = 0;
    b.isb_w = b.isb_w_copy = 0;
    b.isb_d = b.isb_e = 0;
    return format_end(b);
}

int32_t group_start(ISB &b, const char *item, const char *body, int64_t r) {
    if (b.isb_a_fmt_start == nullptr || b.isb_depth >= isb::group_levels) return msg::format_syntax;
    const ptrdiff_t offset = item - b.isb_a_fmt_start, body_offset = body - b.isb_a_fmt_start;
    const int level = b.isb_depth + 1;
    if (body_offset > body_offset_max || (level == 1 && offset > reversion_offset_max)) return msg::format_syntax;
    if (level == 1) {
        b.isb_modes &= static_cast<uint8_t>(~isb::mode_data_seen);
        b.isb_reversion = static_cast<int16_t>(offset);
    }
    b.isb_depth = static_cast<uint8_t>(level);
    b.isb_group_body[level - 1] = static_cast<uint16_t>(body_offset);
    b.isb_group_count[level - 1] = r;
    if (static_cast<uint64_t>(r) == cf::unlimited_repeat) b.isb_unlimited = static_cast<uint8_t>(level);
    b.isb_a_cur_item = body;
    return go_on;
}

// A counter at 1 or below ends the group: a repeat count of 0 in a compiled
// format runs its group once rather than 2^64 times.
int32_t group_end(ISB &b, const char *next) {
    const int level = b.isb_depth;
    if (level == 0) return msg::format_syntax;
    int64_t &count = b.isb_group_count[level - 1];
    const bool unlimited = unlimited_level(b) == level;
    if (count > 1) {
        if (unlimited && (b.isb_unlimited & isb::unlimited_took_item) == 0) return unlimited_pass_ended_empty(b);
        if (unlimited) b.isb_unlimited &= static_cast<uint8_t>(~isb::unlimited_took_item);
        --count;
        b.isb_a_cur_item = b.isb_a_fmt_start + b.isb_group_body[level - 1];
        return go_on;
    }
    if (unlimited) b.isb_unlimited = 0;
    b.isb_depth = static_cast<uint8_t>(level - 1);
    b.isb_a_cur_item = next;
    return go_on;
}

void set_modes(ISB &b, uint8_t keep_mask, uint8_t set) {
    b.isb_modes = static_cast<uint8_t>((b.isb_modes & keep_mask) | set);
}

// The descriptors that take an I/O item.  DT is a data edit descriptor as
// much as I is: a format of DT items reverts like any other.
int32_t hand_out(ISB &b, const char *next, bool data) {
    if (data) b.isb_modes |= isb::mode_data_seen;
    b.isb_unlimited |= isb::unlimited_took_item;
    b.isb_a_cur_item = next;
    return 0;
}

// Carries out one item: go_on, 0 with the item to act on in the ISB, or a
// message number.  delivered: the number has gone through the error
// disposition rule and the unit is no longer the statement's.
int32_t act(LUB &u, ISB &b, const char *item, const decoded &it, bool &delivered) {
    const char *next = item + it.size;
    constexpr uint8_t blank_bits = isb::mode_bn | isb::mode_bz;
    constexpr uint8_t sign_bits = isb::mode_sp | isb::mode_ss | isb::mode_s;
    switch (it.base) {
    case op_format_start:
        b.isb_a_fmt_start = item;
        b.isb_modes &= static_cast<uint8_t>(~isb::mode_data_seen);
        b.isb_reversion = 0;
        if (cf::category_of(static_cast<uint8_t>(*next)).category != cf::cat_invalid &&
            cf::category_of(static_cast<uint8_t>(*next)).base == op_format_end)
            b.isb_item_flags |= isb::item_empty_format;
        b.isb_a_cur_item = next;
        return go_on;
    case op_format_end: return format_end(b);
    case op_group_start: return group_start(b, item, next, it.r);
    case op_group_end: return group_end(b, next);
    case op_bn: set_modes(b, static_cast<uint8_t>(~blank_bits), isb::mode_bn); break;
    case op_bz: set_modes(b, static_cast<uint8_t>(~blank_bits), isb::mode_bz); break;
    case op_sp: set_modes(b, static_cast<uint8_t>(~sign_bits), isb::mode_sp); break;
    case op_ss: set_modes(b, static_cast<uint8_t>(~sign_bits), isb::mode_ss); break;
    case op_s: set_modes(b, static_cast<uint8_t>(~sign_bits), isb::mode_s); break;
    case op_scale: b.isb_scale = static_cast<int8_t>(it.w & 0xFF); break;
    case op_ru: case op_rd: case op_rz: case op_rn: case op_rc: case op_rp:
        b.isb_round = static_cast<uint8_t>(it.base - op_ru + isb::round_up);
        break;
    case op_dc: b.isb_edit_flags = static_cast<uint8_t>((b.isb_edit_flags & ~isb::edit_dp) | isb::edit_dc); break;
    case op_dp: b.isb_edit_flags = static_cast<uint8_t>((b.isb_edit_flags & ~isb::edit_dc) | isb::edit_dp); break;
    case op_x: case op_t: case op_tl: case op_tr: {
        b.isb_a_cur_item = next;
        const int32_t r = position(u, it.base, static_cast<uint64_t>(it.base == op_x ? it.r : it.w));
        if (r == 0) return go_on;
        delivered = true;
        return for__stmt_error(&u, 1, r, r);
    }
    case op_q: return hand_out(b, next, false);
    case op_dt: return hand_out(b, next, true);
    case op_dollar: case op_colon: case op_slash: case op_literal:
        b.isb_a_cur_item = next;
        return 0;
    default:
        if (!cf::is_data_edit(it.base)) return msg::format_syntax;
        if (it.base == op_gwde && it.w == 0 && it.e != 0) return msg::format_syntax;   // G0 takes no exponent
        switch (it.base) {
        case op_i: case op_l: case op_o: case op_z: case op_iw: case op_ow: case op_zw: case op_b: case op_bw:
            b.isb_d = 1;
            break;
        default: break;
        }
        return hand_out(b, next, true);
    }
    b.isb_a_cur_item = next;
    return go_on;
}

// Deferral of variable format expressions while the statement's items run
// out (the item loops set the defer bit then): the first item with
// expressions, and after it every data edit descriptor with expressions,
// waits unconsumed for the next call, so that its values are read after
// compiled code has had its turn.
bool defers(ISB &b, const decoded &it) {
    const bool defer = (b.isb_item_flags & isb::item_vfe_defer) != 0;
    if ((b.isb_item_flags & isb::item_vfe_met) == 0) {
        b.isb_item_flags |= isb::item_vfe_met;
        return defer;
    }
    return defer && cf::is_data_edit(it.base);
}

}  // namespace
}  // namespace kestle::interp

int32_t for__interp_fmt(LUB *lub) {
    namespace in = kestle::interp;
    namespace isb = kestle::isb;
    ISB *p = lub->lub_a_fmt_isb;
    // No format: a statement run from inside this one has taken the ISB over.
    if (p == nullptr || p->isb_a_cur_item == nullptr)
        return for__stmt_error(lub, 3, kestle::msg::recursive_io, kestle::msg::recursive_io);
    ISB &b = *p;
    bool met_vfe = false;
    int32_t r = in::go_on;
    while (r == in::go_on) {
        const char *item = b.isb_a_cur_item;
        in::decoded it;
        if (!in::decode_item(item, it)) {
            for__issue_diagnostic(kestle::msg::internal_check, 2, in::module_name, in::line_bad_opcode);
            r = kestle::msg::format_syntax;
            break;
        }
        in::keep(b, it);
        if (it.vfe != nullptr) {
            met_vfe = true;
            if (in::defers(b, it)) return 0;
            r = in::evaluate_vfe(*lub, b, it);
            if (r != 0) break;
            in::keep(b, it);
        }
        bool delivered = false;
        r = in::act(*lub, b, item, it, delivered);
        if (delivered) return r;
    }
    if (!met_vfe) b.isb_item_flags &= static_cast<uint8_t>(~isb::item_vfe_defer);
    return r;
}
