// The item loop of unformatted sequential WRITE: items cut into pieces
// (whole blocks, elements, complex halves), each in the unit's byte order
// and floating format, and the end of the statement.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/record_layer.h"
#include "records/uf_output.h"
#include "records/wseq.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::wseq;
using namespace kestle::uf_output;

// The sequential record takes the piece by its layout; a record whose only
// item is known knows its length from the start.
int32_t piece(LUB &u, item_state &s, const char *src, int64_t n, bool block) {
    int64_t swap_elem = 0;
    if (n <= 0 || ready_piece(u, s, src, n, block, swap_elem)) return 0;
    return place(u, src, n, swap_elem, s.sole ? s.left : -1);
}

// The record framed and written, the record counted.
int32_t end_record(LUB &u) {
    char *const s = record_start(u);
    if (u.lub_zero_len_item) {
        u.lub_zero_len_item = 0;
        const int64_t head = (u.lub_rectype == rt_variable || u.lub_rectype == rt_subrecords ||
                              u.lub_rectype == rt_segmented) ? 4 : 0;
        if (!u.lub_rec_partial && !u.lub_rec_delivered && u.lub_a_cur == s + head) return 0;
    }
    if (in_child(u)) return u.lub_rec_partial ? for__finish_direct_write(&u) : 0;
    if (u.lub_layout == layout_blocked)
        if (int32_t r = close_block(u)) return r;
    if (u.lub_rectype == rt_segmented) record_start(u)[2] |= 2;
    int32_t r = 0;
    if (u.lub_rec_partial) {
        r = for__finish_direct_write(&u);
    } else if (u.lub_rec_delivered) {
        r = write_record(u, static_cast<const char *>(u.lub_a_direct_target), u.lub_recl);
        u.lub_a_direct_target = nullptr;
        u.lub_rec_delivered = 0;
    } else {
        r = for__put_su(&u);
    }
    if (r != 0) return r;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    u.lub_at_file_start = 0;
    return 0;
}

}  // namespace

int32_t for_write_seq_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    LUB &u = *lub;
    return write_items(
        u, items, args, 1, [&](item_state &s, const char *src, int64_t n, bool block) { return piece(u, s, src, n, block); },
        [&] {
            if (const int32_t r = end_record(u)) return for__stmt_error(lub, 1, r, r);
            return for__stmt_end(lub);
        },
        [&](int32_t r) { return for__stmt_error(lub, 1, r, r); });
}
