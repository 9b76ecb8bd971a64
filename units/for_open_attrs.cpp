// Access, form and record shape of a new connection: ACCESS=, FORM=,
// RECORDTYPE=, CARRIAGECONTROL=, ORGANIZATION= and the record type a unit
// gets when RECORDTYPE= is not given.

#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "units/for_open_attrs.h"

namespace kestle::open_attrs {

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;

// Turns the arguments of an OPEN into the access, form, record type, carriage control and
// organization of a unit. set_access has to run first, because the later rules read the access
// bits it sets and the dialect bits it clears for a stream. set_form_and_records then runs its
// steps in a fixed order, since later ones rely on what earlier ones stored, and stops at the
// first nonzero message number. Fields written before a failure keep their new values.
constexpr int64_t form_unformatted = 2, form_code_3 = 3, form_binary = 4;

bool is_stream(const LUB &u) { return u.lub_access_stream != 0; }

// RECORDTYPE= as given (0: not given), before VARIABLE is stored as 4.
int64_t given_rectype(const open_arg_block &b) { return b.slot[oa::recordtype]; }
// A range test: it holds as long as the stream codes lie side by side between rt_stream and
// rt_stream_crlf.
bool given_stream_type(const open_arg_block &b) { return given_rectype(b) >= rt_stream && given_rectype(b) <= rt_stream_crlf; }

int32_t set_form(LUB &u, const open_arg_block &b) {
    int64_t form = b.slot[oa::form];
    if (form == 0) form = (u.lub_access_direct || u.lub_access_keyed || is_stream(u)) ? form_unformatted : key::form_formatted;
    switch (form) {
    case key::form_formatted:
        u.lub_formatted = 1;
        return 0;
    case form_unformatted:
        // set_access clears lub_nuf_blocked for a stream, so an unformatted stream unit gets the
        // plain lub_unformatted bit here.
        if (u.lub_nuf_blocked) u.lub_unformatted_compat = 1;
        else u.lub_unformatted = 1;
        return 0;
    case form_code_3:
    case form_binary:
        u.lub_binary = 1;
        return 0;
    default:
        return pick(u, msg::invalid_argument, msg::dialect_form);
    }
}

int32_t set_rectype(LUB &u, const open_arg_block &b) {
    const int64_t rt = given_rectype(b);
    if (rt == 0) return 0;
    if (rt < rt_fixed || rt > rt_stream_crlf) return msg::invalid_argument;
    if (rt == rt_fixed && is_stream(u)) return msg::open_close_mismatch;
    // The code as given is tested, so VARIABLE passes here on a formatted or direct unit even
    // though it is stored as rt_subrecords below.
    if ((rt == rt_segmented || rt == rt_subrecords) &&
        (u.lub_access_direct || u.lub_access_keyed || is_stream(u) || u.lub_formatted))
        return msg::open_close_mismatch;
    u.lub_rectype = static_cast<uint8_t>(rt == rt_variable ? rt_subrecords : rt);
    return 0;
}

int32_t set_carriage(LUB &u, const open_arg_block &b) {
    const int64_t rt = given_rectype(b);
    switch (b.slot[oa::carriage]) {
    case 0:
        // This case comes before the rt_fixed test, which would otherwise give a direct formatted
        // unit of the dialect cc_none instead of cc_list.
        if (u.lub_nuf_rules && u.lub_access_direct && u.lub_formatted) u.lub_carriage = cc_list;
        else if (rt == rt_fixed || rt == rt_variable || not_formatted(u) || given_stream_type(b))
            u.lub_carriage = cc_none;
        else u.lub_carriage = cc_undecided;   // rule after the open
        return 0;
    case cc_fortran:
        if (is_stream(u)) return msg::open_close_mismatch;
        u.lub_carriage = cc_fortran;
        return 0;
    case cc_list:
        if (is_stream(u)) return msg::open_close_mismatch;
        // A stream record type given for a formatted unit turns LIST into cc_none; for the LF, CR
        // and CRLF types frame_recl then counts the terminator instead of set_carriage_after_open.
        u.lub_carriage = u.lub_formatted && given_stream_type(b) ? cc_none : cc_list;
        return 0;
    case cc_none:
        u.lub_carriage = cc_none;
        return 0;
    default:
        return pick(u, msg::invalid_argument, msg::dialect_carriage);
    }
}

int32_t set_organization(LUB &u, const open_arg_block &b) {
    const int64_t rt = given_rectype(b);
    const int64_t org = b.slot[oa::organization];
    switch (org) {
    case 0:
        u.lub_organization = u.lub_access_keyed ? org_indexed : org_sequential;
        return 0;
    case org_sequential:
        // Direct access to a sequential file needs fixed-length records; an absent type passes
        // because default_rectype then picks rt_fixed.
        if ((u.lub_access_direct && rt != 0 && rt != rt_fixed) || u.lub_access_keyed) return msg::open_close_mismatch;
        break;
    case org_relative:
        if (u.lub_access_keyed) return msg::open_close_mismatch;
        break;
    case org_indexed:
        if (u.lub_access_direct || u.lub_access_append || is_stream(u)) return msg::open_close_mismatch;
        break;
    default:
        return msg::invalid_argument;
    }
    u.lub_organization = static_cast<uint8_t>(org);
    return 0;
}

uint8_t default_rectype(const LUB &u) {
    if (u.lub_organization == org_relative || u.lub_organization == org_indexed) return rt_fixed;
    if (u.lub_access_direct || u.lub_access_keyed) return rt_fixed;
    if (u.lub_unformatted_compat || u.lub_binary) return rt_stream;
    if (u.lub_unformatted) return is_stream(u) ? rt_stream : rt_subrecords;
    // cc_undecided is not cc_none, so a formatted unit whose carriage control waits for the open
    // gets rt_stream_lf.
    return u.lub_carriage == cc_none ? rt_stream : rt_stream_lf;
}

int32_t check_rectype(const LUB &u) {
    const bool relative_or_indexed = u.lub_organization == org_relative || u.lub_organization == org_indexed;
    if (relative_or_indexed && (u.lub_access_direct || u.lub_access_keyed) && u.lub_rectype != rt_fixed)
        return msg::open_close_mismatch;
    if (u.lub_unformatted_compat && u.lub_access_sequential && u.lub_rectype != rt_stream)
        return msg::open_close_mismatch;
    // Example: VARIABLE with LIST on a sequential formatted unit stores rt_subrecords and cc_list,
    // and is turned down here rather than in set_rectype.
    if (u.lub_rectype == rt_subrecords && u.lub_carriage != cc_none) return msg::open_close_mismatch;
    return 0;
}

}  // namespace

