// The records of namelist WRITE: starting a record (external units by the
// record preparation of list-directed output, internal files by moving to
// the next element), the room on the current line, the prefix buffer and
// the work copy of an internal file.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/for_wseq_nml.h"
#include "listnml/wseq_lis.h"
#include "records/record_layer.h"

namespace kestle::nml {
namespace {

using records::record_start;

// A piece that no line holds is placed past the line's end: the record
// itself grows for it when it may.
int32_t past_line(nml_out &o, int64_t n) {
    LUB &u = *o.u;
    const int64_t over = n - (u.lub_a_buf_limit - u.lub_a_cur);
    if (over > 0 && (for__adjust_buffer(&u, over, 512) != 0 || u.lub_a_buf_limit - u.lub_a_cur < n))
        return msg::output_overflows_record;
    o.end = u.lub_a_cur + n;
    return 0;
}

int32_t next_external_record(nml_out &o, bool write) {
    LUB &u = *o.u;
    if (write) {
        if (const int32_t r = for__put_sf(&u)) return r;
        ++u.lub_recnum;
        u.lub_rec_partial = 0;
    }
    if (for__flush_readahead(&u, 0) != 0) return msg::write_error;
    if (const int32_t r = ldir::start_record(u)) return r;
    char *const base = record_start(u);
    const int64_t room = records::buffer_end(u) - base;
    const int64_t fill = u.lub_recl < room ? u.lub_recl : room;
    if (fill > 0) memset(base, ' ', static_cast<size_t>(fill));
    if (u.lub_a_cur < u.lub_a_buf_limit) ++u.lub_a_cur;   // the leading blank
    o.origin = u.lub_a_cur - u.lub_a_buf;
    set_line_end(o);
    return 0;
}

}  // namespace

void set_line_end(nml_out &o) {
    LUB &u = *o.u;
    char *end = u.lub_a_buf_limit;
    if (!o.internal && u.lub_line_width > 0) {
        char *const line = record_start(u) + u.lub_line_width;
        if (line < end) end = line;
    }
    o.end = end;
}

bool line_empty(const nml_out &o) { return o.origin >= 0 && o.u->lub_a_cur - o.u->lub_a_buf <= o.origin; }

int32_t for__reset_buf(nml_out &o, bool write) {
    if (!o.internal) return next_external_record(o, write);
    LUB &u = *o.u;
    if (write) {
        if (u.lub_maxrec <= 1) return msg::too_many_records;
        u.lub_a_rec_start = u.lub_a_data_start = u.lub_a_buf_limit;
        u.lub_a_buf_limit += u.lub_recl;
        --u.lub_maxrec;
    }
    if (u.lub_maxrec > 0 && u.lub_recl > 0) memset(u.lub_a_rec_start, ' ', static_cast<size_t>(u.lub_recl));
    u.lub_a_cur = u.lub_a_rec_start;
    mark_carry(o);
    set_line_end(o);
    return 0;
}

int32_t _for_buffer_reset_is_possible(nml_out &o, int64_t n) {
    LUB &u = *o.u;
    const int64_t recl = u.lub_recl;
    // No value is split over two elements: one longer than an element has none to go to.
    if (n > recl) return msg::output_overflows_record;
    if (u.lub_maxrec <= 1) return msg::too_many_records;
    char *from = u.lub_a_buf + u.lub_nml_carry;
    if (from < u.lub_a_rec_start || from > u.lub_a_cur) from = u.lub_a_cur;
    int64_t moved = u.lub_a_cur - from;
    // Text since the separator that cannot go along with the piece stays.
    if (moved + n > recl) {
        from = u.lub_a_cur;
        moved = 0;
    }
    char *const next = u.lub_a_buf_limit;
    memset(next, ' ', static_cast<size_t>(recl));
    if (moved > 0) {
        memcpy(next, from, static_cast<size_t>(moved));
        memset(from, ' ', static_cast<size_t>(moved));
    }
    u.lub_a_rec_start = u.lub_a_data_start = next;
    u.lub_a_buf_limit = next + recl;
    --u.lub_maxrec;
    u.lub_nml_carry = next - u.lub_a_buf;
    u.lub_a_cur = next + moved;
    set_line_end(o);
    return 0;
}

int32_t room_for_slow(nml_out &o, int64_t n, bool column1) {
    LUB &u = *o.u;
    if (o.internal) return _for_buffer_reset_is_possible(o, n);
    if (!line_empty(o)) {
        if (const int32_t r = for__reset_buf(o, true)) return r;
        // A delimited value read back across records takes every column of
        // the continuation: its leading blank is given up (not the carriage
        // control character of a FORTRAN record).
        if (column1 && o.std_mode && !o.fortran && u.lub_a_cur > u.lub_a_data_start) {
            --u.lub_a_cur;
            o.origin = u.lub_a_cur - u.lub_a_buf;
        }
        if (o.end - u.lub_a_cur >= n) return 0;
    }
    return past_line(o, n);
}

char *copy_name(const nml_out &o, name_text name, char *to) {
    if (o.exact) {
        memcpy(to, name.text, static_cast<size_t>(name.len));
        return to + name.len;
    }
    for (int64_t i = 0; i < name.len; ++i) {
        const char c = name.text[i];
        *to++ = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return to;
}

void put_name(nml_out &o, name_text name) { o.u->lub_a_cur = copy_name(o, name, o.u->lub_a_cur); }

int32_t for__itoa(int64_t value, char *text) {
    char digits[20];
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    int32_t len = 0;
    if (value < 0) text[len++] = '-';
    while (n > 0) text[len++] = digits[--n];
    text[len] = '\0';
    return len;
}

int32_t take_prefix_buffer(nml_out &o) {
    LUB &u = *o.u;
    void *block = nullptr;
    if (for__get_vm(prefix_count_step * prefix_bytes_per_count, 0, &block) != 0) return msg::insufficient_vm;
    // A statement of a child procedure, started while its parent writes a
    // derived-type object on this unit, keeps the parent's prefix aside.
    o.parent_prefix = u.lub_a_nml_prefix;
    o.parent_cap = u.lub_nml_prefix_cap;
    o.prefix = static_cast<char *>(block);
    o.prefix[0] = '\0';
    o.prefix_len = 0;
    u.lub_a_nml_prefix = o.prefix;
    u.lub_nml_prefix_cap = prefix_count_step;
    return 0;
}

int32_t reserve_prefix(nml_out &o, int64_t more) {
    LUB &u = *o.u;
    const int64_t cap = u.lub_nml_prefix_cap;
    if (more < 0 || more > INT64_MAX / 2 - o.prefix_len) return msg::insufficient_vm;
    const int64_t needed = o.prefix_len + more;
    if (needed < cap) return 0;
    const int64_t grown = (needed / prefix_count_step + 1) * prefix_count_step;
    if (grown > INT64_MAX / prefix_bytes_per_count) return msg::insufficient_vm;
    void *block = o.prefix;
    if (for__realloc_vm(static_cast<uint64_t>(grown * prefix_bytes_per_count), &block, cap * prefix_bytes_per_count) !=
        0)
        return msg::insufficient_vm;
    o.prefix = static_cast<char *>(block);
    u.lub_a_nml_prefix = o.prefix;
    u.lub_nml_prefix_cap = grown;
    return 0;
}

void for__free_prefix_buffer(nml_out &o) {
    if (o.prefix == nullptr) return;
    for__free_vm(o.prefix);
    o.prefix = nullptr;
    o.prefix_len = 0;
    if (o.u == nullptr) return;
    o.u->lub_a_nml_prefix = o.parent_prefix;
    o.u->lub_nml_prefix_cap = o.parent_cap;
}

void release_buffers(nml_out &o) {
    if (o.work != nullptr) {
        // Elements the statement did not reach are still the variable's own
        // bytes in the copy, so the whole copy goes back.
        memcpy(o.var, o.work, static_cast<size_t>(o.var_len));
        if (LUB *u = o.u) {
            char **const at[] = {&u->lub_a_buf, &u->lub_a_rec_start, &u->lub_a_data_start, &u->lub_a_line_start,
                                 &u->lub_a_cur, &u->lub_a_buf_limit};
            for (char **p : at)
                if (*p != nullptr) *p = o.var + (*p - o.work);
        }
        for__free_vm(o.work);
        o.work = nullptr;
    }
    for__free_prefix_buffer(o);
}

}  // namespace kestle::nml
