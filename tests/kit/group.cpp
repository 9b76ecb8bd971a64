// The namelist group descriptor builder.

#include "tests/kit/group.h"

#include <gtest/gtest.h>

namespace kit {

Group::Group(std::string_view name) { name_item(name); }

Group Group::internal(char *file, int64_t len, int64_t records, std::string_view name) {
    Group g;
    if (records == 0) {
        g.item(tc_char, pc_len_ref);
        g.word(len);
        g.word(file);
    } else {
        // An array of rank 1: address, element length, then bounds 1 to records with a stride of
        // len bytes, so the records lie back to back.
        g.item(tc_char, pc_bounds_elem_len);
        g.word(int64_t{1});
        g.word(file);
        g.word(len);
        g.word(int64_t{1});
        g.word(records);
        g.word(len);
    }
    g.name_item(name);
    return g;
}

Group Group::encode(void *buffer, int64_t bytes, std::string_view name) {
    Group g;
    g.item(tc_int1, pc_run);
    g.word(bytes);
    g.word(buffer);
    g.name_item(name);
    return g;
}

void Group::name_item(std::string_view name) {
    // The address must come from the stored copy, since the caller's text may be gone when the
    // descriptor is read. Short strings keep their characters inside the string object, so a
    // container that moved its elements would break the addresses already given out.
    names_.emplace_back(name);
    item(tc_char, pc_len_ref);
    word(static_cast<int64_t>(name.size()));
    word(names_.back().data());
}

void Group::bounds(std::initializer_list<Bound> dims) {
    for (const Bound &b : dims) {
        word(b.lower);
        word(b.upper);
        word(b.stride);
    }
}

Group &Group::ref(std::string_view name, int8_t type, const void *p) {
    name_item(name);
    item(type, pc_ref);
    word(p);
    return *this;
}

Group &Group::chars(std::string_view name, const void *p, int64_t len) {
    name_item(name);
    item(tc_char, pc_len_ref);
    word(len);
    word(p);
    return *this;
}

Group &Group::run(std::string_view name, int8_t type, const void *p, int64_t bytes) {
    name_item(name);
    item(type, pc_run);
    // The length is in bytes, not elements: ten 4-byte integers need 40.
    word(bytes);
    word(p);
    return *this;
}

Group &Group::array(std::string_view name, int8_t type, const void *base, std::initializer_list<Bound> dims) {
    name_item(name);
    item(type, pc_bounds);
    word(static_cast<int64_t>(dims.size()));
    word(base);
    bounds(dims);
    return *this;
}

Group &Group::array_len(std::string_view name, int8_t type, const void *base, int64_t elem_len,
                        std::initializer_list<Bound> dims) {
    name_item(name);
    item(type, pc_bounds_elem_len);
    word(static_cast<int64_t>(dims.size()));
    word(base);
    word(elem_len);
    bounds(dims);
    return *this;
}

Group &Group::udio(std::string_view name, const void *child, const void *p) {
    name_item(name);
    item(tc_udio, pc_udio_ref);
    word(child);
    word(p);
    return *this;
}

void Group::open_list(int64_t bytes) {
    // Taken before anything is added: an item is two codes, hence the halving, and the count is
    // the second word after the current end, the byte length being the first.
    open_.push_back({str_.size() / 2, args_.size() + 1});
    item(tc_dt_open, 0);
    word(bytes);
    word(int64_t{0});   // the count, known at end_type()
}

Group &Group::derived(std::string_view name, const void *p, int64_t size) {
    chars(name, p, size);
    open_list(size);
    return *this;
}

Group &Group::derived_array(std::string_view name, const void *base, int64_t size,
                            std::initializer_list<Bound> dims) {
    array_len(name, tc_char, base, size, dims);
    int64_t bytes = size;
    // Only the extents count, not the strides: bounds 1 to 2 with size 8 give 16 bytes, and a
    // dimension whose upper bound is below its lower makes the total 0.
    for (const Bound &b : dims) bytes *= b.upper >= b.lower ? b.upper - b.lower + 1 : 0;
    open_list(bytes);
    return *this;
}

Group &Group::end_type() {
    if (open_.empty()) {
        ADD_FAILURE() << "end_type() without a derived-type object";
        return *this;
    }
    // The innermost open list is closed first, so derived types can nest.
    const open_at at = open_.back();
    open_.pop_back();
    item(tc_dt_close, 0);
    // Must follow the closing item to include it. With the list opened as item 3 and two
    // components as items 4 to 7, the close is item 8, and 9 - 3 = 6 is stored.
    args_[at.count_word] = str_.size() / 2 - at.item;
    return *this;
}

Group &Group::raw(int8_t type, int8_t pass_class, std::initializer_list<uint64_t> words) {
    item(type, pass_class);
    // The words go in unchecked, and their number need not suit the passing class; inside a
    // component list the item still counts.
    for (uint64_t w : words) args_.push_back(w);
    return *this;
}

Group &Group::end() {
    // An open list is reported as a test failure, but the end item is added all the same, leaving
    // that list's count at 0.
    if (!open_.empty()) ADD_FAILURE() << "a component list is still open";
    item(tc_end_stmt, 0);
    return *this;
}

}  // namespace kit
