// The statement entry of list-directed WRITE on an internal file (WRITE
// (string,*) list): the internal unit taken, the compile-time options and
// specifiers applied, and the first item of the list, the file itself,
// made the unit's record buffer: its elements are the records.

#include <cstdarg>
#include <cstring>

#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/messages.h"
#include "listnml/ldir_write.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;

// The unit's file name in messages.
constexpr char internal_file_name[] = "Internal List-Directed Write";

// The internal file's records, the first one blank.
int32_t take_file(LUB &u, const dsc_itm_info &file, const dsc_dims &dims) {
    if (const int32_t r = ldir::take_internal_file(u, file, dims)) return r;
    if (u.lub_maxrec > 0) memset(u.lub_a_cur, ' ', static_cast<size_t>(u.lub_recl));
    u.lub_line_width = u.lub_recl;
    return 0;
}

}  // namespace

int32_t for_write_int_lis(io_block *blk, uint64_t flags, const int8_t *items, const uint64_t *args, ...) {
    for_stmt s{blk, kestle::unit::internal, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &kestle::frame::write_int_lis;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    LUB &u = *s.lub;
    for__stmt_stamp(&s, e);
    u.lub_empty_item = 0;
    u.lub_last_type = 0;
    // An internal file takes the statement's compile-time options every time.
    kestle::stamp_unit_options(u, flags, false);
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;
    u.lub_a_file_name = internal_file_name;

    ldir_isb &st = *u.lub_a_ldir_isb;
    kestle::ldir::clear_state(st, u);
    if (kestle::cf::has(flags, kestle::ldir::option_44)) st.ldir_out_flags = kestle::ldir::out_option44;

    const int8_t *p = items;
    const uint64_t *a = args;
    dsc_itm_info file{};
    dsc_dims dims;
    int32_t r = for__desc_ret_item(&p, &a, &file, &dims);
    if (r == 0) r = take_file(u, file, dims);
    if (r != 0) return for__stmt_error(&u, 1, r, r);
    return for_write_int_lis_xmit(blk, p, a);
}
