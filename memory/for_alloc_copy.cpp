// ALLOCATE with SOURCE= or MOLD=, and intrinsic assignment of derived-type
// objects that cannot be copied bit by bit.  One recursive engine decides
// the destination's storage (keep, allocate, or free deeply and allocate),
// copies the element data and then copies every listed component, deeply or
// through its defined assignment.

#include <cstdint>
#include <cstring>

#include "kestle/memory.h"
#include "kestle/support.h"
#include "kestle/types/messages.h"
#include "memory/alloc_copy_internal.h"

namespace kestle {

namespace {

constexpr int32_t size_overflowed = 0x10;

// A source with something to copy: defined, and not a scalar without an
// address.
bool present(const Resolved &r) { return (r.shape_flags & dv::defined) && !(r.shape->rank <= 0 && r.base == nullptr); }

int32_t allocate_elements(int64_t n, int64_t len, void **target, int32_t flags) {
    int64_t bytes;
    if (__builtin_mul_overflow(n, len, &bytes)) return for_allocate(0, target, flags | size_overflowed);
    return for_allocate(bytes, target, flags);
}

// The destination kept storage whose elements stand where its descriptor
// says: a scalar broadcast into it, or a source of its own extents.
bool same_layout(const dope_vector *src, const dope_vector *dst) {
    if (src->rank <= 0) return true;
    if (rank_of(src) != rank_of(dst)) return false;
    for (int64_t d = 0; d < rank_of(src); ++d)
        if (element_count_of(src->dim[d]) != element_count_of(dst->dim[d])) return false;
    return true;
}

// Plain bytes of one element; a = a hands the same storage in twice.
void copy_bytes(char *dst, const char *src, int64_t n) {
    if (dst == src || n <= 0) return;
    const auto len = static_cast<size_t>(n);
    if ((dst < src && dst + len > src) || (src < dst && src + len > dst)) memmove(dst, src, len);
    else kestle_fast_memcpy(dst, src, len);
}

// The shape descriptor of a component pair: the object argument in the 0x20
// form, else the xdesc.
dope_vector *shape_of(const Pair &p) {
    if (p.xdesc->flags & dv::shape_in_object) return static_cast<dope_vector *>(p.object);
    return p.xdesc;
}

// MOLD=: every listed component of the new elements is unallocated.  Only
// the two words are written, so nothing else of the default value is read
// as a descriptor.
void nullify_components(const comp_list *list, char *base, int64_t n, int64_t step) {
    const int64_t entries = entries_of(list);
    if (entries == 0 || base == nullptr) return;
    for (int64_t i = 0; i < n; ++i) {
        char *element = base + i * step;
        for (int64_t j = 0; j < entries; ++j) {
            const Pair p = component_pair(list->entry[j], element, Visit::release);
            if (p.xdesc == nullptr) continue;
            const uint64_t f = p.xdesc->flags;
            const bool own = !(f & dv::indirect_scalar) || ((f & dv::shape_in_object) && !(f & dv::foreign));
            if (!own) continue;
            dope_vector *shape = shape_of(p);
            if (shape == nullptr) continue;
            shape->base = nullptr;
            shape->flags = 0;
        }
    }
}

}  // namespace

void prepare_component_pairs(const Pair &src, const Pair &dst, bool parameterized) {
    if (parameterized) {
        src.xdesc->flags |= dv::parameterized;
        dst.xdesc->flags |= dv::parameterized;
    }
    // A component of new storage holds the source's descriptor: its storage
    // becomes the destination's own.
    if (dope_vector *shape = shape_of(dst); shape != nullptr) {
        if ((shape->flags & (dv::allocatable | dv::length_dependent)) && (shape->flags & dv::foreign))
            shape->flags &= ~dv::foreign;
    }
}

namespace {

// Where the destination's storage comes from in one call.
struct Storage {
    bool shaped;      // the destination is shaped after the source (clearing 0x2)
    bool allocated;   // new storage from this call
    bool kept;        // storage of its own, defined before and kept
};

int32_t decide_storage(const Resolved &s, Resolved &d, dope_vector *dst_x, void *dst_o, bool src_present,
                       int64_t n, CopySwitches &sw, Storage &out) {
    const bool defined = copy_defined(d, dst_o);
    void **target = indirect_form(d.flags) ? static_cast<void **>(dst_o) : &d.shape->base;
    const uint64_t ds = d.shape_flags;
    out = Storage{};
    const bool no_action = ((ds & dv::foreign) && (sw.keep_foreign || (d.flags & dv::indirect_scalar))) ||
                           (sw.assign && !sw.fresh && (d.flags & dv::length_dependent) && (d.flags & dv::defined)) ||
                           target == nullptr;
    if (no_action) {
        out.kept = defined && src_present && !sw.fresh;
        return 0;
    }
    bool obtain = false, release = false;
    if (!sw.assign) {
        obtain = src_present;
    } else if ((ds & (dv::allocatable | dv::length_dependent)) && src_present) {
        if (!defined) {
            obtain = true;
        } else {
            // A scalar assigned to an array fits whatever the array's count.
            const bool fits = d.shape->elem_len == s.shape->elem_len &&
                              ((s.shape->rank <= 0 && d.shape->rank > 0) ||
                               element_count(s.shape) == element_count(d.shape));
            obtain = !fits || sw.fresh;
            release = !fits;
        }
        // Before anything is freed or allocated: a coarray keeps its storage.
        if (obtain && d.shape->corank != 0) return stat_or_fatal(msg::coarray_by_assignment, sw.flags);
    }
    if (release) {
        const int32_t rc = do_deallocate_all(dst_x, dst_o, false, false, true, sw.flags);
        if (rc != 0) return rc;
    }
    if (obtain) {
        const int32_t rc = allocate_elements(n, s.shape->elem_len, target, sw.flags);
        if (rc != 0) return rc;
        out.allocated = true;
        sw.fresh = true;
    }
    out.shaped = true;
    out.kept = !obtain && defined && src_present && !sw.fresh;
    d.base = *target;
    return 0;
}

// The two sides of the element loops.
struct Sides {
    const Resolved &s;
    const Resolved &d;
    bool dst_walk;
    int64_t dst_step;
    ElementCursor source() const {
        if (s.shape->rank <= 0) return ElementCursor::fixed(static_cast<char *>(s.base));
        if (is_contiguous(s.shape)) return ElementCursor::stepped(static_cast<char *>(s.base), s.shape->elem_len);
        return ElementCursor::walk(s.shape, static_cast<char *>(s.base));
    }
    ElementCursor destination() const {
        if (dst_walk) return ElementCursor::walk(d.shape, static_cast<char *>(d.base));
        return ElementCursor::stepped(static_cast<char *>(d.base), dst_step);
    }
};

void copy_elements(const Sides &sides, int64_t n, int64_t len, const MergedList *record) {
    const Resolved &s = sides.s;
    const bool source_line = s.shape->rank > 0 && is_contiguous(s.shape);
    if (record == nullptr && (source_line || n <= 1) && !sides.dst_walk && sides.dst_step == len &&
        s.shape->elem_len == len) {
        copy_bytes(static_cast<char *>(sides.d.base), static_cast<const char *>(s.base),
                   static_cast<int64_t>(static_cast<uint64_t>(n) * static_cast<uint64_t>(len)));
        return;
    }
    ElementCursor from = sides.source(), to = sides.destination();
    if (record == nullptr) {
        for (int64_t i = 0; i < n; ++i, from.next(), to.next()) copy_bytes(to.get(), from.get(), len);
        return;
    }
    GapPlan gaps;
    const bool planned = gaps.build(record->entries(), record->count(), len);
    for (int64_t i = 0; i < n; ++i, from.next(), to.next()) {
        if (to.get() == from.get()) continue;
        if (planned) gaps.copy(from.get(), to.get());
        else copy_record(from.get(), to.get(), len, record->entries(), record->count());
    }
}

// One listed component of one element, the general way.
int32_t copy_component(const comp_entry &e, char *from, char *to, const CopySwitches &sw, bool parameterized) {
    const Pair sp = component_pair(e, from, Visit::release);
    const Pair dp = component_pair(e, to, Visit::release);
    // An inline component needs no descriptor for its procedure.
    if (e.kind == comp::def_assign) return process_defined_assignment(e, sp, dp, sw, parameterized);
    if (sp.xdesc == nullptr || dp.xdesc == nullptr) return 0;
    prepare_component_pairs(sp, dp, parameterized);
    CopySwitches inner = sw;
    inner.mold = false;
    return do_alloc_copy(sp.xdesc, sp.object, dp.xdesc, dp.object, inner);
}

// The plans of the first entries of a list, made once per call.
struct Leaves {
    static constexpr int64_t planned = 8;
    LeafPlan plan[planned];
    bool all = true;   // every entry has one

