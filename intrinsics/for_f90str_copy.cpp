// Character assignment and concatenation, CHAR, ICHAR and
// SELECTED_CHAR_KIND.  A concatenation whose operands overlap its
// destination is built in a temporary first.

#include <cstdint>

#include "intrinsics/for_f90str.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle::str;

// Up to this length the temporary of an overlapping concatenation is on the
// stack.
constexpr size_t stack_temporary = 256;

// Whether any piece may share bytes with the destination.  Unsigned
// differences test both ways of meeting at once; an empty piece may be
// taken for an overlapping one, which only costs the temporary.
bool any_overlap(const for_concat_piece *pieces, int64_t count, const char *to, size_t n) {
    const auto d = reinterpret_cast<uintptr_t>(to);
    for (int64_t k = 0; k < count; ++k) {
        const auto a = reinterpret_cast<uintptr_t>(pieces[k].addr);
        if (a - d < n || d - a < length(pieces[k].len)) return true;
    }
    return false;
}

// Pieces of 16 to 64 bytes are moved here, so that a concatenation of
// short pieces makes no call: as two or four blocks of 16 bytes (the last
// ones overlapping the first), all read before any is written, which keeps
// a read from waiting on a write whose address merely looks alike.
struct Block {
    unsigned char b[16];
};

inline Block load_block(const char *p) {
    Block x;
    memcpy(&x, p, sizeof x);
    return x;
}

inline void store_block(char *p, const Block &x) { memcpy(p, &x, sizeof x); }

inline void copy_piece(char *to, const char *from, size_t n) {
    if (n < 16 || n > 64) {
        if (n != 0) memcpy(to, from, n);
    } else if (n <= 32) {
        const Block first = load_block(from), last = load_block(from + n - 16);
        store_block(to, first);
        store_block(to + n - 16, last);
    } else {
        const Block b0 = load_block(from), b1 = load_block(from + 16);
        const Block b2 = load_block(from + n - 32), b3 = load_block(from + n - 16);
        store_block(to, b0);
        store_block(to + 16, b1);
        store_block(to + n - 32, b2);
        store_block(to + n - 16, b3);
    }
}

// The pieces in order into n bytes: a piece that fills the rest ends the
// result, else blanks do.
[[gnu::always_inline]] inline void assemble(const for_concat_piece *pieces, int64_t count, char *out, size_t n) {
    size_t done = 0;
    for (int64_t k = 0; k < count; ++k) {
        const size_t len = length(pieces[k].len), room = n - done;
        if (len >= room) {
            copy_piece(out + done, pieces[k].addr, room);
            return;
        }
        copy_piece(out + done, pieces[k].addr, len);
        done += len;
    }
    fill_bytes(out + done, blank, n - done);
}

// Out of line, so that the common case sets up no temporary at all.
[[gnu::noinline]] void concat_through_temporary(const for_concat_piece *pieces, int64_t count, char *dst, size_t n) {
    char on_stack[stack_temporary];
    void *heap = nullptr;
    char *temporary = on_stack;
    if (n > stack_temporary) {
        if (for__get_vm(static_cast<int64_t>(n), 0, &heap) != 0) {
            for__issue_diagnostic(kestle::msg::insufficient_vm, 0);
            return;
        }
        temporary = static_cast<char *>(heap);
    }
    assemble(pieces, count, temporary, n);
    memcpy(dst, temporary, n);
    if (heap != nullptr) for__free_vm(heap);
}

bool upper_equals(const char *s, size_t n, const char *word) {
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

bool blank_from(const char *s, size_t from, size_t n) {
    return kestle::str::first_nonblank(kestle::str::bytes(s) + from, n - from) == n - from;
}

}  // namespace

void for_cpystr(char *dst, int64_t dlen, const char *src, int64_t slen, int32_t nul_pad) {
    const size_t nd = length(dlen), ns = length(slen);
    if (nd > ns) {
        move_bytes(dst, src, ns);
        fill_bytes(dst + ns, nul_pad != 0 ? 0 : blank, nd - ns);
    } else {
        move_bytes(dst, src, nd);
    }
}

void for_concat(const for_concat_piece *pieces, int64_t count, char *dst, int64_t dlen) {
    const size_t n = length(dlen);
    if (n == 0) return;
    if (any_overlap(pieces, count, dst, n)) {
        concat_through_temporary(pieces, count, dst, n);
        return;
    }
    assemble(pieces, count, dst, n);
}

int32_t for_char(char *result, int64_t, const int32_t *code) {
    const int32_t v = *code;
    *result = static_cast<char>(static_cast<byte>(v));
    return v;
}

int32_t for_ichar(const char *c) { return static_cast<byte>(*c); }

int32_t for__selected_char_kind(const char *name, int32_t len) {
    const size_t n = length(len);
    if (name == nullptr || n < 5) return -1;
    if (n >= 7 && upper_equals(name, 7, "DEFAULT") && blank_from(name, 7, n)) return 1;
    if (upper_equals(name, 5, "ASCII") && blank_from(name, 5, n)) return 1;
    return -1;
}
