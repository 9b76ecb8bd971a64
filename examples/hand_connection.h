// A unit connected by hand the way the default OPEN connects a formatted
// sequential unit, for the programs that write through units before OPEN
// and the default connection exist: stream LF records with LIST carriage
// control, a record length of 133 characters and the terminator that may
// grow, an 8192-byte buffer (held records when buffered, as FORT_BUFFERED=yes
// makes it), the unit's ISB and its open-file entry.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace hand {

inline void *heap(int64_t n) {
    void *p = nullptr;
    for__get_vm(n, 0, &p);
    return p;
}

inline void connect_formatted(int32_t unit, const char *name, int fd, bool buffered = false) {
    constexpr int64_t record_length = 134, buffer_size = 8192;
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    const size_t n = strlen(name);
    char *copy = static_cast<char *>(heap(static_cast<int64_t>(n) + 1));
    memcpy(copy, name, n + 1);
    u->lub_a_file_name = copy;
    u->lub_file_name_len = static_cast<int16_t>(n);
    u->lub_fd = fd;
    char *buf = static_cast<char *>(heap(buffer_size + 16));
    memcpy(buf + buffer_size, "@#3#5#7#9#0#3#5", 16);
    u->lub_a_buf = u->lub_a_cur = u->lub_a_data_end = buf;
    u->lub_buf_size = buffer_size;
    u->lub_recl = u->lub_recl_spec = record_length;
    u->lub_a_buf_limit = buf + record_length;
    u->lub_recl_default = 1;
    u->lub_recnum = 1;
    u->lub_rectype = 6;
    u->lub_layout = 3;
    u->lub_carriage = 2;
    u->lub_formatted = 1;
    u->lub_access_sequential = 1;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    void *isb = heap(kestle::isb::block_size);
    memset(isb, 0, kestle::isb::block_size);
    u->lub_a_fmt_isb = static_cast<ISB *>(isb);
    u->lub_a_fmt_isb->isb_a_lub = u;
    u->lub_a_ldir_isb = static_cast<ldir_isb *>(isb);
    u->lub_connected = 1;
    for__add_to_lf_table(u);
    for__release_lun(unit);
}

}  // namespace hand
