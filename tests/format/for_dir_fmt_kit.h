// Formatted direct READ, WRITE and REWRITE as compiled code calls them,
// with character formats that the statement compiles, on units connected
// by OPEN (tests/records/direct_units.h, FORM='FORMATTED', RECL in bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/records/direct_units.h"

namespace dfmt {

using namespace direct_test;

inline Open formatted(const std::string &path, int64_t recl) {
    Open o;
    o.file = path;
    o.form = "FORMATTED";
    o.recl = recl;
    return o;
}

inline int32_t write_rec(int32_t unit, int64_t rec, kit::Items &items, const char *format, uint64_t flags = iostat) {
    const kit::CharFormat f(format);
    kit::IoBlock blk;
    return for_write_dir_fmt(blk, unit, flags | cf::char_format, items.items(), items.args(), rec, f.get());
}

inline int32_t read_rec(int32_t unit, int64_t rec, kit::Items &items, const char *format,
                        uint64_t flags = iostat_end) {
    const kit::CharFormat f(format);
    kit::IoBlock blk;
    return for_read_dir_fmt(blk, unit, flags | cf::char_format, items.items(), items.args(), rec, f.get());
}

inline int32_t rewrite(int32_t unit, kit::Items &items, const char *format, uint64_t flags = iostat) {
    const kit::CharFormat f(format);
    kit::IoBlock blk;
    return for_rewrite_fmt(blk, unit, flags | cf::char_format, items.items(), items.args(), f.get());
}

// One character value, which must outlive the items, and the end of the
// statement.
inline kit::Items text(const char *s) {
    kit::Items it;
    it.chars(s, static_cast<int64_t>(strlen(s))).end();
    return it;
}

inline std::string blanks(size_t n) { return std::string(n, ' '); }

}  // namespace dfmt
