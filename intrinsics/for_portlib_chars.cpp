// READCHAR and WRITECHAR, the routines behind FGETC and FPUTC: one byte
// through the unit's record buffer.
//
// READCHAR takes its bytes from the read-ahead the buffer holds and leaves
// the buffer as the record readers do (the next-record mark, or the current
// position of stream records, after the byte taken), so that a READ
// statement or a position query afterwards goes on from the byte after it.
// WRITECHAR builds a record as formatted output does and leaves it pending
// on the file, so that the unit's next statement, CLOSE or FLUSHQQ writes
// it.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "intrinsics/for_portlib.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

using namespace kestle;
using namespace kestle::portlib;

constexpr uint8_t rt_none = 0, rt_fixed = 1, rt_variable = 2, rt_segmented = 3, rt_subrecords = 4, rt_stream = 5,
                  rt_stream_lf = 6, rt_stream_crlf = 8;
constexpr uint8_t cc_fortran = 1, cc_list = 2;
constexpr int64_t layout_terminal = 1, layout_formatted_sequential = 3;
// A FORTRAN record keeps 5 bytes of room before its carriage-control
// character.
constexpr int64_t fortran_room = 5;
// The lines this module's consistency messages name: the start of a
// record, and the start of the next one when the record filled up.
constexpr int line_first_record = 1427, line_next_record = 1505;

constexpr int32_t end_of_input = -2, read_failed = -1;
constexpr char cr = 13, lf = 10;

char *record_start(const LUB &u) { return u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf; }
bool terminated_type(uint8_t t) { return t >= rt_stream_lf && t <= rt_stream_crlf; }

// ---- READCHAR -------------------------------------------------------------------

// The next unread byte of the read-ahead, null when none is left.
char *unread_byte(const LUB &u) {
    if (!u.lub_read_ahead || u.lub_a_data_end == nullptr) return nullptr;
    char *p = u.lub_rectype == rt_stream ? u.lub_a_cur : u.lub_a_next_rec;
    if (p == nullptr || p < u.lub_a_buf || p >= u.lub_a_data_end) return nullptr;
    return p;
}

// The bytes before p taken: the buffer is left as the record readers leave
// it, and a stream unit's position follows.
void taken_up_to(LUB &u, char *p) {
    u.lub_a_cur = p;
    u.lub_a_buf_limit = u.lub_a_data_end;
    u.lub_a_next_rec = u.lub_rectype == rt_stream ? nullptr : p;
    u.lub_readahead = u.lub_a_data_end - p;
    if (u.lub_access_stream) u.lub_pos_target = u.lub_file_pos = u.lub_buf_file_pos + (p - u.lub_a_buf);
}

void forget_input(LUB &u) {
    u.lub_read_ahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_readahead = u.lub_buffered_bytes = 0;
    u.lub_a_cur = u.lub_a_buf_limit = u.lub_a_data_end = u.lub_a_buf;
}

// A fresh buffer of input, read at the buffer's size: 0, -1 or -2 (errno
// kept in the unit, the buffer then holding nothing).
int32_t refill(LUB &u) {
    if (u.lub_read_ahead && u.lub_a_data_end != nullptr) u.lub_buf_file_pos += u.lub_a_data_end - u.lub_a_buf;
    forget_input(u);
    int64_t got = 0;
    errno = 0;
    const bool ok = for__read_input(u.lub_fd, u.lub_a_buf, u.lub_buf_size, &got, &u) != 0;
    if (!ok || got == 0) {
        u.lub_errno = errno;
        return ok ? end_of_input : read_failed;
    }
    u.lub_a_data_end = u.lub_a_buf + got;
    u.lub_buffered_bytes = got;
    u.lub_read_ahead = 1;
    return 0;
}

// The next byte, 0 to 255, taken; or -1 or -2.
int32_t next_byte(LUB &u) {
    char *p = unread_byte(u);
    if (p == nullptr) {
        if (const int32_t r = refill(u)) return r;
        p = u.lub_a_buf;
    }
    taken_up_to(u, p + 1);
    return static_cast<unsigned char>(*p);
}

// CR LF is one line end where lines come as text: on a pipe or terminal,
// and on a formatted sequential file.
bool pairs_cr_lf(const LUB &u) {
    if (!u.lub_seekable) return true;
    return u.lub_formatted && u.lub_access_sequential && !u.lub_access_stream && !u.lub_access_direct;
}

// The byte after a CR: LF makes the pair one 10; any other byte is put back.
// A CR that ends the input is delivered itself; the end (or the failure)
// comes again at the next call.
int32_t after_cr(LUB &u) {
    const int32_t next = next_byte(u);
    if (next == lf) return lf;
    if (next >= 0) taken_up_to(u, u.lub_a_cur - 1);
    return cr;
}

