// Builders of what compiled code passes: dsc_itm strings with their argument
// words.  Each builder owns its storage, so the addresses it hands out stay
// valid across the _xmit calls of one statement.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

#include "kestle/types/items.h"

namespace kit {

// The number of inline argument words of a value passed by class 1, as the
// compiler lays it out: one word for up to 8 bytes, then one per 8 bytes.
inline unsigned inline_words(size_t bytes) { return bytes <= 8 ? 1u : static_cast<unsigned>((bytes + 7) / 8); }

struct Bound {
    int64_t lower, upper, stride;   // stride in bytes
};

class Items {
public:
    // Class 1: the value itself in the argument words.
    template <class T>
    Items &value(int8_t type, T v) {
        item(type, pc_value);
        const unsigned n = inline_words(sizeof(T));
        const size_t at = args_.size();
        args_.resize(at + n, 0);
        memcpy(&args_[at], &v, sizeof(T));
        return *this;
    }
    // Class 3: {address}.
    Items &ref(int8_t type, const void *p) {
        item(type, pc_ref);
        word(p);
        return *this;
    }
    // Class 4: {length, address}, a character scalar by default.
    Items &chars(const void *p, int64_t len, int8_t type = tc_char) {
        item(type, pc_len_ref);
        word(len);
        word(p);
        return *this;
    }
    // Class 5: {byte length, address}, a contiguous run.
    Items &run(int8_t type, const void *p, int64_t bytes) {
        item(type, pc_run);
        word(bytes);
        word(p);
        return *this;
    }
    // Class 6: {byte length, address, element length}.
    Items &run_len(int8_t type, const void *p, int64_t bytes, int64_t elem_len) {
        item(type, pc_run_elem_len);
        word(bytes);
        word(p);
        word(elem_len);
        return *this;
    }
    // Class 7: {rank, base, {lower, upper, stride} per dimension}.
    Items &array(int8_t type, const void *base, std::initializer_list<Bound> dims) {
        item(type, pc_bounds);
        word(static_cast<int64_t>(dims.size()));
        word(base);
        for (const Bound &b : dims) { word(b.lower); word(b.upper); word(b.stride); }
        return *this;
    }
    // Class 8: {rank, base, element length, dims...}.
    Items &array_len(int8_t type, const void *base, int64_t elem_len, std::initializer_list<Bound> dims) {
        item(type, pc_bounds_elem_len);
        word(static_cast<int64_t>(dims.size()));
        word(base);
        word(elem_len);
        for (const Bound &b : dims) { word(b.lower); word(b.upper); word(b.stride); }
        return *this;
    }
    // Class 10: {address}, read as class 3.
    Items &ref10(int8_t type, const void *p) {
        item(type, pc_ref_10);
        word(p);
        return *this;
    }
    // Class 11: a derived-type item with user-defined I/O, {child procedure, address}.
    Items &udio(const void *child, const void *p, int8_t type = tc_udio) {
        item(type, pc_udio_ref);
        word(child);
        word(p);
        return *this;
    }
    // Class 12: the same through a dope vector, {child procedure, descriptor}.
    Items &udio_dope(const void *child, const void *dope, int8_t type = tc_udio) {
        item(type, pc_udio_dope);
        word(child);
        word(dope);
        return *this;
    }
    // Type code 60: opens a derived-type component list, {byte length, element
    // size} whatever the passing class byte says; type code 61 closes it.
    Items &dt_open(int64_t bytes, int64_t elem_size, int8_t pass_class = 0) {
        item(tc_dt_open, pass_class);
        word(bytes);
        word(elem_size);
        return *this;
    }
    Items &dt_close(int8_t pass_class = 0) { item(tc_dt_close, pass_class); return *this; }
    // Any item with explicit words, for malformed or unusual items.
    Items &raw(int8_t type, int8_t pass_class, std::initializer_list<uint64_t> words) {
        item(type, pass_class);
        for (uint64_t w : words) args_.push_back(w);
        return *this;
    }
    Items &raw(int8_t type, int8_t pass_class, const std::vector<uint64_t> &words) {
        item(type, pass_class);
        args_.insert(args_.end(), words.begin(), words.end());
        return *this;
    }
    Items &more() { item(tc_end_call, 0); return *this; }   // end of this call's list
    Items &end() { item(tc_end_stmt, 0); return *this; }    // end of the statement

    const int8_t *items() const { return str_.data(); }
    const uint64_t *args() const { return args_.data(); }
    int8_t *items() { return str_.data(); }
    uint64_t *args() { return args_.data(); }

private:
    void item(int8_t type, int8_t pass_class) { str_.push_back(type); str_.push_back(pass_class); }
    void word(int64_t v) { args_.push_back(static_cast<uint64_t>(v)); }
    void word(const void *p) { args_.push_back(reinterpret_cast<uintptr_t>(p)); }

    std::vector<int8_t> str_;
    std::vector<uint64_t> args_;
};

}  // namespace kit
