// The default connection of a unit that a statement finds unconnected: an
// open_arg_block built from the statement's access, status and form and
// from what the unit holds, handed to the opening procedure.  FILE= is
// never given: the name comes from the unit's variable, its standard
// stream, the prompt or "fort.%d".
//
// A preconnected unit still standing for its standard stream ignores what
// the statement asks and is connected formatted and sequential; one named
// by its variable is opened like any other unit.

#include <cstdlib>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"

namespace {

namespace oa = kestle::oa;
namespace key = kestle::key;
namespace unit = kestle::unit;

constexpr uint8_t standard_stream = 1, named_by_variable = 2;
constexpr int64_t action_read = 1, action_write = 3;

// The file variables of units -4 to -1, in unit order.
constexpr const char *reader_variables[] = {"FOR_READ", "FOR_ACCEPT", "FOR_TYPE", "FOR_PRINT"};

struct request {
    int64_t access, status, form;
    int64_t action = 0;   // not given
};

void standard_defaults(request &rq, bool input) {
    rq.action = input ? action_read : action_write;
    rq.status = input ? key::status_old : key::status_unknown;
    rq.access = key::access_sequential;
    rq.form = key::form_formatted;
}

// A unit of -4 to -1 whose variable is set is named by it until it is
// closed.  The prompt option (without the record-marker option) asks for
// the name instead, so the variable is not looked at then.
bool named_now(LUB &u) {
    if (u.lub_prompt && !u.lub_endfile_record) return false;
    if (getenv(reader_variables[u.lub_unit - unit::read]) == nullptr) return false;   // empty counts as set
    u.lub_preconnected = named_by_variable;
    return true;
}

// A preconnected unit's defaults; false when there is nothing to open.
bool preconnected_defaults(LUB &u, request &rq) {
    const int64_t n = u.lub_unit;
    if (n >= unit::read && n <= unit::print && named_now(u)) return rq.access != -1;
    switch (n) {
    case unit::read: case unit::accept: case unit::std_input:
        standard_defaults(rq, true);
        break;
    case unit::type: case unit::print: case unit::std_output:
        standard_defaults(rq, false);
        break;
    case unit::std_error:
        standard_defaults(rq, false);
        rq.action = 0;
        break;
    default:
        // No other unit is preconnected; if the message returns, the unit is
        // opened as the statement asks.
        for__issue_diagnostic(kestle::msg::internal_check, 2, "for_open_default", __LINE__);
        break;
    }
    return true;
}

int64_t delim_code(uint8_t delim) {
    switch (delim) {
    case 0: return key::delim_none;
    case '\'': return key::delim_apostrophe;
    case '"': return key::delim_quote;
    default: return 0;
    }
}

// The formatted modes the unit holds now, the very statement's specifiers
// included.
void carry_formatted_modes(const LUB &u, open_arg_block &b) {
    b.slot[oa::delim] = delim_code(u.lub_delim);
    if (u.lub_blank_null) b.slot[oa::blank] = key::blank_null;
    b.slot[oa::pad] = (u.lub_pad_yes || u.lub_std_semantics) ? key::pad_yes : key::pad_no;
    b.slot[oa::round] = u.lub_round;
    b.slot[oa::decimal] = u.lub_decimal;
    b.slot[oa::sign] = u.lub_sign;
    b.slot[oa::encoding] = u.lub_encoding;
}

}  // namespace

int32_t for__open_default(LUB *lub, int32_t access, int32_t status, int32_t form) {
    LUB &u = *lub;
    open_arg_block b{};
    request rq{access, status, form};
    if (u.lub_preconnected == named_by_variable) {
        if (access == -1) return 0;
    } else if (u.lub_preconnected == standard_stream) {
        if (!preconnected_defaults(u, rq)) return 0;
    }
    if (u.lub_defined) {
        b.slot[oa::recl] = u.lub_recl_spec;
        b.slot[oa::maxrec] = u.lub_maxrec;
        b.slot[oa::assoc_var] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(u.lub_a_assoc_var));
        b.slot[oa::assoc_var_type] = u.lub_assoc_var_type;
    }
    b.slot[oa::access] = rq.access;
    b.slot[oa::status] = rq.status;
    b.slot[oa::form] = rq.form;
    b.slot[oa::action] = rq.action;
    b.slot[oa::implicit_open] = 1;
    if (rq.form == key::form_formatted) carry_formatted_modes(u, b);
    return for__open_proc(&b, &u);
}
