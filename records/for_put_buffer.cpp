// The record buffer between records: growing a record (and, when needed,
// the buffer under it), and giving back input read ahead before the unit
// writes or moves.

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/record_layer.h"

namespace kestle::records {
namespace {

// Every position the unit keeps in its record buffer, so that a moved
// buffer takes them all along.
char **buffer_positions(LUB &u, int i) {
    char **const all[] = {&u.lub_a_cur,      &u.lub_a_rec_start, &u.lub_a_buf_limit, &u.lub_a_line_start,
                          &u.lub_a_rec_end,  &u.lub_a_next_rec,  &u.lub_a_data_end,  &u.lub_a_data_start,
                          &u.lub_a_direct_mark};
    return i < static_cast<int>(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}

}  // namespace

int32_t grow_buffer(LUB &u, int64_t grow) {
    // A position that X or T left past the buffer's end moves along too, so
    // that the record still reaches it; positions saturate, as the format
    // interpreter's do.
    const uintptr_t old_start = reinterpret_cast<uintptr_t>(u.lub_a_buf);
    uintptr_t offsets[16];
    bool moves[16];
    for (int i = 0; char **p = buffer_positions(u, i); ++i) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(*p);
        moves[i] = *p != nullptr && a >= old_start;
        offsets[i] = a - old_start;
    }
    if (grow > INT64_MAX - guard_bytes - u.lub_buf_size) return msg::insufficient_vm;
    const int64_t size = u.lub_buf_size + grow;
    void *block = u.lub_a_buf;
    if (for__realloc_vm(static_cast<uint64_t>(size + guard_bytes), &block, u.lub_buf_size + guard_bytes) != 0)
        return msg::insufficient_vm;
    u.lub_a_buf = static_cast<char *>(block);
    u.lub_buf_size = size;
    write_guard(u.lub_a_buf, size);
    const uintptr_t new_start = reinterpret_cast<uintptr_t>(u.lub_a_buf);
    for (int i = 0; char **p = buffer_positions(u, i); ++i)
        if (moves[i])
            *p = reinterpret_cast<char *>(offsets[i] > UINTPTR_MAX - new_start ? UINTPTR_MAX : new_start + offsets[i]);
    return 0;
}

}  // namespace kestle::records

namespace {

using namespace kestle;
using namespace kestle::records;

int64_t round_up4(int64_t v) { return (v + 3) & ~int64_t{3}; }

// The record's growth within the unit's maximum (its data length and
// record overhead, when the data length was given): the growth is cut to
// the maximum, never below what is needed; 66 when even that passes it.
int32_t cap_growth(const LUB &u, int64_t need, int64_t &grow) {
    if (u.lub_recl_bytes == 0) return 0;
    const int64_t most = u.lub_recl_bytes + u.lub_rec_overhead;
    const int64_t limit = u.lub_a_buf_limit - u.lub_a_buf;
    if (u.lub_recl + need > most) {
        // A unit without a growing buffer may still use the buffer it has.
        return u.lub_virtual_recl || limit + need > u.lub_buf_size ? msg::output_overflows_record : 0;
    }
    if (u.lub_recl + grow > most && (u.lub_virtual_recl || limit + grow > u.lub_buf_size)) grow = most - u.lub_recl;
    return 0;
}

}  // namespace

int32_t for__adjust_buffer(LUB *lub, int64_t need, int64_t minimum) {
    LUB &u = *lub;
    if ((!u.lub_virtual_recl && !u.lub_recl_default) || u.lub_rectype == rt_fixed || u.lub_rectype == rt_segmented ||
        u.lub_a_buf == nullptr || need < 0)
        return msg::insufficient_vm;
    int64_t grow = need > minimum ? need : minimum;
    if (u.lub_unformatted && u.lub_recl_units4) {
        need = round_up4(need);
        grow = round_up4(grow);
    }
    if (const int32_t r = cap_growth(u, need, grow)) return r;
    const int64_t limit = u.lub_a_buf_limit - u.lub_a_buf;
    if (limit + grow > u.lub_buf_size) {
        if (limit + need <= u.lub_buf_size) grow = need;
        else if (const int32_t r = grow_buffer(u, grow)) return r;
    }
    u.lub_recl += grow;
    u.lub_a_buf_limit += grow;
    if (!u.lub_virtual_recl) u.lub_recl_spec += (u.lub_unformatted && u.lub_recl_units4) ? grow / 4 : grow;
    if (u.lub_formatted) {
        char *from = u.lub_a_rec_end != nullptr ? u.lub_a_rec_end : u.lub_a_cur;
        if (from != nullptr && from < u.lub_a_buf_limit)
            memset(from, ' ', static_cast<size_t>(u.lub_a_buf_limit - from));
    }
    return 0;
}

namespace kestle::records {

int32_t room_after_record(LUB &u, char *&s, int64_t n, int64_t extra) {
    const int64_t at = s - u.lub_a_buf;
    if (at + n + extra <= u.lub_buf_size) return 0;
    const int64_t over = at + n + extra - (u.lub_a_buf_limit - u.lub_a_buf);
    if (for__adjust_buffer(&u, over > extra ? over : extra, 512) != 0) return msg::output_overflows_record;
    s = u.lub_a_buf + at;
    return at + n + extra <= u.lub_buf_size ? 0 : msg::output_overflows_record;
}

}  // namespace kestle::records

namespace {

// The bytes read ahead and not consumed.  A record that was read is
// consumed up to the next-record mark, so the rest of the read-ahead lies
// between the mark and the read-ahead end; without a usable mark the
// reader's own count stands.
int64_t unconsumed(LUB &u) {
    if (u.lub_rectype == rt_stream)
        return u.lub_read_ahead ? u.lub_a_buf_limit - u.lub_a_cur : u.lub_readahead;
    int32_t flags[8] = {};
    char *end = nullptr;
    const bool consistent = for__characterize_LUB_buffer(&u, 0, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4],
                                                         &flags[5], &flags[6], &flags[7], &end) == 0;
    if (consistent && u.lub_a_next_rec != nullptr && u.lub_a_data_end != nullptr && u.lub_a_next_rec > u.lub_a_buf &&
        u.lub_a_next_rec <= u.lub_a_data_end)
        return u.lub_a_data_end - u.lub_a_next_rec;
    return u.lub_readahead > 0 ? u.lub_readahead : 0;
}

void drop_readahead(LUB &u) {
    u.lub_read_ahead = 0;
    u.lub_a_next_rec = nullptr;
    u.lub_a_cur = nullptr;
    u.lub_readahead = 0;
    u.lub_a_data_end = nullptr;
    u.lub_a_buf_limit = u.lub_a_buf;
}

}  // namespace

int32_t for__flush_readahead(LUB *lub, int64_t extra) {
    LUB &u = *lub;
    if (!u.lub_read_ahead && extra == 0) return 0;
    const int64_t back = unconsumed(u);
    if (!u.lub_seekable) {
        drop_readahead(u);
        return 0;
    }
    const int fd = static_cast<int>(u.lub_fd);
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const off_t there = here < 0 ? -1 : lseek(fd, extra - back, SEEK_CUR);
    if (there < 0) {
        u.lub_errno = errno;
        if (here >= 0) lseek(fd, here, SEEK_SET);
        return msg::write_error;
    }
    // The unit's positions are the file's logical position now.
    u.lub_buf_file_pos = u.lub_file_pos = there;
    drop_readahead(u);
    return 0;
}
