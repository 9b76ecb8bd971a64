// A formatted sequential unit on /dev/null, connected by hand the way OPEN
// connects one without RECL= (stream LF records, LIST carriage control,
// RECL 134, line width 80, a buffer of 8192), buffered as FORT_BUFFERED=yes
// makes it or not, with the compile-time options of flags stamped.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace bench {

inline LUB *connect_list_unit(int32_t unit, bool buffered, uint64_t flags) {
    constexpr int64_t record_length = 134, buffer_size = 8192;
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    void *buf = nullptr;
    for__get_vm(buffer_size + 16, 0, &buf);
    memcpy(static_cast<char *>(buf) + buffer_size, "@#3#5#7#9#0#3#5", 16);
    u->lub_fd = open("/dev/null", O_WRONLY);
    u->lub_a_buf = u->lub_a_cur = static_cast<char *>(buf);
    u->lub_buf_size = buffer_size;
    u->lub_recl = record_length;
    u->lub_a_buf_limit = u->lub_a_buf + record_length;
    u->lub_rectype = 6;
    u->lub_layout = 3;
    u->lub_carriage = 2;
    u->lub_line_width = 80;
    u->lub_formatted = 1;
    u->lub_recl_default = 1;
    u->lub_access_sequential = 1;
    u->lub_write_buffered = u->lub_buffered = buffered ? 1 : 0;
    u->lub_connected = 1;
    kestle::stamp_unit_options(*u, flags);
    for__release_lun(unit);
    return u;
}

}  // namespace bench
