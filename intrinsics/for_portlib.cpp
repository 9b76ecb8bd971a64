// The portability routines on units: the descriptor and name of a unit,
// its byte position, seeking, COMMITQQ and FLUSHQQ, and the two entries
// that only hand on or answer.  The character routines are in
// for_portlib_chars.cpp, the keyboard in for_portlib_keyboard.cpp and
// FDOPEN in for_portlib_fdopen.cpp.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "intrinsics/for_portlib.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace kestle::portlib {

int32_t take(held_unit &h, int32_t unit, int32_t kind) {
    h.unit = unit;
    h.lub = nullptr;
    const int32_t r = for__acquire_lun(unit, &h.lub, &h.blk, kind);
    if (r == 0 && h.lub == nullptr) return msg::invalid_unit;
    return r;
}

int32_t give_back(held_unit &h) { return for__release_lun(h.unit); }

int32_t connect_by_default(held_unit &h, int32_t status) {
    LUB &u = *h.lub;
    const bool standard = h.unit == unit::std_error || h.unit == unit::std_input || h.unit == unit::std_output;
    if (!standard) {
        const int saved = errno;
        give_back(h);
        errno = saved;
        return -1;
    }
    stamp_unit_options(u, stamped_flags);
    const int32_t r = for__open_default(&u, key::access_sequential, status, key::form_formatted);
    if (r == 0 && u.lub_connected) return 0;
    const int saved = errno;
    // The statements' own way to discard a half-built unit, without a
    // message: the error counts as handled for the call.
    u.lub_err_handled = 1;
    statement_error_return(2, r != 0 ? r : msg::invalid_unit, &u);
    errno = saved;
    return -1;
}

void last_error(int32_t number, int32_t sys_errno) { for_errsns_load(number, sys_errno, 0, 0, 0); }

}  // namespace kestle::portlib

namespace {

using namespace kestle;
using namespace kestle::portlib;

constexpr uint8_t rt_stream = 5;
constexpr int64_t layout_blocked = 7;

int32_t unit_descriptor(const LUB &u) { return u.lub_fd >= 0 ? u.lub_fd : 0; }

// The file name into the caller's buffer, when it fits with its NUL.
void copy_name(const LUB &u, char *name, int64_t *name_len) {
    if (name == nullptr || name_len == nullptr || u.lub_a_file_name == nullptr || u.lub_file_name_len <= 0) return;
    const auto n = static_cast<int64_t>(strlen(u.lub_a_file_name));
    if (n >= *name_len) return;
    memcpy(name, u.lub_a_file_name, static_cast<size_t>(n) + 1);
    *name_len = n;
}

// The bytes read ahead that the program has not taken: from the current
// position on for stream records, from the next-record mark on for the
// others (where a READ statement or READCHAR left it), else the reader's
// own count.
int64_t unconsumed(const LUB &u) {
    if (u.lub_rectype == rt_stream)
        return u.lub_a_cur != nullptr && u.lub_a_buf_limit > u.lub_a_cur ? u.lub_a_buf_limit - u.lub_a_cur : 0;
    if (u.lub_a_next_rec != nullptr && u.lub_a_data_end != nullptr && u.lub_a_next_rec <= u.lub_a_data_end)
        return u.lub_a_data_end - u.lub_a_next_rec;
    return u.lub_readahead > 0 ? u.lub_readahead : 0;
}

// The position the program sees: the descriptor's offset less what was
// read ahead, or plus the finished records the buffer still holds.
int64_t logical_position(const LUB &u) {
    const off_t p = lseek(u.lub_fd, 0, SEEK_CUR);
    if (p < 0) return -1;
    if (u.lub_read_ahead) return p - unconsumed(u);
    if (u.lub_output_pending && u.lub_a_buf != nullptr) {
        const char *start = u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf;
        return p + (start - u.lub_a_buf);
    }
    return p;
}

int64_t curpos(int32_t unit) {
    held_unit h;
    if (take(h, unit, sk_ftell) != 0) return -1;
    const int64_t p = h.lub->lub_connected ? logical_position(*h.lub) : -1;
    return give_back(h) != 0 ? -1 : p;
}

// Fails after the acquire: the unit is given back first.
int64_t refuse(held_unit &h) {
    give_back(h);
    return -1;
}

// What every seek leaves behind: the record bookkeeping of the new place
// (at: -1 when a unit that cannot seek was asked where it stands).
void after_seek(LUB &u, off_t at) {
    if (at >= 0) {
        u.lub_buf_file_pos = u.lub_file_pos = at;
        if (u.lub_access_stream) u.lub_pos_target = at;
    }
    u.lub_recnum = u.lub_access_direct && u.lub_recl > 0 && at >= 0 ? at / u.lub_recl : recnum_at_end;
    u.lub_past_eof = 0;
    if (u.lub_layout == layout_blocked && at == 0) u.lub_at_file_start = 1;
    // The next sequential write ends the file.
    if (!u.lub_access_direct && !u.lub_access_stream) u.lub_truncate_after_write = 1;
}

int64_t seek(int32_t unit, int64_t offset, int32_t origin) {
    if (origin < SEEK_SET || origin > SEEK_END) return -1;
    held_unit h;
    if (take(h, unit, sk_fseek) != 0) return -1;
    LUB &u = *h.lub;
    if (!u.lub_connected) return refuse(h);
    if (for__flush_readahead(&u, 0) != 0) return refuse(h);
    // Finished records a buffered unit still holds belong where they were
    // written, not where the seek goes.
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return refuse(h);
    }
    if (u.lub_blocked_writing) {
        if (for__finish_ufseq_write(&u) != 0) return refuse(h);
        u.lub_blocked_writing = 0;
    }
    off_t at = 0;
    if (offset == 0 && origin == SEEK_CUR) {
        at = lseek(u.lub_fd, 0, SEEK_CUR);   // only asks where the unit stands
    } else {
        at = lseek(u.lub_fd, static_cast<off_t>(offset), origin);
        if (at < 0) {
            u.lub_errno = errno;
            return refuse(h);
        }
    }
    after_seek(u, at);
    return give_back(h) != 0 ? -1 : 0;
}

