// What the unformatted WRITE statements share, sequential and direct: an
// item cut into pieces (whole blocks, elements, complex halves), each piece
// in the unit's byte order and floating format, and the choice of writing
// a fixed record straight from its only item.
//
//   return write_items(u, items, args, udio_sequential,
//       [&](item_state &s, const char *src, int64_t n, bool block) {
//           int64_t swap_elem = 0;
//           if (n <= 0 || ready_piece(u, s, src, n, block, swap_elem)) return 0;
//           return ...place n bytes of src, reversing elements of swap_elem...;
//       },
//       [&] { return ...finish the record, then for__stmt_end(&u)...; },
//       [&](int32_t r) { return for__stmt_error(&u, 1, r, r); });
#pragma once

#include <cstdint>

#include "kestle/records.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/messages.h"

namespace kestle::uf_output {

// One item's transfer state.
struct item_state {
    dsc_itm_info item;
    bool swap, convert;
    bool sole;              // the record's only item: its length is known
    int64_t left;           // the item's bytes not yet placed
    bool next_is_end;
    alignas(16) char scratch[16];
};

// The item's flags on the unit, before its first piece.
void start_item(const LUB &u, item_state &s, bool next_is_end);

// Makes a piece ready for the record: a single element reversed or
// converted into the scratch (src then points there), or a block that the
// swap flag reverses while it is copied (swap_elem set to the element
// size).  True when the record is this piece alone, to be written straight
// from src at the end of the statement (direct-read target and
// record-delivered bit set): nothing is to be copied.
bool ready_piece(LUB &u, item_state &s, const char *&src, int64_t n, bool block, int64_t &swap_elem);

// Element by element, complex values as two halves.
template <class Piece>
int32_t transfer_element(item_state &s, const char *p, Piece &piece) {
    const int64_t e = s.item.elem_size;
    if (tc_is_complex(s.item.type)) {
        if (const int32_t r = piece(p, e, false)) return r;
        return piece(p + e, e, false);
    }
    return piece(p, e, false);
}

// The pieces of one item: explicit-bounds arrays whole when contiguous and
// not converted, else walked; runs whole unless converted; complex scalars
// by halves; other scalars whole.
template <class Piece>
int32_t transfer_item(item_state &s, const dsc_dims &dims, Piece piece) {
    const dsc_itm_info &it = s.item;
    const int64_t whole = dsc_elem_bytes(it);
    const char *p = static_cast<const char *>(it.addr);
    if (dims.pass_class == pc_bounds || dims.pass_class == pc_bounds_elem_len) {
        if (!s.convert && for__desc_whole_array(&dims, whole))
            return piece(static_cast<const char *>(dims.base), it.byte_len, true);
        int64_t index[dsc_max_rank];
        dsc_start_walk(dims, index);
        for (int64_t k = dsc_elem_count(it); k > 0; --k)
            if (const int32_t r =
                    transfer_element(s, static_cast<const char *>(for__next_array_element(&dims, index)), piece))
                return r;
        return 0;
    }
    if (dims.pass_class == pc_run || dims.pass_class == pc_run_elem_len) {
        if (!s.convert) return piece(p, it.byte_len, true);
        for (int64_t k = dsc_elem_count(it); k > 0; --k, p += whole)
            if (const int32_t r = transfer_element(s, p, piece)) return r;
        return 0;
    }
    if (tc_is_complex(it.type)) return transfer_element(s, p, piece);
    return piece(p, it.byte_len, false);
}

// The item loop of one call of an unformatted WRITE: every item that moves
// data cut into pieces for piece(state, src, n, block); at the end of the
// statement end() gives the status, and an error before it goes to
// fail(message).  0 at the end of this call's list.
template <class Piece, class End, class Fail>
int32_t write_items(LUB &u, const int8_t *items, const uint64_t *args, int32_t udio_sequential, Piece piece, End end,
                    Fail fail) {
    const int8_t *p = items;
    const uint64_t *a = args;
    item_state s{};
    dsc_dims dims;
    for (;;) {
        // The end markers need no decoding: they move neither cursor.
        if (p[0] == tc_end_stmt) return end();
        if (p[0] == tc_end_call) return 0;
        int32_t r = for__desc_ret_item(&p, &a, &s.item, &dims);
        if (r == 0 && s.item.type == tc_no_data) r = msg::invalid_argument;
        if (r != 0) return fail(r);
        if (s.item.type == tc_end_call) return 0;
        if (s.item.type == tc_end_stmt) return end();
        if (s.item.type == tc_udio) {
            if ((r = for__udio_uf(&u, &s.item, udio_sequential)) != 0) return r;
            continue;
        }
        if (s.item.elem_size <= 0 || s.item.byte_len <= 0) continue;
        u.lub_zero_len_item = 0;
        start_item(u, s, p[0] == tc_end_stmt);
        r = transfer_item(s, dims, [&](const char *src, int64_t n, bool block) { return piece(s, src, n, block); });
        if (r != 0) return fail(r);
    }
}

}  // namespace kestle::uf_output
