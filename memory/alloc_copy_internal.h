// What the parts of the deep copy share: the engine's switches, the element
// cursor that steps a source and a destination side by side, the merged
// component list, the shaping of a destination after its source and the
// defined-assignment call.
#pragma once

#include <cstdint>
#include <cstring>

#include "kestle/memory.h"
#include "memory/derived_internal.h"
#include "memory/small_copy.h"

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
// of one element (their xdescs may be null for an inline component).
int32_t process_defined_assignment(const comp_entry &entry, Pair src, Pair dst, CopySwitches sw,
                                   bool parameterized);
// Before a component pair is copied: the outer 0x400 reaches both xdescs,
// and a destination component with its own storage to obtain is not foreign.
void prepare_component_pairs(const Pair &src, const Pair &dst, bool parameterized);

// The plain bytes of an element, as the record copy gives them, planned
// once when every listed component's extent follows from its entry.
class GapPlan {
public:
    // False when some extent depends on the element (the record copy is then
    // the way) or there are more gaps than the plan holds.
    bool build(const comp_entry *entries, int64_t count, int64_t size);
    __attribute__((always_inline)) void copy(const char *src, char *dst) const {
        for (int i = 0; i < n_; ++i) small_copy(dst + from_[i], src + from_[i], to_[i] - from_[i]);
    }

private:
    bool add(int64_t from, int64_t to);
    static constexpr int max_gaps = 9;
    int n_ = 0;
    int64_t from_[max_gaps];
    int64_t to_[max_gaps];
};

// A component reached through an address held in the element and described
// by one static record of a type that lists nothing: the engine's work for
// it reduces to storage for ALLOCATE and one block copy.  Anything else (an
// absent side, new storage in an assignment) goes the general way.
class LeafPlan {
public:
    enum class Outcome { done, general, failed };
    bool build(const comp_entry &e, const CopySwitches &sw, bool parameterized);
    bool usable() const { return usable_; }
    __attribute__((always_inline)) Outcome copy(const char *src_element, char *dst_element, int32_t &rc) const {
        const char *src_field = src_element + offset_;
        char *dst_field = dst_element + offset_;
        void *from, *to;
        memcpy(&from, src_field, 8);
        memcpy(&to, dst_field, 8);
        if (from == nullptr) return Outcome::general;   // an absent source may free the destination
        if (assign_) {
            if (fresh_ || to == nullptr) return Outcome::general;
        } else {
            // ALLOCATE: storage of its own for every component.
            rc = for_allocate(len_, reinterpret_cast<void **>(dst_field), flags_);
            if (rc != 0) return Outcome::failed;
            memcpy(&to, dst_field, 8);
        }
        if (to != from) small_copy(static_cast<char *>(to), static_cast<const char *>(from), len_);
        return Outcome::done;
    }

private:
    bool usable_ = false;
    bool assign_ = false;
    bool fresh_ = false;
    int32_t flags_ = 0;
    int64_t offset_ = 0;
    int64_t len_ = 0;
};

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
    // A line: the elements step() bytes apart from get().
    bool is_line() const { return mode_ == Mode::line; }
    int64_t step() const { return step_; }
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
