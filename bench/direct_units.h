// What the direct-access benchmarks share: units opened by OPEN with a
// specifier list as compiled code lays it out, on files in the temporary
// directory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"

namespace bench_direct {

inline std::string temp_file(const std::string &name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestle-direct-bench-" + name;
}

// A specifier list of character values and integer values.
struct KeyList {
    std::vector<uint8_t> desc;
    std::vector<uint64_t> args;
    std::vector<std::string> texts;
    KeyList() { texts.reserve(8); }
    void chars(uint8_t kw, const std::string &text) {
        texts.push_back(text);
        desc.insert(desc.end(), {static_cast<uint8_t>(tc_char), static_cast<uint8_t>(pc_len_ref), kw, 0});
        args.push_back(texts.back().size());
        args.push_back(reinterpret_cast<uintptr_t>(texts.back().data()));
    }
    void value(uint8_t kw, int64_t v) {
        desc.insert(desc.end(), {static_cast<uint8_t>(tc_int4), static_cast<uint8_t>(pc_value), kw, 0});
        args.push_back(static_cast<uint64_t>(v));
    }
};

// OPEN (unit, FILE=path, ACCESS='DIRECT', FORM=form, STATUS='REPLACE', RECL=recl).
inline void open_direct(int32_t unit, const std::string &path, const char *form, int64_t recl) {
    KeyList k;
    k.chars(kw_file, path);
    k.chars(kw_access, "DIRECT");
    k.chars(kw_form, form);
    k.chars(kw_status, "REPLACE");
    k.value(kw_recl, recl);
    k.desc.insert(k.desc.end(), {1, 0});
    io_block blk{};
    if (for_open(&blk, unit, kestle::cf::err_handled, k.desc.data(), k.args.data()) != 0) std::abort();
}

inline void close_unit(int32_t unit) {
    const uint8_t end[] = {1, 0};
    io_block blk{};
    for_close(&blk, unit, kestle::cf::err_handled, end, nullptr);
}

}  // namespace bench_direct
