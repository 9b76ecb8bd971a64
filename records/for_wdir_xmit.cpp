// The item loop of unformatted direct WRITE and REWRITE: each piece copied
// into the record image up to RECL (a BINARY unit goes on in the records
// after it), and the end of the statement, which writes the record (from
// its only item when it can) and updates the associated variable.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/io_frame.h"
#include "records/record_layer.h"
#include "records/uf_output.h"
#include "records/wseq.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::uf_output;

void copy_in(LUB &u, const char *src, int64_t n, int64_t swap_elem) {
    if (swap_elem > 0) wseq::reverse_copy(u.lub_a_cur, src, n, swap_elem);
    else memcpy(u.lub_a_cur, src, static_cast<size_t>(n));
    u.lub_a_cur += n;
}

// The record is full and written; a BINARY unit begins the next one.
int32_t next_record(LUB &u) {
    if (const int32_t r = for__put_d(&u)) return r;
    direct::drop_last_held(u);
    if (!u.lub_binary) return msg::output_overflows_record;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    direct::begin_record(u);
    // A record without room for data would never take the rest.
    return u.lub_a_buf_limit > u.lub_a_cur ? 0 : msg::output_overflows_record;
}

int32_t place(LUB &u, const char *src, int64_t n, int64_t swap_elem) {
    for (;;) {
        if (n > u.lub_a_buf_limit - u.lub_a_cur && u.lub_virtual_recl) {
            const int64_t quarter = u.lub_buf_size / 4;
            int64_t most = n > 512 ? n : 512;
            if (quarter > most) most = quarter;
            for__adjust_buffer(&u, n, most);
        }
        const int64_t room = u.lub_a_buf_limit - u.lub_a_cur;
        if (n <= room) {
            copy_in(u, src, n, swap_elem);
            return 0;
        }
        // Only whole elements are reversed: a reversed block moves on
        // element by element across the record's end.
        const int64_t take = swap_elem > 0 ? room / swap_elem * swap_elem : room;
        if (take > 0) copy_in(u, src, take, swap_elem);
        src += take;
        n -= take;
        if (swap_elem > 0 && room > take) {
            char element[16];
            wseq::reverse_copy(element, src, swap_elem, swap_elem);
            const int64_t part = room - take;
            memcpy(u.lub_a_cur, element, static_cast<size_t>(part));
            u.lub_a_cur += part;
            if (const int32_t r = next_record(u)) return r;
            if (const int32_t r = place(u, element + part, swap_elem - part, 0)) return r;
            src += swap_elem;
            n -= swap_elem;
            continue;
        }
        if (const int32_t r = next_record(u)) return r;
    }
}

int32_t piece(LUB &u, item_state &s, const char *src, int64_t n, bool block) {
    int64_t swap_elem = 0;
    if (n <= 0 || ready_piece(u, s, src, n, block, swap_elem)) return 0;
    return place(u, src, n, swap_elem);
}

// The record written: straight from its only item, or by the record
// layer, which pads it with zero bytes to RECL.
int32_t write_record(LUB &u) {
    if (!u.lub_rec_delivered) return for__put_d(&u);
    u.lub_rec_delivered = 0;
    const char *source = static_cast<const char *>(u.lub_a_direct_target);
    u.lub_a_direct_target = nullptr;
    const off_t at = lseek(u.lub_fd, static_cast<off_t>((u.lub_recnum - 1) * u.lub_recl), SEEK_SET);
    if (at >= 0) {
        u.lub_buf_file_pos = at;
        if (for__write_output(&u, source, u.lub_recl) != -1) return 0;
    }
    u.lub_errno = errno;
    return msg::write_error;
}

int32_t end_statement(LUB &u) {
    int32_t r = write_record(u);
    direct::drop_last_held(u);
    if (r != 0) return for__stmt_error(&u, 1, r, r);
    u.lub_no_record = 0;
    ++u.lub_recnum;
    if ((r = direct::store_associated_variable(u)) != 0) return for__stmt_error(&u, 1, r, r);
    return for__stmt_end(&u);
}

// An error before the record reached the record layer leaves a held
// record that the statement moved onto as an earlier statement wrote it.
int32_t fail(LUB &u, int32_t r) {
    direct::restore_last_held(u);
    return for__stmt_error(&u, 1, r, r);
}

}  // namespace

int32_t for_write_dir_xmit(io_block *blk, const int8_t *items, const uint64_t *args) {
    LUB &u = *blk->io_lub;
    return write_items(
        u, items, args, 0, [&](item_state &s, const char *src, int64_t n, bool block) { return piece(u, s, src, n, block); },
        [&] { return end_statement(u); }, [&](int32_t r) { return fail(u, r); });
}
