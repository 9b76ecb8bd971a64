// The analysis of a unit's input buffer: whether its read positions tell a
// consistent story, and where the bytes read ahead and not consumed begin
// and end.  Giving read-ahead back and the EOF function build on it.

#include <cstdint>
#include <initializer_list>

#include "kestle/records.h"
#include "records/record_layer.h"

namespace {

using namespace kestle::records;

// The counts a reader may leave: no more than the buffer, and below the
// 24-bit bound of the old bookkeeping.
constexpr int64_t count_bound = 16777215;

void put(int32_t *out, bool v) {
    if (out != nullptr) *out = v ? 1 : 0;
}

// The terminator that ends a terminated record (LF, or CR for stream CR),
// 0 for the other record types.
char terminator(uint8_t rectype) {
    if (rectype == rt_stream_cr) return '\r';
    if (rectype == rt_stream_lf || rectype == rt_stream_crlf) return '\n';
    return 0;
}

// The read-ahead end closes real input: its last byte is the terminator of
// a terminated record, or, on other records, not a byte a buffer holds
// before anything was read into it.
bool real_input(const LUB &u, const char *b, const char *e, const char *end) {
    if (end == nullptr || end <= b || end > e) return false;
    const char last = end[-1];
    if (const char t = terminator(u.lub_rectype)) return last == t;
    return last != '#' && last != 'W' && last != '\0';
}

}  // namespace

int32_t for__characterize_LUB_buffer(LUB *lub, int64_t, int32_t *has_buffer, int32_t *from_current,
                                     int32_t *ends_at_limit, int32_t *mark_before_current,
                                     int32_t *end_before_current, int32_t *count_lines_up, int32_t *real_end,
                                     int32_t *mark_inside, char **lined_up_end) {
    const LUB &u = *lub;
    const char *const b = u.lub_a_buf;
    const char *const e = b != nullptr ? b + u.lub_buf_size : nullptr;
    const char *const cur = u.lub_a_cur, *const lim = u.lub_a_buf_limit;
    const char *const mark = u.lub_a_next_rec, *const end = u.lub_a_data_end;
    const int64_t count = u.lub_readahead;

    auto inside = [&](const char *p) { return p == nullptr || (b != nullptr && p >= b && p <= e); };
    bool consistent = inside(cur) && inside(lim) && inside(mark) && inside(end);
    if (count < 0 || count >= count_bound || (b != nullptr && count > u.lub_buf_size)) consistent = false;
    if (lim != nullptr && cur != nullptr && lim < cur) consistent = false;

    // The end (the buffer end, the read-ahead end or the record limit) that
    // lies count bytes after p, or null.
    auto end_after = [&](const char *p) -> const char * {
        if (p == nullptr || !consistent) return nullptr;
        for (const char *candidate : {end, lim, e})
            if (candidate != nullptr && candidate - p == count) return candidate;
        return nullptr;
    };
    const char *lined = end_after(cur);
    put(from_current, lined != nullptr);
    if (lined == nullptr) lined = end_after(mark);

    put(has_buffer, b != nullptr);
    put(ends_at_limit, end != nullptr && end == lim);
    put(mark_before_current, mark != nullptr && cur != nullptr && mark < cur);
    put(end_before_current, end != nullptr && cur != nullptr && end < cur);
    put(count_lines_up, lined != nullptr);
    put(real_end, consistent && real_input(u, b, e, end));
    put(mark_inside, mark != nullptr && b != nullptr && mark > b && mark < e);
    if (lined_up_end != nullptr) *lined_up_end = const_cast<char *>(lined);
    return consistent ? 0 : 1;
}
