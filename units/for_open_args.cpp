// The specifier list of OPEN parsed into an open_arg_block, and the search
// for IOMSG= in a specifier list.

#include <cstring>

#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/open_args.h"
#include "kestle/units.h"
#include "units/spec_value.h"

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;

// What OPEN does with the value of a keyword.
enum class how : uint8_t {
    refused,     // not an OPEN specifier: 48
    table,       // text through the keyword's value table, or the code as an integer
    integer,     // an integer value
    var,         // a variable's address and its type code
    text,        // {address, length}; a text of another type ends at its NUL
    routine,     // the item's address itself
};

// slot indexes the words of open_arg_block; the -1 of a refused keyword is never used as an index,
// because store returns first.
struct spec {
    how kind;
    int8_t slot;
};

// Builds the table indexed by keyword code. Keywords may share a slot: kw_file and kw_file2 both
// fill oa::file, and the later one in the list wins.
constexpr auto make_specs() {
    struct table {
        spec s[kw_max + 1];
    } t{};
    // Every code starts as refused, so a code without a set line below is rejected rather than
    // stored in slot 0.
    for (spec &s : t.s) s = {how::refused, -1};
    auto set = [&t](int kw, how k, int slot) { t.s[kw] = {k, static_cast<int8_t>(slot)}; };
    set(kw_access, how::table, oa::access);
    set(kw_assoc_var, how::var, oa::assoc_var);
    set(kw_assoc_var_type, how::var, oa::assoc_var);
    set(kw_blank, how::table, oa::blank);
    set(kw_carriage, how::table, oa::carriage);
    set(kw_default_file, how::text, oa::default_file);
    set(kw_dispose, how::table, oa::dispose);
    set(kw_file, how::text, oa::file);
    set(kw_file2, how::text, oa::file);
    set(kw_form, how::table, oa::form);
    set(kw_organization, how::table, oa::organization);
    set(kw_readonly, how::integer, oa::readonly);
    set(kw_recl, how::integer, oa::recl);
    set(kw_recordtype, how::table, oa::recordtype);
    set(kw_shared, how::integer, oa::shared);
    set(kw_status, how::table, oa::status);
    set(kw_maxrec, how::integer, oa::maxrec);
    set(kw_blocksize, how::integer, oa::blocksize);
    set(kw_buffercount, how::integer, oa::buffercount);
    set(kw_convert, how::table, oa::convert);
    set(kw_kept_54, how::integer, oa::kept_54);
    set(kw_kept_55, how::integer, oa::kept_55);
    set(kw_kept_56, how::integer, oa::kept_56);
    set(kw_user_open, how::routine, oa::user_open);
    set(kw_action, how::table, oa::action);
    set(kw_delim, how::table, oa::delim);
    set(kw_pad, how::table, oa::pad);
    set(kw_position, how::table, oa::position);
    set(kw_recl_bytes, how::integer, oa::recl);
    set(kw_flagged_66, how::integer, oa::flagged_66);
    set(kw_mode, how::table, oa::mode);
    set(kw_share, how::table, oa::share);
    set(kw_kept_text_69, how::text, oa::kept_text_69);
    set(kw_buffered, how::table, oa::buffered);
    set(kw_noshared, how::integer, oa::noshared);
    set(kw_asynchronous, how::table, oa::asynchronous);
    set(kw_iomsg, how::text, oa::iomsg);
    set(kw_round, how::table, oa::round);
    set(kw_decimal, how::table, oa::decimal);
    set(kw_sign, how::table, oa::sign);
    set(kw_encoding, how::table, oa::encoding);
    set(kw_newunit, how::var, oa::newunit);
    return t;
}

constexpr auto specs = make_specs();

// for_open turns such a word back into a pointer with the reverse casts, and reads 0 as a
// specifier that was not given.
int64_t address_word(const void *p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

// Indexes the table without a check, so the caller must have tested kw against kw_min and kw_max.
int32_t store(int32_t kw, const dsc_itm_info &item, int64_t *slot) {
    const spec s = specs.s[kw];
    int64_t v = 0;
    switch (s.kind) {
    case how::refused:
        return msg::invalid_argument;
    case how::table:
    case how::integer:
        if (const int32_t r = kestle::units::specifier_value(kw, item, v, kestle::key_kind::open)) return r;
        // In a zeroed block a 0 cannot be told from a missing CONVERT=, so a given 0 is stored as
        // convert_native.
        if (kw == kw_convert && v == 0) v = kestle::key::convert_native;
        slot[s.slot] = v;
        // kw_recl and kw_recl_bytes write the same slot; this mark records that the length came in
        // bytes.
        if (kw == kw_recl_bytes) slot[oa::recl_in_bytes] = 1;
        if (kw == kw_flagged_66) {
            // The separate mark lets a given value of 0 differ from an absent specifier.
            slot[oa::flagged_66_given] = 1;
            slot[oa::flagged_66] = v;
        }
        return 0;
    case how::var:
        // Only the address and type are kept, in two neighbouring words. For NEWUNIT= the variable
        // is written by store_newunit, once the OPEN has succeeded.
        slot[s.slot] = address_word(item.addr);
        slot[s.slot + 1] = item.type;
        return 0;
    case how::text:
        slot[s.slot] = address_word(item.addr);
        // IOMSG= names a variable to be filled, which need not hold a NUL yet, so its declared
        // length is taken and strlen never runs on it. Other untyped text is measured: "abc" and a
        // NUL give 3, a null address gives 0.
        if (item.type == tc_char || kw == kw_iomsg) slot[s.slot + 1] = item.byte_len;
        else slot[s.slot + 1] = item.addr != nullptr ? static_cast<int64_t>(strlen(static_cast<const char *>(item.addr))) : 0;
        return 0;
    case how::routine:
        slot[s.slot] = address_word(item.addr);
        return 0;
    }
    return msg::invalid_argument;
}

// An end-of-call or no-data item has no value and no words; in a specifier
// list it can only be a malformed list.
bool valueless(const dsc_itm_info &item) { return item.type == tc_end_call || item.type == tc_no_data; }

}  // namespace

