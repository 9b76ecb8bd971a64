// Asynchronous statements as compiled code makes them: each asynchronous
// READ or WRITE becomes a routine of its own, a C function that takes the
// address of the unit number (the statement flags follow it) and runs the
// whole statement through the ordinary entries.  The kit's routine runs the
// statement that the test handed to the launch, so that one routine serves
// every test; the statements on a unit are taken in launch order.
#pragma once

#include <cstdint>
#include <functional>

#include "kestle/types/aio_ctl.h"
#include "kestle/types/control_flags.h"

namespace kit {

// One statement: given the unit and its control_flags, it calls the entries
// (for_write_seq, for_read_seq_lis, ...) and returns the statement's result.
using AsyncStatement = std::function<int32_t(int32_t unit, uint64_t control_flags)>;

// control_flags of the statement inside the routine: ERR= or IOSTAT= make
// bit 0, END= (or IOSTAT=) bit 1, EOR= (or IOSTAT=) bit 21.
inline uint64_t async_statement_flags(int32_t aio_flags) {
    namespace aio = kestle::aio;
    uint64_t f = 0;
    if ((aio_flags & (aio::stmt_err | aio::stmt_iostat)) != 0) f |= kestle::cf::err_handled;
    if ((aio_flags & (aio::stmt_end | aio::stmt_iostat)) != 0) f |= kestle::cf::end_handled;
    if ((aio_flags & (aio::stmt_eor | aio::stmt_iostat)) != 0) f |= kestle::cf::eor_handled;
    return f;
}

// The flags word of for_asynchronous for variables of these sizes (bytes).
inline int32_t async_flags(int32_t bits, int iostat_bytes = 4, int id_bytes = 4) {
    auto code = [](int n) { return n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3; };
    return bits | (code(iostat_bytes) << kestle::aio::stmt_iostat_size_shift) |
           (code(id_bytes) << kestle::aio::stmt_id_size_shift);
}

// The routine compiled code would pass: it runs the next statement handed
// to async_launch.
extern "C" int32_t kit_async_routine(int32_t *unit_and_flags);

// for_asynchronous(kit_async_routine, unit, id, iostat, flags[, iomsg, len])
// running the statement.  Launches through the kit are one at a time, so
// that each routine finds its own statement.
int32_t async_launch(int32_t unit, AsyncStatement statement, void *id, void *iostat, int32_t flags,
                     char *iomsg = nullptr, int64_t iomsg_len = 0);

}  // namespace kit
