// Resolving an (xdesc, object argument) pair, and the small accessors over
// the records an xdesc points to.

#include <cstring>

#include "kestle/memory.h"
#include "memory/dope_internal.h"

void for__get_descr_parts(dope_vector *xdesc, void *object, void **base, xdesc_ext **ext, dope_vector **shape,
                          uint64_t *flags, uint64_t *shape_flags) {
    const kestle::Resolved r = kestle::resolve(xdesc, object);
    *base = r.base;
    *ext = r.ext;
    *shape = r.shape;
    *flags = r.flags;
    *shape_flags = r.shape_flags;
}

comp_entry *for__get_list_and_count(const comp_list *list, int32_t *count) {
    if (list == nullptr) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int32_t>(static_cast<uint32_t>(list->header));
    return const_cast<comp_entry *>(list->entry);
}

comp_entry *for__get_def_assign_list_and_count(const type_info_list *list, int32_t *count) {
    if (list == nullptr) {
        *count = 0;
        return nullptr;
    }
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(list->header));
    for (int32_t i = 0; i < n; ++i) {
        if (list->entry[i].code != kestle::type_info::def_assign) continue;
        const auto *assignments = reinterpret_cast<const comp_list *>(static_cast<uintptr_t>(list->entry[i].a));
        return for__get_list_and_count(assignments, count);
    }
    return nullptr;
}

int64_t for_get_len_param_val(const type_info_list *list, int64_t identifier) {
    uint64_t value = 1;
    if (list == nullptr) return 1;
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(list->header));
    for (int32_t i = 0; i < n; ++i) {
        const type_info_entry &e = list->entry[i];
        if (e.code < kestle::type_info::len_param_1 || e.code > kestle::type_info::len_param_8) continue;
        if (e.a != identifier) continue;
        // The parameter is stored in 1, 2, 4 or 8 bytes: only those replace the
        // low bytes of the result.
        const unsigned bytes = 1u << (e.code - 1);
        const uint64_t keep = bytes == 8 ? 0 : ~0ull << (8 * bytes);
        value = (value & keep) | (static_cast<uint64_t>(e.b) & ~keep);
    }
    return static_cast<int64_t>(value);
}

const dyntyp *for_get_dyntyp_no_pdt(const dyntyp *type) {
    if (type == nullptr || type->next == nullptr) return type;
    const dyntyp *before = type;
    const dyntyp *last = type->next;
    while (last->next != nullptr) {
        before = last;
        last = last->next;
    }
    // A parameterized type's chain ends in a record of the same name that
    // knows the type without its length parameters.
    if (before->name != nullptr && last->name != nullptr && strcmp(before->name, last->name) == 0)
        return last->no_pdt;
    return type;
}
