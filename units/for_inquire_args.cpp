// INQUIRE's specifier list decoded into the inquire argument block.

#include <cstring>

#include "kestle/records.h"
#include "kestle/types/inquire_args.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"

namespace {

namespace iq = kestle::iq;
namespace msg = kestle::msg;

// How a keyword's item is kept in its pair.
enum class how : uint8_t {
    none,       // INQUIRE does not take the keyword
    text,       // {address, length}: the length of a character item, else strlen
    typed,      // {address, type code}
    chars,      // {address, length} of a character variable
    recl_21,    // RECL= asked as code 21
    recl_87,    // RECL= asked as code 87
    id,         // ID=: the value and its flag
};

// The default kind matters: a keyword the table below never sets stays at how::none, and keep
// refuses it with invalid_argument.
struct route {
    how kind = how::none;
    int8_t pair = 0;
};

// Built at compile time and indexed by the keyword code itself, hence kw_max + 1 entries. A set
// call with a code past the end would not compile, since constant evaluation rejects an
// out-of-bounds write.
constexpr auto routes = [] {
    struct table {
        route r[kw_max + 1];
    } t{};
    auto set = [&t](int kw, how k, int pair) { t.r[kw] = {k, static_cast<int8_t>(pair)}; };
    set(kw_default_file, how::text, iq::default_file);
    set(kw_file, how::text, iq::file);
    set(27, how::typed, iq::exist);
    set(29, how::typed, iq::named);
    set(31, how::typed, iq::nextrec);
    set(33, how::typed, iq::number);
    set(35, how::typed, iq::opened);
    set(kw_recl, how::recl_21, iq::recl);
    set(87, how::recl_87, iq::recl);
    set(kw_pos, how::typed, iq::pos);
    set(kw_access, how::chars, iq::access);
    set(kw_blank, how::chars, iq::blank);
    set(kw_carriage, how::chars, iq::carriage);
    set(kw_convert, how::chars, iq::convert);
    set(37, how::chars, iq::direct);
    set(kw_form, how::chars, iq::form);
    set(39, how::chars, iq::formatted);
    set(41, how::chars, iq::keyed);
    set(43, how::chars, iq::name);
    set(kw_organization, how::chars, iq::organization);
    set(kw_recordtype, how::chars, iq::recordtype);
    set(45, how::chars, iq::sequential);
    set(80, how::chars, iq::stream);
    set(47, how::chars, iq::unformatted);
    set(kw_action, how::chars, iq::action);
    set(kw_delim, how::chars, iq::delim);
    set(kw_pad, how::chars, iq::pad);
    set(kw_position, how::chars, iq::position);
    set(62, how::chars, iq::read);
    set(63, how::chars, iq::readwrite);
    set(64, how::chars, iq::write);
    set(kw_blocksize, how::typed, iq::blocksize);
    set(kw_flagged_66, how::typed, iq::zero_66);
    set(70, how::chars, iq::binary);
    set(kw_mode, how::chars, iq::mode);
    set(kw_share, how::chars, iq::share);
    set(kw_buffered, how::chars, iq::buffered);
    set(73, how::text, iq::directory);
    set(74, how::chars, iq::directory_name);
    set(kw_asynchronous, how::chars, iq::asynchronous);
    set(77, how::id, iq::id);
    set(76, how::typed, iq::pending);
    set(kw_iomsg, how::chars, iq::iomsg);
    set(kw_round, how::chars, iq::round);
    set(kw_decimal, how::chars, iq::decimal);
    set(kw_sign, how::chars, iq::sign);
    set(kw_encoding, how::chars, iq::encoding);
    set(85, how::typed, iq::size);
    return t;
}();

// The specifiers that still let an inquiry by file skip the unit walk.
bool keeps_exist_only(int kw) { return kw == kw_default_file || kw == kw_file || kw == 27 || kw == 73 || kw == 74; }

int64_t address(const dsc_itm_info &item) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(item.addr)); }

// Widens the value with its sign, so a two-byte item holding FFFF hex becomes -1, not 65535. The
// memcpy calls need no aligned address. On an error v is left as it was.
int32_t read_id(const dsc_itm_info &item, int64_t &v) {
    if (item.addr == nullptr) return msg::invalid_argument;
    switch (item.byte_len) {
    case 1: v = *static_cast<const int8_t *>(item.addr); return 0;
    case 2: { int16_t x; std::memcpy(&x, item.addr, 2); v = x; return 0; }
    case 4: { int32_t x; std::memcpy(&x, item.addr, 4); v = x; return 0; }
    case 8: std::memcpy(&v, item.addr, 8); return 0;
    default: return msg::invalid_argument;
    }
}

// A keyword given twice overwrites its pair, so the last one counts. Variables are kept by address
// and must stay valid until the specifiers are filled; the ID= value is copied here.
int32_t keep(const route &r, const dsc_itm_info &item, inquire_arg_block &b) {
    inquire_pair &p = b.pair[r.pair];
    switch (r.kind) {
    case how::none:
        return msg::invalid_argument;
    case how::text:
        p.first = address(item);
        // A character item keeps its full length, trailing blanks included. With length 0
        // for_inquire does not search by this name, yet a non-null address still keeps it from
        // inquiring by unit.
        if (item.type == tc_char) p.second = item.byte_len;
        else p.second = item.addr != nullptr ? static_cast<int64_t>(std::strlen(static_cast<const char *>(item.addr))) : 0;
        return 0;
    case how::typed:
        p = {address(item), item.type};
        return 0;
    case how::chars:
        p = {address(item), item.byte_len};
        return 0;
    case how::recl_21:
    case how::recl_87: {
        p = {address(item), item.type};
        // The RECL= pair is full with address and type code, so the code it was asked with lives
        // as a flag in the ID= pair. Changing just that bit leaves id_given alone, whichever
        // keyword comes first.
        int64_t &f = b.pair[iq::id].second;
        f = r.kind == how::recl_87 ? (f | iq::recl_code_87) : (f & ~iq::recl_code_87);
        return 0;
    }
    case how::id: {
        int64_t v = 0;
        if (const int32_t e = read_id(item, v); e != 0) return e;
        b.pair[iq::id].first = v;
        // ORed in because RECL= may already have put its flag here. This bit also tells ID=0 from
        // no ID= at all.
        b.pair[iq::id].second |= iq::id_given;
        return 0;
    }
    }
    return msg::invalid_argument;
}

}  // namespace

// The caller must pass a zeroed block: only the pairs of given keywords are written, and flags are
// merged into what is there. On an error the pairs already decoded stay, so for_inquire can still
// use an IOMSG= that preceded the bad item.
int32_t for__inquire_args(const uint8_t *key_desc, const uint64_t *key_args, inquire_arg_block *block,
                          int32_t *exist_only) {
    *exist_only = 1;
    const uint8_t *p = key_desc;
    const uint64_t *a = key_args;
    dsc_itm_info item{};
    dsc_dims dims;
    for (;;) {
        int32_t kw = 0;
        if (const int32_t r = for__key_desc_ret_item(&p, &a, &item, &dims, &kw)) return r;
        if (item.type == tc_end_stmt) return 0;
        // Must come before the lookup, as routes has no entry outside 0 to kw_max.
        if (kw < kw_min || kw > kw_max) return msg::invalid_argument;
        if (const int32_t r = keep(routes.r[kw], item, *block); r != 0) return r;
        // FILE= with EXIST= (27) leaves the flag at 1 and for_inquire skips the units; adding
        // OPENED= (35) clears it, and they are walked first.
        if (!keeps_exist_only(kw)) *exist_only = 0;
    }
}
