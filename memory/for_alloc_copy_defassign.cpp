// Components with a defined assignment: the left side gets storage shaped
// after the right side where it needs it, then the ASSIGNMENT(=) procedure
// is called, once or once per element, with addresses or descriptors.

#include <cstdint>
#include <cstring>

#include "kestle/memory.h"
#include "memory/alloc_copy_internal.h"

namespace kestle {

namespace {

constexpr int64_t max_codims = 31;

void *stored(const void *field) { return *static_cast<void *const *>(field); }

// One argument of the procedure: an address, or a descriptor whose base
// word is the address.  Elemental calls step either by the element size.
struct Argument {
    char *address = nullptr;
    dope_vector *desc = nullptr;
    void *get() const { return desc != nullptr ? static_cast<void *>(desc) : address; }
    void advance(int64_t step) {
        if (desc != nullptr) desc->base = static_cast<char *>(desc->base) + step;
        else address += step;
    }
};

// The record's own descriptor of one side, aimed at the component.
Argument record_descriptor(dope_vector *desc, void *at) {
    Argument a;
    if (desc == nullptr) {   // a record without its descriptor passes the address
        a.address = static_cast<char *>(at);
        return a;
    }
    desc->base = at;
    desc->flags &= ~dv::indirect_scalar;
    a.desc = desc;
    return a;
}

// An elemental call on an embedded xdesc gets a scalar descriptor of its
// own: the field's header words with rank 0, its codimension triples (so the
// extension stands where a reader looks for it) and its extension words.
class ScalarDescriptor {
public:
    dope_vector *build(const dope_vector *field) {
        const int64_t codims = corank_of(field) < max_codims ? corank_of(field) : max_codims;
        auto *d = reinterpret_cast<dope_vector *>(words_);
        d->base = field->base;
        d->elem_len = field->elem_len;
        d->corank = codims;
        d->flags = field->flags;
        d->rank = 0;
        d->reserved = field->reserved;
        for (int64_t c = 0; c < codims; ++c) d->dim[c] = field->dim[rank_of(field) + c];
        const xdesc_ext *from = extension_of(const_cast<dope_vector *>(field), field);
        memcpy(extension_of(d, d), from, sizeof(xdesc_ext));
        return d;
    }

private:
    alignas(8) int64_t words_[dope_header_bytes / 8 + 3 * max_codims + xdesc_ext_bytes / 8];
};

Argument embedded_argument(dope_vector *field, bool descriptor, bool elemental, ScalarDescriptor &local) {
    Argument a;
    if (!descriptor) a.address = static_cast<char *>(stored(field));
    else a.desc = elemental ? local.build(field) : field;
    return a;
}

}  // namespace

int32_t process_defined_assignment(const comp_entry &entry, Pair src, Pair dst, CopySwitches sw,
                                   bool parameterized) {
    const auto *rec = static_cast<const def_assign_record *>(entry.pointer);
    const uint32_t rf = rec->flags;
    const bool described = src.xdesc != nullptr && dst.xdesc != nullptr;
    if (described) prepare_component_pairs(src, dst, parameterized);
    CopySwitches mold = sw;
    mold.mold = true;
    mold.nested = true;

    int64_t count = rec->count;
    bool shape_first = described && ((rf & da::obtain_storage) || sw.fresh);
    if (rf & da::allocatable) {
        // Storage reached through the field is known only by its descriptor.
        if (!described) return 0;
        const Resolved s = resolve(src.xdesc, src.object);
        const Resolved d = resolve(dst.xdesc, dst.object);
        if (!copy_defined(s, src.object)) {
            if (!copy_defined(d, dst.object) || sw.fresh) return 0;
            return do_deallocate_all(dst.xdesc, dst.object, false, false, true, sw.flags);
        }
        shape_first = shape_first || !copy_defined(d, dst.object);
        count = (rf & da::address_field) ? 1 : element_count(s.shape);
    } else if (described) {
        // Resolving applies the extension word 8 rule to both.
        resolve(src.xdesc, src.object);
        resolve(dst.xdesc, dst.object);
    }
    if (shape_first) {
        const int32_t rc = do_alloc_copy(src.xdesc, src.object, dst.xdesc, dst.object, mold);
        if (rc != 0) return rc;
    }

    // The addresses are read after the left side got its storage.
    const bool elemental = (rf & da::elemental) && !(rf & da::address_field);
    ScalarDescriptor local_lhs, local_rhs;
    Argument lhs, rhs;
    if (rf & da::embedded_xdesc) {
        lhs = embedded_argument(dst.xdesc, rf & da::lhs_descriptor, elemental, local_lhs);
        rhs = embedded_argument(src.xdesc, rf & da::rhs_descriptor, elemental, local_rhs);
    } else {
        void *l = dst.object, *r = src.object;
        if (rf & da::allocatable) {
            r = stored(r);
            if (!(rf & da::direct)) l = stored(l);
        }
        if (rf & da::lhs_descriptor) lhs = record_descriptor(rec->lhs_desc, l);
        else lhs.address = static_cast<char *>(l);
        if (rf & da::rhs_descriptor) rhs = record_descriptor(rec->rhs_desc, r);
        else rhs.address = static_cast<char *>(r);
    }

    if (!elemental) {
        rec->assign(lhs.get(), rhs.get());
        return 0;
    }
    for (int64_t i = 0; i < count; ++i) {
        rec->assign(lhs.get(), rhs.get());
        lhs.advance(rec->elem_size);
        rhs.advance(rec->elem_size);
    }
    return 0;
}

}  // namespace kestle
