// List-directed READ statements on a unit connected by hand to a file
// holding a given text, the way the default OPEN connects a formatted
// sequential unit to an existing file.
#pragma once

#include <cstdint>
#include <string>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/listnml/lis_unit.h"

namespace lis_read {

namespace cf = kestle::cf;

inline constexpr int32_t unit = 10;
inline constexpr uint64_t iostat = cf::err_handled | cf::end_handled;
inline constexpr uint64_t standard = lis_test::standard;
// Bits 31 and 37: numbers and T or F are refused where they do not belong.
inline constexpr uint64_t strict = cf::upper_valid | cf::list_input_option;

struct Input {
    kit::TempDir dir;
    std::string path = dir.file("in.txt");
    LUB *lub = nullptr;
    explicit Input(const std::string &text, uint64_t options = standard) {
        kit::write_file(path, text);
        lub = lis_test::open_unit(unit, path, {.options = options});
    }
};

inline int32_t read(uint64_t flags, kit::Items &items) {
    kit::IoBlock blk;
    return for_read_seq_lis(blk, unit, flags, items.items(), items.args());
}

inline int32_t read_internal(uint64_t flags, kit::Items &items) {
    kit::IoBlock blk;
    return for_read_int_lis(blk, flags, items.items(), items.args());
}

}  // namespace lis_read