    Leaves(const MergedList &list, const CopySwitches &sw, bool parameterized) {
        all = list.count() <= planned;
        for (int64_t j = 0; j < list.count() && j < planned; ++j)
            all = plan[j].build(list.entries()[j], sw, parameterized) && all;
    }
    __attribute__((always_inline)) int32_t copy(const MergedList &list, char *from, char *to, const CopySwitches &sw,
                                                bool parameterized) const {
        for (int64_t j = 0; j < list.count(); ++j) {
            if (j < planned && plan[j].usable()) {
                int32_t rc = 0;
                const LeafPlan::Outcome done = plan[j].copy(from, to, rc);
                if (done == LeafPlan::Outcome::failed) return rc;
                if (done == LeafPlan::Outcome::done) continue;
            }
            const int32_t rc = copy_component(list.entries()[j], from, to, sw, parameterized);
            if (rc != 0) return rc;
        }
        return 0;
    }
};

// The element data, then every listed component of every element.  When
// every component is planned and the element's own bytes are the planned
// gaps, both go in one pass; a component that fails then still leaves every
// element's own bytes copied, as the two passes would.
int32_t copy_data(const Sides &sides, int64_t n, int64_t len, const MergedList &list, bool by_record,
                  const CopySwitches &sw) {
    if (list.count() == 0 || n <= 0) {
        copy_elements(sides, n, len, nullptr);
        return 0;
    }
    const bool parameterized = sides.s.flags & dv::parameterized;
    const Leaves leaves(list, sw, parameterized);
    GapPlan gaps;
    if (!(by_record && leaves.all && gaps.build(list.entries(), list.count(), len))) {
        copy_elements(sides, n, len, by_record ? &list : nullptr);
        ElementCursor from = sides.source(), to = sides.destination();
        for (int64_t i = 0; i < n; ++i, from.next(), to.next()) {
            const int32_t rc = leaves.copy(list, from.get(), to.get(), sw, parameterized);
            if (rc != 0) return rc;
        }
        return 0;
    }
    ElementCursor from = sides.source(), to = sides.destination();
    int32_t rc = 0;
    if (from.is_line() && to.is_line()) {
        // The usual case, kept in registers.
        char *f = from.get(), *t = to.get();
        const int64_t fs = from.step(), ts = to.step();
        for (int64_t i = 0; i < n; ++i, f += fs, t += ts) {
            if (t != f) gaps.copy(f, t);
            if (rc == 0) rc = leaves.copy(list, f, t, sw, parameterized);
        }
        return rc;
    }
    for (int64_t i = 0; i < n; ++i, from.next(), to.next()) {
        if (to.get() != from.get()) gaps.copy(from.get(), to.get());
        if (rc == 0) rc = leaves.copy(list, from.get(), to.get(), sw, parameterized);
    }
    return rc;
}

}  // namespace

int32_t do_alloc_copy(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, CopySwitches sw) {
    const Resolved s = resolve(src_x, src_o);
    Resolved d = resolve(dst_x, dst_o);
    const bool src_present = present(s);
    int64_t n = 0;
    if (src_present) {
        n = rank_of(s.shape) == rank_of(d.shape) ? element_count(s.shape) : element_count(d.shape);
        if (s.shape->rank > 0 && n > element_count(s.shape)) n = element_count(s.shape);   // never past the source
    }

    Storage storage;
    const int32_t rc = decide_storage(s, d, dst_x, dst_o, src_present, n, sw, storage);
    if (rc != 0) return rc;
    // Storage of its own is never written past its end, nor written at all
    // when there is none.
    if (!storage.allocated) {
        if (d.base == nullptr) n = 0;
        else if (storage.kept && d.shape->rank > 0 && n > element_count(d.shape)) n = element_count(d.shape);
    }
    const bool keep_layout = storage.kept && same_layout(s.shape, d.shape);

    if (sw.mold) {
        copy_src_xdesc_to_dest_xdesc(s.ext, s.shape, d.ext, d.shape, storage.shaped, sw.assign, keep_layout);
        d.shape->flags |= dv::defined;
        for_default_init(dst_x, dst_o);
        nullify_components(s.ext->components, static_cast<char *>(d.base), n, d.shape->elem_len);
        return 0;
    }

    if (!src_present) {
        if (sw.assign && !sw.fresh && copy_defined(d, dst_o)) {
            const int32_t freed = do_deallocate_all(dst_x, dst_o, false, false, true, sw.flags);
            if (freed != 0) return freed;
        }
    } else {
        // Storage of the destination's own that is smaller than the source's
        // elements takes what fits, and its own type's lists say what that is.
        const bool smaller = !storage.allocated && d.shape->elem_len < s.shape->elem_len;
        const int64_t len = smaller ? d.shape->elem_len : s.shape->elem_len;
        const xdesc_ext *types = smaller ? d.ext : s.ext;
        int32_t assignments = 0;
        const comp_entry *assignment_list =
            sw.assign ? for__get_def_assign_list_and_count(types->type_info, &assignments) : nullptr;
        MergedList list;
        const int32_t built = list.build(types->components, types->len_components, assignment_list, assignments);
        if (built != 0) return stat_or_fatal(built, sw.flags);
        const bool entrywise = (assignment_list != nullptr && assignments > 0) ||
                               (!storage.allocated && entries_of(types->components) + entries_of(types->len_components) > 0);

        // Storage of the destination's own keeps its components' descriptors:
        // the element copy passes over them.  New storage takes whole
        // elements, so every component descriptor in it is the source's until
        // the component walk replaces it.
        const Sides sides{s, d, !storage.allocated && d.shape->rank > 0 && !is_contiguous(d.shape),
                          storage.allocated ? s.shape->elem_len : d.shape->elem_len};
        const bool by_record = sw.assign && !sw.fresh && (!storage.shaped || entrywise) && list.count() > 0;
        const int32_t copied = copy_data(sides, n, len, list, by_record, sw);
        if (copied != 0) return copied;
    }

    if (storage.shaped || !(d.shape->flags & dv::foreign))
        copy_src_xdesc_to_dest_xdesc(s.ext, s.shape, d.ext, d.shape, storage.shaped, sw.assign, keep_layout);
    return 0;
}

}  // namespace kestle

