// The INQUIRE statement: by unit, by file (FILE=) and by directory.  The
// unit concerned, if any, is found and held, the existence value worked out,
// every asked specifier filled, and the unit released.

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/inquire_args.h"
#include "kestle/types/messages.h"
#include "kestle/types/name_request.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "units/for_inquire.h"

namespace {

namespace cf = kestle::cf;
namespace iq = kestle::iq;
namespace msg = kestle::msg;
using kestle::inquire::inquiry;
using kestle::inquire::true_of;

constexpr int32_t internal_identifies_file = 90, internal_unit = 91;

struct statement {
    io_block *blk;
    int32_t unit;
    uint64_t flags;
    inquire_arg_block args;
    int32_t exist_only;
    LUB *lub;              // the unit held
    int32_t exist;
    int32_t unresolved;    // the resolver's status when the name did not resolve
    char name[kestle::file_name::buffer_size];
};

bool handled(const statement &s) { return cf::has(s.flags, cf::err_handled); }
char *iomsg(const statement &s) { return reinterpret_cast<char *>(static_cast<uintptr_t>(s.args.pair[iq::iomsg].first)); }
int64_t iomsg_len(const statement &s) { return s.args.pair[iq::iomsg].second; }

// A statement that holds no unit delivers its error on a fresh LUB of its
// own that carries the IOMSG= variable, linked nowhere and freed after.
int32_t carry(const statement &s, int32_t carrier_unit, int32_t number) {
    LUB *c = nullptr;
    if (for__create_lub(carrier_unit, &c) != 0) return number;
    c->lub_err_handled = handled(s) ? 1 : 0;
    c->lub_iomsg_recorded = 0;
    c->lub_a_iomsg = iomsg(s);
    c->lub_iomsg_len = iomsg(s) != nullptr ? iomsg_len(s) : 0;
    const int32_t r = for__io_return(0, number, number, c);
    for__free_vm(c->lub_a_fmt_isb);
    for__free_vm(c);
    return r;
}

// An error while no unit is held: issued when not handled (the result when
// the diagnostic returns), else returned, through the carrier when IOMSG=
// was given.
int32_t unheld_error(const statement &s, int32_t carrier_unit, int32_t number) {
    if (!handled(s)) {
        for__issue_diagnostic(number, 2, carrier_unit, "unknown");
        return number;
    }
    if (iomsg(s) == nullptr) return number;
    return carry(s, carrier_unit, number);
}

void hold(statement &s, LUB *u) {
    s.lub = u;
    u->lub_err_handled = handled(s) ? 1 : 0;
    u->lub_a_iomsg = iomsg(s);
    u->lub_iomsg_len = iomsg(s) != nullptr ? iomsg_len(s) : 0;
}

// The unit's file under its canonical name, else its name as it stands.
bool same_file(const LUB &u, const char *target, const char *canonical_target) {
    if (u.lub_a_file_name == nullptr) return false;
    char canonical[PATH_MAX];
    if (canonical_target != nullptr && realpath(u.lub_a_file_name, canonical) != nullptr)
        return std::strcmp(canonical, canonical_target) == 0;
    return std::strcmp(u.lub_a_file_name, target) == 0;
}

// The walk over the unit table for a connected unit on the file; the unit
// found stays held.  0, or the status of a handled walk error.
int32_t walk_units(statement &s) {
    char canonical[PATH_MAX];
    const char *target = realpath(s.name, canonical) != nullptr ? canonical : nullptr;
    LUB *cursor = nullptr;
    int32_t slot = -1;
    for (;;) {
        LUB *previous = cursor;
        if (previous != nullptr) {
            if (const int32_t r = for__release_lun(static_cast<int32_t>(previous->lub_unit)); r != 0) {
                if (handled(s)) return iomsg(s) != nullptr ? carry(s, 0, r) : r;
                for__issue_diagnostic(r, 2, static_cast<int32_t>(previous->lub_unit), "unknown");
            }
        }
        const int32_t r = for__get_next_lub(&cursor, &slot, sk_inquire);
        if (slot == -1) return 0;
        if (r != 0) {
            const auto last = static_cast<int32_t>(cursor != nullptr ? cursor->lub_unit : 0);
            if (handled(s)) {
                if (cursor != nullptr) for__release_lun(last);
                return iomsg(s) != nullptr ? carry(s, last, r) : r;
            }
            for__issue_diagnostic(r, 2, last, "unknown");
            // A walk that stopped making progress ends here.
            if (r == 2) return 0;
        }
        if (cursor != nullptr && cursor->lub_connected && same_file(*cursor, s.name, target)) {
            hold(s, cursor);
            return 0;
        }
    }
}

// By file or by directory: the name resolved, then the unit on it or the
// object on disk.  0, or a status of the unit search that is the
// statement's result.  A name that does not resolve is no unit and no file.
int32_t by_name(statement &s, const inquire_pair &text, bool by_file) {
    LUB resolver{};
    resolver.lub_a_iomsg = iomsg(s);
    resolver.lub_iomsg_len = iomsg(s) != nullptr ? iomsg_len(s) : 0;
    kestle::stamp_unit_options(resolver, s.flags);
    const inquire_pair &dflt = s.args.pair[iq::default_file];
    name_request rq{0, reinterpret_cast<const char *>(static_cast<uintptr_t>(text.first)), text.second,
                    reinterpret_cast<const char *>(static_cast<uintptr_t>(dflt.first)), dflt.second};
    int32_t open_needed = 1, positioning = 1;
    if (const int32_t r = for__compute_filename(&resolver, &rq, s.name, &open_needed, &positioning); r != 0) {
        s.name[0] = '\0';
        s.unresolved = r;
        s.exist = 0;
        return 0;
    }
    if (by_file && !s.exist_only) {
        if (const int32_t r = walk_units(s); r != 0) return r;
        if (s.lub == nullptr) {
            LUB *u = nullptr;
            if (const int32_t r = for__aio_acquire_lun_fname(s.name, sk_inquire, &u); r != 0) return r;
            if (u != nullptr) hold(s, u);
        }
    }
    if (s.lub != nullptr) {
        s.exist = true_of(*s.lub);
        return 0;
    }
    struct stat st {};
    const bool found = stat(s.name, &st) == 0 && (S_ISDIR(st.st_mode) != by_file);
    s.exist = found ? true_of(s.flags) : 0;
    return 0;
}

// By unit: the unit taken (a number refused with 32 is no unit), and a
// preconnected unit never used connected as its first statement would.
// -1 to go on, else the statement's result.
int32_t by_unit(statement &s) {
    // The wait behind the unit's asynchronous transfers belongs here, before
    // the unit is taken, once the WAIT statement exists.
    LUB *u = nullptr;
    const int32_t r = for__acquire_lun(s.unit, &u, s.blk, sk_inquire);
    if (r == msg::invalid_unit) {
        s.exist = 0;
        return -1;
    }
    if (r != 0) return unheld_error(s, s.unit, r);
    s.exist = u != nullptr ? true_of(*u) : -1;
    if (u == nullptr) return -1;
    hold(s, u);
    if (u->lub_preconnected != 0 && !u->lub_connected && !u->lub_reset) {
        kestle::stamp_unit_options(*u, s.flags);
        for__open_default(u, -1, -1, -1);
    }
    if (s.unit == kestle::unit::internal || s.unit == kestle::unit::child_internal) {
        const int32_t n = u->lub_child_depth == 0 && u->lub_unit == s.unit ? internal_unit : internal_identifies_file;
        return kestle::statement_error_return(1, n, u);
    }
    return -1;
}

int32_t finish(statement &s) {
    LUB *u = s.lub;
    u->lub_err_handled = 0;
    u->lub_end_handled = 0;
    u->lub_eor_handled = 0;
    if (const int32_t r = for__release_lun(static_cast<int32_t>(u->lub_unit)); r != 0)
        return kestle::statement_error_return(0, r, u);
    return 0;
}

}  // namespace

