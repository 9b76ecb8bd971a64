// What the parts of the deep copy share: the engine's switches, the element
// cursor that steps a source and a destination side by side, the merged
// component list, the shaping of a destination after its source and the
// defined-assignment call.
#pragma once

#include <cstdint>

#include "memory/derived_internal.h"

namespace kestle {

// The switches of one engine call.
struct CopySwitches {
    bool mold;           // MOLD=: shape and type only, no data
    bool assign;         // intrinsic assignment: storage may be kept, defined assignment applies
    bool fresh;          // the destination's storage holds nothing of its own yet
    bool nested;         // reached through a defined assignment; only passed on
    bool keep_foreign;   // foreign storage (0x2) never gets new storage
    int32_t flags;       // the caller's flags: 0x1 STAT= present
};

int32_t do_alloc_copy(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, CopySwitches sw);

// Shapes the destination after the source: extension words, carried flags,
// triples and element length; the base word stays.  keep_layout (the
// destination kept storage of the source's shape) leaves its own triples and
// contiguity, which describe where its elements really are.
void copy_src_xdesc_to_dest_xdesc(const xdesc_ext *src_ext, const dope_vector *src, xdesc_ext *dst_ext,
                                  dope_vector *dst, bool clear_foreign, bool compare_lengths, bool keep_layout);

// One call's component list: the component, length-dependent and
// defined-assignment lists merged by offset.  A single non-empty list is
// used where it is; a merge of a few entries lives in the holder itself.
class MergedList {
public:
    MergedList() = default;
    MergedList(const MergedList &) = delete;
    MergedList &operator=(const MergedList &) = delete;
    ~MergedList();
    // 0, or 41 when the heap cannot hold the merge.
    int32_t build(const comp_list *components, const comp_list *dependent, const comp_entry *assignments,
                  int64_t assignment_count);
    const comp_entry *entries() const { return entries_; }
    int64_t count() const { return count_; }

private:
    static constexpr int64_t local_capacity = 8;
    const comp_entry *entries_ = nullptr;
    int64_t count_ = 0;
    comp_entry *heap_ = nullptr;
    comp_entry local_[local_capacity];
};

// Three-way merge by offset into out (room for all entries); returns the
// count written.  At an offset the defined-assignment entry stands alone;
// otherwise the component entry comes before the length-dependent one.
int64_t merge_list(const comp_entry *a, int64_t na, const comp_entry *b, int64_t nb, const comp_entry *c,
                   int64_t nc, comp_entry *out);

// The ASSIGNMENT(=) procedure of a kind-4 component, for the component pairs
// of one element.
int32_t process_defined_assignment(const comp_entry &entry, Pair src, Pair dst, CopySwitches sw);

// Defined in the sense the copy services test it: flag 0x1 of the shape;
// an indirect scalar by its variable; 0x40 with 0x2 always.
bool copy_defined(const Resolved &r, const void *object);

// Steps through the elements of one side of a copy in array element order:
// a scalar stays on its element, storage laid out by this call steps by a
// fixed length, anything else follows its descriptor (vector subscripts
// included).
class ElementCursor {
public:
    static ElementCursor fixed(char *at) { return ElementCursor(at, 0); }
    static ElementCursor stepped(char *at, int64_t step) { return ElementCursor(at, step); }
    static ElementCursor walk(const dope_vector *shape, char *base);

    char *get() const { return at_; }
    void next() {
        if (mode_ == Mode::line) {
            at_ += step_;
            return;
        }
        advance();
    }

private:
    enum class Mode { line, strided, subscripted };
    static constexpr int64_t max_rank = 31;
    ElementCursor(char *at, int64_t step) : mode_(Mode::line), at_(at), step_(step) {}
    ElementCursor() = default;
    void advance();

    Mode mode_ = Mode::line;
    char *at_ = nullptr;
    int64_t step_ = 0;
    const dope_vector *shape_ = nullptr;
    char *base_ = nullptr;
    int64_t rank_ = 0;
    int64_t index_[max_rank];
    int64_t position_[max_rank];
};

}  // namespace kestle
