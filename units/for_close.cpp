// Closing a unit with its default disposition: the close that the status
// return, the reopen code and the exit handler use.  The CLOSE statement
// and its other dispositions (KEEP, DELETE, PRINT, SUBMIT) build on this.

#include <unistd.h>

#include <cerrno>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "units/for_close_dispose.h"
#include "units/for_open_proc.h"
#include "units/unit_table.h"

namespace {

constexpr char fortran_carriage = 1;

// The failure of a step is noted and the close goes on.
struct noted {
    int32_t last = 0;
    void fail(LUB &u, int32_t number) {
        u.lub_errno = errno;
        last = number;
    }
};

void end_open_line(LUB &u, noted &n) {
    for_file_entry *e = u.lub_a_file_entry;
    if (u.lub_carriage != fortran_carriage || e == nullptr || (e->line_flags[0] | e->line_flags[1]) == 0) return;
    static const char line_feed = '\n';
    if (for__write_output(&u, &line_feed, 1) == -1) n.fail(u, kestle::msg::close_error);
    e->line_flags[0] = e->line_flags[1] = 0;
}

// A unit on the process's standard stream leaves the descriptor open; a
// file that was given descriptor 0, 1 or 2 is flushed and closed like any.
void close_descriptor(LUB &u, noted &n) {
    const int fd = static_cast<int>(u.lub_fd);
    // A standard stream stays open: its SHARE= lock must go explicitly.
    kestle::open_proc::drop_share_lock(u);
    if (!u.lub_std_stream) {
        if (for__write_output(&u, nullptr, 0) == -1) n.fail(u, kestle::msg::close_error);
        if (fd >= 0 && close(fd) != 0) n.fail(u, kestle::msg::close_error);
        return;
    }
    if (fd == STDOUT_FILENO && u.lub_write_buffered && for__write_output(&u, nullptr, 0) == -1)
        n.fail(u, kestle::msg::close_error);
    // Standard input keeps its place for whoever reads it next.
    if (fd == STDIN_FILENO && u.lub_readahead > 0 && lseek(fd, -u.lub_readahead, SEEK_CUR) != -1)
        u.lub_readahead = 0;
}

// The end-of-file byte a length-byte-blocked file still owes.
void finish_unformatted_write(LUB &u, noted &n) {
    if (!u.lub_ufseq_open && !u.lub_blocked_writing) return;
    if (const int32_t r = for__finish_ufseq_write(&u); r != 0) {
        u.lub_errno = errno;
        n.last = r;
    }
    u.lub_ufseq_open = 0;
}

void free_name_and_buffers(LUB &u) {
    if (u.lub_file_name_len > 0) for__free_vm(const_cast<char *>(u.lub_a_file_name));
    u.lub_a_file_name = kestle::closed_file_name;
    u.lub_file_name_len = 0;
    for__free_vm(u.lub_a_buf);
    u.lub_a_buf = nullptr;
    if (u.lub_formatted) kestle::units::free_fmt_isb(u);
}

// The disposition asked for replaces the unit's own; one that does not fit
// the connection leaves the unit as it was.  0, 46 or 48.
int32_t take_disposition(LUB &u, int64_t code) {
    if (code < 0 || code > 6) return kestle::msg::invalid_argument;
    if (code == 0) return 0;
    const bool scratch = u.lub_scratch, readonly = u.lub_readonly;
    const bool refused = (code != 2 && scratch) || ((code == 2 || code >= 5) && readonly);
    if (refused) return kestle::msg::open_close_mismatch;
    u.lub_dispose_delete = code == 2 || code >= 5;
    u.lub_dispose_print = code == 3 || code == 5;
    u.lub_dispose_submit = code == 4 || code == 6;
    return 0;
}

// PRINT and SUBMIT hand the file, and its removal, to a background command.
void run_commands(LUB &u, noted &n) {
    if (!(u.lub_dispose_print || u.lub_dispose_submit) || u.lub_file_name_len <= 0) return;
    using kestle::close_dispose::kind;
    const kind k = u.lub_dispose_submit ? kind::submit : kind::print;
    if (kestle::close_dispose::start(k, const_cast<char *>(u.lub_a_file_name), u.lub_dispose_delete) != 0) {
        n.fail(u, kestle::msg::close_error);
        return;
    }
    u.lub_dispose_delete = 0;
}

}  // namespace

int32_t for__close_proc(close_args *args, LUB *lub) {
    LUB &u = *lub;
    if (args != nullptr) {
        if (const int32_t r = take_disposition(u, args->disposition); r != 0) return r;
    }
    noted n;
    finish_unformatted_write(u, n);
    end_open_line(u, n);
    if (u.lub_formatted && u.lub_a_file_entry != nullptr) {
        u.lub_a_file_entry->pending = 0;
        u.lub_a_file_entry->read_flag = 0;
        for__rm_from_lf_table(&u);
    }
    close_descriptor(u, n);
    run_commands(u, n);
    if ((u.lub_scratch || u.lub_dispose_delete) && u.lub_file_name_len > 0 && unlink(u.lub_a_file_name) != 0)
        n.fail(u, kestle::msg::close_error);
    free_name_and_buffers(u);
    if (u.lub_closing) {
        u.lub_connected = 0;
    } else {
        const bool preconnected = u.lub_preconnected != 0;
        kestle::reset_lub_in_place(u, false);
        if (preconnected) u.lub_preconnected = 1;
    }
    return n.last;
}

int32_t for__close_default(LUB *lub, int32_t retire) {
    close_args defaults = {0, nullptr, 0};
    const auto unit = static_cast<int32_t>(lub->lub_unit);
    if (retire != 0) lub->lub_closing = 1;
    // A failed close is reported while the unit still exists; retirement
    // then frees an ordinary unit's LUB.
    const int32_t r = for__close_proc(&defaults, lub);
    const int32_t result = r != 0 ? kestle::statement_error_return(1, r, lub) : 0;
    if (retire == 0) return result;
    const int32_t d = for__deallocate_lub(unit);
    if (d != 0 && r == 0) return kestle::statement_error_return(1, d, lub);
    return result;
}
