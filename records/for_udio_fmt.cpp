// User-defined derived-type I/O of formatted statements: an item under DT,
// and the call body that DT, list-directed and namelist children share.
//
// The child gets the iotype "DT" followed by the descriptor's text, and the
// descriptor's v-list as a rank-1 array of 8-byte integers.  Its statements
// continue in the parent's record, in a fresh statement state block of
// their own.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio.h"

namespace kestle::udio {

int32_t call_formatted(LUB &u, const dsc_itm_info &item, const char *iotype, int64_t iotype_len,
                       v_list_desc &v_list, int32_t direction, int32_t kind) {
    if (const int32_t r = backup_critical_fields(&u, kind)) return for__stmt_error(&u, 1, r, r);
    // A child READ continues in the current record.
    if (for_file_entry *e = u.lub_a_file_entry) e->read_flag = 1;
    isb_swap isbs;
    if (const int32_t r = install_fresh_isb(u, isbs)) {
        restore_critical_fields(&u, kind);
        return for__stmt_error(&u, 1, r, r);
    }
    if (kind == kind_dt && direction == 0 && u.lub_unit != unit::internal)
        static_cast<ISB *>(isbs.fresh)->isb_a_lub = &u;
    char iomsg[iomsg_size];
    iomsg[0] = '\0';
    int32_t iostat = 0;
    int32_t unit = child_unit(u);
    ++u.lub_child_depth;
    reinterpret_cast<child_fmt>(item.elem_size)(item.addr, &unit, iotype, &v_list, &iostat, iomsg, iotype_len,
                                                iomsg_size);
    --u.lub_child_depth;
    const bool set = iomsg[0] != '\0';
    remove_fresh_isb(u, isbs);
    // The item had its data edit descriptor: the format end owes no 105.
    if (kind == kind_dt && u.lub_a_fmt_isb != nullptr) u.lub_a_fmt_isb->isb_modes |= isb::mode_data_seen;
    restore_critical_fields(&u, kind);
    mark_descriptor(item);
    if (direction == 1) u.lub_a_rec_end = kind == kind_dt ? u.lub_a_cur : nullptr;
    return child_result(u, {iostat, set, iomsg, true});
}

}  // namespace kestle::udio

namespace {

using namespace kestle;

// The v-list text "10, -2, 3" as values: blanks between digits ignored,
// each value accumulated in 32 bits and stored sign-extended.
int64_t vlist_count(const char *text) {
    if (text == nullptr || text[0] == '\0') return 0;
    int64_t n = 1;
    for (const char *p = text; *p != '\0'; ++p) n += *p == ',';
    return n;
}

void parse_vlist(const char *p, int64_t *out, int64_t n) {
    for (int64_t k = 0; k < n; ++k) {
        while (*p == ' ') ++p;
        bool minus = false;
        if (*p == '-' || *p == '+') minus = *p++ == '-';
        uint32_t v = 0;
        for (; (*p >= '0' && *p <= '9') || *p == ' '; ++p)
            if (*p != ' ') v = v * 10u + static_cast<uint32_t>(*p - '0');
        if (minus) v = 0u - v;
        out[k] = static_cast<int32_t>(v);
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
}

}  // namespace

int32_t for__udio_fmt(LUB *lub, const dsc_itm_info *item, int32_t direction, int32_t internal) {
    if (item->elem_size == 0) return for__stmt_error(lub, 1, msg::invalid_argument, msg::invalid_argument);
    const ISB *b = lub->lub_a_fmt_isb;
    const char *type = b != nullptr ? b->isb_a_dt_type : nullptr;
    const char *vlist = b != nullptr ? b->isb_a_dt_vlist : nullptr;
    const int64_t type_len = type != nullptr ? static_cast<int64_t>(strlen(type)) : 0;
    const int64_t n = vlist_count(vlist);

    void *iotype = nullptr;
    if (for__get_vm(type_len + 3, 0, &iotype) != 0)
        return for__stmt_error(lub, 1, msg::insufficient_vm, msg::insufficient_vm);
    char *t = static_cast<char *>(iotype);
    memcpy(t, "DT", 2);
    if (type_len > 0) memcpy(t + 2, type, static_cast<size_t>(type_len));
    t[type_len + 2] = '\0';

    udio::v_list_desc v = udio::empty_v_list(internal != 0);
    if (n > 0) {
        void *values = nullptr;
        if (for__get_vm(n * 8, 0, &values) != 0) {
            for__free_vm(iotype);
            return for__stmt_error(lub, 1, msg::insufficient_vm, msg::insufficient_vm);
        }
        v.base = static_cast<int64_t *>(values);
        parse_vlist(vlist, v.base, n);
        v.elem_len = 8;
        v.extent = n;
        v.stride = 8;
        v.lower = 1;
    }
    const int32_t r = udio_fmt_or_nml(lub, item, t, type_len + 2, &v, direction, internal, 1);
    for__free_vm(iotype);
    if (n > 0) for__free_vm(v.base);
    return r;
}

int32_t kestle::udio_fmt_or_nml(LUB *lub, const dsc_itm_info *item, const char *iotype, int64_t iotype_len,
                                udio::v_list_desc *v_list, int32_t direction, int32_t, int32_t formatted) {
    return udio::call_formatted(*lub, *item, iotype, iotype_len, *v_list, direction,
                                formatted != 0 ? udio::kind_dt : udio::kind_plain);
}