int32_t for_inquire(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc, const uint64_t *key_args) {
    // Only the block is cleared: the name buffer is written before it is read.
    statement s;
    s.blk = blk;
    s.unit = unit;
    s.flags = flags;
    std::memset(&s.args, 0, sizeof s.args);
    s.lub = nullptr;
    s.exist = 0;
    s.unresolved = 0;
    s.name[0] = '\0';
    if (const int32_t r = for__inquire_args(key_desc, key_args, &s.args, &s.exist_only); r != 0) {
        if (handled(s)) return iomsg(s) != nullptr ? carry(s, unit, r) : r;
        for__issue_diagnostic(r, 2, unit, "unknown");
    }
    const inquire_pair &file = s.args.pair[iq::file], &dir = s.args.pair[iq::directory];
    if (file.first != 0 && file.second != 0) {
        if (const int32_t r = by_name(s, file, true); r != 0) return r;
    } else if (dir.first != 0 && dir.second != 0) {
        if (const int32_t r = by_name(s, dir, false); r != 0) return r;
    } else if (file.first == 0 && dir.first == 0) {
        if (const int32_t r = by_unit(s); r != -1) return r;
    }
    if (const int32_t r = for__common_inquire(s.lub, &s.args, s.exist); r != 0) {
        if (s.lub != nullptr) return kestle::statement_error_return(1, r, s.lub);
        return unheld_error(s, unit, r);
    }
    // The resolver's status comes after the first ten specifiers, on a
    // carrier of its own: the resolver reports nothing, and no real unit
    // may be released for it.
    if (s.unresolved != 0) return carry(s, unit, s.unresolved);
    const inquiry q{&s.args, s.lub, flags, s.exist, s.name};
    if (const int32_t r = kestle::inquire::fill_remaining(q); r != 0) {
        if (s.lub != nullptr) return kestle::statement_error_return(1, r, s.lub);
        return unheld_error(s, unit, r);
    }
    return s.lub != nullptr ? finish(s) : 0;
}
