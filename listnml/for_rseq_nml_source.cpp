// The characters of namelist READ: the unit's records one byte at a time,
// each record ending in a newline character, through a ring of the last
// characters delivered so that a look-ahead can be taken back.
//
// An external unit's next record is read only when a character after the
// end of the current one is asked for, so that the unit's record count
// names the record holding the read position.  In the f77rtl rules column 1
// of every record after the first is never read.  An internal file's
// records follow each other in the variable; a NUL byte there reads as a
// blank.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "listnml/rseq_nml.h"

namespace kestle::nml {
namespace {

// The internal file's next record, or the end of the input.  The count of
// records left goes down with it: the list-directed child of a component
// with user-defined I/O reads on from here by that count.
bool next_internal_record(nml_read &r) {
    LUB &u = *r.u;
    char *const end = u.lub_a_buf_limit;
    const int64_t recl = u.lub_recl;
    if (recl <= 0 || end + recl > u.lub_a_buf + u.lub_internal_size) return false;
    u.lub_a_rec_start = u.lub_a_cur = end;
    u.lub_a_buf_limit = end + recl;
    ++u.lub_recnum;
    if (u.lub_maxrec > 0) --u.lub_maxrec;
    return true;
}

// The external unit's next record: 0 (r.at_end at the end of the file) or
// the record layer's message.
int32_t next_external_record(nml_read &r) {
    LUB &u = *r.u;
    const int32_t s = for__get_s(&u, nullptr, nullptr);
    if (s == msg::eof_during_read) {
        r.at_end = true;
        u.lub_a_rec_start = u.lub_a_cur;
        return 0;
    }
    if (s != 0) return s;
    ++u.lub_recnum;
    u.lub_rec_partial = 0;
    u.lub_a_rec_start = u.lub_a_cur;
    if (!r.std_mode && u.lub_a_cur < u.lub_a_buf_limit) ++u.lub_a_cur;
    return 0;
}

// The next character of the input itself.
int32_t for__lub_getc(nml_read &r, int *c) {
    LUB &u = *r.u;
    for (;;) {
        if (r.at_end) {
            *c = ch_end;
            return 0;
        }
        if (u.lub_a_cur != nullptr && u.lub_a_cur < u.lub_a_buf_limit) {
            const int ch = static_cast<unsigned char>(*u.lub_a_cur++);
            *c = r.internal && ch == 0 ? ' ' : ch;
            return 0;
        }
        if (!r.eor_delivered) {
            r.eor_delivered = true;
            *c = ch_newline;
            return 0;
        }
        if (r.internal) {
            if (!next_internal_record(r)) r.at_end = true;
        } else if (const int32_t s = next_external_record(r)) {
            return s;
        }
        r.eor_delivered = false;
    }
}

}  // namespace

int32_t lex_getc_slow(nml_read &r, int *c) {
    nml_lexer &x = r.lex;
    x.current = x.current + 1 == ring_size ? 0 : x.current + 1;
    if (x.ungot > 0) {
        --x.ungot;
        ++x.count;
        *c = x.ring[x.current];
        return 0;
    }
    int ch = ch_end;
    if (const int32_t s = for__lub_getc(r, &ch)) {
        x.current = x.current == 0 ? ring_size - 1 : x.current - 1;
        return s;
    }
    x.ring[x.current] = static_cast<int16_t>(ch);
    if (x.count < ring_size) ++x.count;
    *c = ch;
    return 0;
}

lookahead::lookahead(nml_read &reader) : r(reader), count0(reader.lex.count), current0(reader.lex.current) {}

int32_t lookahead::get(int *c) {
    if (const int32_t e = for__lex_getc(r, c)) return e;
    ++read;
    const bool space = *c == ' ' || *c == '\t' || *c == ch_newline;
    if (space && kept_n > 0 && kept[kept_n - 1] == *c) return 0;
    if (kept_n < ring_size) kept[kept_n++] = static_cast<int16_t>(*c);
    else overflow = true;
    return 0;
}

int32_t lookahead::give_back() {
    nml_lexer &x = r.lex;
    // Characters still waiting behind the look-ahead came from the ring: it
    // holds all of them as they were.
    if (x.ungot > 0 || (!overflow && kept_n == read)) return unget(r, read);
    if (overflow) return msg::nml_syntax;
    for (int32_t i = 0; i < kept_n; ++i) x.ring[(current0 + 1 + i) % ring_size] = kept[i];
    x.current = current0;
    x.ungot = kept_n;
    // What came before the look-ahead stays only where nothing read overwrote it.
    const int32_t room = ring_size - read;
    x.count = room <= 0 ? 0 : (count0 < room ? count0 : room);
    return 0;
}

void comment(nml_read &r) {
    LUB &u = *r.u;
    if (!r.eor_delivered && u.lub_a_cur != nullptr) u.lub_a_cur = u.lub_a_buf_limit;
    r.lex.current = r.lex.count = r.lex.ungot = 0;
}

void skip_nml_buffer(nml_read &r) {
    LUB &u = *r.u;
    r.lex.ungot = 0;
    if (!r.internal) {
        if (!r.eor_delivered && u.lub_a_cur != nullptr) u.lub_a_cur = u.lub_a_buf_limit;
        return;
    }
    // An internal file goes on at its next "&", in whichever record that is.
    if (u.lub_a_cur == nullptr || u.lub_recl <= 0) return;
    char *const data_end = u.lub_a_buf + u.lub_internal_size;
    char *const from = r.eor_delivered ? u.lub_a_buf_limit : u.lub_a_cur;
    const auto *at = static_cast<char *>(memchr(from, '&', static_cast<size_t>(data_end - from)));
    if (at == nullptr) {
        // Nothing more: the last record's end.
        const int64_t last = (u.lub_internal_size / u.lub_recl) - 1;
        u.lub_a_rec_start = u.lub_a_buf + (last > 0 ? last : 0) * u.lub_recl;
        u.lub_a_buf_limit = u.lub_a_rec_start + u.lub_recl;
        u.lub_a_cur = u.lub_a_buf_limit;
        u.lub_recnum = (last > 0 ? last : 0) + 2;
        u.lub_maxrec = last >= 0 ? 1 : 0;
        r.eor_delivered = true;
        return;
    }
    const int64_t record = (at - u.lub_a_buf) / u.lub_recl;
    u.lub_a_rec_start = u.lub_a_buf + record * u.lub_recl;
    u.lub_a_buf_limit = u.lub_a_rec_start + u.lub_recl;
    u.lub_a_cur = const_cast<char *>(at);
    u.lub_recnum = record + 2;
    u.lub_maxrec = u.lub_internal_size / u.lub_recl - record;
    r.eor_delivered = false;
}

void return_pushback(nml_read &r) {
    LUB &u = *r.u;
    nml_lexer &x = r.lex;
    char *at = u.lub_a_cur;
    // With the record's end delivered, the position stays at that end: the
    // child goes on with the next record.
    if (!r.eor_delivered && !r.at_end && at != nullptr && u.lub_a_rec_start != nullptr) {
        const char *const start = u.lub_a_rec_start;
        for (int32_t k = x.ungot; k >= 1 && at > start; --k) {
            const int ch = x.ring[(x.current + k) % ring_size];
            if (ch == ch_newline || ch == ch_end) break;   // the rest came from an earlier record
            const bool blank = ch == ' ' || ch == '\t';
            const auto same = [&](char raw) { return raw == ch || (blank && r.internal && raw == '\0'); };
            if (!blank) {
                --at;
            } else {
                while (at > start && same(at[-1])) --at;
            }
        }
    }
    u.lub_a_cur = at;
    x.ungot = x.count = 0;
}

void resume_after_child(nml_read &r) {
    nml_lexer &x = r.lex;
    x.ungot = x.count = 0;
    r.eor_delivered = false;
}

bool in_column_2(const nml_read &r) {
    const LUB &u = *r.u;
    if (r.eor_delivered || u.lub_a_cur == nullptr || u.lub_a_rec_start == nullptr) return false;
    return u.lub_a_cur - r.lex.ungot - u.lub_a_rec_start == 2;
}

int32_t grow_text(nml_read &r, int64_t n) {
    if (n <= r.buf_size) return 0;
    int64_t size = r.buf_size * 2;
    if (size < n) size = n;
    void *block = r.buf;
    if (for__realloc_vm(static_cast<uint64_t>(size), &block, r.buf_size) != 0) return msg::insufficient_vm;
    r.buf = static_cast<char *>(block);
    r.buf_size = size;
    r.tok.text = r.buf;
    return 0;
}

}  // namespace kestle::nml
