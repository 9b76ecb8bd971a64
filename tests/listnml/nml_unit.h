// Namelist statements for the namelist tests, on units connected by hand as
// in the list-directed tests (tests/listnml/lis_unit.h).
#pragma once

#include <cstdint>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/group.h"
#include "tests/kit/io.h"
#include "tests/kit/transfer_keys.h"
#include "tests/listnml/lis_unit.h"

namespace nml_test {

using lis_test::standard;

inline std::string blanks(size_t n) { return std::string(n, ' '); }
// len must be at least text.size(): the subtraction is unsigned, and a smaller len would wrap to a
// huge count. With "ab" and 5 the result is "ab" and three blanks.
inline std::string padded(const std::string &text, size_t len) { return text + blanks(len - text.size()); }

// control_flags bits of namelist output.
inline constexpr uint64_t exact_case = kestle::cf::bit(5);
inline constexpr uint64_t names_only = kestle::cf::bit(6);

// The control block belongs to the caller, unlike in the READ helpers, so a test can still use it
// after the statement.
inline int32_t write(kit::IoBlock &blk, int32_t unit, uint64_t flags, const kit::Group &g) {
    return for_write_seq_nml(blk, unit, flags, g.items(), g.args());
}
// The key-list bit announces the two trailing arguments; it is set here so that flags and
// arguments cannot disagree.
inline int32_t write(kit::IoBlock &blk, int32_t unit, uint64_t flags, const kit::Group &g, kit::TransferKeys &keys) {
    return for_write_seq_nml(blk, unit, flags | kit::flags({kestle::cf::has_key_list}), g.items(), g.args(),
                             keys.desc(), keys.args());
}
inline int32_t write_internal(kit::IoBlock &blk, uint64_t flags, const kit::Group &g) {
    return for_write_int_nml(blk, flags, g.items(), g.args());
}
// As for the external WRITE with keys, the bit and the key arguments are always passed together.
inline int32_t write_internal(kit::IoBlock &blk, uint64_t flags, const kit::Group &g, kit::TransferKeys &keys) {
    return for_write_int_nml(blk, flags | kit::flags({kestle::cf::has_key_list}), g.items(), g.args(), keys.desc(),
                             keys.args());
}

}  // namespace nml_test
