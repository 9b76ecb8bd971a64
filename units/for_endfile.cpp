// The ENDFILE statement and the EOF function.  ENDFILE ends a sequential
// file at the unit's position: it cuts the file there, or, under the
// end-of-file-record option, writes a record holding the single byte 26
// there and leaves the unit before it.  EOF tells whether the unit's
// logical position (the descriptor's offset less what was read ahead and
// not consumed) is at the end of the file, or, under the same option, on
// such a record.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "records/input_layer.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
using namespace kestle::positioning;
using namespace kestle::records;
namespace msg = kestle::msg;

constexpr uint8_t org_relative = 2;
constexpr char eof_byte = 26;

int32_t fail(LUB &u, int32_t number) { return for__stmt_error(&u, 1, number, number); }

bool unformatted_form(const LUB &u) { return u.lub_unformatted || u.lub_unformatted_compat || u.lub_binary; }

// The units a file may be ended on: sequential, append and direct access
// of a form whose records can be told apart from the end of the file.
bool may_end(const LUB &u) {
    const bool access = u.lub_access_append || u.lub_access_sequential || u.lub_access_direct;
    const bool records = !u.lub_unformatted || u.lub_rectype == rt_segmented || u.lub_rectype == rt_subrecords;
    return (access && records) || (u.lub_nuf_rules && u.lub_access_direct) || u.lub_unformatted_compat ||
           u.lub_binary || u.lub_rectype == rt_stream;
}

// The held output, and for a buffered direct unit the file offset of its
// record number after it: the file is cut where the program stands, not
// where the last held record ended.  0, 38 or 33 with errno kept.
int32_t settle_output(LUB &u) {
    const bool held = u.lub_output_pending;
    if (const int32_t r = write_held_output(u)) return r;
    if (!(held && u.lub_write_buffered && u.lub_access_direct)) return 0;
    const off_t at = lseek(u.lub_fd, static_cast<off_t>((u.lub_recnum - 1) * u.lub_recl), SEEK_SET);
    if (at < 0) {
        u.lub_errno = errno;
        return msg::endfile_error;
    }
    u.lub_file_pos = u.lub_buf_file_pos = at;
    return 0;
}

// The file cut at the unit's logical position.  A pipe or terminal has
// nothing to cut.
int32_t truncate_here(LUB &u) {
    if (const int32_t r = end_owed_line(u)) return r;
    if (for__flush_readahead(&u, 0) != 0) return msg::endfile_error;
    u.lub_truncate_after_write = 0;
    if (!u.lub_seekable) return 0;
    const int fd = u.lub_fd;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const off_t end = here < 0 ? -1 : lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0 || lseek(fd, here, SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::endfile_error;
    }
    if (here < end && ftruncate(fd, here) != 0 && errno != EINVAL) {
        u.lub_errno = errno;
        return msg::endfile_error;
    }
    return 0;
}

// Where the byte 26 goes in the record buffer, by form and record type,
// and the limit of that record.  The record writer adds the framing.
int32_t lay_out_record(LUB &u) {
    char *const b = u.lub_a_buf;
    if (b == nullptr) return msg::output_overflows_record;
    const int64_t recl = u.lub_recl;
    char *at = b;
    int64_t room = recl;
    switch (u.lub_rectype) {
    case rt_segmented:
        if (!unformatted_form(u)) return msg::inconsistent_rectype;
        at = b + 2;
        break;
    case rt_variable: case rt_subrecords:
        at = b + 4;
        room = recl - 8;
        break;
    case rt_stream_lf: case rt_stream_cr: case rt_stream_crlf:
        room = recl - 1;
        break;
    default:
        if (u.lub_formatted && u.lub_rectype == rt_fixed && u.lub_access_direct && u.lub_nuf_rules) room = recl - 2;
        break;
    }
    const bool terminated = u.lub_rectype >= rt_stream_lf && u.lub_rectype <= rt_stream_crlf;
    if (u.lub_formatted && !terminated && (u.lub_carriage == cc_list || u.lub_carriage == cc_fortran)) --room;
    const bool fortran = u.lub_formatted && u.lub_carriage == cc_fortran;
    // Under FORTRAN carriage control the record's text, a blank carriage-
    // control character first, begins 5 bytes in.
    if (fortran) at = b + 6;
    if (at + 1 > b + u.lub_buf_size) return msg::output_overflows_record;
    if (fortran) b[5] = ' ';
    *at++ = eof_byte;
    u.lub_a_rec_start = nullptr;
    u.lub_a_rec_end = nullptr;
    u.lub_a_cur = at;
    u.lub_a_buf_limit = b + (room > at - b ? room : at - b);
    return 0;
}

// The end-of-file record written at the unit's logical position, the unit
// left before it.
int32_t write_eof_record(LUB &u) {
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    const off_t start = lseek(u.lub_fd, 0, SEEK_CUR);
    if (const int32_t r = lay_out_record(u)) return r;
    const int32_t r = unformatted_form(u) ? for__put_su(&u) : for__put_sf(&u);
    if (r != 0) return r;
    if (const int32_t w = write_held_output(u)) return w;
    if (start >= 0) {
        if (lseek(u.lub_fd, start, SEEK_SET) < 0) {
            u.lub_errno = errno;
            return msg::endfile_error;
        }
        u.lub_file_pos = u.lub_buf_file_pos = start;
    }
    u.lub_rec_partial = 0;
    return 0;
}

