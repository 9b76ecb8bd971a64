// The BACKSPACE statement: the unit goes back to the start of the record
// before its position, so that the next READ reads that record again and
// the next WRITE replaces it (and ends the file after it).  The step back
// by record type is in for_backspace_step.cpp.

#include <cstdarg>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/positioning.h"

namespace {

using namespace kestle;
using namespace kestle::positioning;
namespace msg = kestle::msg;

constexpr uint8_t org_sequential = 1;
constexpr uint8_t rt_stream = 5;

int32_t fail(LUB &u, int32_t number, int32_t iostat) { return for__stmt_error(&u, 1, number, iostat); }
int32_t fail(LUB &u, int32_t number) { return fail(u, number, number); }

bool length_byte_blocked(const LUB &u) { return u.lub_layout == layout_blocked && u.lub_rectype == rt_stream; }

int32_t finish(LUB &u) {
    if (!u.lub_access_stream && !(u.lub_access_direct && u.lub_nuf_rules)) u.lub_truncate_after_write = 1;
    if (u.lub_a_file_entry != nullptr) u.lub_a_file_entry->read_flag = 0;
    u.lub_past_eof = 0;
    return for__stmt_end(&u);
}

// Only a sequential file on disk can be stepped back on; a unit without an
// organization of its own is sequential.  The message and its IOSTAT value,
// or 0.
int32_t refusal(const LUB &u, int32_t &iostat) {
    iostat = msg::needs_sequential_iostat;
    if (u.lub_organization > org_sequential) return msg::backspace_error;
    if (u.lub_access_direct && !u.lub_nuf_rules) return msg::backspace_error;
    iostat = msg::needs_disk_iostat;
    return u.lub_seekable ? 0 : msg::backspace_error;
}

int32_t backspace(LUB &u) {
    if (u.lub_child_depth > 0) return fail(u, msg::backspace_in_child);
    if (const int32_t r = write_held_output(u)) return fail(u, r);
    if (u.lub_access_stream && !u.lub_formatted) return fail(u, msg::backspace_ufmt_stream);
    u.lub_buffered_bytes = u.lub_last_read = 0;
    const bool blocked = length_byte_blocked(u);
    // After an end-of-file the unit only comes back before it.
    if (!u.lub_connected || (u.lub_past_eof && !blocked)) return finish(u);
    int32_t iostat = 0;
    if (const int32_t r = refusal(u, iostat)) return fail(u, r, iostat);
    if (const int32_t r = end_owed_line(u)) return fail(u, r);
    // The only record a WRITE leaves unfinished is the end-of-file byte
    // the length-byte-blocked layout owes after its records.
    if (u.lub_blocked_writing) {
        if (const int32_t r = for__finish_ufseq_write(&u)) return fail(u, r);
        u.lub_blocked_writing = 0;
        if (const int32_t r = write_held_output(u)) return fail(u, r);
    }
    const int64_t n = u.lub_recnum;
    if (!blocked && (n == 0 || n == 1)) return finish(u);
    if (!blocked && n == 2) {
        if (const int32_t r = settle_at(u, 0)) return fail(u, r);
        u.lub_recnum = 1;
    } else {
        if (const int32_t r = step_back(u)) return fail(u, r);
        if (n != recnum_at_end && !(blocked && n <= 1)) u.lub_recnum = n - 1;
    }
    u.lub_rec_partial = 0;
    return finish(u);
}

}  // namespace

int32_t for_backspace(io_block *blk, int32_t unit, uint64_t flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int32_t r = run(blk, unit, flags, ap, sk_backspace, backspace);
    va_end(ap);
    return r;
}
