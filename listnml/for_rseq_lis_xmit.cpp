// The item transfer of list-directed READ, for external units and internal
// files alike: per element the value at hand (a repeated one served again,
// else the next one scanned), converted into the element; a slash leaves
// the remaining elements of the statement as they are.

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_lis.h"
#include "records/io_frame.h"

namespace kestle::ldir::in {
namespace {

bool slashed(const ldir_isb &s) { return (s.ldir_scan_flags & scan_slash) != 0; }

// A derived-type value with user-defined I/O: its child procedure reads it.
// A record just read that begins with a blank has it skipped first.
int32_t read_udio(LUB &u, ldir_isb &s, const dsc_itm_info &v) {
    const bool internal = is_internal(u);
    if (!internal && (s.ldir_position_flags & pos_new_record) != 0 && u.lub_a_cur < u.lub_a_buf_limit &&
        *u.lub_a_cur == ' ')
        ++u.lub_a_cur;
    return for__udio_lis(&u, &v, 0, internal ? 1 : 0);
}

// One element (a complex one with its imaginary part): 0, or the message
// that ends the statement.
int32_t read_element(LUB &u, ldir_isb &s, const dsc_itm_info &v, const dsc_itm_info *imag) {
    if (s.ldir_repeat > 0) {
        --s.ldir_repeat;
    } else if (const int32_t r = find_value(u, s, v.type)) {
        return r;
    }
    if (slashed(s)) return 0;
    return convert(u, s, v, imag);
}

}  // namespace

int32_t free_work(ldir_isb &s) {
    char *const work = s.ldir_a_work;
    s.ldir_a_work = nullptr;
    return work != nullptr ? for__free_vm(work) : 0;
}

int32_t fail(LUB &u, int32_t n, int32_t iostat) {
    free_work(*u.lub_a_ldir_isb);
    return for__stmt_error(&u, 1, n, iostat != 0 ? iostat : n);
}

int32_t transfer(io_block *blk, const int8_t *items, const uint64_t *args, int32_t (*finish)(LUB &u)) {
    LUB &u = *blk->io_lub;
    ldir_isb &s = *u.lub_a_ldir_isb;
    const int8_t *p = items;
    const uint64_t *a = args;
    value_walk w;
    for (;;) {
        int32_t r = for__desc_ret_item(&p, &a, &w.item, &w.dims);
        // An item without data would be met again and again.
        if (r == 0 && w.item.type == tc_no_data) r = msg::invalid_argument;
        if (r != 0) return fail(u, r);
        if (w.item.type == tc_end_call) return 0;
        if (w.item.type == tc_end_stmt) return finish(u);
        // A file without records has no value for any item.
        if (is_internal(u) && u.lub_maxrec <= 0) return fail(u, msg::eof_during_read, msg::too_much_data);
        // An item without elements is skipped by itself: the items after it are read.
        start_walk(w, u);
        while (w.count > 0) {
            const dsc_itm_info v = next_value(w, u);
            if (slashed(s)) continue;
            if (kind_of(v.type) == value_kind::udio) {
                // A child that failed has ended the statement: only the work buffer is left.
                if (const int32_t c = read_udio(u, s, v)) {
                    free_work(s);
                    return c;
                }
                continue;
            }
            dsc_itm_info imag{};
            const bool pair = w.complex && w.count > 0;
            if (pair) imag = next_value(w, u);
            if (const int32_t e = read_element(u, s, v, pair ? &imag : nullptr)) return fail(u, e);
            s.ldir_position_flags &= static_cast<uint8_t>(~pos_new_record);
        }
    }
}

}  // namespace kestle::ldir::in
