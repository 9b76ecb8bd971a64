// User-defined derived-type I/O of unformatted statements: the item's child
// procedure reads or writes the value inside the parent's record.
//
// A parent with IOMSG= hands its own variable to the child, which writes
// into it directly; the child set it when its text changed.  Without one the
// child gets the library's 200-byte buffer.

#include <cstring>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio.h"

namespace {

using namespace kestle;
using namespace kestle::udio;

// The IOMSG argument of the call and how to tell that the child set it.
struct iomsg_arg {
    char buffer[iomsg_size];
    char *given = nullptr;         // the parent's variable, or null
    char *before = nullptr;        // a copy of its text before the call
    int64_t len = 0;

    char *address() { return given != nullptr ? given : buffer; }
    int64_t length() const { return given != nullptr ? len : iomsg_size; }
    bool set() const {
        if (given == nullptr) return buffer[0] != '\0';
        return memcmp(given, before, static_cast<size_t>(len)) != 0;
    }
};

int32_t prepare_iomsg(const LUB &u, iomsg_arg &m) {
    m.buffer[0] = '\0';
    if (u.lub_a_iomsg == nullptr || u.lub_iomsg_len <= 0) return 0;
    void *copy = nullptr;
    if (for__get_vm(u.lub_iomsg_len + 1, 0, &copy) != 0) return msg::insufficient_vm;
    m.given = u.lub_a_iomsg;
    m.len = u.lub_iomsg_len;
    m.before = static_cast<char *>(copy);
    memcpy(m.before, m.given, static_cast<size_t>(m.len));
    m.before[m.len] = '\0';
    return 0;
}

// The call itself, between the saved and the restored state.
int32_t call_child(LUB &u, const dsc_itm_info &item, iomsg_arg &m, int32_t &iostat) {
    isb_swap isbs;
    const bool needs_isb = u.lub_a_fmt_isb == nullptr && u.lub_a_ldir_isb == nullptr;
    if (needs_isb)
        if (const int32_t r = install_fresh_isb(u, isbs)) return r;
    for_file_entry *e = u.lub_a_file_entry;
    if (e != nullptr) e->read_flag = 1;
    int32_t unit = child_unit(u);
    ++u.lub_child_depth;
    reinterpret_cast<child_uf>(item.elem_size)(item.addr, &unit, &iostat, m.address(), m.length());
    --u.lub_child_depth;
    if (needs_isb) remove_fresh_isb(u, isbs);
    return 0;
}

}  // namespace

int32_t for__udio_uf(LUB *lub, const dsc_itm_info *item, int32_t checks) {
    LUB &u = *lub;
    // No procedure to call: the item is malformed.
    if (item->elem_size == 0) return for__stmt_error(lub, 1, msg::invalid_argument, msg::invalid_argument);
    if (const int32_t r = backup_critical_fields(lub, kind_plain)) return for__stmt_error(lub, 1, r, r);
    iomsg_arg m;
    int32_t iostat = 0;
    int32_t r = prepare_iomsg(u, m);
    if (r == 0) r = call_child(u, *item, m, iostat);
    const bool set = r == 0 && m.set();
    for__free_vm(m.before);
    restore_critical_fields(lub, kind_plain);
    if (r != 0) return for__stmt_error(lub, 1, r, r);
    mark_descriptor(*item);
    return child_result(u, {iostat, set, m.given == nullptr ? m.buffer : nullptr, checks != 0});
}
