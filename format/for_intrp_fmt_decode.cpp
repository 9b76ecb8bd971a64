// The format interpreter's decoding of one compiled-format item by its
// category: regular items in the narrow and wide forms with their VFE
// blocks, the compiler's compact items, literals and both DT layouts.

#include <cstring>

#include "format/fmt_interp.h"

namespace kestle::interp {
namespace {

namespace cf = kestle::comp_fmt;

template <class T>
T load(const char *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

constexpr size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }
uint8_t byte(const char *p, size_t i) { return static_cast<uint8_t>(p[i]); }

void regular(const char *p, decoded &out) {
    out.flags = byte(p, 1);
    out.e = byte(p, 2);
    out.d = byte(p, 3);
    if (out.flags & cf::flag_wide) {
        out.r = load<int64_t>(p + offsetof(cf::wide_item, r));
        out.w = load<int64_t>(p + offsetof(cf::wide_item, w));
        out.size = cf::wide_size;
    } else {
        out.r = load<uint32_t>(p + offsetof(cf::narrow_item, r));
        out.w = load<uint32_t>(p + offsetof(cf::narrow_item, w));
        out.size = cf::narrow_size;
    }
    if (out.flags & cf::flag_vfe_any) {
        out.vfe = p + out.size;
        out.size += cf::vfe_size;
    }
}

// A text part of a compiler DT item: the text starts 32 bytes after the tag.
const char *dt_text_part(const char *&q) {
    const char *text = q + cf::dt_text_part_head;
    q += cf::dt_text_part_min + round4(strlen(text));
    return text;
}

void dt_compiler(const char *p, decoded &out) {
    out.r = load<int32_t>(p + cf::dt_head_r);
    const char *q = p + cf::dt_head_size;
    if (byte(q, 0) == cf::dt_tag_type) out.dt_type = dt_text_part(q);
    if (byte(q, 0) == cf::dt_tag_vlist) out.dt_vlist = dt_text_part(q);
    // A repeat part of count 0 is not part of the item: its tag is the next
    // item's opcode.
    if (out.r == 1 && byte(q, 0) == cf::dt_tag_repeat) {
        const uint32_t count = load<uint32_t>(q + cf::dt_repeat_part_count);
        if (count != 0) {
            out.r = count;
            q += cf::dt_repeat_part_size;
        }
    }
    out.size = static_cast<size_t>(q - p);
}

void dt_runtime(const char *p, decoded &out) {
    out.r = load<int64_t>(p + offsetof(cf::dt_runtime_head, r));
    out.dt_type = p + sizeof(cf::dt_runtime_head);
    const size_t type_len = strlen(out.dt_type);
    out.dt_vlist = out.dt_type + type_len + 1;
    const size_t vlist_len = strlen(out.dt_vlist);
    out.size = sizeof(cf::dt_runtime_head) + ((type_len + vlist_len + 5) & ~size_t{3});
}

}  // namespace

bool decode_item(const char *p, decoded &out) {
    const cf::cat_entry c = cf::category_of(byte(p, 0));
    out = decoded{};
    out.category = c.category;
    out.base = c.base;
    out.size = cf::compact_size;
    switch (c.category) {
    case cf::cat_plain: case cf::cat_r: case cf::cat_rw: case cf::cat_rwd: case cf::cat_rwde:
        regular(p, out);
        return true;
    case cf::cat_compact:
        return true;
    case cf::cat_compact_r:
        out.r = load<uint16_t>(p + 2);
        return true;
    case cf::cat_compact_w:
        out.w = load<uint16_t>(p + 2);
        if (c.base == op_literal) {
            out.text = p + sizeof(cf::literal_head);
            out.size = sizeof(cf::literal_head) + round4(static_cast<size_t>(out.w));
        }
        return true;
    case cf::cat_compact_rw:
        out.r = byte(p, 1);
        out.w = load<uint16_t>(p + 2);
        return true;
    case cf::cat_compact_rwd:
        out.r = byte(p, 1);
        out.w = byte(p, 2);
        out.d = byte(p, 3);
        return true;
    case cf::cat_dt_compiler:
        dt_compiler(p, out);
        return true;
    case cf::cat_dt_runtime:
        dt_runtime(p, out);
        return true;
    default:
        return false;
    }
}

}  // namespace kestle::interp
