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
#include "records/wseq.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::wseq;

// Walks a statement's item list, adds the data to the unit's current record, and closes that
// record when the list ends. Each item goes through transfer, which cuts it up, and piece, which
// reverses or converts the bytes and hands them to place, or leaves them where they are for
// end_record to write. The unit carries the record between calls, so a list ending in tc_end_call
// leaves it open, while item_state lasts for one call only.
constexpr int32_t conversion_failed = 95;

// One item's transfer state.
struct item_state {
    dsc_itm_info item;
    bool swap, convert;
    bool sole;              // the record's only item: its length is known
    int64_t left;           // the item's bytes not yet placed
    bool next_is_end;
    // Holds one reversed or converted piece. It can become the direct target, so it must outlive
    // the item: end_record writes from it later in the same call.
    alignas(16) char scratch[16];
};

int32_t piece(LUB &u, item_state &s, const char *src, int64_t n, bool block) {
    if (n <= 0) return 0;
    const bool first = u.lub_rec_pending;
    // Decided at the record's first piece and kept for the item's later ones, when left no longer
    // equals byte_len.
    if (first) s.sole = s.next_is_end && s.left == s.item.byte_len && !in_child(u);
    u.lub_rec_pending = 0;
    s.left -= n;
    int64_t swap_elem = 0;
    // A block can exceed scratch, so the source stays untouched and place gets the element size to
    // reverse by: 100 four-byte integers give n 400 and swap_elem 4. A one-element array takes the
    // scratch path below.
    if (s.swap && block && n > s.item.elem_size) {
        swap_elem = s.item.elem_size;
    } else if (s.swap) {
        reverse_copy(s.scratch, src, n, n);
        src = s.scratch;
    } else if (s.convert && s.item.type != tc_char) {
        // The copy is pointed at this piece, because item.addr does not move as the pieces
        // advance.
        dsc_itm_info e = s.item;
        e.addr = const_cast<char *>(src);
        if (for__cvt_foreign_write(&e, n, &u, s.scratch) == conversion_failed)
            for__issue_diagnostic(conversion_failed, 0);
        src = s.scratch;
    }
    // A fixed record that is exactly this one item is written from it.
    if (first && s.sole && swap_elem == 0 && u.lub_rectype == rt_fixed && n == u.lub_recl &&
        u.lub_a_cur + n <= u.lub_a_buf_limit &&
        !(u.lub_access_direct && ((u.lub_organization == 2) || u.lub_buffered))) {
        u.lub_rec_delivered = 1;
        u.lub_a_direct_target = const_cast<char *>(src);
        u.lub_direct_len = n;
        return 0;
    }
    // The last argument is what the item still has to come: the halves of a sole 16-byte complex
    // pass 8, then 0. Otherwise it is -1.
    return place(u, src, n, swap_elem, s.sole ? s.left : -1);
}

// Element by element, complex values as two halves.
int32_t element(LUB &u, item_state &s, const char *p) {
    const int64_t e = s.item.elem_size;
    if (tc_is_complex(s.item.type)) {
        if (int32_t r = piece(u, s, p, e, false)) return r;
        return piece(u, s, p + e, e, false);
    }
    return piece(u, s, p, e, false);
}

int32_t transfer(LUB &u, item_state &s, const dsc_dims &dims) {
    const dsc_itm_info &it = s.item;
    const int64_t whole = dsc_elem_bytes(it);
    const char *p = static_cast<const char *>(it.addr);
    if (dims.pass_class == pc_bounds || dims.pass_class == pc_bounds_elem_len) {
        // Conversion works through scratch one element at a time, so only unconverted data can
        // leave as one block.
        if (!s.convert && for__desc_whole_array(&dims, whole)) return piece(u, s, static_cast<const char *>(dims.base), it.byte_len, true);
        int64_t index[dsc_max_rank];
        dsc_start_walk(dims, index);
        for (int64_t k = dsc_elem_count(it); k > 0; --k)
            if (int32_t r = element(u, s, static_cast<const char *>(for__next_array_element(&dims, index)))) return r;
        return 0;
    }
    if (dims.pass_class == pc_run || dims.pass_class == pc_run_elem_len) {
        if (!s.convert) return piece(u, s, p, it.byte_len, true);
        for (int64_t k = dsc_elem_count(it); k > 0; --k, p += whole)
            if (int32_t r = element(u, s, p)) return r;
        return 0;
    }
    // Split even without conversion, so that a reversal stays within each half and the halves keep
    // their order.
    if (tc_is_complex(it.type)) return element(u, s, p);
    return piece(u, s, p, it.byte_len, false);
}

// The record framed and written, the record counted.
int32_t end_record(LUB &u) {
    char *const s = record_start(u);
    if (u.lub_zero_len_item) {
        u.lub_zero_len_item = 0;
        const int64_t head = (u.lub_rectype == rt_variable || u.lub_rectype == rt_subrecords ||
                              u.lub_rectype == rt_segmented) ? 4 : 0;
        // With the flag set and the cursor still just past the head, no record is written or
        // counted.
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
        // Cleared even if the write failed, since it may point into scratch, which is gone once
        // the call returns.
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
    // for__stmt_end clears this word, so a call after the statement's end does nothing.
    if (lub == nullptr) return 0;
    LUB &u = *lub;
    const int8_t *p = items;
    const uint64_t *a = args;
    item_state s{};
    dsc_dims dims;
    for (;;) {
        int32_t r = for__desc_ret_item(&p, &a, &s.item, &dims);
        if (r == 0 && s.item.type == tc_no_data) r = msg::invalid_argument;
        if (r != 0) return for__stmt_error(lub, 1, r, r);
        if (s.item.type == tc_end_call) return 0;
        if (s.item.type == tc_end_stmt) {
            if ((r = end_record(u)) != 0) return for__stmt_error(lub, 1, r, r);
            return for__stmt_end(lub);
        }
        if (s.item.type == tc_udio) {
            if ((r = for__udio_uf(lub, &s.item, 1)) != 0) return r;
            continue;
        }
        if (s.item.elem_size <= 0 || s.item.byte_len <= 0) continue;
        // A non-empty item cancels end_record's early return without a record.
        u.lub_zero_len_item = 0;
        s.swap = reversed_item(u, s.item.type, s.item.elem_size);
        s.convert = u.lub_convert_active && for__cvt_foreign_check(&s.item, &u) != 0;
        s.left = s.item.byte_len;
        // p already stands past this item, so this peeks at the next type code without consuming
        // it.
        s.next_is_end = p[0] == tc_end_stmt;
        s.sole = false;
        if ((r = transfer(u, s, dims)) != 0) return for__stmt_error(lub, 1, r, r);
    }
}
