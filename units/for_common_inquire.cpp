// INQUIRE's specifier values: the two stores every result goes through, and
// the ten specifiers that depend only on the unit and the existence value.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/items.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_inquire.h"

namespace kestle::inquire {

// A true result is stored as 1 or -1 according to the unit's own bit; the overload below takes the
// statement flags, for the case where there is no unit.
int32_t true_of(const LUB &u) { return u.lub_nonzero_true ? 1 : -1; }
int32_t true_of(uint64_t flags) { return cf::has(flags, cf::nonzero_true) ? 1 : -1; }

// p.first is the variable's address and p.second its length. Text is cut or padded with blanks,
// with no terminating zero: "UNKNOWN" in 4 characters becomes "UNKN", and "NO" gets two blanks.
void store_text(const inquire_pair &p, std::string_view text) {
    if (p.second <= 0) return;
    char *var = reinterpret_cast<char *>(static_cast<uintptr_t>(p.first));
    const auto len = static_cast<size_t>(p.second);
    const size_t n = text.size() < len ? text.size() : len;
    std::memcpy(var, text.data(), n);
    std::memset(var + n, ' ', len - n);
}

// Here p.second is a type code, not a length. A code outside the list is reported and the variable
// is left alone. The value is cut without a range check: 70000 in a 2-byte integer is stored as
// 4464.
void store_number(const inquire_pair &p, int64_t value, int line) {
    size_t width = 0;
    switch (p.second) {
    case tc_int1: case tc_uint1: case tc_log1: width = 1; break;
    case tc_int2: case tc_uint2: case tc_log2: width = 2; break;
    case tc_int4: case tc_uint4: case tc_log4: case tc_log4b: width = 4; break;
    case tc_int8: case tc_uint8: case tc_log8: width = 8; break;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_common_inquire", line);
        return;
    }
    // Little-endian: the low bytes are the value cut to the variable's width.
    std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(p.first)), &value, width);
}

}  // namespace kestle::inquire

namespace {

using namespace kestle::inquire;
namespace iq = kestle::iq;

// CONVERT= of a convert-active unit by its convert kind; kind 0 is named
// by the unit's byte order.
constexpr std::string_view convert_names[] = {"", "VAXG", "VAXD", "IBM", "CRAY", "FDX", "FGX"};

// SHARE= by the first set bit of the SHARE= kind.
constexpr struct {
    uint8_t bit;
    std::string_view text;
} share_names[] = {
    {kestle::share_denynone, "DENYNONE"},
    {kestle::share_denyrd, "DENYRD"},
    {kestle::share_denyrw, "DENYRW"},
    {kestle::share_denywr, "DENYWR"},
};

// The order of share_names decides the answer when several bits are set, so its rows cannot be
// moved freely.
std::string_view share_of(const LUB &u) {
    for (const auto &s : share_names)
        if (u.lub_share_mode & s.bit) return s.text;
    return "NODENY";
}

void fill_convert(const inquire_pair &p, const LUB *u) {
    if (u == nullptr || !u->lub_connected) return store_text(p, "UNKNOWN");
    if (!u->lub_convert_active) return store_text(p, "NATIVE");
    if (u->lub_convert == 0) return store_text(p, u->lub_big_endian ? "BIG_ENDIAN" : "LITTLE_ENDIAN");
    if (u->lub_convert < std::size(convert_names)) return store_text(p, convert_names[u->lub_convert]);
    // The variable keeps its value.
    for__issue_diagnostic(kestle::msg::internal_check, 2, "for_common_inquire", __LINE__);
}

// A zero second word means the specifier was not given; otherwise it is the length for text and
// the type code for numbers.
bool asked(const inquire_pair &p) { return p.second != 0; }

}  // namespace

int32_t for__common_inquire(LUB *lub, inquire_arg_block *block, int32_t exist) {
    const inquire_pair *p = block->pair;
    const LUB *u = lub;
    const bool connected = u != nullptr && u->lub_connected;
    if (asked(p[iq::convert])) fill_convert(p[iq::convert], u);
    if (asked(p[iq::exist])) store_number(p[iq::exist], exist, __LINE__);
    // The test is on access, not on connection, so a unit prepared by DEFINE FILE, direct but not
    // yet open, answers with its lub_recnum.
    if (asked(p[iq::nextrec]))
        store_number(p[iq::nextrec], u != nullptr && u->lub_access_direct ? u->lub_recnum : 0, __LINE__);
    // lub_file_pos counts from 0 and POS= from 1: offset 0 answers 1, and 0 is left to mean that
    // there is no stream unit.
    if (asked(p[iq::pos]))
        store_number(p[iq::pos], u != nullptr && u->lub_access_stream ? u->lub_file_pos + 1 : 0, __LINE__);
    if (asked(p[iq::opened])) store_number(p[iq::opened], connected ? true_of(*u) : 0, __LINE__);
    if (asked(p[iq::mode])) {
        std::string_view m = "UNKNOWN";
        // With neither action bit set the unit does both, hence READWRITE.
        if (connected) m = u->lub_action_read ? "READ" : !u->lub_action_write ? "READWRITE" : "WRITE";
        store_text(p[iq::mode], m);
    }
    if (asked(p[iq::binary])) store_text(p[iq::binary], !connected ? "UNKNOWN" : u->lub_binary ? "YES" : "NO");
    if (asked(p[iq::share])) store_text(p[iq::share], connected ? share_of(*u) : "UNKNOWN");
    if (asked(p[iq::blocksize])) store_number(p[iq::blocksize], connected ? u->lub_blocksize : 0, __LINE__);
    if (asked(p[iq::zero_66])) store_number(p[iq::zero_66], 0, __LINE__);
    return 0;
}
