// The specifiers an OPEN may change on a connected unit.  So far only the
// blank and pad modes are applied; the others are accepted unchanged.

#include "kestle/types/keywords.h"
#include "kestle/units.h"

int32_t for__update_reopen_keywords(open_arg_block *block, LUB *lub) {
    namespace oa = kestle::oa;
    namespace key = kestle::key;
    if (const int64_t b = block->slot[oa::blank]; b != 0) {
        lub->lub_blank_null = b == key::blank_null;
        lub->lub_blank_null_saved = lub->lub_blank_null;
    }
    if (const int64_t p = block->slot[oa::pad]; p != 0) {
        lub->lub_pad_yes = p == key::pad_yes;
        lub->lub_pad_yes_saved = lub->lub_pad_yes;
    }
    return 0;
}
