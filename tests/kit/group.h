// The namelist group descriptor as compiled code builds it: the group's
// name, then per object a name item and the object's value item, and the
// end item.  A derived-type object is a type-56 item over its storage whose
// element size is the size of the type, followed (in standard-semantics
// mode) by its component list: a type-60 item whose words are the object's
// byte length and the number of items from it through the closing type-61
// item, both counted (computed by end_type()), then the components as
// name and value items, their addresses within the object as passed.
//
//   struct T { int32_t a; float b; } t[2];
//   kit::Group g("G");
//   g.derived_array("T", t, sizeof(T), {{1, 2, sizeof(T)}})
//       .ref("A", tc_int4, &t[0].a).ref("B", tc_real4, &t[0].b)
//    .end_type().end();
//   for_write_seq_nml(blk, 10, flags, g.items(), g.args());
//
// Names and values are real storage: the builder keeps its own copies of
// the names, and the values are the caller's variables.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kestle/types/items.h"
#include "tests/kit/items.h"

namespace kit {

class Group {
public:
    // The descriptor of WRITE (u, NML=name).
    explicit Group(std::string_view name);
    // The descriptor of WRITE (file, NML=name): the internal file first, a
    // CHARACTER(len) scalar when records is 0, else an array of that many
    // elements of length len.
    static Group internal(char *file, int64_t len, int64_t records, std::string_view name);
    // An ENCODE buffer of bytes (type code 5): one record of its whole length.
    static Group encode(void *buffer, int64_t bytes, std::string_view name);

    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;
    Group(Group &&) = default;

    // Objects, or components between derived() and end_type().
    Group &ref(std::string_view name, int8_t type, const void *p);                 // a scalar (class 3)
    Group &chars(std::string_view name, const void *p, int64_t len);                // CHARACTER(len) (class 4)
    Group &run(std::string_view name, int8_t type, const void *p, int64_t bytes);  // contiguous (class 5)
    Group &array(std::string_view name, int8_t type, const void *base, std::initializer_list<Bound> dims);
    Group &array_len(std::string_view name, int8_t type, const void *base, int64_t elem_len,
                     std::initializer_list<Bound> dims);                            // class 8
    Group &udio(std::string_view name, const void *child, const void *p);            // type 63 (class 11)
    // A derived-type object and the start of its component list.
    Group &derived(std::string_view name, const void *p, int64_t size);
    Group &derived_array(std::string_view name, const void *base, int64_t size, std::initializer_list<Bound> dims);
    Group &end_type();
    // Any item with explicit words, for malformed descriptors.
    Group &raw(int8_t type, int8_t pass_class, std::initializer_list<uint64_t> words);
    Group &end();

    const int8_t *items() const { return str_.data(); }
    const uint64_t *args() const { return args_.data(); }

private:
    Group() = default;
    void name_item(std::string_view name);
    void item(int8_t type, int8_t pass_class) { str_.push_back(type); str_.push_back(pass_class); }
    void word(int64_t v) { args_.push_back(static_cast<uint64_t>(v)); }
    void word(const void *p) { args_.push_back(reinterpret_cast<uintptr_t>(p)); }
    void bounds(std::initializer_list<Bound> dims);
    void open_list(int64_t bytes);

    struct open_at {
        size_t item;          // the type-60 item's place among the items
        size_t count_word;    // its second word
    };
    std::vector<int8_t> str_;
    std::vector<uint64_t> args_;
    std::deque<std::string> names_;   // deque: element addresses stay put
    std::vector<open_at> open_;
};

}  // namespace kit
