// SCAN and VERIFY in both directions.  The set becomes a 256-bit map first,
// so each character of the string costs one look-up however large the set.

#include "intrinsics/for_f90str.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::str;

struct CharSet {
    uint32_t words[8] = {};
    CharSet(const char *set, int32_t setlen) {
        const size_t n = length(setlen);
        for (size_t i = 0; i < n; ++i) {
            const byte c = bytes(set)[i];
            words[c >> 5] |= uint32_t{1} << (c & 31);
        }
    }
    bool has(byte c) const { return (words[c >> 5] >> (c & 31) & 1) != 0; }
};

// The 1-based position of the first (or, backward, the last) character whose
// membership in the set is `member`, or 0.
int64_t walk(const char *s, int32_t len, const CharSet &set, bool member, bool back) {
    const size_t n = length(len);
    const byte *p = bytes(s);
    if (back) {
        for (size_t i = n; i > 0; --i)
            if (set.has(p[i - 1]) == member) return static_cast<int64_t>(i);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (set.has(p[i]) == member) return static_cast<int64_t>(i + 1);
    }
    return 0;
}

int64_t scan(const char *s, int32_t len, const char *set, int32_t setlen, bool back) {
    if (length(setlen) == 0) return 0;
    return walk(s, len, CharSet(set, setlen), true, back);
}

// An empty set holds no character of the string: forward the first one
// decides, backward the last.
int64_t verify(const char *s, int32_t len, const char *set, int32_t setlen, bool back) {
    return walk(s, len, CharSet(set, setlen), false, back);
}

}  // namespace

int64_t for_f90_scan(const char *s, int32_t len, const char *set, int32_t setlen, int32_t back) {
    return scan(s, len, set, setlen, back != 0);
}

int64_t for_scan_back(const char *s, int32_t len, const char *set, int32_t setlen) {
    return scan(s, len, set, setlen, true);
}

int64_t for_f90_verify(const char *s, int32_t len, const char *set, int32_t setlen, int32_t back) {
    return verify(s, len, set, setlen, back != 0);
}

int64_t for_verify_back(const char *s, int32_t len, const char *set, int32_t setlen) {
    return verify(s, len, set, setlen, true);
}

int32_t for_string_search(const char *s, int32_t len, const char *set, int32_t setlen) {
    return static_cast<int32_t>(scan(s, len, set, setlen, false) - 1);
}

int32_t for_string_verify(const char *s, int32_t len, const char *set, int32_t setlen) {
    return static_cast<int32_t>(verify(s, len, set, setlen, false) - 1);
}
