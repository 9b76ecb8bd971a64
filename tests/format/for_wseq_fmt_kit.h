// Formatted sequential WRITE statements as compiled code makes them, on
// units connected by hand the way the default OPEN connects a formatted
// sequential unit: stream LF records with LIST carriage control, a record
// length of 133 + 1 (the terminator) that may grow, an 8192-byte buffer.
#pragma once

#include <cstdint>
#include <string>

#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace wfmt {

namespace cf = kestle::cf;

inline constexpr int32_t unit = 10;
inline constexpr uint64_t iostat = cf::err_handled;

// Children print their messages without a traceback.
inline kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

inline kit::Connection default_connection(const std::string &path, bool buffered = false) {
    return {.name = path, .recl = 134, .buffer = 8192, .rectype = 6, .carriage = 2, .buffered = buffered,
            .recl_default = true};
}

// One statement: the entry's call only (its items end with type code 1 or 2).
inline int32_t write(io_block *blk, int32_t u, uint64_t flags, kit::Items &items, const void *format) {
    return for_write_seq_fmt(blk, u, flags, items.items(), items.args(), format);
}
inline int32_t write(int32_t u, uint64_t flags, kit::Items &items, const void *format) {
    kit::IoBlock blk;
    return write(blk, u, flags, items, format);
}
// A character format, compiled by the statement.
inline int32_t write(int32_t u, uint64_t flags, kit::Items &items, const kit::CharFormat &format) {
    return write(u, flags | cf::char_format, items, format.get());
}
inline int32_t write(int32_t u, uint64_t flags, kit::Items &items, kit::Format &format) {
    return write(u, flags, items, format.data());
}

// A unit on a file of its own in the test's directory.
struct File {
    kit::TempDir dir;
    std::string path = dir.file("out.txt");
    LUB *lub;
    explicit File(bool buffered = false) : lub(kit::connect_unit(unit, default_connection(path, buffered))) {}
    std::string text() const { return kit::read_file(path); }
};

}  // namespace wfmt
