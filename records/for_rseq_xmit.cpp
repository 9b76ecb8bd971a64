// The item loop of unformatted sequential READ: items cut into pieces
// (whole blocks, elements, complex halves), each read by the unit's path
// and turned into the unit's byte order and floating format, and the end
// of the statement, which passes over the rest of the record.

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/rseq.h"
#include "records/wseq.h"

namespace kestle::rseq {

int32_t read_pending_record(LUB &u, void *target, int64_t length) {
    if (!u.lub_rec_pending || in_child(u)) return 0;
    u.lub_rec_pending = 0;
    u.lub_a_direct_target = target;
    u.lub_direct_len = target != nullptr ? length : 0;
    const int32_t r = for__get_s(&u, nullptr, nullptr);
    u.lub_a_direct_target = nullptr;
    return r != 0 ? r : record_read(u);
}

}  // namespace kestle::rseq

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::rseq;

// One call's transfer state: nothing of it outlives the call.
struct call_state {
    // The item records are filled by the decoder: nothing of them is
    // cleared per statement (the dimension record alone is 760 bytes).
    explicit call_state(LUB &unit) : u(unit) {}
    LUB &u;
    dsc_itm_info item;
    dsc_dims dims;
    bool swap = false, convert = false;
    int32_t skip = 0;      // the length-byte-blocked reader reached the record's end
    int next_type = 0;     // type code of the item after this one
};

// Where the pieces after one lie, as far as the blocked reader must know.
struct piece_place {
    int64_t pieces_left;   // this piece among them
    bool half_pending;     // this is the real half of a complex value
};

int32_t piece(call_state &s, char *dest, int64_t n, piece_place at) {
    LUB &u = s.u;
    if (n <= 0) return 0;
    char *const start = dest;
    bool swapped = false;
    int32_t r = 0;
    if (u.lub_rec_delivered) {
        r = take_long(u, dest, n);
    } else if (u.lub_layout == layout_blocked) {
        int64_t remaining = n;
        int32_t disposition = 0, message = 0, iostat = 0;
        r = for__read_ufseq(&u, &remaining, &dest, &s.skip, at.half_pending, at.pieces_left, s.next_type,
                            &disposition, &message, &iostat);
    } else if (u.lub_long_record) {
        r = take_long(u, dest, n);
    } else {
        r = take_buffered(u, dest, n, s.swap ? s.item.elem_size : 0, &swapped);
    }
    if (r != 0) return r;
    if (s.swap) {
        if (!swapped) wseq::reverse_copy(start, start, n, s.item.elem_size);
    } else if (s.convert) {
        dsc_itm_info e = s.item;
        e.addr = start;
        if (for__cvt_foreign_read(&e, &u, n) != 0) for__issue_diagnostic(conversion_failed, 0);
    }
    return 0;
}

// One element: complex values as two halves, the imaginary half after the real.
int32_t element(call_state &s, char *p, int64_t elements_left) {
    const int64_t e = s.item.elem_size;
    if (!tc_is_complex(s.item.type)) return piece(s, p, e, {elements_left, false});
    if (const int32_t r = piece(s, p, e, {elements_left, true})) return r;
    return piece(s, p + e, e, {elements_left, false});
}

// How an item is moved.
enum class shape { nothing, whole, walked, by_element };

// Explicit-bounds arrays whole when contiguous (the foreign check may
// still ask for elements), runs whole unless converted, scalars whole
// except complex ones; the convert flag is dropped where the check says
// the bytes need nothing.
shape shape_of(call_state &s) {
    const dsc_itm_info &it = s.item;
    const int32_t pc = s.dims.pass_class;
    if (pc == pc_bounds || pc == pc_bounds_elem_len) {
        if (it.elem_size <= 0 || dsc_elem_count(it) == 0) return shape::nothing;
        if (!for__desc_whole_array(&s.dims, dsc_elem_bytes(it))) return shape::walked;
        if (!s.convert) return shape::whole;
        if (for__cvt_foreign_check(&it, &s.u) == 0) {
            s.convert = false;
            return shape::whole;
        }
        return s.swap ? shape::whole : shape::walked;
    }
    if (pc == pc_run || pc == pc_run_elem_len) {
        if (it.elem_size <= 0 || it.byte_len <= 0) return shape::nothing;
        if (!s.convert) return shape::whole;
        if (for__cvt_foreign_check(&it, &s.u) == 0) {
            s.convert = false;
            return shape::whole;
        }
        return s.swap ? shape::whole : shape::by_element;
    }
    if (it.byte_len <= 0) return shape::nothing;
    return tc_is_complex(it.type) && it.elem_size > 0 ? shape::by_element : shape::whole;
}

