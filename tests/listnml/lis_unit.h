// Units and statements for the list-directed tests.  A unit is connected by
// hand the way OPEN connects a formatted sequential unit: the record length
// grows by the terminator (and the 5 bytes of room of FORTRAN carriage
// control), the list line width is RECL when RECL= was given and otherwise
// 80 (FORTRAN: 85), FORT_FMT_NO_WRAP_MARGIN sets the no-wrap bit,
// FORT_BUFFERED makes the unit buffered, and the compile-time options of
// the OPEN's control_flags are stamped into the unit.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/lub.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"

namespace lis_test {

struct Open {
    int64_t recl = 0;          // RECL= in data bytes; 0: not given (133)
    uint8_t rectype = 6;       // stream LF, the default of a formatted sequential file
    uint8_t carriage = 2;      // LIST
    bool stream = false;       // ACCESS='STREAM'
    bool buffered = false;     // FORT_BUFFERED=yes
    bool no_wrap = false;      // FORT_FMT_NO_WRAP_MARGIN=yes
    int64_t buffer = 8192;
    uint64_t options = 0;      // control_flags of the OPEN statement
    int fd = -1;               // a descriptor to adopt; -1: the file opened read-write
};

inline LUB *open_unit(int32_t unit, const std::string &path, const Open &o = {}) {
    const bool defaulted = o.recl == 0;
    int64_t recl = defaulted ? 133 : o.recl;
    if (o.carriage != 3 && o.rectype != 1) recl += o.carriage == 1 ? 6 : 1;
    LUB *u = kit::connect_unit(unit, {.name = path,
                                      .fd = o.fd,
                                      .recl = recl,
                                      .buffer = o.buffer,
                                      .rectype = o.rectype,
                                      .carriage = o.carriage,
                                      .stream = o.stream,
                                      .buffered = o.buffered,
                                      .recl_default = defaulted});
    if (u == nullptr) return nullptr;
    kestle::stamp_unit_options(*u, o.options);
    if (o.no_wrap) u->lub_no_wrap = 1;
    const bool dialect = (o.options & kestle::cf::compat_dialect) != 0;
    const int64_t width = !defaulted ? recl : o.carriage == 1 ? (o.rectype == 1 ? 81 : 85) : 80;
    u->lub_line_width = width - (dialect ? 1 : 0);
    return u;
}

// The standard-semantics mode, as most tests run.
inline constexpr uint64_t standard = kestle::cf::standard_semantics;

inline int32_t write(kit::IoBlock &blk, int32_t unit, uint64_t flags, kit::Items &items) {
    return for_write_seq_lis(blk, unit, flags, items.items(), items.args());
}
inline int32_t write(kit::IoBlock &blk, int32_t unit, uint64_t flags, kit::Items &items, kit::TransferKeys &keys) {
    return for_write_seq_lis(blk, unit, flags | kit::flags({kestle::cf::has_key_list}), items.items(), items.args(),
                             keys.desc(), keys.args());
}
inline int32_t write_internal(kit::IoBlock &blk, uint64_t flags, kit::Items &items) {
    return for_write_int_lis(blk, flags, items.items(), items.args());
}
inline int32_t write_internal(kit::IoBlock &blk, uint64_t flags, kit::Items &items, kit::TransferKeys &keys) {
    return for_write_int_lis(blk, flags | kit::flags({kestle::cf::has_key_list}), items.items(), items.args(),
                             keys.desc(), keys.args());
}

}  // namespace lis_test
