// Namelist READ statements on a unit connected by hand to a file holding a
// given text, as in the list-directed READ tests.
#pragma once

#include <cstdint>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/group.h"
#include "tests/kit/io.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/listnml/lis_unit.h"

namespace nml_read {

namespace cf = kestle::cf;

// The statements below use this unit unless told otherwise, and Input connects the same one, so an
// Input has to exist before a read on it.
inline constexpr int32_t unit = 10;
inline constexpr uint64_t standard = lis_test::standard;
inline constexpr uint64_t iostat = cf::err_handled | cf::end_handled;
inline constexpr uint64_t exact_case = cf::bit(5);

// Members are initialised in the order written: path calls dir.file, so dir must stay above it.
struct Input {
    kit::TempDir dir;
    std::string path = dir.file("in.nml");
    LUB *lub = nullptr;
    // The text is written before the unit is connected, so the unit opens on a file that already
    // holds it. lub is null when the connection fails; nothing here checks that.
    explicit Input(const std::string &text, uint64_t options = standard) {
        kit::write_file(path, text);
        lub = lis_test::open_unit(unit, path, {.options = options});
    }
};

// A fresh IoBlock per call keeps one statement's state out of the next.
inline int32_t read(uint64_t flags, const kit::Group &g, int32_t on = unit) {
    kit::IoBlock blk;
    return for_read_seq_nml(blk, on, flags, g.items(), g.args());
}
// The key-list bit is added here, so callers pass flags without it.
inline int32_t read(uint64_t flags, const kit::Group &g, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return for_read_seq_nml(blk, unit, flags | kit::flags({cf::has_key_list}), g.items(), g.args(), keys.desc(),
                            keys.args());
}
inline int32_t read_internal(uint64_t flags, const kit::Group &g) {
    kit::IoBlock blk;
    return for_read_int_nml(blk, flags, g.items(), g.args());
}

}  // namespace nml_read
