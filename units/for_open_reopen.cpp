// OPEN of a connected unit: does the statement mean the connected file?

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"

namespace {

namespace oa = kestle::oa;

bool names_current_file(const open_arg_block &b, const LUB &u) {
    if (b.slot[oa::file] != 0 || u.lub_prompt) return false;
    const auto unit = static_cast<int32_t>(u.lub_unit);
    if (unit == kestle::unit::std_input || unit == kestle::unit::std_output || unit == kestle::unit::std_error)
        return false;
    char var[32];
    std::snprintf(var, sizeof var, "FORT%d", unit);
    return std::getenv(var) == nullptr;
}

}  // namespace

int32_t for__reopen_file(open_arg_block *block, LUB *lub) {
    // Held output reaches the file whatever the OPEN decides.
    if (for__write_output(lub, nullptr, 0) == -1) {
        lub->lub_errno = errno;
        return kestle::msg::write_error;
    }
    if (names_current_file(*block, *lub)) return 0;
    // Only the name is wanted: the resolution works on a copy, so that
    // nothing it stores reaches the connection.
    LUB copy = *lub;
    char name[kestle::file_name::buffer_size];
    int32_t open_needed = 1, positioning = 1;
    name_request rq{block->slot[oa::status],
                    reinterpret_cast<const char *>(static_cast<uintptr_t>(block->slot[oa::file])),
                    block->slot[oa::file_len],
                    reinterpret_cast<const char *>(static_cast<uintptr_t>(block->slot[oa::default_file])),
                    block->slot[oa::default_file_len]};
    if (const int32_t r = for__compute_filename(&copy, &rq, name, &open_needed, &positioning); r != 0) return r;
    const std::string_view current(lub->lub_a_file_name, static_cast<size_t>(lub->lub_file_name_len));
    if (current == std::string_view(name)) return 0;
    // The OPEN still holds the unit: its statement block, its active mark and
    // the lock block it holds it by outlive the old connection.
    io_block *held = lub->lub_a_io_block;
    aio_ctl *lock = lub->lub_a_aio_ctl;
    const uint8_t active = lub->lub_stmt_active;
    lub->lub_closing = 0;
    const int32_t c = for__close_default(lub, 0);
    lub->lub_a_io_block = held;
    lub->lub_a_aio_ctl = lock;
    lub->lub_stmt_active = active;
    return c != 0 ? c : -1;
}