int32_t endfile(for_stmt &s) {
    LUB &u = *s.lub;
    if (u.lub_child_depth > 0) return fail(u, msg::endfile_in_child);
    if (u.lub_connected) {
        if (const int32_t r = settle_output(u)) return fail(u, r);
    } else {
        stamp_unit_options(u, s.flags);
        const int32_t r = for__open_default(&u, key::access_sequential, key::status_unknown, key::form_unformatted);
        if (r != 0) return for__stmt_error(&u, 2, r, r);
    }
    if (!may_end(u)) return fail(u, msg::endfile_error);
    // A descriptor open for reading only cannot be cut: the unit would stand
    // after an end of file that the file does not have.
    if (u.lub_action_read || u.lub_readonly) return fail(u, msg::write_readonly);
    const bool cut = !u.lub_endfile_record || u.lub_organization == org_relative || u.lub_access_direct;
    if (const int32_t r = cut ? truncate_here(u) : write_eof_record(u)) return fail(u, r);
    u.lub_past_eof = u.lub_endfile_written = u.lub_endfile_record ? 0 : 1;
    return for__stmt_end(&u);
}

// ---- EOF ----------------------------------------------------------------------------

// The end-of-file record as the file holds it, by form and record type;
// empty for the units that have none.
std::string_view eof_marker(const LUB &u) {
    using namespace std::string_view_literals;
    if (unformatted_form(u)) {
        if (u.lub_rectype == rt_subrecords) return "\x01\0\0\0\x1a\x01\0\0\0"sv;
        if (u.lub_rectype == rt_segmented) return "\x01\0\x1a\0"sv;
        return {};
    }
    if (u.lub_carriage == cc_fortran && u.lub_rectype >= rt_stream && u.lub_rectype <= rt_stream_crlf)
        return "\n\x1a\r"sv;
    switch (u.lub_rectype) {
    case rt_stream_lf: return "\x1a\n"sv;
    case rt_stream_cr: return "\x1a\r"sv;
    case rt_stream_crlf: return "\x1a\r\n"sv;
    default: return {};
    }
}

// The bytes read from the file and not yet consumed at the unit's
// position: on a stream unit the rest of the buffer's record, elsewhere
// everything from the next record on, as the input layer keeps its buffer.
int64_t unconsumed(const LUB &u) {
    if (u.lub_in_record || u.lub_in_record2) return 0;
    if (u.lub_rectype == rt_stream)
        return u.lub_read_ahead && u.lub_a_cur != nullptr ? u.lub_a_buf_limit - u.lub_a_cur : 0;
    return records::input::at_hand(u);
}

// Whether the file holds the unit's end-of-file record at offset at.
bool eof_record_at(const LUB &u, int64_t at, int64_t end) {
    const std::string_view m = eof_marker(u);
    if (m.empty() || end - at < static_cast<int64_t>(m.size())) return false;
    char got[16];
    const ssize_t n = pread(u.lub_fd, got, m.size(), at);
    return n == static_cast<ssize_t>(m.size()) && memcmp(got, m.data(), m.size()) == 0;
}

int32_t eof(for_stmt &s) {
    LUB &u = *s.lub;
    if (!u.lub_connected) return fail(u, msg::unknown_unit_number);
    if (u.lub_layout == layout_terminal || !u.lub_seekable) return fail(u, msg::eof_on_terminal);
    bool at_end = u.lub_past_eof;
    if (!at_end) {
        // Output the unit holds counts as written: the file is measured after it.
        if (const int32_t r = write_held_output(u)) return fail(u, r);
        const int64_t n = unconsumed(u);
        errno = 0;
        const off_t here = lseek(u.lub_fd, 0, SEEK_CUR);
        if (here < 0 || errno != 0) {
            u.lub_errno = errno;
            return fail(u, msg::dialect_not_found);
        }
        off_t end = lseek(u.lub_fd, 0, SEEK_END);
        if (u.lub_layout == layout_blocked) --end;
        lseek(u.lub_fd, here, SEEK_SET);
        const int64_t at = here - n;
        at_end = at >= end || (u.lub_endfile_record && eof_record_at(u, at, end));
    }
    const int32_t value = !at_end ? 0 : u.lub_nonzero_true ? 1 : -1;
    if (const int32_t r = for__stmt_end(&u)) return r;
    return value;
}

}  // namespace

int32_t for_endfile(io_block *blk, int32_t unit, uint64_t flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int32_t r = run(blk, unit, flags, 0, ap, sk_endfile, endfile);
    va_end(ap);
    return r;
}

int32_t for_eof(io_block *blk, int32_t unit, uint64_t flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int32_t r = run(blk, unit, flags, 0, ap, sk_eof, eof);
    va_end(ap);
    return r;
}
