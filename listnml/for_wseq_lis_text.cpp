// The two kinds of values of list-directed WRITE that do not fit the fixed
// fields: character values, delimited or not and split over records when
// they are longer than the line, and complex values, the parenthesised pair
// of two left-justified parts.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/wseq_lis.h"

namespace kestle::ldir {
namespace {

// Delimited values up to this length are built on the stack.
constexpr int64_t local_copy = 256;

int32_t put_bytes(out_line &ln, const char *p, int64_t n) {
    if (const int32_t r = fit(ln, n)) return r;
    memcpy(ln.u.lub_a_cur, p, static_cast<size_t>(n));
    ln.u.lub_a_cur += n;
    return 0;
}

// The delimited text: a blank when a value precedes in the record, the
// delimiter, the text with every delimiter doubled, the delimiter.
int64_t delimit(const LUB &u, const char *text, int64_t len, char *out) {
    const char d = static_cast<char>(u.lub_delim);
    int64_t k = 0;
    if (u.lub_last_type != 0) out[k++] = ' ';
    out[k++] = d;
    for (int64_t i = 0; i < len; ++i) {
        out[k++] = text[i];
        if (text[i] == d) out[k++] = d;
    }
    out[k++] = d;
    return k;
}

// The leading blank of a line the value continues on: a delimited value
// continues in the first column.
int32_t continuation_blank(out_line &ln, bool delimited) { return delimited ? 0 : leading_blank(ln); }

// One line's piece: as much of the text as the room takes (at least one
// character, so that a line narrower than a blank still moves on), then
// the record is written.  A failed write ends the value: the statement
// reports it and its last record is not written.
int32_t fill_line(out_line &ln, const char *&p, int64_t &rest) {
    const int64_t piece = ln.room > 0 ? (ln.room < rest ? ln.room : rest) : 1;
    if (const int32_t r = put_bytes(ln, p, piece)) return r;
    p += piece;
    rest -= piece;
    return wrap(ln);
}

int32_t lay_out(out_line &ln, const char *text, int64_t n, int64_t room0, const char *line0, bool delimited) {
    LUB &u = ln.u;
    // Outside the f77rtl mode a blank separates the text from a value of another type.
    if (!delimited && u.lub_std_semantics && !u.lub_opt26 && u.lub_last_type != 0 && u.lub_last_type != tc_char &&
        ln.room >= 1) {
        if (const int32_t r = put_bytes(ln, " ", 1)) return r;
        --ln.room;
    }
    if (u.lub_recl < 2 && ln.room < n && for__adjust_buffer(&u, n, 0) != 0) return msg::output_overflows_record;
    const char *p = text;
    int64_t rest = n;
    ln.write_failed = false;
    // A text longer than the line's room starts on a line of its own, or in
    // the compatibility dialect fills this line first.
    if (rest > room0 && line0 != u.lub_a_data_start) {
        if (!u.lub_nuf_format) {
            if (const int32_t r = wrap(ln)) return r;
        } else {
            if (const int32_t r = leading_blank(ln)) return r;
            if (const int32_t r = fill_line(ln, p, rest)) return r;
        }
    }
    // Each line the text reaches begins with its leading blank; the last one
    // takes the rest.
    for (;;) {
        if (ln.write_failed) return 0;
        if (const int32_t r = continuation_blank(ln, delimited)) return r;
        if (rest <= ln.room) break;
        if (const int32_t r = fill_line(ln, p, rest)) return r;
    }
    if (const int32_t r = put_bytes(ln, p, rest)) return r;
    ln.room = ln.room > rest ? ln.room - rest : 0;
    u.lub_last_type = tc_char;
    // A value placed in the record: its leading blank is no longer owed.
    ln.s.ldir_out_flags &= static_cast<uint8_t>(~out_leading_blank);
    return 0;
}

}  // namespace

int32_t put_characters(out_line &ln, const char *text, int64_t len) {
    LUB &u = ln.u;
    const char *const line0 = u.lub_a_cur;
    const int64_t room0 = ln.room;
    if (room0 >= len) {
        if (const int32_t r = leading_blank(ln)) return r;
    }
    const bool delimited = u.lub_std_semantics && u.lub_delim != 0;
    if (!delimited) return lay_out(ln, text, len, room0, line0, false);

    char local[local_copy];
    void *heap = nullptr;
    char *copy = local;
    if (2 * len + 3 > local_copy) {
        if (const int32_t r = for__get_vm(2 * len + 3, 0, &heap)) return r;
        copy = static_cast<char *>(heap);
    }
    const int64_t n = delimit(u, text, len, copy);
    int32_t r = 0;
    if (n > u.lub_recl && for__adjust_buffer(&u, n - u.lub_recl, 0) != 0) r = msg::exceeds_recl;
    if (r == 0) r = lay_out(ln, copy, n, room0, line0, true);
    if (heap != nullptr) {
        const int32_t f = for__free_vm(heap);
        if (r == 0) r = f;
    }
    return r;
}

int32_t wseq_complex(out_line &ln, const dsc_itm_info &part, const wfs_entry &f) {
    LUB &u = ln.u;
    ldir_isb &s = ln.s;
    int64_t len1 = 0, len2 = 0;
    if ((s.ldir_out_flags & out_first_part) == 0) {
        // The real part waits for the imaginary part.
        const int32_t r = format_part(part, ln.edit, f, u, s, ln.first_part, &len1);
        s.ldir_out_flags |= out_first_part;
        return r;
    }
    char second[part_buffer];
    if (const int32_t r = format_part(part, ln.edit, f, u, s, second, &len2)) return r;
    len1 = text_length(ln.first_part, f.w);

    const int64_t total = len1 + len2 + 4;
    // The dialect pads the pair to 2w + 2 columns; a blank always separates it.
    int64_t pad = u.lub_nuf_format ? 2 * f.w + 3 - total : 1;
    if (pad < 1) pad = 1;
    const int64_t head = pad + len1 + 2, tail = len2 + 1;
    const int64_t width = u.lub_line_width;
    if (width < total && (width < head || width < tail)) {
        ln.iostat = msg::output_overflows_record;
        return msg::write_error;
    }
    const int64_t needed = width < total ? head : head + tail;
    if (ln.room < needed) {
        if (const int32_t r = make_room(ln)) return r;
    }
    char text[2 * part_buffer + 4];
    memset(text, ' ', static_cast<size_t>(pad));
    int64_t k = pad;
    text[k++] = '(';
    memcpy(text + k, ln.first_part, static_cast<size_t>(len1));
    k += len1;
    text[k++] = pair_separator(u);
    if (const int32_t r = put_bytes(ln, text, k)) return r;
    if (ln.room - head < tail) {
        // The imaginary part goes on the next line, after one blank.
        if (const int32_t r = wrap(ln)) return r;
        if (const int32_t r = put_bytes(ln, " ", 1)) return r;
    }
    memcpy(text, second, static_cast<size_t>(len2));
    text[len2] = ')';
    if (const int32_t r = put_bytes(ln, text, tail)) return r;
    s.ldir_out_flags = static_cast<uint8_t>((s.ldir_out_flags & ~out_first_part) | out_pair_complete);
    u.lub_last_type = part.type;
    // A conversion error of a part ends the statement after its pair.
    return s.ldir_error == msg::output_conversion ? msg::output_conversion : 0;
}

}  // namespace kestle::ldir
