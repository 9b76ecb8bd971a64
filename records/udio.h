// User-defined derived-type I/O: what the four dispatch entries share.
//
// A child procedure runs ordinary data-transfer statements on its parent's
// unit in the middle of the parent statement.  Around each call the unit's
// critical fields are pushed on the unit's saved-state stack and put back
// afterwards, the child gets fresh statement state blocks, and the child's
// IOSTAT and IOMSG become the parent's result:
//
//   if (int32_t r = backup_critical_fields(&u, kind)) ... deliver r;
//   ... fresh ISB, child depth + 1, the call, child depth - 1, own ISB back
//   restore_critical_fields(&u, kind);
//   return udio::child_result(u, {iostat, iomsg_set, buffer, checked});
#pragma once

#include <cstdint>

#include "kestle/types/items.h"
#include "kestle/types/lub.h"

namespace kestle::udio {

// The kinds of saved state: which ISB fields go with the unit's.
inline constexpr int32_t kind_plain = 0;   // unformatted and namelist calls
inline constexpr int32_t kind_dt = 1;      // DT edit descriptor
inline constexpr int32_t kind_list = 2;    // list-directed

// The IOMSG buffer of the library that DT, list-directed and namelist
// children (and unformatted children of a parent without IOMSG=) receive.
inline constexpr int64_t iomsg_size = 200;

// The child procedures as compiled code defines them: every argument by
// address, the character lengths last and by value.
using child_uf = void (*)(void *value, int32_t *unit, int32_t *iostat, char *iomsg, int64_t iomsg_len);
using child_fmt = void (*)(void *value, int32_t *unit, const char *iotype, void *v_list, int32_t *iostat,
                           char *iomsg, int64_t iotype_len, int64_t iomsg_len);

// The v_list argument: a rank-1 dope vector.
struct v_list_desc {
    int64_t *base;
    int64_t elem_len;
    int64_t corank;
    uint64_t flags;
    int64_t rank;
    int64_t reserved;
    int64_t extent;
    int64_t stride;
    int64_t lower;
};

// What the child gave back.
struct child_outcome {
    int32_t iostat;
    bool iomsg_set;        // the child set its IOMSG argument
    const char *buffer;    // the library's 200-byte buffer it was given; null: the parent's IOMSG= variable
    bool checked;          // the 255, 272 and 273 checks apply (sequential parents)
};

// The child's result turned into the parent's: 0 when the statement goes
// on, otherwise the status of the error disposition rule, which has ended
// the statement and released the unit.
int32_t child_result(LUB &u, const child_outcome &c);

// The child's view of the unit's number: an internal-file parent's child
// names unit -6.
inline int32_t child_unit(const LUB &u) {
    const auto n = static_cast<int32_t>(u.lub_unit);
    return n == unit::internal ? unit::child_internal : n;
}

// After the child: the item decoder cleared the descriptor's I/O flag of a
// type-63 item passed through its dope vector; it is set again.
inline void mark_descriptor(const dsc_itm_info &item) {
    if (item.type != tc_udio || item.descriptor == nullptr) return;
    static_cast<uint64_t *>(item.descriptor)[dope_word_flags] |= dope_flag_io_pending;
}

// The unit's own ISB blocks, and the fresh one the child works in.
struct isb_swap {
    ISB *own_fmt = nullptr;
    ldir_isb *own_ldir = nullptr;
    void *fresh = nullptr;
};

// One zeroed block behind both ISB pointers for the call (the unit's
// blocks kept in s): 0 or 41.
int32_t install_fresh_isb(LUB &u, isb_swap &s);
// The unit's own blocks back; a format the child's statements left owned
// by the fresh block is freed with it.
void remove_fresh_isb(LUB &u, isb_swap &s);

// The call of a DT, list-directed or namelist child (kind 1, 2 or 0),
// between the saved and the restored unit state, and its result.
int32_t call_formatted(LUB &u, const dsc_itm_info &item, const char *iotype, int64_t iotype_len,
                       v_list_desc &v_list, int32_t direction, int32_t kind);

// The zero-size v_list: base 0 or all bits set, as the parent's kind asks.
inline v_list_desc empty_v_list(bool base_zero) {
    v_list_desc d{};
    d.base = base_zero ? nullptr : reinterpret_cast<int64_t *>(~uintptr_t{0});
    d.rank = 1;
    return d;
}

// The message the child left in a buffer of n bytes, its trailing blanks
// and everything from a NUL on dropped: its length.
int64_t message_length(const char *buffer, int64_t n);

}  // namespace kestle::udio

namespace kestle {

// The unit's critical fields pushed on its saved-state stack: 0 or 41.
int32_t backup_critical_fields(LUB *lub, int32_t kind);
// The top saved state written back into the unit and freed; nothing with an
// empty stack.
void restore_critical_fields(LUB *lub, int32_t kind);

// The common body of DT and namelist calls (formatted: 1 DT, 0 namelist).
// 0 or the status of the error disposition rule.
int32_t udio_fmt_or_nml(LUB *lub, const dsc_itm_info *item, const char *iotype, int64_t iotype_len,
                        udio::v_list_desc *v_list, int32_t direction, int32_t internal, int32_t formatted);

}  // namespace kestle
