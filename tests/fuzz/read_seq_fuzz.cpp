// Formatted and list-directed READ of a text file through OPEN: the file's
// bytes come from the input and are read as stream records ending in LF, CR
// or CR LF, variable and fixed records, and stream access, with FORTRAN or
// LIST carriage control and PAD=, BLANK=, DECIMAL= from the input; two
// statements, the first of them non-advancing with SIZE= on half the inputs,
// so that the second goes on in a record left open.
//
// Input: framing byte, mode byte, RECL byte, item choices, a format up to
// a newline, then the file.

#include <cstddef>
#include <cstdint>

#include "kestle/format.h"
#include "kestle/listnml.h"
#include "tests/fuzz/fuzz_alloc.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_format.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"

namespace {

constexpr int32_t unit = 11;
constexpr size_t buffer_allowance = 1 << 16;

struct Framing {
    const char *recordtype;   // null: not given
    const char *access;
    bool recl;                // RECL= from the input
};
constexpr Framing framings[] = {
    {nullptr, "SEQUENTIAL", false},      {"STREAM_LF", "SEQUENTIAL", true}, {"STREAM_CR", "SEQUENTIAL", false},
    {"STREAM_CRLF", "SEQUENTIAL", false}, {"VARIABLE", "SEQUENTIAL", false}, {"FIXED", "SEQUENTIAL", true},
    {nullptr, "STREAM", false},           {"STREAM_CRLF", "STREAM", false},
};
constexpr size_t framing_count = sizeof(framings) / sizeof(framings[0]);
constexpr const char *carriage[] = {"LIST", "FORTRAN", "NONE", nullptr};

int32_t open_unit(const Framing &f, uint8_t mode, int32_t recl) {
    kit::Keys keys;
    keys.chars(kw_form, "FORMATTED").chars(kw_access, f.access);
    if (f.recordtype != nullptr) keys.chars(kw_recordtype, f.recordtype);
    if (f.recl) keys.value(kw_recl, tc_int4, recl);
    if (const char *cc = carriage[mode & 3]) keys.chars(kw_carriage, cc);
    fuzz::text_keys(keys, mode);
    return fuzz::open_file(unit, keys, mode & 64 ? fuzz::cf::standard_semantics : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t framing = in.byte();
    const Framing &f = framings[framing % framing_count];
    const bool list_directed = (framing & 0x80) != 0;
    const bool nonadvancing = (framing & 0x40) != 0 && !list_directed;
    const uint8_t mode = in.byte();
    const int32_t recl = 1 + in.byte() % 80;
    fuzz::ItemList chosen[2];
    for (fuzz::ItemList &l : chosen) l.choose(in, 4);
    const std::string_view format_text = in.until('\n');
    if (!list_directed && !fuzz::cheap_format(format_text)) return -1;
    fuzz::Block format(format_text);
    const char_format pair{format.size(), format.data()};
    const std::string_view bytes = in.rest();
    const int64_t widest = list_directed ? 0 : fuzz::widest_number(format_text);
    if (!fuzz::write_file(bytes)) return 0;
    if (open_unit(f, mode, recl) != 0) return 0;

    for (int s = 0; s < 2; ++s) {
        fuzz::ItemList all;
        all.all();
        fuzz::ItemList &list = list_directed ? all : chosen[s];
        kit::Items items;
        int32_t size_var = 0;
        uint64_t flags = fuzz::iostat;
        if (nonadvancing && s == 0) {
            items.chars("NO", 2).ref(tc_int4, &size_var);
            flags |= fuzz::cf::advance_given | fuzz::cf::size_given;
        }
        list.build(items);
        items.end();
        kit::IoBlock blk;
        fuzz::AllocWatch watch(bytes.size() + buffer_allowance + static_cast<size_t>(widest));
        if (list_directed) for_read_seq_lis(blk, unit, flags, items.items(), items.args());
        else for_read_seq_fmt(blk, unit, flags | fuzz::cf::char_format, items.items(), items.args(), &pair);
    }
    fuzz::close_file(unit);
    return 0;
}