namespace kestle::units {

// Widens by sign, so a one-byte 0xFF becomes -1. The memcpy calls allow an unaligned address. On
// failure v keeps its old value.
int32_t integer_value(const dsc_itm_info &item, int64_t &v) {
    if (item.addr == nullptr) return msg::invalid_argument;
    switch (item.byte_len) {
    case 1: v = *static_cast<const int8_t *>(item.addr); return 0;
    case 2: { int16_t x; memcpy(&x, item.addr, 2); v = x; return 0; }
    case 4: { int32_t x; memcpy(&x, item.addr, 4); v = x; return 0; }
    default: break;
    }
    // Lengths such as 0, 3 or 7 are refused; above 8, only the first eight bytes are read.
    if (item.byte_len < 8) return msg::invalid_argument;
    memcpy(&v, item.addr, 8);
    return 0;
}

// A character value for a keyword without a table is the internal
// consistency check failure of the look-up.
int32_t specifier_value(int32_t kw, const dsc_itm_info &item, int64_t &v, int32_t kind) {
    if (item.type != tc_char) return integer_value(item, v);
    // The look-up takes a 32-bit length; without the limit, 4294967297 would be cut to 1.
    const int64_t len = item.byte_len < INT32_MAX ? item.byte_len : INT32_MAX;
    return for__open_key(static_cast<const char *>(item.addr), static_cast<int32_t>(len), kw, &v, kind);
}

}  // namespace kestle::units

// Returns 0 at the end item or the first error's message. What was stored before an error stays in
// the block, and for_open relies on that: it still uses the NEWUNIT= and IOMSG= words after a
// failed parse.
int32_t for__open_args(const uint8_t *key_desc, const uint64_t *key_args, open_arg_block *block) {
    memset(block, 0, sizeof *block);
    const uint8_t *p = key_desc;
    const uint64_t *a = key_args;
    bool iomsg_seen = false;
    dsc_itm_info item{};
    dsc_dims dims;
    for (;;) {
        int32_t kw = 0;
        if (const int32_t r = for__key_desc_ret_item(&p, &a, &item, &dims, &kw)) return r;
        if (item.type == tc_end_stmt) return 0;
        // The range test must come before store, which uses kw as an index.
        if (kw < kw_min || kw > kw_max || valueless(item)) return msg::invalid_argument;
        const int32_t r = store(kw, item, block->slot);
        // The search runs only if IOMSG= has not been stored yet: finding none after the bad item,
        // it would replace the stored address with 0.
        if (r == msg::open_keyword_value && !iomsg_seen) {
            // IOMSG= later in the list still receives the message.
            char *var = nullptr;
            int64_t len = 0;
            // p and a already stand behind the bad item, so the search begins with the next one.
            for__find_iomsg(p, a, &item, &dims, &var, &len);
            block->slot[oa::iomsg] = address_word(var);
            block->slot[oa::iomsg_len] = len;
        }
        if (r != 0) return r;
        if (kw == kw_iomsg) iomsg_seen = true;
    }
}

// Leaves *iomsg and *iomsg_len untouched when nothing is found, so callers must set them first.
// Values of the specifiers passed over are not checked, and a malformed list just ends the search,
// so the caller's first error remains the one reported.
void for__find_iomsg(const uint8_t *key_desc, const uint64_t *key_args, dsc_itm_info *item, dsc_dims *dims,
                     char **iomsg, int64_t *iomsg_len) {
    const uint8_t *p = key_desc;
    const uint64_t *a = key_args;
    for (;;) {
        int32_t kw = 0;
        if (for__key_desc_ret_item(&p, &a, item, dims, &kw) != 0) return;
        if (item->type == tc_end_stmt || valueless(*item) || kw < kw_min || kw > kw_max) return;
        if (kw == kw_iomsg) {
            *iomsg = static_cast<char *>(item->addr);
            *iomsg_len = item->byte_len;
            return;
        }
    }
}
