// What the fuzz targets share: the fuzzer's bytes read as a few choice
// bytes and texts, every text and every item in a heap block of exactly its
// size (so that the sanitizer sees a read or write one byte past it), and
// item lists of the kinds compiled code passes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/items.h"
#include "tests/kit/items.h"

namespace fuzz {

namespace cf = kestle::cf;

// IOSTAT= on every statement: each condition comes back as a value.
inline constexpr uint64_t iostat = cf::err_handled | cf::end_handled | cf::eor_handled;

// The fuzzer's bytes from the front: choice bytes (0 once they run out),
// texts up to a separator, and the rest.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), n_(size) {}
    uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    // The text up to the first separator (which is consumed), or all that is left.
    std::string_view until(char separator) {
        const void *at = n_ != 0 ? memchr(p_, separator, n_) : nullptr;
        const size_t len = at != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(at) - p_) : n_;
        std::string_view s(reinterpret_cast<const char *>(p_), len);
        const size_t used = at != nullptr ? len + 1 : len;
        p_ += used;
        n_ -= used;
        return s;
    }
    std::string_view rest() {
        std::string_view s(reinterpret_cast<const char *>(p_), n_);
        p_ += n_;
        n_ = 0;
        return s;
    }
    size_t left() const { return n_; }

private:
    const uint8_t *p_;
    size_t n_;
};

// A heap block of exactly n bytes (malloc(0) for none), freed with its owner.
class Block {
public:
    explicit Block(size_t n) : p_(static_cast<char *>(malloc(n))), n_(n) {}
    explicit Block(std::string_view s) : Block(s.size()) {
        if (n_ != 0) memcpy(p_, s.data(), n_);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    Block(Block &&o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr; o.n_ = 0; }
    ~Block() { free(p_); }
    char *data() { return p_; }
    size_t size() const { return n_; }

private:
    char *p_;
    size_t n_;
};

// The kinds of item a statement of a target may transfer.
struct Kind {
    int8_t type;
    int32_t bytes;      // of one element (of a character item: its length)
    int32_t elements;   // 1: a scalar by address (class 3, 4 for character); more: a run
};
inline constexpr Kind kinds[] = {
    {tc_int1, 1, 1},     {tc_int2, 2, 1},      {tc_int4, 4, 1},       {tc_int8, 8, 1},
    {tc_uint4, 4, 1},    {tc_log1, 1, 1},      {tc_log4, 4, 1},       {tc_log8, 8, 1},
    {tc_real4, 4, 1},    {tc_real8, 8, 1},     {tc_real16, 16, 1},    {tc_complex4, 8, 1},
    {tc_complex8, 16, 1}, {tc_complex16, 32, 1}, {tc_char, 1, 1},      {tc_char, 7, 1},
    {tc_char, 0, 1},     {tc_int4, 4, 3},      {tc_real8, 8, 2},      {tc_char, 3, 2},
};
inline constexpr size_t kind_count = sizeof(kinds) / sizeof(kinds[0]);

// Items whose kinds the input chooses, each its own exact block; values
// come from `fill` (cycled; zeros when it is empty).
class ItemList {
public:
    void choose(Input &in, size_t most) {
        const size_t n = in.byte() % (most + 1);
        for (size_t i = 0; i < n; ++i) chosen_.push_back(kinds[in.byte() % kind_count]);
    }
    void all() { chosen_.assign(kinds, kinds + kind_count); }
    // Appends the items to a list (after the internal file, if any).
    void build(kit::Items &items, std::string_view fill = {}) {
        blocks_.clear();
        blocks_.reserve(chosen_.size());
        for (const Kind &k : chosen_) add(items, k, fill);
    }

private:
    void add(kit::Items &items, const Kind &k, std::string_view fill) {
        const size_t bytes = static_cast<size_t>(k.bytes) * static_cast<size_t>(k.elements);
        Block &b = blocks_.emplace_back(bytes);
        for (size_t i = 0; i < bytes; ++i) b.data()[i] = fill.empty() ? 0 : fill[i % fill.size()];
        if (k.elements == 1 && k.type == tc_char) items.chars(b.data(), k.bytes);
        else if (k.elements == 1) items.ref(k.type, b.data());
        else if (k.type == tc_char) items.run_len(tc_char, b.data(), static_cast<int64_t>(bytes), k.bytes);
        else items.run(k.type, b.data(), static_cast<int64_t>(bytes));
    }
    std::vector<Kind> chosen_;
    std::vector<Block> blocks_;
};

// The internal file an internal statement reads: the text in one exact
// block, as a scalar or as an array of records of `element` characters
// (the text cut to whole records).
struct InternalFile {
    Block block;
    InternalFile(std::string_view text, size_t element)
        : block(element == 0 ? text : text.substr(0, text.size() - text.size() % element)), element_(element) {}
    void pass(kit::Items &items) {
        if (element_ == 0) items.chars(block.data(), static_cast<int64_t>(block.size()));
        else items.run_len(tc_char, block.data(), static_cast<int64_t>(block.size()), static_cast<int64_t>(element_));
    }

private:
    size_t element_;
};

// The items of an internal statement: the file, then the list.
inline void internal_items(kit::Items &items, InternalFile &file, ItemList &list) {
    file.pass(items);
    list.build(items);
    items.end();
}

}  // namespace fuzz
