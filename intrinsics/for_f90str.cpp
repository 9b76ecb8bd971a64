// Character comparisons with blank padding: the relational operators on
// CHARACTER operands (bytes unsigned), and LLT to LGE with the difference
// routine beneath them (bytes signed, so 128 to 255 order below 0 to 127).
// The other character intrinsics live in the for_f90str_ files.

#include "intrinsics/for_f90str.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle::str;

// The line the internal-consistency message names for a bad operation code.
constexpr int32_t bad_code_line = 628;

// How the longer operand's remainder compares with blanks, as seen from a:
// the difference of its first non-blank byte and a blank, or 0.
template <class Byte>
int remainder_against_blanks(const byte *a, size_t na, const byte *b, size_t nb, size_t common) {
    const bool a_longer = na > nb;
    const byte *rest = a_longer ? a + common : b + common;
    const size_t n = (a_longer ? na : nb) - common;
    const size_t k = first_nonblank(rest, n);
    if (k == n) return 0;
    const int d = static_cast<Byte>(rest[k]) - static_cast<Byte>(blank);
    return a_longer ? d : -d;
}

// Up to this common length the operands are compared here a word at a
// time; longer ones by the C library's compare.
constexpr size_t short_common = 32;

// The sign of the comparison of a with b, both blank-padded, bytes unsigned.
[[gnu::always_inline]] inline int compare_unsigned(const char *a, int64_t alen, const char *b, int64_t blen) {
    const size_t na = length(alen), nb = length(blen);
    const size_t common = na < nb ? na : nb;
    if (common <= short_common) {
        const size_t i = first_difference(bytes(a), bytes(b), common);
        if (i < common) return bytes(a)[i] - bytes(b)[i];
    } else {
        const int r = memcmp(a, b, common);
        if (r != 0) return r;
    }
    if (na == nb) return 0;
    return remainder_against_blanks<byte>(bytes(a), na, bytes(b), nb, common);
}

// The difference of the first unequal pair, bytes signed, blank-padded.
[[gnu::always_inline]] inline int compare_signed(const char *a, int32_t alen, const char *b, int32_t blen) {
    const size_t na = length(alen), nb = length(blen);
    const size_t common = na < nb ? na : nb;
    const size_t i = first_difference(bytes(a), bytes(b), common);
    if (i < common) return static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
    return remainder_against_blanks<signed char>(bytes(a), na, bytes(b), nb, common);
}

}  // namespace

int32_t for_cpstr_gt(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) > 0; }
int32_t for_cpstr_lt(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) < 0; }
int32_t for_cpstr_eq(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) == 0; }
int32_t for_cpstr_ne(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) != 0; }
int32_t for_cpstr_ge(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) >= 0; }
int32_t for_cpstr_le(const char *a, int64_t alen, const char *b, int64_t blen) { return compare_unsigned(a, alen, b, blen) <= 0; }

int32_t for_cpstr(const char *a, int64_t alen, const char *b, int64_t blen, int64_t code) {
    switch (static_cast<uint64_t>(code)) {
    case 0: return for_cpstr_gt(a, alen, b, blen);
    case 1: return for_cpstr_lt(a, alen, b, blen);
    case 2: return for_cpstr_eq(a, alen, b, blen);
    case 3: return for_cpstr_ne(a, alen, b, blen);
    case 4: return for_cpstr_ge(a, alen, b, blen);
    case 5: return for_cpstr_le(a, alen, b, blen);
    default:
        for__issue_diagnostic(kestle::msg::internal_check, 2, "for_f90str", bad_code_line);
        return 0;
    }
}

int32_t for_llt(const char *a, int32_t alen, const char *b, int32_t blen) { return compare_signed(a, alen, b, blen) < 0 ? -1 : 0; }
int32_t for_lle(const char *a, int32_t alen, const char *b, int32_t blen) { return compare_signed(a, alen, b, blen) <= 0 ? -1 : 0; }
int32_t for_lgt(const char *a, int32_t alen, const char *b, int32_t blen) { return compare_signed(a, alen, b, blen) > 0 ? -1 : 0; }
int32_t for_lge(const char *a, int32_t alen, const char *b, int32_t blen) { return compare_signed(a, alen, b, blen) >= 0 ? -1 : 0; }

int32_t for__strncmp(const char *a, const char *b, int32_t alen, int32_t blen) { return compare_signed(a, alen, b, blen); }
