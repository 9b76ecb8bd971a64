// The unformatted direct READ: the statement frame, held output written
// first, record r read from (r - 1) x RECL (or left for the first item,
// which may then receive it straight from the file), and what the item
// loop of unformatted READ needs to know of direct records: a piece comes
// from the one record, or on a BINARY unit from the records after it.

#include <cstdarg>

#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/io_frame.h"
#include "records/rseq.h"

namespace {

using namespace kestle;
using namespace kestle::direct;

// The record's data in the buffer: after the marker byte, up to RECL.
void enter_record(LUB &u) {
    char *const mark = u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_buf;
    u.lub_a_cur = mark + (marker_records(u) ? 1 : 0);
    u.lub_a_buf_limit = mark + u.lub_recl;
}

// The record of the unit's record number read and counted.
int32_t read_record(LUB &u) {
    if (const int32_t r = for__get_d(&u)) return r;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    enter_record(u);
    return 0;
}

// The deferred record, read now; straight into the item when the record
// holds the whole of it.
int32_t read_pending(LUB &u, void *target, int64_t length) {
    if (!u.lub_rec_pending) return 0;
    u.lub_rec_pending = 0;
    const bool straight = target != nullptr && length <= u.lub_recl;
    u.lub_a_direct_target = straight ? target : nullptr;
    u.lub_direct_len = straight ? length : 0;
    const int32_t r = read_record(u);
    u.lub_a_direct_target = nullptr;
    return r;
}

// n bytes of the record, and on a BINARY unit of the records after it.
int32_t take(LUB &u, char *dest, int64_t n, int64_t swap_elem, bool *swapped) {
    *swapped = false;
    if (u.lub_rec_delivered) return 0;   // the record went straight into the item
    if (rseq::in_buffer(u) >= n) {
        rseq::copy_out(u, dest, n, swap_elem);
        *swapped = swap_elem > 0;
        return 0;
    }
    for (;;) {
        const int64_t part = rseq::in_buffer(u) < n ? rseq::in_buffer(u) : n;
        rseq::copy_out(u, dest, part, 0);
        dest += part;
        n -= part;
        if (n == 0) return 0;
        if (!u.lub_binary) return msg::too_much_data;
        if (const int32_t r = read_record(u)) return r;
    }
}

int32_t finish(LUB &u) { return store_associated_variable(u); }

constexpr rseq::read_access direct_read{read_pending, take, finish, 0};

// Fixed records of an unbuffered unit wait for the first item.
bool defers_record(const LUB &u) {
    return !u.lub_buffered && !u.lub_write_buffered && u.lub_rectype == records::rt_fixed && !marker_records(u);
}

int32_t set_up(LUB &u, int64_t rec) {
    if (const int32_t r = write_held(u)) return r;
    u.lub_recnum = rec;
    u.lub_a_direct_target = nullptr;
    u.lub_rec_delivered = 0;
    u.lub_rec_pending = defers_record(u) ? 1 : 0;
    return u.lub_rec_pending ? 0 : read_record(u);
}

}  // namespace

int32_t for_read_dir(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                     int64_t rec, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, rec, nullptr};
    va_list ap;
    va_start(ap, rec);
    const int32_t begun = begin_statement(s, ap, frame::read_dir);
    va_end(ap);
    if (begun != 0) return begun;
    LUB &u = *s.lub;
    if (const int32_t r = set_up(u, rec)) return for__stmt_error(&u, 1, r, r);
    bool open = false;
    const int32_t status = rseq::read_items(blk, items, args, &open, direct_read);
    // A first list of no items still reads the record.
    if (open)
        if (const int32_t r = read_pending(u, nullptr, 0)) return for__stmt_error(&u, 1, r, r);
    return status;
}

int32_t for_read_dir_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    bool open = false;
    const int32_t status = rseq::read_items(blk, items, args, &open, direct_read);
    LUB *lub = blk->io_lub;
    if (open && lub != nullptr)
        if (const int32_t r = read_pending(*lub, nullptr, 0)) return for__stmt_error(lub, 1, r, r);
    return status;
}