int32_t flush_unit(const int32_t *unit, bool commit) {
    held_unit h;
    if (unit == nullptr || take(h, *unit, sk_flush) != 0) return 0;
    LUB &u = *h.lub;
    int32_t result = 0;
    if (u.lub_connected && for__write_output(&u, nullptr, 0) != -1) {
        if (!u.lub_seekable) result = 1;
        else if (for__flush_readahead(&u, 0) == 0 && (!commit || fsync(u.lub_fd) == 0)) result = 1;
    }
    return give_back(h) != 0 ? 0 : result;
}

}  // namespace

int32_t __nuportlib_d_gethandle(int32_t unit, char *name, int64_t *name_len) {
    held_unit h;
    if (take(h, unit, sk_inquire) != 0) return -1;
    if (!h.lub->lub_connected && connect_by_default(h, key::status_unknown) != 0) return -1;
    copy_name(*h.lub, name, name_len);
    const int32_t fd = unit_descriptor(*h.lub);
    return give_back(h) != 0 ? -1 : fd;
}

int32_t __nuportlib_d_curpos(int32_t unit) {
    const int64_t p = curpos(unit);
    return p > INT32_MAX ? -1 : static_cast<int32_t>(p);
}

int64_t __nuportlib_d_curpos_i8(int32_t unit) { return curpos(unit); }

int32_t __nuportlib_d_fseek(int32_t unit, int64_t offset, int32_t origin) {
    return static_cast<int32_t>(seek(unit, offset, origin));
}

int64_t __nuportlib_d_fseek_i8(int32_t unit, int64_t offset, int32_t origin) { return seek(unit, offset, origin); }

int32_t __nuportlib_set_posix_io_flag(void) { return 1; }

int32_t commitqq_(const int32_t *unit) { return flush_unit(unit, true); }

int32_t flushqq_(const int32_t *unit) { return flush_unit(unit, false); }

int for__intermediate_establish(for_user_error_handler handler, const int64_t *context,
                                for_user_error_handler *old_handler, int64_t *old_context) {
    return for__establish_user_error_handler(handler, context, old_handler, old_context);
}