int32_t walk(call_state &s) {
    int64_t index[dsc_max_rank];
    dsc_start_walk(s.dims, index);
    for (int64_t k = dsc_elem_count(s.item); k > 0; --k) {
        char *p = static_cast<char *>(for__next_array_element(&s.dims, index));
        if (const int32_t r = element(s, p, k)) return r;
    }
    return 0;
}

// A run (or a complex scalar) in pieces of the element size.
int32_t in_pieces(call_state &s) {
    const int64_t e = s.item.elem_size;
    char *p = static_cast<char *>(s.item.addr);
    const int64_t count = s.item.byte_len / e;
    const bool complex = tc_is_complex(s.item.type);
    for (int64_t k = 0; k < count; ++k, p += e) {
        if (const int32_t r = piece(s, p, e, {count - k, complex && k % 2 == 0})) return r;
    }
    return 0;
}

// The pending record is read first: straight into an item that is the
// statement's last and moves in one piece.
int32_t transfer(call_state &s) {
    LUB &u = s.u;
    const dsc_itm_info &it = s.item;
    const int32_t pc = s.dims.pass_class;
    const bool array = pc >= pc_run && pc <= pc_bounds_elem_len;
    s.swap = wseq::reversed_item(u, it.type, it.elem_size);
    s.convert = u.lub_convert_active;
    const shape how = shape_of(s);
    if (!(array && how == shape::nothing)) u.lub_data_transferred = 1;
    char *const whole = static_cast<char *>(pc == pc_bounds || pc == pc_bounds_elem_len ? s.dims.base : it.addr);
    const bool one_piece = how == shape::whole && s.next_type == tc_end_stmt;
    if (const int32_t r = read_pending_record(u, one_piece ? whole : nullptr, it.byte_len)) return r;
    switch (how) {
    case shape::nothing: return 0;
    case shape::whole: return piece(s, whole, it.byte_len, {1, false});
    case shape::walked: return walk(s);
    case shape::by_element: return in_pieces(s);
    }
    return 0;
}

int32_t end_statement(call_state &s) {
    LUB &u = s.u;
    if (const int32_t r = read_pending_record(u, nullptr, 0)) return for__stmt_error(&u, 1, r, r);
    // A child leaves the record open for its parent.
    if (in_child(u)) return 0;
    if (record_goes_on(u))
        if (const int32_t r = skip_record_rest(u, s.skip != 0)) return for__stmt_error(&u, 1, r, r);
    if (u.lub_a_cur != nullptr && u.lub_a_buf != nullptr) u.lub_file_pos = file_offset(u, u.lub_a_cur);
    u.lub_data_transferred = 0;
    return for__stmt_end(&u);
}

}  // namespace

namespace kestle::rseq {

int32_t read_items(io_block *blk, const int8_t *items, const uint64_t *args, bool *open) {
    *open = false;
    LUB *lub = blk->io_lub;
    if (lub == nullptr) return 0;
    call_state s(*lub);
    const int8_t *p = items;
    const uint64_t *a = args;
    for (;;) {
        // The end markers need no decoding: they move neither cursor.
        if (p[0] == tc_end_stmt) return end_statement(s);
        if (p[0] == tc_end_call) {
            *open = true;
            return 0;
        }
        int32_t r = for__desc_ret_item(&p, &a, &s.item, &s.dims);
        if (r == 0 && s.item.type == tc_no_data) r = msg::invalid_argument;
        if (r != 0) return for__stmt_error(lub, 1, r, r);
        if (s.item.type == tc_end_call) {
            *open = true;
            return 0;
        }
        if (s.item.type == tc_end_stmt) return end_statement(s);
        s.next_type = p[0];
        if (s.item.type == tc_udio) {
            if ((r = read_pending_record(*lub, nullptr, 0)) != 0) return for__stmt_error(lub, 1, r, r);
            lub->lub_data_transferred = 1;
            if ((r = for__udio_uf(lub, &s.item, 1)) != 0) return r;
            continue;
        }
        if ((r = transfer(s)) != 0) {
            // A long record the list outran is left at its end, as every
            // other framing leaves it, so that the next READ finds the next record.
            if (r == msg::too_much_data && lub->lub_long_record) skip_record_rest(*lub, false);
            return for__stmt_error(lub, 1, r, r);
        }
    }
}

}  // namespace kestle::rseq

int32_t for_read_seq_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    bool open = false;
    return kestle::rseq::read_items(blk, items, args, &open);
}
