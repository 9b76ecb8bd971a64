// Direct-access READ of a file another program might have written: the
// file's bytes come from the input and are opened ACCESS='DIRECT' with a
// RECL from the input, unformatted (either byte order, RECL in words or,
// under FORM='BINARY', in bytes) or formatted (a format from the input,
// PAD=, BLANK=, DECIMAL=); three READ statements of records chosen by REC=
// (past the file's end, zero and negative among them), the first going on
// with a second item list in the same statement.  No READ may allocate
// more than the file's size and a unit buffer.
//
// Input: mode byte, RECL byte, three record bytes, four item choices, a
// format up to a newline (formatted modes only), then the file.

#include <cstddef>
#include <cstdint>

#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/fuzz/fuzz_alloc.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_format.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"

namespace {

constexpr int32_t unit = 12;
constexpr size_t buffer_allowance = 1 << 16;

struct Framing {
    const char *form;
    const char *convert;   // null: not given
    bool formatted;
};
constexpr Framing framings[] = {
    {"UNFORMATTED", nullptr, false}, {"UNFORMATTED", "BIG_ENDIAN", false}, {"BINARY", nullptr, false},
    {"FORMATTED", nullptr, true},
};
constexpr size_t framing_count = sizeof(framings) / sizeof(framings[0]);

int32_t open_unit(const Framing &f, uint8_t mode, int32_t recl) {
    kit::Keys keys;
    keys.chars(kw_form, f.form).chars(kw_access, "DIRECT").value(kw_recl, tc_int4, recl);
    if (f.convert != nullptr) keys.chars(kw_convert, f.convert);
    if (f.formatted) fuzz::text_keys(keys, mode);
    return fuzz::open_file(unit, keys, mode & 64 ? fuzz::cf::standard_semantics : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const Framing &f = framings[mode % framing_count];
    const int32_t recl = 1 + in.byte() % 64;
    int64_t recs[3];
    for (int64_t &r : recs) r = static_cast<int8_t>(in.byte());   // -128 .. 127
    fuzz::ItemList lists[4];
    for (fuzz::ItemList &l : lists) l.choose(in, 4);
    const std::string_view format_text = f.formatted ? in.until('\n') : std::string_view{};
    if (f.formatted && !fuzz::cheap_format(format_text)) return -1;
    fuzz::Block format(format_text);
    const char_format pair{format.size(), format.data()};
    const std::string_view bytes = in.rest();
    const size_t widest = f.formatted ? static_cast<size_t>(fuzz::widest_number(format_text)) : 0;
    if (!fuzz::write_file(bytes)) return 0;
    if (open_unit(f, mode, recl) != 0) return 0;

    // Statement 0 takes lists 0 and 1 (the second by the transfer entry),
    // statements 1 and 2 one list each.
    for (int s = 0; s < 3; ++s) {
        const bool two = s == 0;
        kit::Items first, second;
        lists[s == 0 ? 0 : s + 1].build(first);
        if (two) {
            first.more();
            lists[1].build(second);
            second.end();
        } else {
            first.end();
        }
        kit::IoBlock blk;
        // A statement after an error goes on as a program with IOSTAT= would.
        fuzz::AllocWatch watch(bytes.size() + buffer_allowance + widest);
        int32_t status;
        if (f.formatted)
            status = for_read_dir_fmt(blk, unit, fuzz::iostat | fuzz::cf::char_format, first.items(), first.args(),
                                      recs[s], &pair);
        else
            status = for_read_dir(blk, unit, fuzz::iostat, first.items(), first.args(), recs[s]);
        if (two && status == 0) {
            if (f.formatted) for_read_dir_fmt_xmit(blk, second.items(), second.args());
            else for_read_dir_xmit(blk, second.items(), second.args());
        }
    }
    fuzz::close_file(unit);
    return 0;
}
