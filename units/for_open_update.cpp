// OPEN of the connected file: the modes that may change on an established
// connection are applied, the others must agree with it.  The first failure
// returns at once; what was applied before it stays.

#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_open_attrs.h"
#include "units/for_open_update.h"

namespace {

namespace oa = kestle::oa;
namespace key = kestle::key;
namespace msg = kestle::msg;
namespace at = kestle::open_attrs;

bool is_formatted_sequential(const LUB &u) {
    return u.lub_organization != at::org_relative && u.lub_organization != at::org_indexed &&
           !u.lub_access_direct && !u.lub_access_keyed && !u.lub_unformatted && !u.lub_unformatted_compat &&
           !u.lub_binary;
}

int32_t apply_blank(LUB &u, int64_t v) {
    switch (v) {
    case 0: return 0;
    case key::blank_zero: u.lub_blank_null = 0; return 0;
    case key::blank_null: u.lub_blank_null = 1; return 0;
    default: return at::pick(u, msg::invalid_argument, msg::dialect_blank);
    }
}

// A new carriage control gives a formatted sequential file the stream
// record type that goes with it.
int32_t apply_carriage(LUB &u, int64_t v) {
    if (v == 0) return 0;
    if (v < at::cc_fortran || v > at::cc_none) return at::pick(u, msg::invalid_argument, msg::dialect_carriage);
    u.lub_carriage = static_cast<uint8_t>(v);
    if (is_formatted_sequential(u)) u.lub_rectype = v == at::cc_none ? at::rt_stream : at::rt_stream_lf;
    return 0;
}

// DELIM= is not kept from the earlier OPEN: without it the mode is NONE.
int32_t apply_delim(LUB &u, int64_t v) {
    switch (v) {
    case 0: case key::delim_none: u.lub_delim = 0; return 0;
    case key::delim_apostrophe: u.lub_delim = '\''; return 0;
    case key::delim_quote: u.lub_delim = '"'; return 0;
    default: return at::pick(u, msg::invalid_argument, msg::dialect_delim);
    }
}

// PAD='YES' takes effect only in standard-semantics mode.
int32_t apply_pad(LUB &u, int64_t v) {
    switch (v) {
    case 0: return 0;
    case key::pad_no: u.lub_pad_yes = 0; return 0;
    case key::pad_yes: u.lub_pad_yes = u.lub_std_semantics; return 0;
    default: return at::pick(u, msg::invalid_argument, msg::dialect_pad);
    }
}

// The foreign format of an unformatted file and the terminator of a
// formatted one are looked up again, as for a new connection.
int32_t apply_file_options(LUB &u, open_arg_block &b) {
    if (!u.lub_formatted) return for__set_foreign_bits(&u, &b);
    if (u.lub_layout != at::layout_terminal && u.lub_rectype == at::rt_none) return for__set_terminator_option(&u);
    return 0;
}

// ROUND=, DECIMAL=, SIGN= and ENCODING= are not kept either: an absent one
// leaves its mode unspecified.
void apply_stored_modes(LUB &u, const open_arg_block &b) {
    u.lub_round = static_cast<uint8_t>(b.slot[oa::round]);
    u.lub_decimal = static_cast<uint8_t>(b.slot[oa::decimal]);
    u.lub_sign = static_cast<uint8_t>(b.slot[oa::sign]);
    u.lub_encoding = static_cast<uint8_t>(b.slot[oa::encoding]);
}

}  // namespace

int32_t for__update_reopen_keywords(open_arg_block *block, LUB *lub) {
    LUB &u = *lub;
    const open_arg_block &b = *block;
    if (const int32_t r = apply_blank(u, b.slot[oa::blank])) return r;
    if (const int32_t r = apply_carriage(u, b.slot[oa::carriage])) return r;
    if (const int32_t r = apply_delim(u, b.slot[oa::delim])) return r;
    if (const int32_t r = apply_pad(u, b.slot[oa::pad])) return r;
    if (const int32_t r = apply_file_options(u, *block)) return r;
    if (const int32_t r = kestle::open_update::check_connection(u, b)) return r;
    apply_stored_modes(u, b);
    return 0;
}
