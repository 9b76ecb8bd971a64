// The unformatted direct WRITE and REWRITE entries: the statement frame,
// the held records of a buffered unit settled, and the record image
// prepared in the buffer.  Both hand their items to for_write_dir_xmit.

#include <cstdarg>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/io_frame.h"
#include "records/record_layer.h"
#include "records/wseq.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::direct;

// The statement is about to write and no item has reached the record yet.
void items_follow(LUB &u) {
    u.lub_a_direct_target = nullptr;
    u.lub_rec_pending = 1;
    u.lub_rec_delivered = 0;
}

int32_t set_up_write(LUB &u, int64_t rec) {
    forget_read_cache(u);
    if (const int32_t r = settle_held(u, rec)) return r;
    u.lub_recnum = rec;
    begin_record(u);
    items_follow(u);
    return 0;
}

// REWRITE's own checks, in their order.
int32_t rewrite_check(const LUB &u) {
    if (!u.lub_connected) return no_current_record;
    if (u.lub_action_read) return msg::write_readonly;
    if (u.lub_formatted) return msg::unformatted_on_formatted;
    if (u.lub_access_sequential || u.lub_access_append || u.lub_access_stream) return msg::mixed_file_access;
    if (u.lub_recnum < 1) return msg::record_number_range;
    if ((u.lub_restore_modes & frame::write_refused) != 0) return msg::unformatted_keyword;
    return 0;
}

// The record of a keyed unit: room for the framing of its record type, as
// a sequential record leaves it.
int32_t begin_keyed_record(LUB &u) {
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    if (u.lub_rectype < rt_fixed || u.lub_rectype > rt_stream_crlf) {
        for__issue_diagnostic(msg::internal_check, 2, "for_rewrite", 370);
        return msg::internal_check;
    }
    return wseq::prepare_record(u);
}

// The record that the last READ or WRITE transferred (record 1 before
// any), always built in the buffer.
int32_t set_up_rewrite(LUB &u) {
    forget_read_cache(u);
    // The held records end just before the unit's record number: the last
    // of them is the one to replace, and keeps the number it moved from.
    if (u.lub_access_direct && u.lub_output_pending && !move_onto_last_held(u))
        if (const int32_t r = write_held(u)) return r;
    if (u.lub_recnum > 1) --u.lub_recnum;
    if (u.lub_access_direct) begin_record(u);
    else if (const int32_t r = begin_keyed_record(u)) return r;
    u.lub_rec_pending = 0;
    u.lub_rec_delivered = 0;
    u.lub_a_direct_target = nullptr;
    return 0;
}

int32_t iostat_of(int32_t n) { return n == msg::unformatted_on_formatted ? msg::mixed_access_iostat : n; }

}  // namespace

int32_t for_write_dir(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args,
                      int64_t rec, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, rec, nullptr};
    va_list ap;
    va_start(ap, rec);
    const int32_t begun = begin_statement(s, ap, frame::write_dir);
    va_end(ap);
    if (begun != 0) return begun;
    if (const int32_t r = set_up_write(*s.lub, rec)) return for__stmt_error(s.lub, 1, r, r);
    return for_write_dir_xmit(blk, items, args);
}

int32_t for_rewrite(io_block *blk, int32_t unit, uint64_t flags, const int8_t *items, const uint64_t *args, ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    frame::take_key_list(s, ap);
    va_end(ap);
    if (const int32_t r = for__stmt_acquire(&s, &frame::rewrite)) return r;
    for__stmt_stamp(&s, &frame::rewrite);
    if (const int32_t r = for__stmt_specifiers(&s, &frame::rewrite)) return r;
    LUB &u = *s.lub;
    if (const int32_t r = rewrite_check(u)) return for__stmt_error(&u, 1, r, iostat_of(r));
    if (const int32_t r = set_up_rewrite(u)) return for__stmt_error(&u, 1, r, r);
    return for_write_dir_xmit(blk, items, args);
}

int32_t for_rewrite_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    return for_write_dir_xmit(blk, items, args);
}
