// List-directed READ from an internal file: arbitrary records against a
// fixed list of every kind of item, DECIMAL='COMMA' on half the inputs.
//
// Input: mode byte, element byte, then the file's text.

#include <cstddef>
#include <cstdint>

#include "kestle/listnml.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/kit/io.h"
#include "tests/kit/transfer_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const size_t element = in.byte() % 41;   // 0: a scalar file
    fuzz::InternalFile file(in.rest(), element);
    fuzz::ItemList list;
    list.all();

    kit::Items items;
    fuzz::internal_items(items, file, list);
    kit::TransferKeys keys;
    if (mode & 1) keys.decimal("COMMA");
    uint64_t flags = fuzz::iostat | fuzz::cf::upper_valid | fuzz::cf::has_key_list;
    if (mode & 2) flags |= fuzz::cf::standard_semantics;
    if (mode & 4) flags |= fuzz::cf::list_input_option;
    if (mode & 8) flags |= fuzz::cf::compat_dialect;
    kit::IoBlock blk;
    for_read_int_lis(blk, flags, items.items(), items.args(), keys.desc(), keys.args());
    return 0;
}
