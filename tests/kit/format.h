// Compiled formats as compiled code carries them, built item by item in
// writable memory (input literals are stored into the format in place), and
// character formats as a formatted statement receives them for run-time
// compilation.  The readers here walk the items by their layouts on their
// own, without the library's tables, so that they can judge its output.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestle/types/comp_fmt.h"

namespace kit {

// A variable format expression on operand 1 to 4 (r, w, d, e) of an item.
struct Vfe {
    int operand;
    uint16_t slot;
    uint8_t kind = kestle::comp_fmt::vfe_kind_variable;
    uint8_t type = kestle::comp_fmt::vfe_type_int4;
};

class Format {
public:
    // A regular item; the wide form when r or w needs it (w as an unsigned
    // value, so a negative k of kP is wide), or when asked.
    Format &item(uint8_t op, uint64_t r = 0, int64_t w = 0, uint8_t d = 0, uint8_t e = 0);
    Format &wide(uint8_t op, uint64_t r = 0, int64_t w = 0, uint8_t d = 0, uint8_t e = 0);
    // A regular item whose marked operands are variable format expressions.
    Format &vfe(uint8_t op, std::initializer_list<Vfe> exprs, uint64_t r = 0, int64_t w = 0, uint8_t d = 0,
                uint8_t e = 0);
    Format &start() { return item(op_format_start); }
    Format &end() { return item(op_format_end); }
    Format &group(uint64_t r) { return item(op_group_start, r); }
    Format &unlimited() { return group(kestle::comp_fmt::unlimited_repeat); }
    Format &group_end() { return item(op_group_end); }
    Format &literal(std::string_view text);
    // A 4-byte compact item: byte 1 and bytes 2-3 as the category says.
    Format &compact(uint8_t op, uint8_t byte1 = 0, uint16_t bytes23 = 0);
    Format &compact_rwd(uint8_t op, uint8_t r, uint8_t w, uint8_t d);
    // DT in the run-time layout.
    Format &dt(uint64_t r, std::string_view type, std::string_view vlist);
    // DT in the compiler's layout: head r, optional 'u' and 'v' text parts
    // and an optional 't' repeat part (whose count 0 ends the item before it).
    Format &dt_compiler(int32_t r, std::optional<std::string_view> type, std::optional<std::string_view> vlist,
                        std::optional<uint32_t> repeat = std::nullopt);
    // Bytes as they are, for items no writer produces.
    Format &raw(std::initializer_list<uint8_t> bytes);

    char *data() { return reinterpret_cast<char *>(store_.data()); }
    size_t size() const { return size_; }
    std::string bytes() const { return std::string(reinterpret_cast<const char *>(store_.data()), size_); }
    // The index-th item, the format start being item 0.
    char *at(size_t index) { return data() + offsets_.at(index); }
    size_t offset(size_t index) const { return offsets_.at(index); }

private:
    char *append(size_t n);
    std::vector<uint64_t> store_;   // 8-byte aligned, as a compiler lays out its data
    size_t size_ = 0;
    std::vector<size_t> offsets_;
};

// A character format {length, address} whose text lives as long as it does.
class CharFormat {
public:
    explicit CharFormat(std::string text) : text_(std::move(text)), pair_{text_.size(), text_.data()} {}
    CharFormat(const CharFormat &) = delete;
    CharFormat &operator=(const CharFormat &) = delete;
    const char_format *get() const { return &pair_; }
    operator const char_format *() const { return &pair_; }

private:
    std::string text_;
    char_format pair_;
};

// The bytes of a run-time compiled format (regular items, literals and
// run-time DT items) up to and including its format-end item.
std::string compiled_bytes(const char *format);
// The items of a run-time compiled format, one per entry: the opcode and its
// non-zero operands ("37 r1 w5 d1"), " wide" for the wide form, a literal
// as 'text', DT as "dt r1 'type' 'vlist'".
std::vector<std::string> listing(const char *format);

}  // namespace kit
