// Unformatted sequential READ of a file another program might have written:
// the file's bytes come from the input and are read through OPEN as
// variable records with length words (either byte order), segmented
// records, fixed records, stream and binary files, and length-byte-blocked
// records, by up to three READ statements of items of the kinds the input
// chooses.  No READ may allocate more than the file's size and a unit
// buffer.
//
// Input: framing byte, RECL byte, three item choices, then the file.

#include <cstddef>
#include <cstdint>

#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/fuzz/fuzz_alloc.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"

namespace {

constexpr int32_t unit = 10;
constexpr size_t buffer_allowance = 1 << 16;

struct Framing {
    const char *form;
    const char *recordtype;   // null: not given
    const char *access;
    const char *convert;
    bool recl;                // RECL= from the input
    bool blocked;             // the length-byte-blocked option of the compilation
};
constexpr Framing framings[] = {
    {"UNFORMATTED", nullptr, "SEQUENTIAL", nullptr, false, false},
    {"UNFORMATTED", "VARIABLE", "SEQUENTIAL", "BIG_ENDIAN", false, false},
    {"UNFORMATTED", "SEGMENTED", "SEQUENTIAL", nullptr, false, false},
    {"UNFORMATTED", "FIXED", "SEQUENTIAL", nullptr, true, false},
    {"UNFORMATTED", "FIXED", "SEQUENTIAL", "BIG_ENDIAN", true, false},
    {"UNFORMATTED", nullptr, "STREAM", nullptr, false, false},
    {"BINARY", nullptr, "SEQUENTIAL", nullptr, false, false},
    {"UNFORMATTED", nullptr, "SEQUENTIAL", nullptr, false, true},
    {"UNFORMATTED", "VARIABLE", "SEQUENTIAL", nullptr, true, false},
};
constexpr size_t framing_count = sizeof(framings) / sizeof(framings[0]);

int32_t open_unit(const Framing &f, int32_t recl) {
    kit::Keys keys;
    keys.chars(kw_form, f.form).chars(kw_access, f.access);
    if (f.recordtype != nullptr) keys.chars(kw_recordtype, f.recordtype);
    if (f.convert != nullptr) keys.chars(kw_convert, f.convert);
    if (f.recl) keys.value(kw_recl, tc_int4, recl);
    return fuzz::open_file(unit, keys, f.blocked ? kestle::cf::length_byte_blocked : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const Framing &f = framings[in.byte() % framing_count];
    const int32_t recl = 1 + in.byte() % 64;
    fuzz::ItemList lists[3];
    for (fuzz::ItemList &l : lists) l.choose(in, 4);
    const std::string_view bytes = in.rest();
    if (!fuzz::write_file(bytes)) return 0;
    if (open_unit(f, recl) != 0) return 0;
    for (fuzz::ItemList &l : lists) {
        kit::Items items;
        l.build(items);
        items.end();
        kit::IoBlock blk;
        // A statement after an error or the end of the file goes on as a
        // program with IOSTAT= would.
        fuzz::AllocWatch watch(bytes.size() + buffer_allowance);
        for_read_seq(blk, unit, fuzz::iostat, items.items(), items.args());
    }
    fuzz::close_file(unit);
    return 0;
}
