// BLANK=, RECL= and what framing adds to it, ASSOCIATEVARIABLE=, MAXREC=,
// the modes only formatted units have, and the unit layout code.

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_open_attrs.h"

namespace kestle::open_attrs {

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;

// Works out the record length and what framing adds to it, then the blank, delimiter, pad and
// similar modes, and last the layout code. set_blank_and_recl expects form, access, record type
// and carriage control to be in the unit already, because they choose the default length and the
// framing. A length travels from the block, or from the environment by way of the block, through
// set_recl to frame_recl; without one, no_recl supplies a default or fails. The first nonzero
// message number ends the call, and fields set before it stay set.
constexpr int64_t dialect_recl_max = 4294967290LL;
constexpr int line_bad_rectype = 1779;

// Environment defaults: -1 not set, -2 erroneous.
constexpr int32_t env_erroneous = -2;

// The largest RECL in bytes whose record, buffer and guard still have a
// size: beyond it the buffer could never be allocated.
constexpr int64_t recl_bytes_max = INT64_MAX / 8;

// length becomes lub_recl, the room in the buffer, and reported becomes lub_recl_spec; an ordinary
// formatted unit has 133 and 132.
struct recl_default {
    int64_t length;
    int64_t reported;
};

recl_default default_recl(const LUB &u) {
    if (u.lub_unformatted_compat || u.lub_binary) return {1024, 65536};
    if (!u.lub_formatted && u.lub_access_stream) return {1024, 65536};
    // set_access clears lub_nuf_rules for a stream, so a formatted stream unit passes this test by
    // and gets 1025 and 1024.
    if (u.lub_formatted && u.lub_nuf_rules) return {1024, 1024};
    if (!u.lub_formatted) return {2048, 510};
    if (u.lub_access_stream) return {1025, 1024};
    return {133, 132};
}

// No RECL at all: fixed-length and direct records need one.
int32_t no_recl(LUB &u) {
    // set_recl has tried the environment default by now, so a direct unit without RECL= fails when
    // that is missing too.
    if (u.lub_rectype == rt_fixed || u.lub_access_direct)
        return pick(u, msg::inconsistent_recl, msg::dialect_recl_missing);
    const recl_default d = default_recl(u);
    u.lub_recl = d.length;
    u.lub_recl_spec = d.reported;
    // set_buffers reads this flag to choose a fixed line width instead of the record length.
    u.lub_recl_default = 1;
    return 0;
}

// The record length in the buffer, by record type, from the data bytes.
int32_t frame_recl(LUB &u, bool bytes_flag) {
    const int64_t n = u.lub_recl_bytes;
    const bool none = u.lub_carriage == cc_none;
    u.lub_rec_overhead = 0;
    switch (u.lub_rectype) {
    case rt_fixed:
        u.lub_recl = n;
        return 0;
    case rt_variable:
    case rt_subrecords:
        // RECL=100 counted in 4-byte words makes 400 data bytes and a length of 408.
        u.lub_recl = n + 8;
        u.lub_rec_overhead = 8;   // the two length words
        return 0;
    case rt_segmented:
        u.lub_recl = n;
        u.lub_rec_overhead = 4;
        // Example: 100 words leave lub_recl at 400 and report 99; a length of one word is turned
        // down below, since nothing would remain beside the 4 control bytes.
        u.lub_recl_spec -= bytes_flag ? 4 : 1;   // the control bytes are part of RECL
        return u.lub_recl <= 4 ? msg::segmented_recl : 0;
    case rt_stream:
        u.lub_recl = n;
        if (u.lub_binary) {
            // A binary unit drops the given RECL= and takes the same values as default_recl;
            // lub_recl_bytes keeps the given length.
            u.lub_recl = 1024;
            u.lub_recl_spec = 65536;
            u.lub_recl_default = 1;
        }
        return 0;
    case rt_stream_lf:
    case rt_stream_cr:
        // With other carriage controls, undecided included, the terminator is left to
        // set_carriage_after_open, so it is not counted twice.
        u.lub_rec_overhead = none ? 1 : 0;
        u.lub_recl = n + u.lub_rec_overhead;
        return 0;
    case rt_stream_crlf:
        u.lub_rec_overhead = none ? 2 : 0;
        u.lub_recl = n + u.lub_rec_overhead;
        return 0;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_open_proc", line_bad_rectype);
        return msg::internal_check;
    }
}

int32_t set_recl(LUB &u, open_arg_block &b) {
    const bool stream = u.lub_access_stream != 0;
    // A stream skips the environment default, which would otherwise count as a given RECL= and end
    // in recl_on_stream.
    if (b.slot[oa::recl] == 0 && !stream) {
        const int32_t env = u.lub_formatted ? for__l_fmtrecl : for__l_ufmtrecl;
        if (env == env_erroneous) return u.lub_formatted ? msg::fmt_recl_syntax : msg::ufmt_recl_syntax;
        // Written into the block, the default then passes the same range checks as a given value.
        if (env > 0) b.slot[oa::recl] = env;
    }
    const int64_t recl = b.slot[oa::recl];
    // Tested before the stream check, since a stream without RECL= needs its default length.
    if (recl == 0) return no_recl(u);
    if (stream) return msg::recl_on_stream;
    if (u.lub_nuf_rules && (recl < 1 || recl > dialect_recl_max)) return msg::dialect_recl;
    if (recl < 1) return msg::recl_not_positive;
    const bool bytes_flag = b.slot[oa::recl_in_bytes] != 0;
    const bool words = u.lub_unformatted && !u.lub_defined && !bytes_flag;
    // Tested before the multiplication: dividing the limit by 4 keeps recl * 4 from overflowing.
    if (recl > recl_bytes_max / (words ? 4 : 1)) return msg::insufficient_vm;
    u.lub_recl_spec = recl;
    u.lub_recl_bytes = words ? recl * 4 : recl;
    u.lub_recl_units4 = words ? 1 : 0;
    return frame_recl(u, bytes_flag);
}

int32_t set_blank(LUB &u, const open_arg_block &b) {
    switch (b.slot[oa::blank]) {
    case 0:
        // Without FILE=, the record-marker option reads blanks as zeros.
        u.lub_blank_null = (b.slot[oa::file] == 0 && u.lub_endfile_record) ? 0 : 1;
        return 0;
    case key::blank_zero:
        u.lub_blank_null = 0;
        return 0;
    case key::blank_null:
        u.lub_blank_null = 1;
        return 0;
    default:
        return pick(u, msg::invalid_argument, msg::dialect_blank);
    }
}

int32_t set_delim(LUB &u, const open_arg_block &b) {
    const int64_t v = b.slot[oa::delim];
    if (v != 0 && not_formatted(u)) return pick(u, msg::open_close_mismatch, msg::dialect_delim_unformatted);
    switch (v) {
    case 0: case key::delim_none: u.lub_delim = 0; return 0;
    case key::delim_apostrophe: u.lub_delim = '\''; return 0;
    case key::delim_quote: u.lub_delim = '"'; return 0;
    default: return pick(u, msg::invalid_argument, msg::dialect_delim);
    }
}

int32_t set_pad(LUB &u, const open_arg_block &b) {
    const int64_t v = b.slot[oa::pad];
    if (v != 0 && not_formatted(u)) return pick(u, msg::open_close_mismatch, msg::dialect_pad_unformatted);
    switch (v) {
    case 0: case key::pad_yes: u.lub_pad_yes = u.lub_std_semantics; return 0;
    case key::pad_no: u.lub_pad_yes = 0; return 0;
    default: return pick(u, msg::invalid_argument, msg::dialect_pad);
    }
}

int32_t check_position(const LUB &u, const open_arg_block &b) {
    const int64_t v = b.slot[oa::position];
    if (v == 0) return 0;
    if (v < 1 || v > 3) return pick(u, msg::invalid_argument, msg::dialect_position);
    return (u.lub_access_direct || u.lub_access_keyed) ? msg::open_close_mismatch : 0;
}

// ROUND=, DECIMAL=, SIGN=, ENCODING=: stored as given, formatted units only.
int32_t set_stored_mode(const LUB &u, const open_arg_block &b, int slot, uint8_t &field) {
    // Zero passes on unformatted units and is stored, so the field does not keep an earlier value.
    const int64_t v = b.slot[slot];
    if (v != 0 && not_formatted(u)) return msg::open_close_mismatch;
    field = static_cast<uint8_t>(v);
    return 0;
}

}  // namespace

