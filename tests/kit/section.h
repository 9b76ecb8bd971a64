// A strided array section over a byte store, as compiled code describes one
// that a clause names: the store with room around the section (so that a
// byte written outside it shows), a dope vector of the section, and the
// byte offsets of its elements in array element order, worked out by an
// odometer of our own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/kit/dope.h"

namespace kit {

class Section {
public:
    // dims: {extent, byte stride} per dimension, dimension 1 first.  Every
    // byte of the store starts as a pattern of its position.
    Section(int64_t elem_len, std::vector<std::pair<int64_t, int64_t>> dims, int64_t margin = 40)
        : elem_len_(elem_len), dims_(std::move(dims)) {
        bool empty = false;
        for (const auto &d : dims_) empty = empty || d.first <= 0;
        std::vector<int64_t> at(dims_.size(), 0);
        while (!empty) {
            int64_t offset = 0;
            for (size_t d = 0; d < dims_.size(); ++d) offset += at[d] * dims_[d].second;
            offsets_.push_back(offset);
            size_t d = 0;
            while (d < dims_.size() && ++at[d] == dims_[d].first) at[d++] = 0;
            if (d == dims_.size()) break;
        }
        int64_t low = 0, high = elem_len;
        for (int64_t o : offsets_) {
            low = std::min(low, o);
            high = std::max(high, o + elem_len);
        }
        base_at_ = static_cast<size_t>(margin - low);
        store_.resize(static_cast<size_t>(high - low + 2 * margin));
        for (size_t i = 0; i < store_.size(); ++i) store_[i] = static_cast<unsigned char>(i * 7 + 1);
    }

    std::vector<unsigned char> &store() { return store_; }
    unsigned char *base() { return store_.data() + base_at_; }
    size_t count() const { return offsets_.size(); }
    // The index in store() of the first byte of element e.
    size_t at(size_t e) const { return base_at_ + static_cast<size_t>(offsets_[e]); }
    unsigned char *element(size_t e) { return store_.data() + at(e); }

    // The section's descriptor; lower bounds 1, 0, -1, ... (they must not
    // matter).
    Dope dope(uint64_t flags = kestle::dv::defined) {
        const auto rank = static_cast<int64_t>(dims_.size());
        Dope d(rank);
        d.base(base()).elem_len(elem_len_).flags(flags);
        for (int64_t i = 0; i < rank; ++i) d.dim(i, dims_[i].first, dims_[i].second, 1 - i);
        return d;
    }

private:
    int64_t elem_len_;
    std::vector<std::pair<int64_t, int64_t>> dims_;
    std::vector<int64_t> offsets_;
    std::vector<unsigned char> store_;
    size_t base_at_ = 0;
};

}  // namespace kit
