// Builders of specifier lists: key_desc strings of 4-byte items {type code,
// passing class, keyword code, 0} ending in the 2-byte item {1, 0}, with
// their key_args words.  Texts given as std::string are copied and owned.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kestle/types/items.h"
#include "kestle/types/keywords.h"

namespace kit {

class Keys {
public:
    // A copy's words would point at the original's texts: move only.
    Keys() = default;
    Keys(const Keys &) = delete;
    Keys &operator=(const Keys &) = delete;
    Keys(Keys &&) = default;
    Keys &operator=(Keys &&) = default;

    // A character value {length, address}, blank-padded text as compiled code passes it.
    Keys &chars(uint8_t kw, std::string_view text) {
        texts_.emplace_back(text);
        return chars_at(kw, texts_.back().data(), static_cast<int64_t>(text.size()));
    }
    // A character variable of the caller (IOMSG=, NAME= and the like).
    Keys &chars_at(uint8_t kw, char *p, int64_t len) {
        item(tc_char, pc_len_ref, kw);
        word(len);
        word(p);
        return *this;
    }
    // A variable passed by address, with its type code.
    Keys &ref(uint8_t kw, int8_t type, const void *p) {
        item(type, pc_ref, kw);
        word(p);
        return *this;
    }
    // An integer value passed inline (class 1).
    Keys &value(uint8_t kw, int8_t type, int64_t v) {
        item(type, pc_value, kw);
        word(v);
        return *this;
    }
    // Any item with explicit words, for malformed or unusual items.
    Keys &raw(int8_t type, int8_t pass_class, uint8_t kw, std::initializer_list<uint64_t> words) {
        item(type, pass_class, kw);
        for (uint64_t w : words) args_.push_back(w);
        return *this;
    }
    Keys &end() {
        str_.push_back(tc_end_stmt);
        str_.push_back(0);
        return *this;
    }

    const uint8_t *desc() const { return str_.data(); }
    const uint64_t *args() const { return args_.data(); }

private:
    void item(int8_t type, int8_t pass_class, uint8_t kw) {
        str_.push_back(static_cast<uint8_t>(type));
        str_.push_back(static_cast<uint8_t>(pass_class));
        str_.push_back(kw);
        str_.push_back(0);
    }
    void word(int64_t v) { args_.push_back(static_cast<uint64_t>(v)); }
    void word(const void *p) { args_.push_back(reinterpret_cast<uintptr_t>(p)); }

    std::vector<uint8_t> str_;
    std::vector<uint64_t> args_;
    std::deque<std::string> texts_;   // deque: element addresses stay put
};

}  // namespace kit
