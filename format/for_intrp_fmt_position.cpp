// Positioning within the current record for X, T, TL and TR.  Column 1 is
// the unit's column origin.  On input with padding, positions past the
// record's limit are counted in the unit's virtual pad count instead of
// moving the current pointer.  On output the pointer may land past the
// limit: the item loops extend or check the record before they write there.
//
// Positions are computed as addresses in unsigned arithmetic that saturates,
// so that no distance, however large, wraps the pointer back into (or before)
// the record buffer.

#include <cstdint>

#include "format/fmt_interp.h"
#include "kestle/records.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"

namespace kestle::interp {
namespace {

using addr = uintptr_t;

addr at(const char *p) { return reinterpret_cast<addr>(p); }
char *ptr(addr a) { return reinterpret_cast<char *>(a); }
addr plus(addr a, uint64_t n) { return n > UINTPTR_MAX - a ? UINTPTR_MAX : a + n; }
uint64_t saturating_sum(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

constexpr uint8_t fixed_length_records = 1;
constexpr int64_t preferred_growth = 512;

// T n: column n, where column 0 counts as column 1.
addr column(const LUB &u, uint64_t n) { return plus(at(u.lub_a_line_start), n == 0 ? 0 : n - 1); }

// A target past the limit leaves the pointer at the limit and counts the rest.
void pad_to(LUB &u, addr target) {
    const addr limit = at(u.lub_a_buf_limit);
    if (target > limit) {
        u.lub_a_cur = u.lub_a_buf_limit;
        u.lub_pad_count = static_cast<int64_t>(target - limit);
    } else {
        u.lub_a_cur = ptr(target);
    }
}

void tab_left(LUB &u, uint64_t n) {
    const addr cur = at(u.lub_a_cur), origin = at(u.lub_a_line_start);
    u.lub_a_cur = ptr(cur > origin && cur - origin > n ? cur - n : origin);
}

void padded_input(LUB &u, int base, uint64_t n) {
    const addr limit = at(u.lub_a_buf_limit);
    const auto pad = static_cast<uint64_t>(u.lub_pad_count);
    switch (base) {
    case op_x: case op_tr:
        if (pad != 0) u.lub_pad_count = static_cast<int64_t>(saturating_sum(pad, n) & INT64_MAX);
        else pad_to(u, plus(at(u.lub_a_cur), n));
        return;
    case op_t: {
        const addr target = column(u, n);
        if (pad != 0 && target > limit) {
            u.lub_pad_count = static_cast<int64_t>(target - limit);
        } else {
            pad_to(u, target);
            if (target <= limit) u.lub_pad_count = 0;
        }
        return;
    }
    default:   // TL
        if (pad == 0) {
            tab_left(u, n);
            return;
        }
        if (pad > n) {
            u.lub_pad_count = static_cast<int64_t>(pad - n);
            return;
        }
        // Back over the virtual blanks and then into the record.
        const uint64_t back = n - pad;
        const addr origin = at(u.lub_a_line_start);
        u.lub_a_cur = ptr(limit - origin > back ? limit - back : origin);
        u.lub_pad_count = 0;
    }
}

bool extends_output(const LUB &u, addr target) {
    const bool write = u.lub_stmt_kind == sk_write || u.lub_stmt_kind == sk_write_seq_fmt;
    const addr limit = at(u.lub_a_buf_limit);
    return write && u.lub_unit >= 0 && target >= limit && !(u.lub_rectype == fixed_length_records && target == limit);
}

int32_t move_right(LUB &u, uint64_t n) {
    if (extends_output(u, plus(at(u.lub_a_cur), n))) {
        const int64_t need = n > INT64_MAX ? INT64_MAX : static_cast<int64_t>(n);
        if (for__adjust_buffer(&u, need, need > preferred_growth ? need : preferred_growth) != 0)
            return msg::output_overflows_record;
    }
    // The extension may have moved the buffer.
    u.lub_a_cur = ptr(plus(at(u.lub_a_cur), n));
    return 0;
}

}  // namespace

int32_t position(LUB &u, int base, uint64_t n) {
    if (u.lub_pad_active) {
        padded_input(u, base, n);
        return 0;
    }
    switch (base) {
    case op_t:
        u.lub_a_cur = ptr(column(u, n));
        return 0;
    case op_tl:
        tab_left(u, n);
        return 0;
    default:   // X and TR
        return move_right(u, n);
    }
}

}  // namespace kestle::interp