// A line of this file's output left open (a prompt, a FORTRAN line still
// owing its line feed) is ended before input is taken, by the unit that
// left it.  0 or 38.
int32_t end_open_line(LUB &u) {
    for_file_entry *e = u.lub_a_file_entry;
    if (!u.lub_formatted || e == nullptr) return 0;
    if ((e->line_flags[0] | e->line_flags[1]) != 0) {
        LUB *writer = e->holder != nullptr && e->holder->lub_a_file_entry == e && e->holder->lub_connected ? e->holder
                                                                                                          : &u;
        if (for__write_output(writer, "\n", 1) == -1) {
            u.lub_errno = errno;
            return msg::write_error;
        }
    }
    e->line_flags[0] = e->line_flags[1] = 0;
    return 0;
}

int32_t read_one(LUB &u) {
    u.lub_past_eof = 0;
    u.lub_recnum = recnum_at_end;
    if (u.lub_blocked_writing) {
        const int32_t r = for__finish_ufseq_write(&u);
        u.lub_blocked_writing = 0;
        if (r != 0) {
            last_error(r, static_cast<int32_t>(u.lub_errno));
            return read_failed;
        }
    }
    if (const int32_t r = end_open_line(u)) {
        last_error(r, static_cast<int32_t>(u.lub_errno));
        return read_failed;
    }
    // Finished records a buffered unit holds go out before input replaces them.
    if (u.lub_output_pending && for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        last_error(msg::write_error, static_cast<int32_t>(u.lub_errno));
        return read_failed;
    }
    if (u.lub_a_buf == nullptr || u.lub_buf_size <= 0) {
        last_error(msg::read_error, 0);
        return read_failed;
    }
    const int32_t c = next_byte(u);
    if (c < 0) {
        last_error(c, static_cast<int32_t>(u.lub_errno));
        return c;
    }
    return c == cr && pairs_cr_lf(u) ? after_cr(u) : c;
}

// ---- WRITECHAR ------------------------------------------------------------------

// Where a new output record begins and ends in the buffer, by the record
// type and the carriage control, blank-filled: 0, 44, or message 8 at the
// line given.
int32_t begin_record(LUB &u, int line) {
    char *const s = record_start(u);
    const int64_t recl = u.lub_recl;
    const bool fixed_direct = u.lub_rectype == rt_fixed && u.lub_access_direct;
    switch (u.lub_rectype) {
    case rt_none: case rt_fixed: case rt_stream:
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + recl;
        // Fixed records of a formatted direct unit in the dialect end in a
        // CR LF of their own.
        if (fixed_direct && u.lub_formatted && u.lub_nuf_rules) u.lub_a_buf_limit -= 2;
        break;
    case rt_variable: case rt_subrecords:
        u.lub_a_cur = s + 4;   // after the leading length word; room for both
        u.lub_a_buf_limit = u.lub_a_cur + (recl - 8);
        break;
    case rt_segmented:
        return msg::inconsistent_rectype;
    default:
        if (!terminated_type(u.lub_rectype)) {
            for__issue_diagnostic(msg::internal_check, 2, module_name, line);
            return msg::internal_check;   // not reached: message 8 ends the program
        }
        u.lub_a_cur = s;
        u.lub_a_buf_limit = s + recl - 1;
        break;
    }
    if (!fixed_direct) {
        const bool carriage = u.lub_carriage == cc_list || u.lub_carriage == cc_fortran;
        if (carriage && !terminated_type(u.lub_rectype)) --u.lub_a_buf_limit;
        if (u.lub_carriage == cc_fortran) u.lub_a_cur += fortran_room;
    }
    char *const end = u.lub_a_buf + u.lub_buf_size;
    if (u.lub_a_buf_limit > end) u.lub_a_buf_limit = end;
    if (u.lub_a_buf_limit > s) memset(s, ' ', static_cast<size_t>(u.lub_a_buf_limit - s));
    u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_cur;
    return 0;
}

bool record_open(const LUB &u) {
    const for_file_entry *e = u.lub_a_file_entry;
    return u.lub_formatted && e != nullptr && e->pending && e->holder == &u;
}

void hold_record(LUB &u) {
    for_file_entry *e = u.lub_a_file_entry;
    if (!u.lub_formatted || e == nullptr) return;
    e->pending = 1;
    e->holder = &u;
}

void record_written(LUB &u) {
    u.lub_recnum = recnum_at_end;
    u.lub_past_eof = 0;
}

// The call's outcome with the unit as the caller had it: its record type
// and its error-handled bit put back.
struct writing {
    held_unit &h;
    uint8_t rectype;
    uint8_t err_handled;

