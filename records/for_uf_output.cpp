// The pieces of unformatted output items made ready for the record: the
// unit's byte order and floating format applied, and the fixed record
// that is one item alone written straight from it.

#include "kestle/core.h"
#include "kestle/records.h"
#include "records/direct.h"
#include "records/record_layer.h"
#include "records/uf_output.h"
#include "records/wseq.h"

namespace kestle::uf_output {

namespace {

constexpr int32_t conversion_failed = 95;

// A fixed record that is exactly this one piece needs no copy, except on a
// direct unit whose records are held in the buffer or carry a marker.
bool straight(const LUB &u, const item_state &s, int64_t n, int64_t swap_elem) {
    return s.sole && swap_elem == 0 && u.lub_rectype == records::rt_fixed && n == u.lub_recl &&
           u.lub_a_cur + n <= u.lub_a_buf_limit &&
           !(u.lub_access_direct && (direct::marker_records(u) || u.lub_buffered || u.lub_write_buffered));
}

}  // namespace

void start_item(const LUB &u, item_state &s, bool next_is_end) {
    s.swap = wseq::reversed_item(u, s.item.type, s.item.elem_size);
    s.convert = u.lub_convert_active && for__cvt_foreign_check(&s.item, &u) != 0;
    s.left = s.item.byte_len;
    s.next_is_end = next_is_end;
    s.sole = false;
}

bool ready_piece(LUB &u, item_state &s, const char *&src, int64_t n, bool block, int64_t &swap_elem) {
    const bool first = u.lub_rec_pending;
    if (first) s.sole = s.next_is_end && s.left == s.item.byte_len && u.lub_child_depth == 0;
    u.lub_rec_pending = 0;
    s.left -= n;
    swap_elem = 0;
    if (s.swap && block && n > s.item.elem_size) {
        swap_elem = s.item.elem_size;
    } else if (s.swap) {
        wseq::reverse_copy(s.scratch, src, n, n);
        src = s.scratch;
    } else if (s.convert && s.item.type != tc_char) {
        dsc_itm_info e = s.item;
        e.addr = const_cast<char *>(src);
        if (for__cvt_foreign_write(&e, n, &u, s.scratch) == conversion_failed)
            for__issue_diagnostic(conversion_failed, 0);
        src = s.scratch;
    }
    if (!first || !straight(u, s, n, swap_elem)) return false;
    u.lub_rec_delivered = 1;
    u.lub_a_direct_target = const_cast<char *>(src);
    u.lub_direct_len = n;
    return true;
}

}  // namespace kestle::uf_output
