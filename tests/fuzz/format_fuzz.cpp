// The run-time format compiler on arbitrary text; a text that compiles is
// then run by an internal WRITE of items whose kinds and values the input
// chooses, and by a READ of what the WRITE wrote with the same format.
//
// Input: mode byte, item choices, 16 bytes of item values, the format text.

#include <cstddef>
#include <cstdint>

#include "kestle/core.h"
#include "kestle/format.h"
#include "tests/fuzz/fuzz_format.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/io.h"

namespace {

constexpr size_t record = 64, records = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    fuzz::ItemList list;
    list.choose(in, 4);
    char values[16] = {};
    for (char &v : values) v = static_cast<char>(in.byte());
    fuzz::Block text(in.rest());
    const char_format pair{text.size(), text.data()};

    char *compiled = nullptr;
    // The syntax message (on standard error) on one input in eight.
    const int32_t r = for__format_compiler(&pair, &compiled, (mode & 7) == 7 ? 1 : 0);
    if (r != 0) return 0;
    for__free_vm(compiled);
    if (!fuzz::cheap_format({text.data(), text.size()})) return 0;

    uint64_t flags = fuzz::iostat | fuzz::cf::char_format;
    if (mode & 8) flags |= fuzz::cf::standard_semantics;
    fuzz::Block out(record * records);
    memset(out.data(), ' ', out.size());
    {
        kit::Items items;
        items.run_len(tc_char, out.data(), static_cast<int64_t>(out.size()), record);
        list.build(items, {values, sizeof values});
        items.end();
        kit::IoBlock blk;
        for_write_int_fmt(blk, flags, items.items(), items.args(), &pair);
    }
    kit::Items items;
    items.run_len(tc_char, out.data(), static_cast<int64_t>(out.size()), record);
    list.build(items);
    items.end();
    kit::IoBlock blk;
    for_read_int_fmt(blk, flags, items.items(), items.args(), &pair);
    return 0;
}
