// User-defined derived-type I/O of namelist items: the child gets the iotype
// "NAMELIST" and a v_list without elements whose base has all bits set.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio.h"

int32_t for__udio_nml(LUB *lub, const dsc_itm_info *item, int32_t direction) {
    using namespace kestle;
    if (item->elem_size == 0) return for__stmt_error(lub, 1, msg::invalid_argument, msg::invalid_argument);
    static constexpr char iotype[] = "NAMELIST";
    udio::v_list_desc v = udio::empty_v_list(false);
    return udio_fmt_or_nml(lub, item, iotype, sizeof iotype - 1, &v, direction, 0, 0);
}
