/*
 * Builds format items in a growing buffer and turns such items back into text. The builder methods
 * reserve a zeroed block through append, fill its fields and return the object for chaining;
 * append also notes where the item starts, which is what at() and offset() look up. A pointer into
 * the buffer holds only until the next append, which may move the storage. Both readers step
 * through a format with walk_one, which yields an item's size and text, and stop at the format-end
 * item.
 */
#include "tests/kit/format.h"

#include <cstring>

namespace kit {

namespace {

namespace cf = kestle::comp_fmt;

// Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }

template <class T>
void put(char *p, T v) {
    // Copying bytes lets a field sit at any address in the character buffer without alignment or
    // aliasing trouble.
    memcpy(p, &v, sizeof v);
}
template <class T>
T get(const char *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

char *Format::append(size_t n) {
    offsets_.push_back(size_);
    const size_t at = size_;
    size_ += n;
    // Storage grows in whole words, so 13 bytes take 2. New words are zero, and the writers rely
    // on this for padding, terminators and fields they leave out.
    store_.resize((size_ + 7) / 8, 0);
    return data() + at;
}

Format &Format::item(uint8_t op, uint64_t r, int64_t w, uint8_t d, uint8_t e) {
    if (r >= cf::wide_threshold || static_cast<uint64_t>(w) >= cf::wide_threshold) return wide(op, r, w, d, e);
    char *p = append(cf::narrow_size);
    // After the opcode, byte 1 holds flags and stays zero here; e goes before d, the reverse of
    // the parameter order.
    p[0] = static_cast<char>(op);
    p[2] = static_cast<char>(e);
    p[3] = static_cast<char>(d);
    put(p + 4, static_cast<uint32_t>(r));
    put(p + 8, static_cast<uint32_t>(w));
    return *this;
}

Format &Format::wide(uint8_t op, uint64_t r, int64_t w, uint8_t d, uint8_t e) {
    char *p = append(cf::wide_size);
    p[0] = static_cast<char>(op);
    p[1] = static_cast<char>(cf::flag_wide);
    p[2] = static_cast<char>(e);
    p[3] = static_cast<char>(d);
    put(p + 8, r);
    put(p + 16, w);
    return *this;
}

Format &Format::vfe(uint8_t op, std::initializer_list<Vfe> exprs, uint64_t r, int64_t w, uint8_t d, uint8_t e) {
    item(op, r, w, d, e);
    // An offset is kept instead of a pointer because the append below may move the storage.
    const size_t at = offsets_.back();
    append(cf::vfe_size);
    offsets_.pop_back();   // the block belongs to the item
    char *p = data() + at;
    char *block = data() + size_ - cf::vfe_size;
    for (const Vfe &x : exprs) {
        // Operand 3 sets bit 2 (value 4) and fills bytes 8 to 11 of the block. The OR keeps a wide
        // flag already set by item(). Operands must be 1 to 4.
        p[1] = static_cast<char>(p[1] | (1u << (x.operand - 1)));
        const cf::vfe_entry entry{x.slot, x.kind, x.type};
        memcpy(block + 4 * (x.operand - 1), &entry, sizeof entry);
    }
    return *this;
}

Format &Format::literal(std::string_view text) {
    // "abc" takes 4 + 4 = 8 bytes, the last one zero. The length field has 16 bits, so the text
    // may have at most 65535 bytes.
    char *p = append(4 + round4(text.size()));
    p[0] = static_cast<char>(op_literal);
    put(p + 2, static_cast<uint16_t>(text.size()));
    memcpy(p + 4, text.data(), text.size());
    return *this;
}

Format &Format::compact(uint8_t op, uint8_t byte1, uint16_t bytes23) {
    char *p = append(cf::compact_size);
    p[0] = static_cast<char>(op);
    p[1] = static_cast<char>(byte1);
    put(p + 2, bytes23);
    return *this;
}

Format &Format::compact_rwd(uint8_t op, uint8_t r, uint8_t w, uint8_t d) {
    char *p = append(cf::compact_size);
    p[0] = static_cast<char>(op);
    p[1] = static_cast<char>(r);
    p[2] = static_cast<char>(w);
    p[3] = static_cast<char>(d);
    return *this;
}

Format &Format::dt(uint64_t r, std::string_view type, std::string_view vlist) {
    // The 5 is two terminating zeros plus 3 for rounding up to 4. Type "ab" with an empty vlist
    // gives 7, cut to 4, so the item has 20 bytes.
    char *p = append(16 + ((type.size() + vlist.size() + 5) & ~size_t{3}));
    p[0] = static_cast<char>(op_dt_runtime);
    put(p + 8, r);
    memcpy(p + 16, type.data(), type.size());
    memcpy(p + 16 + type.size() + 1, vlist.data(), vlist.size());
    return *this;
}

Format &Format::dt_compiler(int32_t r, std::optional<std::string_view> type, std::optional<std::string_view> vlist,
                            std::optional<uint32_t> repeat) {
    const auto part_size = [](std::string_view t) { return 36 + round4(t.size()); };
    size_t n = cf::dt_head_size;
    if (type) n += part_size(*type);
    if (vlist) n += part_size(*vlist);
    if (repeat && *repeat != 0) n += cf::dt_repeat_part_size;
    char *p = append(n);
    p[0] = static_cast<char>(op_dt);
    put(p + cf::dt_head_r, r);
    // q steps over the parts by the same part_size that went into the total, so the two must
    // change together.
    char *q = p + cf::dt_head_size;
    const auto text_part = [&q, &part_size](char tag, std::string_view t) {
        q[0] = tag;
        memcpy(q + cf::dt_text_part_head, t.data(), t.size());
        q += part_size(t);
    };
    if (type) text_part('u', *type);
    if (vlist) text_part('v', *vlist);
    if (repeat && *repeat != 0) {
        q[0] = 't';
        put(q + cf::dt_repeat_part_count, *repeat);
    }
    return *this;
}

Format &Format::raw(std::initializer_list<uint8_t> bytes) {
    // The bytes count as one item for at(), however many they encode, and are zero-padded to a
    // multiple of 4.
    char *p = append(round4(bytes.size()));
    for (uint8_t b : bytes) *p++ = static_cast<char>(b);
    return *this;
}

namespace {

struct walked {
    size_t size;
    std::string text;
};

// Literals and run-time DT have layouts of their own and are recognised first; any other opcode is
// read as a regular item, so compact and compiler-layout DT items can't be walked.
walked walk_one(const char *p) {
    const auto op = static_cast<uint8_t>(p[0]);
    if (op == op_literal) {
        const auto n = get<uint16_t>(p + 2);
        return {4 + round4(n), "'" + std::string(p + 4, n) + "'"};
    }
    if (op == op_dt_runtime) {
        const std::string type(p + 16), vlist(p + 16 + strlen(p + 16) + 1);
        return {16 + ((type.size() + vlist.size() + 5) & ~size_t{3}),
                "dt r" + std::to_string(get<uint64_t>(p + 8)) + " '" + type + "' '" + vlist + "'"};
    }
    const auto flags = static_cast<uint8_t>(p[1]);
    const bool wide = (flags & cf::flag_wide) != 0;
    const uint64_t r = wide ? get<uint64_t>(p + 8) : get<uint32_t>(p + 4);
    // A narrow w is read unsigned and so is never negative; only the wide form can show a minus
    // sign.
    const int64_t w = wide ? get<int64_t>(p + 16) : get<uint32_t>(p + 8);
    std::string s = std::to_string(op);
    if (r != 0) s += " r" + std::to_string(r);
    if (w != 0) s += " w" + std::to_string(w);
    if (p[3] != 0) s += " d" + std::to_string(static_cast<uint8_t>(p[3]));
    if (p[2] != 0) s += " e" + std::to_string(static_cast<uint8_t>(p[2]));
    if (wide) s += " wide";
    // A variable-expression block adds to the size, so that the walk lands on the next item, but
    // its entries don't appear in the text.
    const size_t size = (wide ? cf::wide_size : cf::narrow_size) + ((flags & cf::flag_vfe_any) ? cf::vfe_size : 0);
    return {size, s};
}

}  // namespace

std::string compiled_bytes(const char *format) {
    size_t n = 0;
    for (;;) {
        const walked w = walk_one(format + n);
        n += w.size;
        // n has already moved past the item, so its opcode is found by stepping back. The format
        // must contain an end item, since nothing else stops the loop.
        if (static_cast<uint8_t>(format[n - w.size]) == op_format_end) return std::string(format, n);
    }
}

std::vector<std::string> listing(const char *format) {
    std::vector<std::string> items;
    for (const char *p = format;;) {
        const walked w = walk_one(p);
        items.push_back(w.text);
        // Tested after the push, so the end item is the last entry of the list.
        if (static_cast<uint8_t>(p[0]) == op_format_end) return items;
        p += w.size;
    }
}

}  // namespace kit
