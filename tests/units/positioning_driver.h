// The statements of the positioning tests, made as compiled code makes
// them: OPEN with its specifier list, formatted WRITE and READ of one
// character item under "(A)", unformatted WRITE of INTEGER(4) runs, and
// BACKSPACE, REWIND and UNLOCK with or without a specifier list.
//
// The unformatted READ statement is not in the library yet: `get_record`
// reads the unit's next record as that statement does, through the input
// record layer's exported entry, for records of one subrecord or segment.
// `unformatted_read` is the statement itself, found at run time; the cases
// that need it skip until the library has it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "records/wseq.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"
#include "tests/kit/temp_dir.h"
#include "tests/units/open_proc_driver.h"

namespace pos {

namespace cf = kestle::cf;
using open_driver::chars;
using open_driver::integer;
using open_driver::Spec;

// IOSTAT= handles every condition.
inline constexpr uint64_t iostat = cf::err_handled | cf::end_handled | cf::eor_handled;

// OPEN (unit, FILE=name, specs...): 0 or the IOSTAT value.  STATUS= is
// 'UNKNOWN' unless given, as compiled code passes it.
inline int32_t open(int32_t unit, const std::string &name, const std::vector<Spec> &specs = {},
                    uint64_t flags = cf::err_handled) {
    kit::Keys k;
    k.chars(kw_file, name);
    bool status = false;
    for (const Spec &s : specs) {
        open_driver::add(k, s);
        status = status || s.kw == kw_status;
    }
    if (!status) k.chars(kw_status, "UNKNOWN");
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, flags, k.desc(), k.args());
}

inline int32_t close(int32_t unit) {
    kit::Keys k;
    k.end();
    kit::IoBlock blk;
    return for_close(blk, unit, cf::err_handled, k.desc(), k.args());
}

// WRITE (unit, '(A)') text
inline int32_t write(int32_t unit, const std::string &text, uint64_t flags = iostat) {
    const kit::CharFormat f("(A)");
    kit::Items it;
    it.chars(text.data(), static_cast<int64_t>(text.size())).end();
    kit::IoBlock blk;
    return for_write_seq_fmt(blk, unit, flags | cf::char_format, it.items(), it.args(), f.get());
}

// READ (unit, '(A)', IOSTAT=) line: the status, the line without its
// trailing blanks in *line.
inline int32_t read(int32_t unit, std::string *line, size_t length = 64) {
    const kit::CharFormat f("(A)");
    std::string var(length, '?');
    kit::Items it;
    it.chars(var.data(), static_cast<int64_t>(length)).end();
    kit::IoBlock blk;
    const int32_t r = for_read_seq_fmt(blk, unit, iostat | cf::char_format, it.items(), it.args(), f.get());
    var.erase(var.find_last_not_of(' ') + 1);
    *line = var;
    return r;
}

// The line READ gives, or "IOSTAT n".
inline std::string read(int32_t unit, size_t length = 64) {
    std::string line;
    const int32_t r = read(unit, &line, length);
    return r == 0 ? line : "IOSTAT " + std::to_string(r);
}

// WRITE (unit) values: one INTEGER(4) run.
inline int32_t write_ints(int32_t unit, const std::vector<int32_t> &values) {
    kit::Items it;
    it.run(tc_int4, values.data(), static_cast<int64_t>(values.size() * 4)).end();
    kit::IoBlock blk;
    return for_write_seq(blk, unit, cf::err_handled, it.items(), it.args());
}

// WRITE (unit) text: one CHARACTER item.
inline int32_t write_bytes(int32_t unit, const std::string &text) {
    kit::Items it;
    it.chars(text.data(), static_cast<int64_t>(text.size())).end();
    kit::IoBlock blk;
    return for_write_seq(blk, unit, cf::err_handled, it.items(), it.args());
}

// The next record's data as the unformatted READ takes it: read by the
// input record layer, past the control word of a segment, and counted.
inline std::string get_record(int32_t unit) {
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_read) != 0) return "no unit";
    const int32_t r = for__get_s(u, nullptr, nullptr);
    std::string data = "IOSTAT " + std::to_string(r);
    if (r == 0) {
        const char *from = u->lub_a_cur + (u->lub_rectype == 3 ? 2 : 0);
        data.assign(from, static_cast<size_t>(u->lub_a_buf_limit - from));
        ++u->lub_recnum;
        u->lub_no_record = 0;
    }
    for__release_lun(unit);
    return data;
}

// The four bytes of each value, as an unformatted record holds them.
inline std::string bytes_of(const std::vector<int32_t> &values) {
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * 4);
}

// READ (unit) one CHARACTER item of n bytes.
inline std::string unformatted_read(int32_t unit, size_t n) {
    std::string var(n, '?');
    kit::Items it;
    it.chars(var.data(), static_cast<int64_t>(n)).end();
    kit::IoBlock blk;
    const int32_t r = for_read_seq(blk, unit, iostat, it.items(), it.args());
    return r == 0 ? var : "IOSTAT " + std::to_string(r);
}

// BACKSPACE or REWIND, with a specifier list or without.
using positioning_entry = int32_t (*)(io_block *, int32_t, uint64_t, ...);
inline int32_t call(positioning_entry entry, int32_t unit, uint64_t flags) {
    kit::IoBlock blk;
    return entry(blk, unit, flags);
}
inline int32_t call(positioning_entry entry, int32_t unit, kit::Keys &keys, uint64_t flags) {
    kit::IoBlock blk;
    return entry(blk, unit, flags | cf::upper_valid | cf::has_key_list, keys.desc(), keys.args());
}
inline int32_t backspace(int32_t unit, uint64_t flags = iostat) { return call(for_backspace, unit, flags); }
inline int32_t backspace(int32_t unit, kit::Keys &keys, uint64_t flags = iostat) {
    return call(for_backspace, unit, keys, flags);
}
inline int32_t rewind(int32_t unit, uint64_t flags = iostat) { return call(for_rewind, unit, flags); }
inline int32_t rewind(int32_t unit, kit::Keys &keys, uint64_t flags = iostat) {
    return call(for_rewind, unit, keys, flags);
}
inline int32_t unlock(int32_t unit, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_unlock(blk, unit, flags);
}

// The unit's block, not held (it must exist).
inline LUB *lub_of(int32_t unit) {
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_inquire) != 0) return nullptr;
    for__release_lun(unit);
    return u;
}

// The records 7, then 1..5, then 9, the middle one in three subrecords
// (the subrecord limit lowered to 8 data bytes).
inline void write_three_records(int32_t unit) {
    kestle_seam_subrecord_limit(8);
    EXPECT_EQ(write_ints(unit, {7}), 0);
    EXPECT_EQ(write_ints(unit, {1, 2, 3, 4, 5}), 0);
    EXPECT_EQ(write_ints(unit, {9}), 0);
    kestle_seam_subrecord_limit(0);
}

// Those three records read, two BACKSPACEs, and the middle one read again.
inline void expect_middle_record_again(int32_t unit) {
    EXPECT_EQ(unformatted_read(unit, 4), bytes_of({7}));
    EXPECT_EQ(unformatted_read(unit, 20), bytes_of({1, 2, 3, 4, 5}));
    EXPECT_EQ(unformatted_read(unit, 4), bytes_of({9}));
    EXPECT_EQ(backspace(unit), 0);
    EXPECT_EQ(backspace(unit), 0);
    EXPECT_EQ(unformatted_read(unit, 20), bytes_of({1, 2, 3, 4, 5}));
}

}  // namespace pos
