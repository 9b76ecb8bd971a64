// Dope vectors, xdescs and the records they point to, laid out word by word
// as compiled code lays them out (the library's structs are not used to
// build them, so a wrong offset there shows as a wrong result).  Each
// builder owns its words and any vector-subscript records it made; build
// completely, then take get(): adding later may move the words.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kestle/types/dope.h"

namespace kit {

// Word indices of a dope vector.
namespace dw {
inline constexpr int base = 0, elem_len = 1, corank = 2, flags = 3, rank = 4, reserved = 5, dims = 6;
inline constexpr int extent = 0, stride = 1, lower = 2;   // within a triple
inline constexpr int ext_words = 10;
}  // namespace dw

inline int64_t address(const void *p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

// A vector subscript as compiled code passes it: the 32-bit values step_bytes
// apart, the pair {first value, step} and the record {word 0, lower bound of
// the dimension selected from, address of the pair}.
class VectorSubscript {
public:
    VectorSubscript(const std::vector<int32_t> &values, int32_t selected_lower, int32_t step_bytes)
        : bytes_(values.size() * static_cast<size_t>(step_bytes) + 4, 0xEE) {
        for (size_t i = 0; i < values.size(); ++i)
            memcpy(bytes_.data() + i * static_cast<size_t>(step_bytes), &values[i], 4);
        pair_[0] = address(bytes_.data());
        pair_[1] = static_cast<uint32_t>(step_bytes) | (int64_t{0x5A5A5A5A} << 32);   // padding never read
        record_[0] = 0x0BADF00D;                                                      // never read
        record_[1] = static_cast<uint32_t>(selected_lower) | (int64_t{0x5A5A5A5A} << 32);
        record_[2] = address(pair_);
    }
    int64_t record_address() const { return address(record_); }

private:
    std::vector<unsigned char> bytes_;
    int64_t pair_[2];
    int64_t record_[3];
};

// The shared word store of Dope and XDesc.
class DescWords {
public:
    dope_vector *get() { return reinterpret_cast<dope_vector *>(w_.data()); }
    const dope_vector *get() const { return reinterpret_cast<const dope_vector *>(w_.data()); }
    int64_t &word(size_t i) { return w_[i]; }
    int64_t &triple(int64_t t, int field) { return w_[dw::dims + 3 * static_cast<size_t>(t) + field]; }
    size_t bytes() const { return w_.size() * 8; }
    // A copy of the descriptor inside element storage; vector-subscript
    // records stay owned here.
    void embed(void *dst) const { memcpy(dst, w_.data(), bytes()); }

protected:
    DescWords(int64_t triples, size_t extra) : w_(dw::dims + 3 * static_cast<size_t>(triples) + extra, 0) {}
    std::vector<int64_t> w_;
    std::vector<std::shared_ptr<VectorSubscript>> subscripts_;   // shared by copies
};

class Dope : public DescWords {
public:
    explicit Dope(int64_t rank = 0, int64_t corank = 0, size_t extra = 0)
        : DescWords((rank > 0 ? rank : 0) + (corank > 0 ? corank : 0), extra), rank_(rank) {
        w_[dw::rank] = rank;
        w_[dw::corank] = corank;
    }
    // A contiguous defined array: strides from the element length and the
    // extents, lower bounds 1.
    static Dope array(void *base, int64_t elem_len, std::initializer_list<int64_t> extents,
                      uint64_t flags = kestle::dv::defined | kestle::dv::contiguous) {
        Dope d(static_cast<int64_t>(extents.size()));
        d.base(base).elem_len(elem_len).flags(flags);
        int64_t stride = elem_len, i = 0;
        for (int64_t e : extents) {
            d.dim(i++, e, stride);
            stride *= e;
        }
        return d;
    }
    Dope &base(const void *p) { return set(dw::base, address(p)); }
    Dope &elem_len(int64_t n) { return set(dw::elem_len, n); }
    Dope &flags(uint64_t f) { return set(dw::flags, static_cast<int64_t>(f)); }
    Dope &reserved(int64_t v) { return set(dw::reserved, v); }
    Dope &dim(int64_t d, int64_t extent, int64_t stride, int64_t lower = 1) {
        triple(d, dw::extent) = extent;
        triple(d, dw::stride) = stride;
        triple(d, dw::lower) = lower;
        return *this;
    }
    Dope &codim(int64_t c, int64_t extent, int64_t stride, int64_t lower = 1) {
        return dim((rank_ > 0 ? rank_ : 0) + c, extent, stride, lower);
    }
    // A vector-subscripted dimension: the values select from a dimension with
    // that lower bound and byte stride.
    Dope &vector_dim(int64_t d, const std::vector<int32_t> &values, int32_t selected_lower, int64_t stride,
                     int32_t step_bytes = 4) {
        subscripts_.push_back(std::make_shared<VectorSubscript>(values, selected_lower, step_bytes));
        return dim(d, -static_cast<int64_t>(values.size()), stride, subscripts_.back()->record_address());
    }

protected:
    Dope &set(int i, int64_t v) {
        w_[static_cast<size_t>(i)] = v;
        return *this;
    }
    int64_t rank_;
};

// A component list or a type-information list: a count word, then entries
// of three words {32-bit kind or code with 32-bit padding, word, word}.
class EntryList {
public:
    EntryList &add(int32_t kind_or_code, int64_t word_a, int64_t word_b, int32_t pad = 0) {
        w_.push_back(static_cast<uint32_t>(kind_or_code) | (static_cast<int64_t>(pad) << 32));
        w_.push_back(word_a);
        w_.push_back(word_b);
        ++w_[0];
        return *this;
    }
    // The header's high half is zero in what compiled code emits; a test may
    // set it to show that only the low half counts.
    EntryList &header_high(uint32_t v) {
        w_[0] = static_cast<uint32_t>(w_[0]) | (static_cast<int64_t>(v) << 32);
        return *this;
    }
    size_t count() const { return (w_.size() - 1) / 3; }

protected:
    std::vector<int64_t> w_{0};
};

class CompList : public EntryList {
public:
    CompList &add(int32_t kind, int64_t offset, const void *pointer) {
        EntryList::add(kind, offset, address(pointer));
        return *this;
    }
    comp_list *get() { return reinterpret_cast<comp_list *>(w_.data()); }
};

class TypeInfo : public EntryList {
public:
    TypeInfo &default_init(const void *image, int32_t pad = 0) {
        add(kestle::type_info::default_init, address(image), 0, pad);
        return *this;
    }
    // bytes 1, 2, 4 or 8: the size the value is stored with.
    TypeInfo &len_param(int bytes, int64_t offset, int64_t value) {
        const int32_t code = bytes == 1 ? 1 : bytes == 2 ? 2 : bytes == 4 ? 3 : 4;
        add(code, offset, value);
        return *this;
    }
    TypeInfo &def_assign(CompList &assignments) {
        add(kestle::type_info::def_assign, address(assignments.get()), 0);
        return *this;
    }
    type_info_list *get() { return reinterpret_cast<type_info_list *>(w_.data()); }
};

// An xdesc: a dope vector whose triples are followed by the ten extension
// words.  The extension follows as many triples as the descriptor carrying
// the shape has: the xdesc itself, or, in the 0x20 form, the dope vector
// passed as the object argument.
class XDesc : public Dope {
public:
    explicit XDesc(const Dope &shape) : Dope(shape) { w_.resize(w_.size() + dw::ext_words, 0); }
    // The 0x20 form: room for as many triples as the object argument has (left
    // zero), rank, corank and element length copied from it.
    static XDesc shape_in_object(const Dope &object, uint64_t flags = 0) {
        Dope header(object.get()->rank, object.get()->corank);
        header.flags(flags | kestle::dv::shape_in_object).elem_len(object.get()->elem_len);
        return XDesc(header);
    }
    // A scalar of the given length: in the 0x40 form (flags with 0x40) the
    // object argument addresses the variable holding the object's address.
    static XDesc scalar(int64_t elem_len, uint64_t flags) {
        Dope d(0);
        d.elem_len(elem_len).flags(flags);
        return XDesc(d);
    }
    int64_t &ext(int i) { return w_[w_.size() - dw::ext_words + static_cast<size_t>(i)]; }
    XDesc &dyn_type(const dyntyp *t) { return set_ext(0, address(t)); }
    XDesc &components(CompList &l) { return set_ext(3, address(l.get())); }
    XDesc &final_sub(void (*f)(void *)) { return set_ext(4, address(reinterpret_cast<const void *>(f))); }
    XDesc &parent_final(CompList &l) { return set_ext(5, address(l.get())); }
    XDesc &final_components(CompList &l) { return set_ext(6, address(l.get())); }
    XDesc &type_info(TypeInfo &l) { return set_ext(7, address(l.get())); }
    XDesc &len_components(CompList &l) { return set_ext(8, address(l.get())); }
    XDesc &set_ext(int i, int64_t v) {
        ext(i) = v;
        return *this;
    }
    // Where the library must find the extension.
    int64_t ext_address() { return address(&ext(0)); }
};

// A defined-assignment record: {32-bit flags, element size, element count,
// procedure, left and right dope vectors, the component type's xdesc}.
class DefAssignRecord {
public:
    explicit DefAssignRecord(uint32_t flags, int64_t elem_size = 0, int64_t count = 0)
        : w_{static_cast<int64_t>(flags), elem_size, count, 0, 0, 0, 0} {}
    DefAssignRecord &procedure(void (*f)(void *, void *)) {
        w_[3] = address(reinterpret_cast<const void *>(f));
        return *this;
    }
    DefAssignRecord &lhs(Dope &d) { return set(4, address(d.get())); }
    DefAssignRecord &rhs(Dope &d) { return set(5, address(d.get())); }
    DefAssignRecord &xdesc(Dope &x) { return set(6, address(x.get())); }
    void *get() { return w_; }

private:
    DefAssignRecord &set(int i, int64_t v) {
        w_[i] = v;
        return *this;
    }
    int64_t w_[7];
};

// Element storage of a derived type: count elements of elem_len bytes (a
// multiple of 8), every byte set to fill, with descriptors embedded at
// offsets as compiled code lays out components.
class Elements {
public:
    Elements(int64_t count, int64_t elem_len, unsigned char fill = 0)
        : elem_len_(elem_len), w_(static_cast<size_t>((count * elem_len + 7) / 8) + 1) {
        memset(w_.data(), fill, w_.size() * 8);
    }
    char *data() { return reinterpret_cast<char *>(w_.data()); }
    char *at(int64_t i, int64_t offset = 0) { return data() + i * elem_len_ + offset; }
    dope_vector *desc(int64_t i, int64_t offset) { return reinterpret_cast<dope_vector *>(at(i, offset)); }
    int64_t word(int64_t i, int64_t offset) {
        int64_t v;
        memcpy(&v, at(i, offset), 8);
        return v;
    }
    Elements &embed(int64_t i, int64_t offset, const DescWords &d) {
        d.embed(at(i, offset));
        return *this;
    }
    Elements &put(int64_t i, int64_t offset, int64_t v) {
        memcpy(at(i, offset), &v, 8);
        return *this;
    }

private:
    int64_t elem_len_;
    std::vector<int64_t> w_;
};

// A dynamic-type chain: one record per name, each pointing to the next; the
// last record's word 2 names the type without length parameters.  A null
// name stands for a record without one.
class DynChain {
public:
    DynChain(std::initializer_list<const char *> names, const void *no_pdt = nullptr) {
        for (const char *n : names) names_.push_back(n != nullptr ? std::make_unique<std::string>(n) : nullptr);
        w_.assign(3 * names_.size(), 0);
        for (size_t i = 0; i < names_.size(); ++i) {
            w_[3 * i] = names_[i] ? address(names_[i]->c_str()) : 0;
            w_[3 * i + 1] = i + 1 < names_.size() ? address(&w_[3 * (i + 1)]) : 0;
        }
        if (!w_.empty()) w_[w_.size() - 1] = address(no_pdt);
    }
    const dyntyp *get(size_t i = 0) const { return reinterpret_cast<const dyntyp *>(&w_[3 * i]); }

private:
    std::vector<std::unique_ptr<std::string>> names_;
    std::vector<int64_t> w_;
};

}  // namespace kit