    int32_t restored(int32_t result) {
        h.lub->lub_rectype = rectype;
        h.lub->lub_err_handled = err_handled;
        return result;
    }
    // A failure that the last-error record describes.
    int32_t failed(int32_t number, int32_t sys_errno) {
        last_error(number, sys_errno);
        restored(0);
        give_back(h);
        return -1;
    }
    // A failure of the record set-up: the statements' error return, which
    // gives the number back for the error-handled bit set for the call.
    int32_t statement_error(int32_t number) {
        h.lub->lub_rectype = rectype;
        const int32_t r = statement_error_return(1, number, h.lub);
        h.lub->lub_err_handled = err_handled;
        return r;
    }
};

// A full record on a terminal or formatted sequential unit is written and
// the next one begun.  0, or the call's result.
int32_t make_room(LUB &u, writing &w, int32_t &result) {
    if (u.lub_a_cur < u.lub_a_buf_limit) return 0;
    if (u.lub_formatted) {
        if (const int32_t r = for__put_sf(&u)) {
            result = w.failed(r, static_cast<int32_t>(u.lub_errno));
            return 1;
        }
    }
    record_written(u);
    if (for__flush_readahead(&u, 0) != 0) {
        result = w.statement_error(msg::write_error);
        return 1;
    }
    // The record type of the call is the stream type: the unit's own decides
    // where the next record lies.
    u.lub_rectype = w.rectype;
    const int32_t r = begin_record(u, line_next_record);
    u.lub_rectype = rt_stream;
    if (r != 0) {
        result = w.statement_error(r);
        return 1;
    }
    hold_record(u);
    return 0;
}

// Only the terminal and formatted sequential layouts keep the character in
// a record; the others write it as it comes.
bool keeps_record(const LUB &u) { return u.lub_layout == layout_terminal || u.lub_layout == layout_formatted_sequential; }

int32_t put_char(held_unit &h, char c, uint8_t err_handled) {
    LUB &u = *h.lub;
    writing w{h, u.lub_rectype, err_handled};
    if (for__flush_readahead(&u, 0) != 0) return w.failed(0, static_cast<int32_t>(u.lub_errno));
    if (u.lub_a_buf == nullptr) return w.failed(0, 0);
    if (!record_open(u)) {
        if (const int32_t r = begin_record(u, line_first_record)) return w.statement_error(r);
        // A record left pending where the byte is written straight away
        // would come out later as a record of blanks.
        if (keeps_record(u)) hold_record(u);
    }
    // Written as stream records for the call: no terminator after the byte.
    u.lub_rectype = rt_stream;
    const int64_t layout = u.lub_layout;
    if (keeps_record(u)) {
        int32_t result = 0;
        if (make_room(u, w, result) != 0) return result;
        if (u.lub_a_cur >= u.lub_a_buf + u.lub_buf_size) return w.failed(msg::write_error, 0);
        *u.lub_a_cur++ = c;
        if (u.lub_a_rec_end == nullptr || u.lub_a_rec_end < u.lub_a_cur) u.lub_a_rec_end = u.lub_a_cur;
    }
    if (layout == layout_terminal) {
        if (const int32_t r = for__put_sf(&u)) return w.failed(r, static_cast<int32_t>(u.lub_errno));
        if (for_file_entry *e = u.lub_a_file_entry) e->pending = 0;
        record_written(u);
    } else if (layout != layout_formatted_sequential) {
        if (for__write_output(&u, &c, 1) == -1) {
            u.lub_errno = errno;
            return w.failed(0, 0);
        }
        record_written(u);
    }
    w.restored(0);
    return give_back(h) != 0 ? -1 : 0;
}

}  // namespace

int32_t __nuportlib_d_readchar(int32_t unit) {
    held_unit h;
    if (const int32_t r = take(h, unit, sk_read_char)) {
        last_error(r, 0);
        return -1;
    }
    h.lub->lub_err_handled = 1;
    if (!h.lub->lub_connected && connect_by_default(h, key::status_old) != 0) {
        last_error(0, errno);
        return -1;
    }
    const int32_t c = read_one(*h.lub);
    h.lub->lub_err_handled = 0;
    return give_back(h) != 0 ? -1 : c;
}

int32_t __nuportlib_d_writechar(int32_t unit, char c) {
    held_unit h;
    if (const int32_t r = take(h, unit, sk_write_seq_fmt)) {
        last_error(r, 0);
        return -1;
    }
    LUB &u = *h.lub;
    const uint8_t err_handled = u.lub_err_handled;
    u.lub_err_handled = 1;
    if (!u.lub_connected && connect_by_default(h, key::status_unknown) != 0) {
        last_error(0, errno);
        return -1;
    }
    return put_char(h, c, err_handled);
}
