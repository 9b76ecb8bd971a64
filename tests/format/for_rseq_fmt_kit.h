// Formatted sequential READ statements as compiled code makes them, on
// units connected by hand the way the default OPEN connects a formatted
// sequential unit to an existing file: stream LF records with LIST carriage
// control, a record length of 133 + 1 that may grow, an 8192-byte buffer,
// BLANK='NULL', and PAD='YES' in standard-semantics mode (the older rules
// leave PAD off).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/units.h"

namespace rfmt {

namespace cf = kestle::cf;

inline constexpr int32_t unit = 10;
// IOSTAT= handles every condition; END= and EOR= alone are their bits.
inline constexpr uint64_t iostat = cf::err_handled | cf::end_handled | cf::eor_handled;
inline constexpr uint64_t standard = cf::standard_semantics;
inline constexpr uint64_t advance = cf::bit(19);   // the first item is the ADVANCE= value
inline constexpr uint64_t size = cf::bit(20);      // then the SIZE= variable

struct Mode {
    bool standard = true;    // standard-semantics mode of the connection
    bool pad = true;         // PAD='YES' (in force only in standard-semantics mode)
    bool blank_null = true;
};

inline kit::Connection default_connection(const std::string &path) {
    return {.name = path, .recl = 134, .buffer = 8192, .rectype = 6, .carriage = 2, .recl_default = true};
}

// The modes OPEN gives a formatted unit it connects.
inline LUB *formatted_unit(LUB *u, Mode m = {}) {
    if (u == nullptr) return u;
    u->lub_std_semantics = m.standard ? 1 : 0;
    u->lub_pad_yes = m.standard && m.pad ? 1 : 0;
    u->lub_blank_null = m.blank_null ? 1 : 0;
    return u;
}

// A unit on a file of its own holding the text.
struct Input {
    kit::TempDir dir;
    std::string path = dir.file("in.txt");
    LUB *lub = nullptr;
    explicit Input(const std::string &text, Mode m = {}, int32_t u = unit) {
        kit::write_file(path, text);
        lub = formatted_unit(kit::connect_unit(u, default_connection(path)), m);
    }
    explicit Input(const std::string &text, const kit::Connection &c, Mode m = {}, int32_t u = unit) {
        kit::write_file(path, text);
        kit::Connection with_name = c;
        with_name.name = path;
        lub = formatted_unit(kit::connect_unit(u, with_name), m);
    }
};

// One statement's entry call (its items end with type code 1 or 2).
inline int32_t read(io_block *blk, int32_t u, uint64_t flags, kit::Items &items, const void *format) {
    return for_read_seq_fmt(blk, u, flags, items.items(), items.args(), format);
}
inline int32_t read(io_block *blk, int32_t u, uint64_t flags, kit::Items &items, const void *format,
                    kit::TransferKeys &keys) {
    flags |= cf::upper_valid | cf::has_key_list;
    return for_read_seq_fmt(blk, u, flags, items.items(), items.args(), format, keys.desc(), keys.args());
}
inline int32_t read(int32_t u, uint64_t flags, kit::Items &items, const kit::CharFormat &format) {
    kit::IoBlock blk;
    return read(blk, u, flags | cf::char_format, items, format.get());
}
inline int32_t read(int32_t u, uint64_t flags, kit::Items &items, const kit::CharFormat &format,
                    kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return read(blk, u, flags | cf::char_format, items, format.get(), keys);
}

// A blank-padded character variable.
template <size_t N>
struct Chars {
    char v[N];
    Chars() { memset(v, '?', N); }
    std::string str() const { return std::string(v, N); }
};

}  // namespace rfmt
