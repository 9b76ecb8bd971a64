// User-defined derived-type I/O of list-directed items: the child gets the
// iotype "LISTDIRECTED" and a v_list without elements.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio.h"

int32_t for__udio_lis(LUB *lub, const dsc_itm_info *item, int32_t direction, int32_t) {
    using namespace kestle;
    if (item->elem_size == 0) return for__stmt_error(lub, 1, msg::invalid_argument, msg::invalid_argument);
    static constexpr char iotype[] = "LISTDIRECTED";
    udio::v_list_desc v = udio::empty_v_list(true);
    return udio::call_formatted(*lub, *item, iotype, sizeof iotype - 1, v, direction, udio::kind_list);
}
