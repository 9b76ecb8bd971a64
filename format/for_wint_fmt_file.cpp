// The internal file of a formatted internal READ or WRITE, DECODE or
// ENCODE: taken from the statement's first item, and paged record by
// record.

#include "format/fmt_internal.h"

#include "kestle/records.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_int {
namespace {

bool array_class(int32_t pc) { return pc == pc_run_elem_len || pc == pc_bounds_elem_len; }

// Elements described by bounds are records only where they follow one
// another from the base: gaps, and the memory before the base of a negative
// stride, are no part of the variable's records.
bool contiguous(const dsc_dims &dims, int64_t elem) {
    if (dims.pass_class != pc_bounds_elem_len) return true;
    int64_t expected = elem;
    for (int32_t k = 0; k < dims.rank; ++k) {
        const dsc_dim &d = dims.dim[k];
        if (d.upper < d.lower) return true;   // no elements, no records
        const int64_t extent = d.upper - d.lower + 1;
        if (extent > 1 && d.stride != expected) return false;
        if (__builtin_mul_overflow(expected, extent, &expected)) return false;
    }
    return true;
}

}  // namespace

int32_t take_file(LUB &u, const dsc_itm_info &file, const dsc_dims &dims, bool *counted) {
    if (file.type == tc_end_stmt || file.type == tc_end_call || file.type == tc_no_data) return msg::invalid_argument;
    char *const at = static_cast<char *>(file.addr);
    const int64_t total = file.byte_len > 0 ? file.byte_len : 0;
    const int64_t elem = file.elem_size > 0 ? file.elem_size : 0;
    *counted = file.type == tc_count_buffer;
    int64_t recl = elem, records = 1;
    if (*counted) {
        // A buffer passed as an array is still one record of its n bytes:
        // no window ever passes the item.
        recl = total;
    } else if (array_class(dims.pass_class)) {
        if (!contiguous(dims, elem)) return msg::invalid_argument;
        records = elem > 0 ? total / elem : 0;
    }
    if (records > 0 && recl > total) recl = total;   // a scalar's window stays inside its bytes
    u.lub_a_internal_start = at;
    u.lub_internal_size = u.lub_buf_size = total;
    u.lub_recl = u.lub_rec_stride = recl;
    u.lub_maxrec = records;
    u.lub_a_buf = u.lub_a_rec_start = u.lub_a_cur = u.lub_a_line_start = u.lub_a_rec_end = total > 0 ? at : nullptr;
    // A file of no bytes has no window at all (an array of records longer
    // than the whole variable).
    u.lub_a_buf_limit = total > 0 ? u.lub_a_cur + recl : nullptr;
    u.lub_pad_count = 0;
    return 0;
}

LUB *begin_statement(for_stmt &s, const for_stmt_entry *e, const char *setup_name, int32_t *status) {
    if ((*status = for__stmt_acquire(&s, e)) != 0) return nullptr;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, e);
    const uint64_t flags = s.flags;
    u.lub_eor_handled = cf::has(flags, cf::eor_handled) ? 1 : 0;
    u.lub_pad_yes = cf::has(flags, cf::standard_semantics) ? 1 : 0;
    u.lub_coerce_types = cf::has(flags, cf::coerce_types) ? 1 : 0;
    u.lub_a_file_name = setup_name;
    if ((*status = for__stmt_specifiers(&s, e)) != 0) return nullptr;
    // An internal file takes the statement's compile-time options every time.
    kestle::stamp_unit_options(u, flags, false);
    return &u;
}

int32_t take_first_item(LUB &u, const int8_t **items, const uint64_t **args, bool *counted) {
    dsc_itm_info file{};
    dsc_dims dims;
    if (const int32_t r = for__desc_ret_item(items, args, &file, &dims)) return r;
    return take_file(u, file, dims, counted);
}

bool next_record(LUB &u) {
    if (u.lub_maxrec <= 1) return false;
    --u.lub_maxrec;
    u.lub_a_rec_start = u.lub_a_cur = u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_buf_limit;
    u.lub_a_buf_limit += u.lub_rec_stride;
    u.lub_pad_count = 0;
    return true;
}

}  // namespace kestle::fmt_int