namespace {

enum class Form { copy, mold, assign, assign_v2 };

struct FormSwitches {
    bool mold, assign, fresh, keep_foreign;
};

constexpr FormSwitches form_switches[] = {
    /* copy      */ {false, false, true, true},
    /* mold      */ {true, false, true, true},
    /* assign    */ {false, true, false, false},
    /* assign_v2 */ {false, true, false, true},
};

const dyntyp *last_record(const dyntyp *t) {
    while (t->next != nullptr) t = t->next;
    return t;
}

// The root type names of both sides' chains, present and equal.
bool compatible_types(const dyntyp *a, const dyntyp *b) {
    if (a == nullptr || b == nullptr) return false;
    a = last_record(a);
    b = last_record(b);
    return a->name != nullptr && b->name != nullptr && strcmp(a->name, b->name) == 0;
}

int32_t entry_check(Form form, dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o) {
    namespace dv = kestle::dv;
    namespace msg = kestle::msg;
    const kestle::Resolved s = kestle::resolve(src_x, src_o);
    const kestle::Resolved d = kestle::resolve(dst_x, dst_o);
    const bool defined = kestle::copy_defined(d, dst_o);
    const uint64_t ds = d.shape_flags;
    if (form == Form::copy || form == Form::mold) {
        if ((ds & dv::allocatable) && !(ds & dv::foreign) && defined) return msg::already_allocated;
        if (form == Form::copy && !(s.shape_flags & dv::defined)) return msg::source_not_allocated;
        return 0;
    }
    if (!(ds & dv::allocatable) && !(ds & dv::foreign) && !defined) return msg::pointer_not_associated;
    if (s.shape->rank <= 0 && d.shape->rank >= 1 && !defined) return msg::scalar_to_unallocated;
    const bool polymorphic = (d.flags & dv::polymorphic) && !(ds & dv::foreign);
    if (!polymorphic && !compatible_types(s.ext->dyn_type, d.ext->dyn_type)) return msg::incompatible_types;
    return 0;
}

int32_t run(Form form, dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, int32_t flags) {
    const int32_t rc = entry_check(form, src_x, src_o, dst_x, dst_o);
    if (rc != 0) return kestle::stat_or_fatal(rc, flags);
    const FormSwitches &f = form_switches[static_cast<int>(form)];
    return kestle::do_alloc_copy(src_x, src_o, dst_x, dst_o,
                                 kestle::CopySwitches{f.mold, f.assign, f.fresh, false, f.keep_foreign, flags});
}

}  // namespace

int32_t for_alloc_copy(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, int32_t flags) {
    return run(Form::copy, src_x, src_o, dst_x, dst_o, flags);
}

int32_t for_alloc_mold(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, int32_t flags) {
    return run(Form::mold, src_x, src_o, dst_x, dst_o, flags);
}

int32_t for_alloc_assign(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, int32_t flags) {
    return run(Form::assign, src_x, src_o, dst_x, dst_o, flags);
}

int32_t for_alloc_assign_v2(dope_vector *src_x, void *src_o, dope_vector *dst_x, void *dst_o, int32_t flags) {
    return run(Form::assign_v2, src_x, src_o, dst_x, dst_o, flags);
}
