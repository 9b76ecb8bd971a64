// Formatted READ from an internal file: the format text and the records
// come from the input, with BLANK=, DECIMAL=, PAD=, ROUND= chosen by it and
// a list of items of the kinds it chooses.
//
// Input: mode byte, element byte, item choices, the format up to a newline,
// then the file's text.

#include <cstddef>
#include <cstdint>

#include "kestle/format.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_format.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/transfer_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const size_t element = in.byte() % 41;   // 0: a scalar file
    fuzz::ItemList list;
    list.choose(in, 6);
    const std::string_view format = in.until('\n');
    if (!fuzz::cheap_format(format)) return -1;
    fuzz::Block text(format);
    const char_format pair{text.size(), text.data()};
    fuzz::InternalFile file(in.rest(), element);

    kit::Items items;
    fuzz::internal_items(items, file, list);
    kit::TransferKeys keys;
    if (mode & 1) keys.decimal("COMMA");
    if (mode & 2) keys.pad(mode & 4 ? "NO" : "YES");
    if (mode & 8) keys.blank(mode & 16 ? "ZERO" : "NULL");
    if (mode & 32) keys.round("UP");
    uint64_t flags = fuzz::iostat | fuzz::cf::char_format | fuzz::cf::upper_valid | fuzz::cf::has_key_list;
    if (mode & 64) flags |= fuzz::cf::standard_semantics;
    kit::IoBlock blk;
    for_read_int_fmt(blk, flags, items.items(), items.args(), &pair, keys.desc(), keys.args());
    return 0;
}
