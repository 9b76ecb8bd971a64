// OPEN of the connected file: each specifier that cannot change on an
// established connection must name what the connection already is.  A
// mismatch names the specifier for messages 103 and 104.

#include <unistd.h>

#include <cerrno>

#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "units/for_open_attrs.h"
#include "units/for_open_update.h"

namespace kestle::open_update {

namespace {

namespace oa = kestle::oa;
namespace key = kestle::key;
namespace msg = kestle::msg;
namespace at = kestle::open_attrs;

// An internal result for a plain disagreement, kept apart from 0 and from the message numbers. The
// callers turn it into a message and set the specifier name; it does not leave this unit of code.
constexpr int32_t refused = -1;
constexpr int64_t action_read = 1, action_readwrite = 2, action_write = 3;
constexpr int64_t no = 1, yes = 2;   // ASYNCHRONOUS= and BUFFERED=
constexpr int64_t dispose_keep = 1, dispose_delete = 2, dispose_print = 3, dispose_submit = 4,
                  dispose_print_delete = 5, dispose_submit_delete = 6;
constexpr int64_t form_code_3 = 3;   // stored as BINARY by a new connection
constexpr int64_t rectype_variable = 2;
// These are the codes of the SHARE= argument. The unit stores its mode in constants of the same
// names in the outer namespace, which is why share_check writes kestle:: before those.
constexpr int64_t share_compat = 1, share_denynone = 2, share_denyrd = 3, share_denyrw = 4, share_denywr = 5;
constexpr int64_t position_append = 1, position_asis = 2, position_rewind = 3;

int32_t agree(bool ok) { return ok ? 0 : refused; }

// The descriptor stands at the start or the end of its file already.  A
// file that cannot seek stands at 0, its end included.  When it does not,
// it is put back where it was and the check is refused.
int32_t stands_at(LUB &u, int64_t where) {
    // errno is saved at once, before another call can change it.
    auto failed = [&u] {
        u.lub_errno = errno;
        return msg::needs_seek;
    };
    const int fd = u.lub_fd;
    const off_t current = u.lub_seekable ? lseek(fd, 0, SEEK_CUR) : 0;
    if (current < 0) return failed();
    off_t target = 0;
    // The seek itself finds the target offset, so the descriptor really moves here. With a
    // 500-byte file standing at 0, a check for the end gets target 500, differs from 0, and must
    // seek back.
    if (u.lub_seekable) target = where == position_append ? lseek(fd, 0, SEEK_END) : lseek(fd, 0, SEEK_SET);
    if (target < 0) return failed();
    // When the offsets match, the descriptor is already back where it stood and needs no
    // restoring.
    if (target == current) return 0;
    if (lseek(fd, current, SEEK_SET) < 0) return failed();
    return refused;
}

int32_t access_check(LUB &u, const open_arg_block &, int64_t v) {
    switch (v) {
    // A unit with both flags set counts as stream, so ACCESS='SEQUENTIAL' is refused for it.
    case key::access_sequential: return agree(u.lub_access_sequential && !u.lub_access_stream);
    case key::access_direct: return agree(u.lub_access_direct);
    case key::access_keyed: return agree(u.lub_access_keyed);
    case key::access_stream: return agree(u.lub_access_stream);
    // As POSITION='APPEND': a sequential file that already stands at its end.
    case key::access_append: return u.lub_access_sequential ? stands_at(u, position_append) : refused;
    default: return refused;
    }
}

// Serves both ACTION= and MODE=. The unit has no flag for read-write: it is the state in which
// neither restricting flag is set.
int32_t action_check(LUB &u, const open_arg_block &, int64_t v) {
    switch (v) {
    case action_read: return agree(u.lub_action_read);
    case action_write: return agree(u.lub_action_write);
    case action_readwrite: return agree(!u.lub_action_read && !u.lub_action_write);
    default: return refused;
    }
}

// Both the variable's address and its type must match. The type is the low byte of its slot taken
// as signed, so 0xFF compares as -1.
int32_t assoc_var_check(LUB &u, const open_arg_block &b, int64_t v) {
    const auto type = static_cast<int8_t>(b.slot[oa::assoc_var_type] & 0xFF);
    return agree(u.lub_a_assoc_var == reinterpret_cast<void *>(static_cast<uintptr_t>(v)) &&
                 u.lub_assoc_var_type == type);
}

// A unit is asynchronous exactly when it has an asynchronous control block.
int32_t asynchronous_check(LUB &u, const open_arg_block &, int64_t v) {
    if (v == no) return agree(u.lub_a_aio_ctl == nullptr);
    if (v == yes) return agree(u.lub_a_aio_ctl != nullptr);
    return refused;
}

// A terminal, and a direct-access file of the compatibility dialect, count
// as buffered.
int32_t buffered_check(LUB &u, const open_arg_block &, int64_t v) {
    // Either flag makes the unit buffered. A terminal with neither set agrees with both NO and
    // YES, since YES also accepts the layout.
    const bool buffered = u.lub_write_buffered || u.lub_buffered;
    if (v == no) return agree(!buffered);
    if (v == yes)
        return agree(buffered || u.lub_layout == at::layout_terminal || (u.lub_access_direct && u.lub_nuf_rules));
    return refused;
}

int32_t dispose_check(LUB &u, const open_arg_block &, int64_t v) {
    switch (v) {
    // KEEP is refused only for a scratch file. The two combined forms below are compared by their
    // delete part alone.
    case dispose_keep: return agree(!u.lub_scratch);
    case dispose_delete: case dispose_print_delete: case dispose_submit_delete: return agree(u.lub_dispose_delete);
    case dispose_print: return agree(u.lub_dispose_print);
    case dispose_submit: return agree(u.lub_dispose_submit);
    default: return refused;
    }
}

int32_t form_check(LUB &u, const open_arg_block &, int64_t v) {
    switch (v) {
    case key::form_formatted: return agree(u.lub_formatted);
    // A unit with lub_nuf_blocked set also passes as unformatted.
    case key::form_unformatted: return agree(u.lub_unformatted || u.lub_nuf_blocked);
    case form_code_3: case key::form_binary: return agree(u.lub_binary);
    default: return refused;
    }
}

int32_t maxrec_check(LUB &u, const open_arg_block &, int64_t v) { return agree(u.lub_maxrec == v); }
// NOSHARED, READONLY and SHARED carry no value to compare: a nonzero slot only says that the
// specifier was given, so the argument is ignored.
int32_t noshared_check(LUB &u, const open_arg_block &, int64_t) { return agree(!u.lub_shared); }
int32_t organization_check(LUB &u, const open_arg_block &, int64_t v) { return agree(u.lub_organization == v); }
int32_t readonly_check(LUB &u, const open_arg_block &, int64_t) { return agree(u.lub_action_read); }
int32_t recl_check(LUB &u, const open_arg_block &, int64_t v) { return agree(u.lub_recl_spec == v); }
int32_t shared_check(LUB &u, const open_arg_block &, int64_t) { return agree(u.lub_shared); }

// A new connection stores VARIABLE as its subrecord form.
int32_t recordtype_check(LUB &u, const open_arg_block &, int64_t v) {
    // Only code 2 is translated; the other codes are compared with the stored record type as they
    // are.
    return agree(u.lub_rectype == (v == rectype_variable ? at::rt_subrecords : v));
}

int32_t share_check(LUB &u, const open_arg_block &, int64_t v) {
    const uint8_t mode = u.lub_share_mode;
    switch (v) {
    // Two argument codes share one stored state, so a unit opened with either agrees with both.
    // The shared flag must fit as well as the mode.
    case share_compat: case share_denynone: return agree(u.lub_shared && mode == kestle::share_denynone);
    case share_denyrd: return agree(!u.lub_shared && mode == kestle::share_denyrd);
    case share_denyrw: return agree(!u.lub_shared && mode == kestle::share_denyrw);
    case share_denywr: return agree(!u.lub_shared && mode == kestle::share_denywr);
    default: return refused;
    }
}

// The file exists and stays: only a scratch file may be named scratch.
int32_t status_check(LUB &u, const open_arg_block &, int64_t v) {
    switch (v) {
    // The file is connected already, so these two hold without looking at the unit.
    case key::status_old: case key::status_unknown: return 0;
    case key::status_scratch: return agree(u.lub_scratch);
    default: return refused;
    }
}

// One row per specifier. agrees is called only for a nonzero slot and returns 0, refused, or a
// message number of its own, which then replaces the one in the row.
struct check {
    int slot;
    const char *name;       // the specifier as messages 103 and 104 show it
    int32_t message;
    int32_t (*agrees)(LUB &, const open_arg_block &, int64_t);
};

// The rows are tried in order and the first failure ends the checks, so the order decides which
// specifier is reported when several disagree.
constexpr check checks[] = {
    {oa::access, "ACCESS=", msg::wrong_specifier_value, access_check},
    {oa::action, "ACTION=", msg::wrong_specifier_value, action_check},
    {oa::mode, "MODE=", msg::wrong_specifier_value, action_check},
    {oa::assoc_var, "ASSOCIATEVARIABLE=", msg::wrong_specifier_value, assoc_var_check},
    {oa::asynchronous, "ASYNCHRONOUS=", msg::wrong_specifier_value, asynchronous_check},
    {oa::buffered, "BUFFERED=", msg::wrong_specifier_value, buffered_check},
    {oa::dispose, "DISPOSE=", msg::wrong_specifier_value, dispose_check},
    {oa::form, "FORM=", msg::wrong_specifier_value, form_check},
    {oa::maxrec, "MAXREC=", msg::wrong_specifier_value, maxrec_check},
    {oa::noshared, "NOSHARED", msg::wrong_specifier, noshared_check},
    {oa::organization, "ORGANIZATION=", msg::wrong_specifier_value, organization_check},
    {oa::readonly, "READONLY", msg::wrong_specifier, readonly_check},
    {oa::recl, "RECL=", msg::wrong_specifier_value, recl_check},
    {oa::recordtype, "RECORDTYPE=", msg::wrong_specifier_value, recordtype_check},
    {oa::share, "SHARE=", msg::wrong_specifier_value, share_check},
    {oa::shared, "SHARED", msg::wrong_specifier, shared_check},
    {oa::status, "STATUS=", msg::wrong_specifier_value, status_check},
};

// POSITION= other than ASIS names where the file stands already.
int32_t position_check(LUB &u, int64_t v) {
    // An absent POSITION= and ASIS ask nothing of the file, so they pass before the access test
    // and without a seek.
    if (v == 0 || v == position_asis) return 0;
    if (v != position_append && v != position_rewind) return msg::invalid_argument;
    // Direct and keyed units are turned away before stands_at, so their descriptor is not moved.
    if (u.lub_access_direct || u.lub_access_keyed) return msg::open_close_mismatch;
    const int32_t r = stands_at(u, v);
    // Agreement and a failed seek go back as they are; only a file standing elsewhere gets the
    // specifier name.
    if (r != refused) return r;
    u.lub_a_spec_name = "POSITION=";
    return msg::wrong_specifier_value;
}

}  // namespace

int32_t check_connection(LUB &u, const open_arg_block &b) {
    // Cleared first, so that a name from an earlier OPEN does not remain after success or beside a
    // message that concerns no specifier.
    u.lub_a_spec_name = nullptr;
    for (const check &c : checks) {
        const int64_t v = b.slot[c.slot];
        // A zero slot means the specifier was not given, and the connection keeps what it has.
        if (v == 0) continue;
        const int32_t r = c.agrees(u, b, v);
        if (r == 0) continue;
        // A failed seek in the ACCESS='APPEND' check comes through here with its own message and
        // no specifier name.
        if (r != refused) return r;
        u.lub_a_spec_name = c.name;
        return c.message;
    }
    return position_check(u, b.slot[oa::position]);
}

}  // namespace kestle::open_update
