// Compiled formats: the byte code every formatted statement walks.  The
// compiler writes it for FORMAT statements and constant formats; the run-time
// format compiler writes the same code from a character format.  Compiled
// programs carry it in their data, so everything here is byte-exact:
// little-endian fields, every item at a multiple of 4 bytes from the format's
// start, a format-start item first and a format-end item last.
//
// The first byte of an item is its edit opcode (kestle/types/edit_opcode.h);
// fmt_cat gives its category, which fixes the item's layout, and its base
// opcode, under which the interpreter and the value converters treat it.
//
// Items are only 4-byte aligned, so their 64-bit fields are read with memcpy;
// the structs below document the layouts and are never laid over a format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kestle/types/edit_opcode.h"

// A character format as a formatted statement receives it when control_flags
// bit 3 is set: the address of this pair is the format argument.
struct char_format {
    uint64_t length;
    const char *text;   // not NUL-terminated
};
static_assert(offsetof(char_format, length) == 0);
static_assert(offsetof(char_format, text) == 8);
static_assert(sizeof(char_format) == 16);

namespace kestle::comp_fmt {

// Byte 1 of a regular item.  Bits 0 to 3 mark operands 1 to 4 (r, w, d, e)
// as variable format expressions; bits 5 to 7 are zero.
inline constexpr uint8_t flag_vfe_r = 1u << 0;
inline constexpr uint8_t flag_vfe_w = 1u << 1;
inline constexpr uint8_t flag_vfe_d = 1u << 2;
inline constexpr uint8_t flag_vfe_e = 1u << 3;
inline constexpr uint8_t flag_vfe_any = 0x0F;
inline constexpr uint8_t flag_wide = 1u << 4;

// Regular items (categories 1 to 5): a header and two operand words.  The
// narrow operands are zero-extended.
struct narrow_item {
    uint8_t opcode;
    uint8_t flags;
    uint8_t e;       // operand 4: exponent digits
    uint8_t d;       // operand 3: d, or m
    uint32_t r;      // operand 1: repeat count, the n of nX
    uint32_t w;      // operand 2: width; k of kP; n of T, TL, TR
};
static_assert(offsetof(narrow_item, flags) == 1 && offsetof(narrow_item, e) == 2 && offsetof(narrow_item, d) == 3);
static_assert(offsetof(narrow_item, r) == 4 && offsetof(narrow_item, w) == 8 && sizeof(narrow_item) == 12);

struct wide_item {
    uint8_t opcode;
    uint8_t flags;   // flag_wide set
    uint8_t e;
    uint8_t d;
    uint32_t ignored;
    uint64_t r;
    uint64_t w;      // k of kP as a signed value
};
static_assert(offsetof(wide_item, r) == 8 && offsetof(wide_item, w) == 16 && sizeof(wide_item) == 24);

// The block that follows the operand words of an item with variable format
// expressions: one entry per operand, counted only where its flag is set.
struct vfe_entry {
    uint16_t slot;   // index of an 8-byte slot of the statement's VFE table
    uint8_t kind;    // vfe_kind_variable or vfe_kind_procedure
    uint8_t type;    // vfe_type_int4 or vfe_type_int8
};
static_assert(offsetof(vfe_entry, kind) == 2 && offsetof(vfe_entry, type) == 3 && sizeof(vfe_entry) == 4);

struct vfe_block {
    vfe_entry operand[4];
};
static_assert(sizeof(vfe_block) == 16);

// Kind 3: the slot holds the address of the integer variable.  Kind 10: the
// slot holds 0 and the next slot a procedure, called with the table's
// address, that returns the value.
inline constexpr uint8_t vfe_kind_variable = 3;
inline constexpr uint8_t vfe_kind_procedure = 10;
inline constexpr uint8_t vfe_type_int4 = 9;    // sign-extended from 32 bits
inline constexpr uint8_t vfe_type_int8 = 11;

// Literal items: {28, 0, character count}, the characters, padding to 4.
struct literal_head {
    uint8_t opcode;
    uint8_t zero;
    uint16_t length;
};
static_assert(offsetof(literal_head, length) == 2 && sizeof(literal_head) == 4);

// DT in the run-time layout: {119, 0, 0, 0}, 4 ignored bytes, r, then the
// descriptor's text and the v-list text, each NUL-terminated, then padding.
struct dt_runtime_head {
    uint8_t opcode;
    uint8_t zero[3];
    uint32_t ignored;
    uint64_t r;
};
static_assert(offsetof(dt_runtime_head, r) == 8 && sizeof(dt_runtime_head) == 16);

// DT in the compiler's layout: a 32-byte head whose bytes 24-27 hold r
// (signed), then optional parts tagged 'u' (type-name text), 'v' (v-list
// text) and 't' (a repeat count, looked for only when the head's r is 1).
inline constexpr size_t dt_head_size = 32;
inline constexpr size_t dt_head_r = 24;
inline constexpr size_t dt_text_part_head = 32;   // a text part's text starts 32 bytes after its tag
inline constexpr size_t dt_text_part_min = 36;
inline constexpr size_t dt_repeat_part_size = 16;
inline constexpr size_t dt_repeat_part_count = 12;
inline constexpr uint8_t dt_tag_type = 'u';
inline constexpr uint8_t dt_tag_vlist = 'v';
inline constexpr uint8_t dt_tag_repeat = 't';

inline constexpr size_t compact_size = 4;
inline constexpr size_t narrow_size = sizeof(narrow_item);
inline constexpr size_t wide_size = sizeof(wide_item);
inline constexpr size_t vfe_size = sizeof(vfe_block);

// The repeat count of the unlimited group *(...).
inline constexpr uint64_t unlimited_repeat = 9223372036854775807ULL;
// Operands from here on need the wide form.
inline constexpr uint64_t wide_threshold = uint64_t{1} << 32;
// The longest text one literal item holds.
inline constexpr size_t literal_max = 65535;

// Item categories: 1 to 5 regular items (operands meaningful: none; r; r, w;
// r, w, d; r, w, d, e), 6 to 10 the compiler's 4-byte compact items (and the
// literal, category 8), 11 and 12 the two DT layouts.
enum category : int8_t {
    cat_invalid = 0,
    cat_plain = 1,
    cat_r = 2,
    cat_rw = 3,
    cat_rwd = 4,
    cat_rwde = 5,
    cat_compact = 6,        // no operands
    cat_compact_r = 7,      // bytes 2-3: r
    cat_compact_w = 8,      // bytes 2-3: w (compact kP: the low byte, signed, is k); the literal
    cat_compact_rw = 9,     // byte 1: r; bytes 2-3: w
    cat_compact_rwd = 10,   // byte 1: r; byte 2: w; byte 3: d or m
    cat_dt_compiler = 11,
    cat_dt_runtime = 12,
};

struct cat_entry {
    int8_t category;
    int8_t base;
};
struct check_entry {
    int8_t count;      // operands an item must have, the repeat count included
    int8_t promoted;   // the opcode an item with more operands becomes
};

namespace detail {

constexpr std::array<cat_entry, 128> make_fmt_cat() {
    std::array<cat_entry, 128> t{};
    auto set = [&t](int op, int cat, int base) { t[op] = {static_cast<int8_t>(cat), static_cast<int8_t>(base)}; };
    set(0, cat_plain, 0);
    set(1, cat_plain, 1);
    set(2, cat_plain, 2);
    set(3, cat_r, 3);
    for (int op = 4; op <= 9; ++op) set(op, cat_plain, op);
    set(10, cat_rw, 10);
    set(11, cat_r, 11);
    for (int op = 12; op <= 14; ++op) set(op, cat_rw, op);
    for (int op = 15; op <= 17; ++op) set(op, cat_plain, op);
    set(18, cat_r, 18);
    for (int op = 19; op <= 27; ++op) set(op, cat_r, op);
    set(28, cat_compact_w, 28);
    constexpr int8_t regular[] = {
        /* 29 Aw */ cat_rw,     /* 30 Dw.d */ cat_rwd,   /* 31 Ew.d */ cat_rwd,  /* 32 Ew.dEe */ cat_rwde,
        /* 33 Fw.d */ cat_rwd,  /* 34 Gw.d */ cat_rwd,   /* 35 Gw.dEe */ cat_rwde, /* 36 Iw */ cat_rw,
        /* 37 Iw.m */ cat_rwd,  /* 38 Lw */ cat_rw,      /* 39 Ow */ cat_rw,     /* 40 Ow.m */ cat_rwd,
        /* 41 Zw */ cat_rw,     /* 42 Zw.m */ cat_rwd,   /* 43 B */ cat_r,       /* 44 Bw */ cat_rw,
        /* 45 Bw.m */ cat_rwd,  /* 46 EN */ cat_r,       /* 47 ENw.d */ cat_rwd, /* 48 ENw.dEe */ cat_rwde,
        /* 49 ES */ cat_r,      /* 50 ESw.d */ cat_rwd,  /* 51 ESw.dEe */ cat_rwde,
    };
    for (int op = 29; op <= 51; ++op) set(op, regular[op - 29], op);
    // Compact items: the opcode each stands for.
    set(53, cat_compact, 0);
    set(54, cat_compact, 1);
    set(55, cat_compact, 2);
    set(56, cat_compact_r, 3);
    set(57, cat_compact, 4);
    for (int op = 58; op <= 62; ++op) set(op, cat_compact, op - 53);
    set(63, cat_compact_w, 10);
    set(64, cat_compact_r, 11);
    for (int op = 65; op <= 67; ++op) set(op, cat_compact_w, op - 53);
    for (int op = 68; op <= 70; ++op) set(op, cat_compact, op - 53);
    set(71, cat_compact_r, 18);
    for (int op = 72; op <= 80; ++op) set(op, cat_compact_r, op - 53);
    constexpr int8_t compact_base[][2] = {
        {cat_compact_rw, 29},  {cat_compact_rwd, 30}, {cat_compact_rwd, 31}, {cat_compact_rwd, 33},
        {cat_compact_rwd, 34}, {cat_compact_rw, 36},  {cat_compact_rwd, 37}, {cat_compact_rw, 38},
        {cat_compact_rw, 39},  {cat_compact_rwd, 40}, {cat_compact_rw, 41},  {cat_compact_rwd, 42},
        {cat_compact_r, 43},   {cat_compact_rw, 44},  {cat_compact_rwd, 45}, {cat_compact_r, 46},
        {cat_compact_rwd, 47}, {cat_compact_r, 49},   {cat_compact_rwd, 50},
    };
    for (int op = 81; op <= 99; ++op) set(op, compact_base[op - 81][0], compact_base[op - 81][1]);
    for (int op = 100; op <= 107; ++op) set(op, cat_compact, op + 8);
    for (int op = 108; op <= 115; ++op) set(op, cat_plain, op);
    set(116, cat_dt_compiler, 116);
    set(119, cat_dt_runtime, 116);
    set(120, cat_rwde, 120);
    return t;
}

constexpr std::array<check_entry, 128> make_fmt_check() {
    std::array<check_entry, 128> t{};
    auto set = [&t](int op, int count, int promoted) {
        t[op] = {static_cast<int8_t>(count), static_cast<int8_t>(promoted)};
    };
    set(3, 1, 0);
    set(10, 2, 0);
    set(11, 1, 0);
    for (int op = 12; op <= 14; ++op) set(op, 2, 0);
    constexpr int8_t bare_promoted[] = {29, 30, 31, 33, 34, 37, 38, 40, 42};   // A D E F G I L O Z
    for (int op = 19; op <= 27; ++op) set(op, 1, bare_promoted[op - 19]);
    set(28, 2, 0);
    set(29, 2, 0);
    set(30, 3, 0);
    set(31, 3, 32);
    set(32, 4, 0);
    set(33, 3, 0);
    set(34, 3, 35);
    set(35, 4, 0);
    set(37, 3, 0);
    set(38, 2, 0);
    set(40, 3, 0);
    set(42, 3, 0);
    set(43, 1, 45);
    set(45, 3, 0);
    set(46, 1, 47);
    set(47, 3, 48);
    set(48, 4, 0);
    set(49, 1, 50);
    set(50, 3, 51);
    set(51, 4, 0);
    set(120, 4, 0);
    return t;
}

}  // namespace detail

// Category and base opcode per opcode; category 0 marks an invalid opcode.
inline constexpr std::array<cat_entry, 128> fmt_cat = detail::make_fmt_cat();
// Operand count and promoted opcode per opcode, for the writers of formats.
// Iw, Ow, Zw and Bw (36, 39, 41, 44) have count 0: only the compiler writes
// them; the run-time compiler writes Iw.m, Ow.m, Zw.m and Bw.m with m = 1.
inline constexpr std::array<check_entry, 128> fmt_check = detail::make_fmt_check();

static_assert(fmt_cat[52].category == cat_invalid && fmt_cat[117].category == cat_invalid &&
              fmt_cat[118].category == cat_invalid && fmt_cat[121].category == cat_invalid);
static_assert(fmt_cat[99].category == cat_compact_rwd && fmt_cat[99].base == 50);
static_assert(fmt_cat[107].base == 115 && fmt_cat[119].base == 116);
static_assert(fmt_check[27].promoted == 42 && fmt_check[36].count == 0);

// The category and base opcode of the item whose first byte is op: opcodes
// of 128 and more are invalid.
inline constexpr cat_entry category_of(uint8_t op) { return op < 128 ? fmt_cat[op] : cat_entry{0, 0}; }

// Base opcodes of the data edit descriptors: the items that take an I/O item.
inline constexpr bool is_data_edit(int base) {
    return (base >= op_a && base <= op_z) || (base >= op_aw && base <= op_eswde) || base == op_ex;
}

}  // namespace kestle::comp_fmt
