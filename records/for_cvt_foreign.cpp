// Byte order and foreign floating formats of unformatted items: whether an
// item moves as plain bytes, and the file form of one element written or
// the memory form of one element read.

#include <cstring>

#include "kestle/cvt_foreign.h"
#include "kestle/records.h"
#include "kestle/types/lub.h"

namespace {

constexpr int32_t conversion_failed = 95;

bool integer_code(int tc) { return tc >= 5 && tc <= 17; }
bool real_code(int tc) { return (tc >= 25 && tc <= 31) || (tc >= 40 && tc <= 48) || (tc >= 50 && tc <= 52); }
bool quad_code(int tc) { return tc == 50 || tc == 52; }
bool ibm_or_cray(const LUB &u) { return u.lub_convert == 3 || u.lub_convert == 4; }

void reverse(char *p, int64_t n) {
    for (int64_t i = 0, j = n - 1; i < j; ++i, --j) {
        const char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

cvt_routine routine(const cvt_routine (&table)[convert_kind_count][cvtfloat_count], int kind, int32_t f) {
    if (f < 0 || f >= cvtfloat_count || kind >= convert_kind_count) return nullptr;
    return table[kind][f];
}

cvt_routine read_routine(int kind, int32_t f) {
    if (f < 0 || f >= cvtfloat_count || kind >= convert_kind_count) return nullptr;
    return cvt_read_routine[f][kind];
}

// The bytes of an element that is moved or copied back: 4, 8, else 16,
// and never more than the element holds.
size_t result_bytes(int64_t n) { return n > 0 && n < 16 ? static_cast<size_t>(n) : 16; }

// IEEE bytes that the unit's byte order reverses: on a plain big-endian
// unit every real, on IBM and Cray units only the quad kinds they do not
// convert.
bool reverse_real(const LUB &u, int tc) { return u.lub_big_endian && (u.lub_convert == 0 || (quad_code(tc) && ibm_or_cray(u))); }

}  // namespace

int32_t for__cvt_foreign_check(const dsc_itm_info *item, const LUB *lub) {
    const int tc = item->type;
    if (tc == tc_char || item->elem_size <= 1) return 0;
    if (lub->lub_big_endian) return 1;
    if (integer_code(tc)) return 0;
    const int32_t f = cvtfloat_of_type_code(tc);
    if (f < 0) return 1;
    return routine(cvt_write_routine, lub->lub_convert, f) != nullptr ? 1 : 0;
}

int32_t for__cvt_foreign_write(const dsc_itm_info *item, int64_t n, const LUB *lub, void *destination) {
    const int tc = item->type;
    char *out = static_cast<char *>(destination);
    if (integer_code(tc)) {
        memcpy(out, item->addr, static_cast<size_t>(n));
        if (lub->lub_big_endian) reverse(out, n);
        return 0;
    }
    if (!real_code(tc)) return 0;
    const int32_t f = cvtfloat_of_type_code(tc);
    if (f < 0) return conversion_failed;
    int32_t result = 0;
    if (cvt_routine r = routine(cvt_write_routine, lub->lub_convert, f)) {
        if (r(item->addr, 0, out) != 0) result = conversion_failed;
    } else {
        memcpy(out, item->addr, result_bytes(n));
    }
    if (reverse_real(*lub, tc)) reverse(out, n);
    return result;
}

int32_t for__cvt_foreign_read(const dsc_itm_info *item, const LUB *lub, int64_t n) {
    const int tc = item->type;
    char *p = static_cast<char *>(item->addr);
    if (integer_code(tc)) {
        if (lub->lub_big_endian) reverse(p, n);
        return 0;
    }
    if (!real_code(tc)) return 0;
    if (reverse_real(*lub, tc)) reverse(p, n);
    const int32_t f = cvtfloat_of_type_code(tc);
    if (f < 0) return conversion_failed;
    cvt_routine r = read_routine(lub->lub_convert, f);
    if (r == nullptr) return 0;
    alignas(16) char scratch[16];
    const int32_t result = r(p, 0, scratch) != 0 ? conversion_failed : 0;
    memcpy(p, scratch, result_bytes(n));
    return result;
}
