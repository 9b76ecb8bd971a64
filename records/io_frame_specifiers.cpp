// Step 5 of the statement frame: the specifier list of a data-transfer
// statement.  Its items come in one fixed order, each optional; the
// passing class byte is not looked at and the words are read in place.
// The modes given change the unit for this statement only: each one keeps
// the unit's own value in its saved copy, and release puts it back.

#include "kestle/core.h"
#include "kestle/types/items.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "records/io_frame.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;

struct spec_item {
    int8_t type;
    uint8_t keyword;
    uint8_t words;
};

constexpr spec_item fixed_order[] = {
    {tc_char, kw_iomsg, 2}, {tc_int8, kw_pos, 1},   {tc_char, kw_blank, 2}, {tc_char, kw_decimal, 2},
    {tc_char, kw_delim, 2}, {tc_char, kw_pad, 2},   {tc_char, kw_round, 2}, {tc_char, kw_sign, 2},
};

// A byte mode given for the statement: the unit's own value is kept to come back.
void override(LUB &u, uint8_t &mode, uint8_t &saved, int64_t value, uint8_t given) {
    saved = mode;
    mode = static_cast<uint8_t>(value);
    u.lub_restore_modes |= given;
}

void set_mode(LUB &u, int32_t keyword, int64_t code, uint64_t flags) {
    namespace key = kestle::key;
    switch (keyword) {
    case kw_blank:
        u.lub_blank_null_saved = u.lub_blank_null;
        u.lub_blank_null = code == key::blank_null;
        u.lub_restore_modes |= kestle::restore_blank;
        break;
    case kw_pad:
        // Outside standard-semantics mode PAD= leaves padding off.
        u.lub_pad_yes_saved = u.lub_pad_yes;
        u.lub_pad_yes = code == key::pad_yes && (flags & cf::standard_semantics) != 0;
        u.lub_restore_modes |= kestle::restore_pad;
        break;
    case kw_decimal:
        override(u, u.lub_decimal, u.lub_decimal_saved, code, kestle::restore_decimal);
        break;
    case kw_delim:
        override(u, u.lub_delim, u.lub_delim_saved,
                 code == key::delim_apostrophe ? '\'' : code == key::delim_quote ? '"' : 0, kestle::restore_delim);
        break;
    case kw_round:
        override(u, u.lub_round, u.lub_round_saved, code, kestle::restore_round);
        break;
    case kw_sign:
        override(u, u.lub_sign, u.lub_sign_saved, code, kestle::restore_sign);
        break;
    default:
        break;
    }
}

// POS= is for stream units only, and not in a child data transfer.
int32_t set_position(LUB &u, int64_t value) {
    if (!u.lub_access_stream) {
        if (u.lub_connected) return for__stmt_error(&u, 1, msg::stream_not_allowed, msg::mixed_access_iostat);
        return for__stmt_error(&u, 1, msg::stream_unopened, msg::stream_unopened);
    }
    if (u.lub_child_depth > 0) return for__stmt_error(&u, 1, msg::child_pos_rec, msg::child_pos_rec);
    if (value < 1) return for__stmt_error(&u, 1, msg::position_range, msg::position_range);
    u.lub_pos_target = value - 1;
    return 0;
}

int32_t apply(const spec_item &it, const uint64_t *a, const for_stmt &s) {
    LUB &u = *s.lub;
    if (it.keyword == kw_iomsg) {
        u.lub_iomsg_len = static_cast<int64_t>(a[0]);
        u.lub_a_iomsg = reinterpret_cast<char *>(static_cast<uintptr_t>(a[1]));
        u.lub_child_error = 0;
        return 0;
    }
    if (it.keyword == kw_pos) return set_position(u, static_cast<int64_t>(a[0]));
    if (it.keyword == kw_pad && (s.flags & cf::standard_semantics) == 0)
        for__issue_diagnostic(msg::pad_not_allowed, 0);
    const auto len = static_cast<int64_t>(a[0]);
    int64_t code = 0;
    const int32_t r = for__open_key(reinterpret_cast<const char *>(static_cast<uintptr_t>(a[1])),
                                    static_cast<int32_t>(len < INT32_MAX ? len : INT32_MAX), it.keyword, &code,
                                    kestle::key_kind::other);
    if (r != 0) return for__stmt_error(&u, 1, r, r);
    set_mode(u, it.keyword, code, s.flags);
    return 0;
}

}  // namespace

int32_t for__stmt_specifiers(for_stmt *s, const for_stmt_entry *e) {
    if (!kestle::frame::has_key_list(s->flags) || s->key_desc == nullptr) return 0;
    const uint8_t *p = s->key_desc;
    const uint64_t *a = s->key_args;
    for (const spec_item &it : fixed_order) {
        // The end item is two bytes long: its type code is looked at first.
        if (static_cast<int8_t>(p[0]) != it.type || p[2] != it.keyword) continue;
        if (const int32_t r = apply(it, a, *s)) return r;
        p += 4;
        a += it.words;
    }
    if (p[0] != tc_end_stmt) {
        for__issue_diagnostic(msg::internal_check, 2, e->module, e->line);
        return msg::internal_check;
    }
    return 0;
}
