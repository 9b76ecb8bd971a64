// The run-time format compiler's writers: regular items under the opcode
// rules of compiled formats, literals, DT items, and the buffer that holds
// them; and for__format_free, the one way an owned compiled format goes.

#include <cstring>

#include "format/fmt_comp.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_comp {
namespace {

namespace cf = kestle::comp_fmt;

constexpr uint64_t round_up(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

// Room for an item of size bytes at the end of the output, zeroed so that
// ignored bytes and padding are always 0.  The buffer grows in steps of 512
// bytes, from nothing at the first item.
int32_t reserve(state &s, uint64_t size, char **at) {
    constexpr uint64_t step = 512;
    const uint64_t used = s.used;
    const uint64_t need = used + size;
    if (need > UINT32_MAX) return msg::insufficient_vm;
    const uint64_t capacity = round_up(used, step);
    if (need > capacity) {
        void *block = s.buf;
        const int32_t r = for__realloc_vm(round_up(need, step), &block, static_cast<int64_t>(capacity));
        if (r != 0) return r;
        s.buf = static_cast<char *>(block);
    }
    *at = s.buf + used;
    memset(*at, 0, size);
    s.used = static_cast<uint32_t>(need);
    return 0;
}

void put16(char *p, uint16_t v) { memcpy(p, &v, sizeof v); }
void put32(char *p, uint32_t v) { memcpy(p, &v, sizeof v); }
void put64(char *p, uint64_t v) { memcpy(p, &v, sizeof v); }

uint8_t capped(uint32_t v) { return v > 255 ? 255 : static_cast<uint8_t>(v); }

// The final opcode of the pending item, or 0 when its operands do not fit
// any form of its descriptor.
uint8_t final_opcode(const state &s) {
    uint8_t op = s.op;
    int count = s.count;
    if (count > cf::fmt_check[op].count) op = static_cast<uint8_t>(cf::fmt_check[op].promoted);
    // I, O, Z and B carry m = 1 before their w is read: Iw is Iw.m with m = 1.
    if (count == 2 && s.d == 1) count = 3;
    if (op == op_gwd && s.w == 0) return op_gwde;   // G0 and G0.d, whatever was given
    if (op == op_ex) return count == 3 || count == 4 ? op : 0;
    return op != 0 && cf::fmt_check[op].count == count ? op : 0;
}

void clear_pending(state &s) {
    s.op = 0;
    s.count = 0;
    s.r = s.w = 0;
    s.d = s.e = 0;
}

}  // namespace

int32_t emit_comp_fmt(state &s) {
    const uint8_t op = final_opcode(s);
    if (op == 0) return msg::format_syntax;
    const bool wide = s.r >= cf::wide_threshold || s.w >= cf::wide_threshold;
    char *p = nullptr;
    const int32_t r = reserve(s, wide ? cf::wide_size : cf::narrow_size, &p);
    if (r != 0) return r;
    p[0] = static_cast<char>(op);
    p[1] = static_cast<char>(wide ? cf::flag_wide : 0);
    p[2] = static_cast<char>(capped(s.e));
    p[3] = static_cast<char>(capped(s.d));
    if (wide) {
        put64(p + offsetof(cf::wide_item, r), s.r);
        put64(p + offsetof(cf::wide_item, w), s.w);
    } else {
        put32(p + offsetof(cf::narrow_item, r), static_cast<uint32_t>(s.r));
        put32(p + offsetof(cf::narrow_item, w), static_cast<uint32_t>(s.w));
    }
    clear_pending(s);
    return 0;
}

int32_t emit_item(state &s, uint8_t op, uint8_t count, uint64_t r, uint64_t w) {
    clear_pending(s);
    s.op = op;
    s.count = count;
    s.r = r;
    s.w = w;
    return emit_comp_fmt(s);
}

// A text longer than the 16-bit length of one literal item becomes several
// items in a row, which every statement treats as one text.
int32_t emit_hollerith(state &s, const char *text, size_t n) {
    do {
        const size_t chunk = n < cf::literal_max ? n : cf::literal_max;
        char *p = nullptr;
        const int32_t r = reserve(s, sizeof(cf::literal_head) + round_up(chunk, 4), &p);
        if (r != 0) return r;
        p[0] = static_cast<char>(op_literal);
        put16(p + offsetof(cf::literal_head, length), static_cast<uint16_t>(chunk));
        if (chunk > 0) memcpy(p + sizeof(cf::literal_head), text, chunk);
        text += chunk;
        n -= chunk;
    } while (n > 0);
    return 0;
}

int32_t emit_dt(state &s, uint64_t r, const char *type, size_t type_len, const char *vlist, size_t vlist_len) {
    const uint64_t size = sizeof(cf::dt_runtime_head) + ((uint64_t{type_len} + vlist_len + 5) & ~uint64_t{3});
    char *p = nullptr;
    const int32_t rc = reserve(s, size, &p);
    if (rc != 0) return rc;
    p[0] = static_cast<char>(op_dt_runtime);
    put64(p + offsetof(cf::dt_runtime_head, r), r);
    char *t = p + sizeof(cf::dt_runtime_head);
    if (type_len > 0) memcpy(t, type, type_len);
    if (vlist_len > 0) memcpy(t + type_len + 1, vlist, vlist_len);   // the NULs are the zeroed bytes
    return 0;
}

}  // namespace kestle::fmt_comp

int32_t for__format_free(ISB *isb) {
    namespace isb_bits = kestle::isb;
    if (isb == nullptr || (isb->isb_item_flags & isb_bits::item_owned_format) == 0) return 0;
    char *format = const_cast<char *>(isb_bits::owned_format(*isb));
    isb->isb_item_flags &= static_cast<uint8_t>(~isb_bits::item_owned_format);
    isb->isb_a_fmt_start = nullptr;
    isb->isb_a_cur_item = nullptr;
    return for__free_vm(format);
}