int32_t set_access(LUB &u, const open_arg_block &b) {
    switch (b.slot[oa::access]) {
    case 0:
    case key::access_sequential:
        u.lub_access_sequential = 1;
        return 0;
    case key::access_direct:
        u.lub_access_direct = 1;
        return 0;
    case key::access_append:
        if (u.lub_action_read) return msg::open_close_mismatch;
        u.lub_access_append = 1;
        u.lub_access_sequential = 1;
        return 0;
    case key::access_keyed:
        u.lub_access_keyed = 1;
        return 0;
    case key::access_stream:
        u.lub_access_stream = 1;
        u.lub_access_sequential = 1;
        // A stream unit follows the standard's rules, but keeps the
        // dialect's message numbers.
        u.lub_nuf_rules = 0;
        u.lub_nuf_blocked = 0;
        return 0;
    default:
        return pick(u, msg::invalid_argument, msg::dialect_access);
    }
}

int32_t set_form_and_records(LUB &u, const open_arg_block &b) {
    if (const int32_t r = set_form(u, b)) return r;
    if (const int32_t r = set_rectype(u, b)) return r;
    if (const int32_t r = set_carriage(u, b)) return r;
    if (const int32_t r = set_organization(u, b)) return r;
    // The default comes after the other steps because it depends on the form, the carriage control
    // and the organization they stored.
    if (given_rectype(b) == 0) u.lub_rectype = default_rectype(u);
    return check_rectype(u);
}

}  // namespace kestle::open_attrs
