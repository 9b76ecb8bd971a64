// Decoded items as the item decoder hands them to the conversion routines:
// the first item of a kit::Items string turned into its dsc_itm_info by the
// rules compiled code's items follow (the item table's element size, halved
// for complex codes; a {length, address} item's own length).  Scalars only:
// passing classes 1, 3, 10 and 4.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "kestle/types/items.h"
#include "tests/kit/items.h"

namespace kit {

// The item table's element size of a code compiled code may put in an I/O
// list: -1 when the length comes with the item, 0 for a code that is no data
// item (an invalid one among them).
inline int64_t item_table_size(int tc) {
    switch (tc) {
    case 5: case 6: case 14: return 1;
    case 7: case 8: case 15: return 2;
    case 9: case 10: case 13: case 16: case 25: case 26: return 4;
    case 11: case 12: case 17: case 28: case 29: case 31: case 45: case 46: case 48: return 8;
    case 40: case 42: case 43: case 44: case 50: return 16;
    case 52: return 32;
    case 56: return -1;
    default: return 0;
    }
}

// The first item of the string, decoded.
inline dsc_itm_info first_item(Items &items) {
    const int8_t tc = items.items()[0];
    const int8_t pc = items.items()[1];
    uint64_t *args = items.args();
    const int64_t size = item_table_size(tc);
    const int64_t elem = tc_is_complex(tc) ? size / 2 : size;
    dsc_itm_info info{};
    info.type = tc;
    switch (pc) {
    case pc_value:
        info.addr = args;
        info.byte_len = size;
        info.elem_size = elem;
        break;
    case pc_ref:
    case pc_ref_10:
        info.addr = reinterpret_cast<void *>(static_cast<uintptr_t>(args[0]));
        info.byte_len = size;
        info.elem_size = elem;
        break;
    case pc_len_ref:
        info.addr = reinterpret_cast<void *>(static_cast<uintptr_t>(args[1]));
        info.byte_len = static_cast<int64_t>(args[0]);
        info.elem_size = static_cast<int64_t>(args[0]);
        break;
    default:
        ADD_FAILURE() << "passing class " << int{pc} << " is not a scalar's";
        break;
    }
    if (size == 0) ADD_FAILURE() << "type code " << int{tc} << " is no I/O list item";
    return info;
}

}  // namespace kit
