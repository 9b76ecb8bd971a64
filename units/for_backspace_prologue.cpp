// The prologue of the positioning statements: the statement frame's
// acquisition, stamping and specifier steps with the constants of each
// statement.  The positioning statements open no unit by default and make
// no connection checks here: each statement does its own.  Then what every
// one of them does before it moves a unit: the unit's output written.

#include <cerrno>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "units/positioning.h"

namespace {

// An entry of the frame for a statement that only takes its unit and its
// specifier list: the conversion-error flag keeps its value, nothing is
// opened or checked.  The module and line are those message 8 names.
constexpr for_stmt_entry entry(int32_t kind, const char *module, int32_t line) {
    return {kind, 0, 0, 0, stmt_opt_keep_cvt_flag, 0, {}, module, line};
}

constexpr for_stmt_entry rewind = entry(sk_rewind, "for_rewind", 262);
constexpr for_stmt_entry backspace = entry(sk_backspace, "for_backspace", 318);
constexpr for_stmt_entry endfile = entry(sk_endfile, "for_endfile", 296);
constexpr for_stmt_entry eof = entry(sk_eof, "for_endfile", 612);
constexpr for_stmt_entry delete_ = entry(sk_delete, "for_delete", 212);
constexpr for_stmt_entry find = entry(sk_find, "for_find", 185);
constexpr for_stmt_entry flush = entry(sk_flush, "for_flush", 171);

const for_stmt_entry &entry_of(int32_t kind) {
    switch (kind) {
    case sk_rewind: return rewind;
    case sk_endfile: return endfile;
    case sk_eof: return eof;
    case sk_delete: return delete_;
    case sk_find: return find;
    case sk_flush: return flush;
    default: return backspace;
    }
}

}  // namespace

namespace kestle::positioning {

int32_t prologue(for_stmt &s, int32_t kind) {
    const for_stmt_entry &e = entry_of(kind);
    if (const int32_t r = for__stmt_acquire(&s, &e)) return r;
    LUB &u = *s.lub;
    // Only ENDFILE takes END=; the others leave the flag as it is.  The
    // error-handled flag is set before the specifiers, so that their
    // errors are handled as the statement asks.
    const uint8_t end_handled = u.lub_end_handled;
    for__stmt_stamp(&s, &e);
    if (kind != sk_endfile) u.lub_end_handled = end_handled;
    u.lub_iomsg_recorded = 0;
    return for__stmt_specifiers(&s, &e);
}

int32_t run(io_block *blk, int32_t unit, uint64_t flags, va_list ap, int32_t kind, int32_t (*work)(LUB &)) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    frame::take_key_list(s, ap);
    if (const int32_t r = prologue(s, kind)) return r;
    return work(*s.lub);
}

int32_t write_held_output(LUB &u) {
    if (for__write_output(&u, nullptr, 0) != -1) return 0;
    u.lub_errno = errno;
    return msg::write_error;
}

int32_t end_owed_line(LUB &u) {
    // The open-file entry's flag bytes: line feed owed, prompt open; and the
    // writer's continued-line flag.
    for_file_entry *e = u.lub_a_file_entry;
    if (e == nullptr || !u.lub_formatted || e->holder != &u || e->line_flags[0] == 0) return 0;
    if (for__write_output(&u, "\n", 1) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    e->line_flags[0] = e->line_flags[1] = 0;
    e->output_flag = 0;
    return 0;
}

}  // namespace kestle::positioning
