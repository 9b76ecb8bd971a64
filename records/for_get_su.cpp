// Long records of the default unformatted layout, read piecewise: the data
// of a record too long for the buffer goes from the file straight into the
// items, subrecord after subrecord, or refills the buffer part by part.
//
// The record bytes left count the current subrecord's data not yet taken;
// between calls the count is negative while further subrecords follow.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/input_layer.h"

namespace {

using namespace kestle;
using namespace kestle::records;
using namespace kestle::records::input;

// Takes n bytes of the record into dest (null: passes over them): the
// unconsumed bytes of the buffer first, then the file's.
int32_t take(LUB &u, char *dest, int64_t n, int64_t *taken) {
    *taken = 0;
    char *const cur = u.lub_a_cur, *const end = u.lub_a_data_end;
    if (u.lub_read_ahead && cur != nullptr && end != nullptr && cur < end) {
        const int64_t c = n < end - cur ? n : end - cur;
        if (dest != nullptr) memcpy(dest, cur, static_cast<size_t>(c));
        u.lub_a_cur = cur + c;
        u.lub_readahead = end - u.lub_a_cur;
        *taken = c;
    }
    if (*taken == n) return 0;
    drop(u);
    const int64_t rest = n - *taken;
    if (dest == nullptr) {
        if (const int32_t r = skip_file_bytes(u, rest)) return r;
        *taken = n;
        return 0;
    }
    int64_t done = 0;
    const int32_t r = read_straight(u, dest + *taken, rest, &done);
    *taken += done;
    return r;
}

struct subrecord {
    int64_t left;
    bool continued;
};

// The trailing word of the subrecord just used up and the leading word of
// the next one.
int32_t next_subrecord(LUB &u, subrecord &s, bool trailing) {
    char words[8];
    const int64_t n = trailing ? 8 : 4;
    int64_t got = 0;
    if (const int32_t r = take(u, words, n, &got)) return r;
    if (got == 0) return end_of_file(u);
    if (got < n) return msg::read_error;
    const int32_t word = length_word(u, words + n - 4);
    if (word == INT32_MIN) return msg::read_error;
    const int64_t length = word < 0 ? -static_cast<int64_t>(word) : word;
    const int64_t here = u.lub_read_ahead ? u.lub_a_data_end - u.lub_a_cur : 0;
    if (const int32_t r = check_length(u, length, subrecord_max, here)) return r;
    s.left = length;
    s.continued = word < 0;
    return 0;
}

// Whatever the buffer still holds after the record stays for the next one.
void record_done(LUB &u) {
    if (u.lub_read_ahead && u.lub_a_cur != nullptr && u.lub_a_cur < u.lub_a_data_end)
        u.lub_a_next_rec = u.lub_a_buf_limit = u.lub_a_cur;
    else
        drop(u);
    u.lub_rec_left = 0;
    u.lub_subrec_continued = 0;
    set_partial_read(u, false);
}

// The rest of the record passed over: its subrecords' data and words.
int32_t skip_rest(LUB &u, subrecord s) {
    for (;;) {
        int64_t got = 0;
        if (const int32_t r = take(u, nullptr, s.left + 4, &got)) return r;
        if (!s.continued) break;
        if (const int32_t r = next_subrecord(u, s, false)) return r == msg::eof_during_read ? msg::read_error : r;
    }
    record_done(u);
    return 0;
}

subrecord current(LUB &u) {
    subrecord s{u.lub_rec_left, u.lub_subrec_continued != 0};
    if (s.left < 0) {
        s.left = -s.left;
        s.continued = true;
    }
    return s;
}

void keep(LUB &u, const subrecord &s) {
    u.lub_subrec_continued = s.continued ? 1 : 0;
    u.lub_rec_left = s.continued ? -s.left : s.left;
}

}  // namespace

int32_t for__get_su_fields(LUB *lub, char *dest, int64_t n) {
    LUB &u = *lub;
    subrecord s = current(u);
    if (dest == nullptr) return skip_rest(u, s);
    int32_t r = 0;
    int64_t total = 0;
    while (n > 0) {
        set_partial_read(u, true);
        if (s.left == 0) {
            // More is wanted than the record holds.
            if (!s.continued) {
                r = msg::too_much_data;
                break;
            }
            if ((r = next_subrecord(u, s, true)) != 0) break;
            continue;
        }
        const int64_t k = s.left < n ? s.left : n;
        int64_t got = 0;
        r = take(u, dest, k, &got);
        dest += got;
        n -= got;
        s.left -= got;
        total += got;
        if (r == 0 && got < k) r = total == 0 ? end_of_file(u) : msg::read_error;
        if (r != 0) break;
    }
    keep(u, s);
    if (r == 0 && s.left == 0 && !s.continued) set_partial_read(u, false);
    return r;
}

int32_t for__get_more_fields(LUB *lub) {
    LUB &u = *lub;
    set_partial_read(u, false);
    char *const buf = u.lub_a_buf;
    // What the buffer still holds of the record comes first.
    int64_t kept = 0;
    if (u.lub_read_ahead && u.lub_a_cur != nullptr && u.lub_a_cur < u.lub_a_data_end) {
        kept = u.lub_a_data_end - u.lub_a_cur;
        memmove(buf, u.lub_a_cur, static_cast<size_t>(kept));
        u.lub_buf_file_pos += u.lub_a_cur - buf;
    } else {
        drop(u);
    }
    int64_t got = 0;
    if (const int32_t r = read_some(u, buf + kept, u.lub_buf_size - kept, &got)) return r;
    if (kept + got == 0) return end_of_file(u);
    u.lub_read_ahead = 1;
    u.lub_a_cur = buf;
    u.lub_a_data_end = buf + kept + got;
    u.lub_readahead = kept + got;
    const int64_t left = u.lub_rec_left < 0 ? -u.lub_rec_left : u.lub_rec_left;
    if (left > u.lub_buf_size - 4 || left >= kept + got) {
        u.lub_a_buf_limit = u.lub_a_data_end;
        u.lub_a_next_rec = nullptr;
    } else {
        u.lub_a_buf_limit = buf + left;
        u.lub_a_next_rec = u.lub_a_buf_limit + 4 <= u.lub_a_data_end ? u.lub_a_buf_limit + 4 : nullptr;
    }
    return 0;
}
