// A byte copy for the short, varying lengths of element gaps, small
// components and array elements of unusual length: fixed-width moves
// without a call up to 64 bytes, the C library beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestle {

// n bytes, W <= n <= 2W, as two moves of W that overlap in the middle.  Both
// are loaded before either is stored, so the places may overlap too.
template <size_t W>
__attribute__((always_inline)) inline void overlapping_pair(char *dst, const char *src, size_t n) {
    char head[W], tail[W];
    memcpy(head, src, W);
    memcpy(tail, src + n - W, W);
    memcpy(dst, head, W);
    memcpy(dst + n - W, tail, W);
}

// Any length; the places may overlap.
__attribute__((always_inline)) inline void small_copy(char *dst, const char *src, int64_t n) {
    const auto len = static_cast<size_t>(n);
    if (n > 64) {
        memmove(dst, src, len);
    } else if (n > 32) {
        overlapping_pair<32>(dst, src, len);
    } else if (n > 16) {
        overlapping_pair<16>(dst, src, len);
    } else if (n >= 8) {
        overlapping_pair<8>(dst, src, len);
    } else if (n >= 4) {
        overlapping_pair<4>(dst, src, len);
    } else if (n > 0) {
        const char a = src[0], b = src[n / 2], c = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = c;
    }
}

}  // namespace kestle