int32_t set_blank_and_recl(LUB &u, open_arg_block &b) {
    if (const int32_t r = set_blank(u, b)) return r;
    if (const int32_t r = set_recl(u, b)) return r;
    if (b.slot[oa::assoc_var] != 0) {
        u.lub_a_assoc_var = reinterpret_cast<void *>(static_cast<uintptr_t>(b.slot[oa::assoc_var]));
        u.lub_assoc_var_type = static_cast<int8_t>(b.slot[oa::assoc_var_type] & 0xFF);
    }
    u.lub_maxrec = b.slot[oa::maxrec];
    return 0;
}

int32_t set_formatted_modes(LUB &u, const open_arg_block &b) {
    if (const int32_t r = set_delim(u, b)) return r;
    if (const int32_t r = set_pad(u, b)) return r;
    if (const int32_t r = check_position(u, b)) return r;
    if (const int32_t r = set_stored_mode(u, b, oa::round, u.lub_round)) return r;
    if (const int32_t r = set_stored_mode(u, b, oa::decimal, u.lub_decimal)) return r;
    if (const int32_t r = set_stored_mode(u, b, oa::sign, u.lub_sign)) return r;
    return set_stored_mode(u, b, oa::encoding, u.lub_encoding);
}

void set_layout(LUB &u) {
    // Columns: sequential (append and stream included), direct, keyed.
    static constexpr int64_t formatted[] = {3, 2, 8}, unformatted[] = {11, 6, 9}, blocked[] = {7, 6, 9},
                             binary[] = {5, 4, 10};
    const int column = u.lub_access_direct ? 1 : u.lub_access_keyed ? 2 : 0;
    // Example: a direct binary unit takes column 1 of the binary row, 4; a sequential one takes 5.
    // Formatted is tested first, and plain unformatted is what remains.
    const int64_t *row = u.lub_formatted ? formatted : u.lub_unformatted_compat ? blocked
                       : u.lub_binary    ? binary
                                         : unformatted;
    u.lub_layout = row[column];
}

}  // namespace kestle::open_attrs
