// C descriptors laid out word by word as C code lays them out (the
// library's struct is not used to build them, so a wrong offset there shows
// as a wrong result): nine words, then {extent, sm, lower bound} per
// dimension.  A builder always has room for the largest rank; the words a
// function must leave alone start out holding a pattern.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kestle/types/cfi.h"

namespace kit {

// Word indices of a C descriptor.
namespace cw {
inline constexpr int base = 0, elem_len = 1, version = 2, attribute = 3, rank = 4, type = 5, flags = 6,
                     reserved = 7, dims = 9;
inline constexpr int extent = 0, sm = 1, lower = 2;   // within a dimension
inline constexpr int max_rank = 31;
}  // namespace cw

inline constexpr int32_t cfi_version = 0x71C40001;
// What the words nobody set hold.
inline constexpr int64_t untouched = 0x5A5A5A5A5A5A5A5A;

class Cdesc {
public:
    // A descriptor of that rank with the version, attribute, type and
    // element length given; the version word's high half, the flags, the
    // reserved words and every dimension hold the pattern.
    explicit Cdesc(int64_t rank = 0, int64_t type = kestle::cfi::CFI_type_real8, int64_t elem_len = 8,
                   int64_t attribute = kestle::cfi::CFI_attribute_other)
        : w_(cw::dims + 3 * cw::max_rank, untouched) {
        w_[cw::base] = 0;
        w_[cw::elem_len] = elem_len;
        version(cfi_version);
        w_[cw::attribute] = attribute;
        w_[cw::rank] = rank;
        w_[cw::type] = type;
    }
    // An array over storage at base with the extents given, contiguous,
    // every lower bound `lower`.
    static Cdesc array(const void *base, std::initializer_list<int64_t> extents, int64_t elem_len = 8,
                       int64_t type = kestle::cfi::CFI_type_real8,
                       int64_t attribute = kestle::cfi::CFI_attribute_other, int64_t lower = 1) {
        Cdesc d(static_cast<int64_t>(extents.size()), type, elem_len, attribute);
        d.base(base).flags(0);
        int64_t sm = elem_len, k = 0;
        for (int64_t e : extents) {
            d.dim(k++, e, sm, lower);
            sm *= e;
        }
        return d;
    }

    Cdesc &base(const void *p) { return set(cw::base, static_cast<int64_t>(reinterpret_cast<uintptr_t>(p))); }
    Cdesc &elem_len(int64_t n) { return set(cw::elem_len, n); }
    // The low half only: the high half keeps what it held.
    Cdesc &version(int32_t v) {
        w_[cw::version] = (w_[cw::version] & ~int64_t{0xFFFFFFFF}) | static_cast<uint32_t>(v);
        return *this;
    }
    Cdesc &attribute(int64_t a) { return set(cw::attribute, a); }
    Cdesc &rank(int64_t r) { return set(cw::rank, r); }
    Cdesc &type(int64_t t) { return set(cw::type, t); }
    Cdesc &flags(int64_t f) { return set(cw::flags, f); }
    Cdesc &dim(int64_t k, int64_t extent, int64_t sm, int64_t lower) {
        word_of(k, cw::extent) = extent;
        word_of(k, cw::sm) = sm;
        word_of(k, cw::lower) = lower;
        return *this;
    }

    CFI_cdesc_t *get() { return reinterpret_cast<CFI_cdesc_t *>(w_.data()); }
    int64_t word(int i) const { return w_[static_cast<size_t>(i)]; }
    char *base_addr() const { return reinterpret_cast<char *>(static_cast<uintptr_t>(w_[cw::base])); }
    int64_t extent(int64_t k) const { return word_of(k, cw::extent); }
    int64_t sm(int64_t k) const { return word_of(k, cw::sm); }
    int64_t lower(int64_t k) const { return word_of(k, cw::lower); }
    // Every word, for a comparison of the whole descriptor before and after.
    const std::vector<int64_t> &words() const { return w_; }

private:
    Cdesc &set(int i, int64_t v) {
        w_[static_cast<size_t>(i)] = v;
        return *this;
    }
    int64_t &word_of(int64_t k, int field) { return w_[cw::dims + 3 * static_cast<size_t>(k) + field]; }
    int64_t word_of(int64_t k, int field) const { return w_[cw::dims + 3 * static_cast<size_t>(k) + field]; }
    std::vector<int64_t> w_;
};

}  // namespace kit
