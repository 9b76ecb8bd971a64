// List-directed READ from an internal file (READ (string,*) list): the
// internal unit taken, the compile-time options and specifiers applied,
// and the first item of the list, the file itself, made the unit's buffer.
// Its elements are the records; the scanner crosses them by moving the
// record limit, never by reading.

#include <cstdarg>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_lis.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
using namespace kestle::ldir;

// The unit's file name in messages.
constexpr char internal_file_name[] = "Internal List-Directed Read";

int32_t finish(LUB &u) {
    if (const int32_t r = in::free_work(*u.lub_a_ldir_isb)) return for__stmt_error(&u, 0, r, r);
    return for__stmt_end(&u);
}

}  // namespace

int32_t for_read_int_lis(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args, ...) {
    for_stmt s{blk, kestle::unit::internal, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &frame::read_int_lis;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, e);
    // An internal file takes the statement's compile-time options every time.
    stamp_unit_options(u, flags, false);
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;
    u.lub_blank_null = 1;
    u.lub_a_file_name = internal_file_name;

    ldir_isb &st = *u.lub_a_ldir_isb;
    clear_state(st, u);
    const int8_t *p = items;
    const uint64_t *a = args;
    dsc_itm_info file{};
    dsc_dims dims;
    int32_t r = for__desc_ret_item(&p, &a, &file, &dims);
    if (r == 0) r = take_internal_file(u, file, dims);
    if (r != 0) return for__stmt_error(&u, 1, r, r);
    st.ldir_position_flags = pos_new_record;
    return for_read_int_lis_xmit(blk, p, a);
}

int32_t for_read_int_lis_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    return in::transfer(blk, items, args, finish);
}
