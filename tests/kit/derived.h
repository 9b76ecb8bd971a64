// Derived-type objects as compiled code hands them to the deep copy:
// element storage from ALLOCATE (so that the library may free or replace
// it), plain words, and allocatable INTEGER(4) array components held in
// xdescs embedded in the elements.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/dope.h"

namespace kit {

inline constexpr uint64_t allocated_flags = kestle::dv::defined | kestle::dv::allocatable | kestle::dv::contiguous;

// Storage from ALLOCATE holding the values.
inline int32_t *new_ints(const std::vector<int32_t> &values) {
    void *p = nullptr;
    for_allocate(static_cast<int64_t>(values.size() * 4), &p, 0);
    if (!values.empty()) memcpy(p, values.data(), values.size() * 4);
    return static_cast<int32_t *>(p);
}

// An allocatable rank-1 INTEGER(4) component: allocated with n values at
// block (lower bound `lower`), or unallocated when block is null.
inline XDesc int_component(const int32_t *block, int64_t n, int64_t lower = 1) {
    const uint64_t flags = block != nullptr ? allocated_flags : kestle::dv::allocatable;
    return XDesc(Dope(1).base(block).elem_len(4).flags(flags).dim(0, block != nullptr ? n : 0, 4, lower));
}

// The values of a rank-1 INTEGER(4) component read through its descriptor.
inline std::vector<int32_t> ints_of(const dope_vector *component) {
    std::vector<int32_t> v;
    if (!(component->flags & kestle::dv::defined) || component->base == nullptr) return v;
    const char *at = static_cast<const char *>(component->base);
    for (int64_t i = 0; i < component->dim[0].extent; ++i) {
        int32_t x;
        memcpy(&x, at + i * component->dim[0].stride, 4);
        v.push_back(x);
    }
    return v;
}

// ALLOCATE'd element storage of count elements of elem_len bytes, zeroed.
inline char *new_elements(int64_t count, int64_t elem_len) {
    void *p = nullptr;
    for_allocate(count * elem_len, &p, 0);
    memset(p, 0, static_cast<size_t>(count * elem_len));
    return static_cast<char *>(p);
}

// The thread's allocator word is made by its first use, with a heap call of
// its own: a test that watches the heap calls this first.
inline void warm_allocator() {
    void *p = nullptr;
    for_allocate(1, &p, 0);
    for_deallocate(p, 0);
}

inline void *base_of(DescWords &x) { return x.get()->base; }

// DEALLOCATE of a derived-type object with its components (0 when it went).
inline int32_t release(DescWords &x) { return for_deallocate_all(x.get(), x.get()->base, 0x1); }

inline int64_t word_at(const char *p) {
    int64_t v;
    memcpy(&v, p, 8);
    return v;
}
inline void put_word(char *p, int64_t v) { memcpy(p, &v, 8); }

// A type t whose elements hold a plain word at 0, an allocatable INTEGER(4)
// array component at 8 (an embedded rank-1 xdesc, 152 bytes) and a plain
// word at 160, with the component list and dynamic type compiled code gives
// it.
struct TypeT {
    static constexpr int64_t len = 168, comp = 8, tail = 160;
    CompList components;
    DynChain type{"t"};
    TypeT() { components.add(kestle::comp::embedded, comp, nullptr); }

    // The xdesc of an array of t with the given extents and lower bounds
    // (1 where not given), described at base, contiguous.
    XDesc describe(const void *base, const std::vector<int64_t> &extents, uint64_t flags,
                   const std::vector<int64_t> &lowers = {}) {
        Dope d(static_cast<int64_t>(extents.size()));
        d.base(base).elem_len(len).flags(flags);
        int64_t stride = len;
        for (size_t i = 0; i < extents.size(); ++i) {
            d.dim(static_cast<int64_t>(i), extents[i], stride, i < lowers.size() ? lowers[i] : 1);
            stride *= extents[i];
        }
        XDesc x(d);
        x.components(components).dyn_type(type.get());
        return x;
    }
    // Fills element storage: element i gets the plain words seed + i and
    // seed + 1000 + i, and sizes[i] values seed + 10 * i + k in a component
    // of its own (a negative size: the component is unallocated).
    void fill(char *base, const std::vector<int> &sizes, int32_t seed) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            char *e = base + static_cast<int64_t>(i) * len;
            put_word(e, seed + static_cast<int64_t>(i));
            put_word(e + tail, seed + 1000 + static_cast<int64_t>(i));
            std::vector<int32_t> v;
            for (int k = 0; k < sizes[i]; ++k) v.push_back(seed + 10 * static_cast<int32_t>(i) + k);
            int_component(sizes[i] >= 0 ? new_ints(v) : nullptr, sizes[i]).embed(e + comp);
        }
    }
    // An allocated array of t (storage from ALLOCATE) filled as above.
    XDesc array(const std::vector<int64_t> &extents, const std::vector<int> &sizes, int32_t seed,
                const std::vector<int64_t> &lowers = {}) {
        int64_t n = 1;
        for (int64_t e : extents) n *= e;
        char *base = new_elements(n, len);
        fill(base, sizes, seed);
        return describe(base, extents, allocated_flags, lowers);
    }
    XDesc unallocated(int64_t rank) {
        return describe(nullptr, std::vector<int64_t>(static_cast<size_t>(rank), 0), kestle::dv::allocatable);
    }
    static char *element(XDesc &x, int64_t i) {
        return reinterpret_cast<char *>(x.word(dw::base)) + i * x.word(dw::dims + dw::stride);
    }
    static dope_vector *component(char *element) { return reinterpret_cast<dope_vector *>(element + comp); }
};

}  // namespace kit
