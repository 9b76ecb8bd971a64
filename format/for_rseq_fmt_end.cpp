// The records of a formatted READ after its first, and its end: where the
// next statement starts, SIZE=, the end of record of a non-advancing READ,
// the release.

#include "format/fmt_direct.h"
#include "format/fmt_input.h"
#include "format/fmt_internal.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/io_frame.h"

namespace kestle::fmt_in {

int32_t fail(LUB &u, int32_t msgnum) {
    // A statement that ends early gives its run-time format back at once.
    for__format_free(u.lub_a_fmt_isb);
    return for__stmt_error(&u, 1, msgnum, msgnum);
}

int32_t next_record(LUB &u) {
    if (fmt_int::internal_file(u)) return fmt_int::next_record(u) ? 0 : msg::eof_during_read;
    if (fmt_dir::direct_statement(u)) return fmt_dir::read_record(u);
    if (const int32_t r = for__get_s(&u, nullptr, nullptr)) return r;
    u.lub_a_line_start = u.lub_a_cur;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    return 0;
}

int32_t end_statement(LUB &u) {
    if (fmt_int::internal_file(u) && !in_child(u) && u.lub_maxrec < 1) return fail(u, msg::eof_during_read);
    const bool direct = fmt_dir::direct_statement(u);
    if (direct)
        if (const int32_t r = direct::store_associated_variable(u)) return fail(u, r);
    if (const int32_t r = for__format_free(u.lub_a_fmt_isb)) return for__stmt_error(&u, 1, r, r);
    u.lub_a_fmt_isb->isb_a_fmt_start = nullptr;
    u.lub_err_handled = 0;
    u.lub_end_handled = 0;
    u.lub_end_condition = 0;
    u.lub_pad_active = 0;
    // A non-advancing READ is resumed where it stopped; any other, at the
    // next record.  A direct READ leaves the file position alone: the next
    // statement names its record.
    const char *next = direct                        ? nullptr
                       : nonadvancing(u)             ? u.lub_a_cur
                       : u.lub_a_next_rec != nullptr ? u.lub_a_next_rec
                                                     : u.lub_a_buf_limit;
    if (next != nullptr && u.lub_a_buf != nullptr) u.lub_file_pos = file_offset(u, next);
    if (u.lub_size_active) store_size(u);
    if (u.lub_eor_pending) return for__stmt_error(&u, 1, msg::eor_during_read, msg::eor_during_read);
    return for__stmt_end(&u);
}

}  // namespace kestle::fmt_in
